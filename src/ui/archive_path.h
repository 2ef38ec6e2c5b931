#pragma once
// The rules of the archive field: how the window reads and forms archive paths. A path's parts are split at "\" and ":".
#include <string>

namespace pakto {

// Replaces the extension (from the last "." that follows every "\" and ":") by ".zip", or appends
// ".zip" when there is none; ".ZIP" becomes ".zip" too.
std::string ApplyZipExtension(const std::string& path);

// Everything after the last "\" or ":".
std::string FileNamePart(const std::string& path);

// Everything up to and including the last "\" or ":"; empty when there is none.
std::string DirectoryPart(const std::string& path);

}  // namespace pakto
