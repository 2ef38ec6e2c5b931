#pragma once
#include <cstdint>

namespace pakto {

// Which file a path names, however the path is written: volume serial and the 128-bit file id on
// Windows (the 64-bit file index where the file system has no such id), device and inode on POSIX.
// Ids are not unique everywhere (ReFS, cloned volumes), so the size and the last write time must
// agree as well; an id of 0 or all ones is unknown and never the same file as anything.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;      // the id's low half
    std::uint64_t indexHigh = 0;  // its high half
    std::uint64_t size = 0;
    std::uint64_t modified = 0;  // FILETIME ticks

    bool Known() const { return (index | indexHigh) != 0 && (index & indexHigh) != ~std::uint64_t{0}; }
    friend bool operator==(const FileIdentity& a, const FileIdentity& b) {
        return a.Known() && b.Known() && a.volume == b.volume && a.index == b.index && a.indexHigh == b.indexHigh &&
               a.size == b.size && a.modified == b.modified;
    }
};

}  // namespace pakto
