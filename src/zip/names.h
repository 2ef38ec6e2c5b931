#pragma once
// Names of entries: bare file names, made unique the way the user expects on Windows.
#include <string>
#include <vector>

namespace pakto::zip {

// The last component of a path, with '/', '\\' and a drive prefix as separators.
std::string BareName(const std::string& path);

// Folds upper to lower case for comparing names as Windows does (ASCII, Latin, Greek, Cyrillic).
std::string FoldCase(const std::string& utf8);

// Gives a later name equal to an earlier one (case aside) " (2)", " (3)", ... before its extension.
std::vector<std::string> UniqueNames(const std::vector<std::string>& names);

// Whether the name's extension is one of the suffixes (lower case, no dot), ignoring case.
bool HasSuffix(const std::string& name, const std::vector<std::string>& suffixes);

}  // namespace pakto::zip
