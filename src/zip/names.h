#pragma once
// Names of entries: bare file names, made unique the way the user expects on Windows.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace pakto::zip {

enum class PathStyle { Posix, Windows };
#ifdef _WIN32
inline constexpr PathStyle kNativePathStyle = PathStyle::Windows;
#else
inline constexpr PathStyle kNativePathStyle = PathStyle::Posix;
#endif

// The last component of a path; empty when the path ends in a separator. On Windows '/', '\\' and a
// leading drive letter ("C:") separate, and a colon anywhere else belongs to the name (a stream
// "f.txt:s"); on POSIX only '/' does.
std::string BareName(const std::string& path, PathStyle style = kNativePathStyle);

// A full Windows path (as GetFullPathNameW gives it) in the \\?\ form that passes MAX_PATH: a UNC
// path as \\?\UNC\server\share; one already in the \\?\ form and a device path (\\.\COM1,
// \\.\pipe\x) stay as they are, since no other form names them.
std::wstring LongPathForm(const std::wstring& fullPath);

// Whether Windows can create a file of this name: none of <>:"/\\|?* or control characters, no dot
// or space at the end, and no device name (CON, aux.txt, COM1, ...). Archives go to Windows users.
bool WindowsAllowsName(const std::string& name);

// Upper-cases by Unicode's simple mapping, as NTFS does to compare names: two names are one file on
// Windows when their folds are equal.
std::string FoldCase(const std::string& utf8);

// The longest name Windows creates, in UTF-16 code units.
inline constexpr std::size_t kMaxNameUnits = 255;

// The name with " (number)" before its extension; number 0 leaves it as it is. The stem is cut,
// between characters, where the name would pass kMaxNameUnits.
std::string NumberedName(const std::string& name, std::uint32_t number);

// Hands out names that differ, case aside, from every name handed out before: a name already taken
// gets " (2)", " (3)", ... before its extension. Keeps no copy of the names, only a hash and an id
// for each: nameOf gives back the name handed out under an id.
class UniqueNamer {
public:
    using NameOf = std::function<std::string(std::uint32_t id)>;
    explicit UniqueNamer(NameOf nameOf);
    // The number that sets the name apart (0: free as it is); id then stands for the name given.
    std::uint32_t Claim(const std::string& name, std::uint32_t id);

private:
    // The id the name was handed out under, if it was.
    std::optional<std::uint32_t> Find(const std::string& folded, std::uint32_t hash) const;
    void Insert(std::uint32_t hash, std::uint32_t id);

    NameOf nameOf_;
    std::vector<std::uint64_t> slots_;  // hash in the high half, id + 1 in the low; 0 is free
    std::size_t used_ = 0;
    // For a name claimed again, under the id that holds it: the last number handed out for it. The
    // next claim goes on from there, so 40,000 files of one name cost no more than 40,000 names.
    std::unordered_map<std::uint32_t, std::uint32_t> lastNumber_;
};

// Gives a later name equal to an earlier one (case aside) " (2)", " (3)", ... before its extension.
std::vector<std::string> UniqueNames(const std::vector<std::string>& names);

// Whether the name's extension is one of the suffixes (lower case, no dot), ignoring case.
bool HasSuffix(const std::string& name, const std::vector<std::string>& suffixes);

}  // namespace pakto::zip
