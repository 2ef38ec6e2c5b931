#pragma once
// The narrow file interfaces the writer works through: the platform's files, or memory in tests.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

#include "common/file_identity.h"

namespace pakto::zip {

// A failed file operation; what() is the system's text for the cause.
class IoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Times as Windows FILETIME ticks: 100 ns since 1601-01-01 UTC; 0 when unknown. No access time: it
// would tell the recipient when each file was last read, and differ between two runs.
struct FileTimes {
    std::uint64_t modified = 0;
    std::uint64_t created = 0;  // the modification time on POSIX
};

// DOS attribute bits kept in the archive.
inline constexpr std::uint8_t kAttributeReadOnly = 0x01;
inline constexpr std::uint8_t kAttributeHidden = 0x02;

// What tells a change made in place: the last write time, the change time (which a program that
// puts the write time back cannot) and the size.
struct FileStamp {
    std::uint64_t modified = 0;  // FILETIME ticks
    std::uint64_t changed = 0;   // FILETIME ticks; 0 where the system keeps none
    std::uint64_t size = 0;
    bool operator==(const FileStamp&) const = default;
};

struct FileInfo {
    std::uint64_t size = 0;
    FileTimes times;
    std::uint8_t attributes = 0;
    std::uint32_t dosTime = 0;  // local time, date in the high half
    std::uint64_t changed = 0;  // the change time, as FileStamp has it
};

class IInputFile {
public:
    virtual ~IInputFile() = default;
    // Reads up to buffer.size() bytes; 0 only at the end. Throws IoError.
    virtual std::size_t Read(std::span<std::uint8_t> buffer) = 0;
    // Reads up to buffer.size() bytes from offset; where Read goes on stays as it was. Throws IoError.
    virtual std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) = 0;
    // As the open file is now, not as the path names it. Throws IoError.
    virtual FileStamp Stamp() = 0;
};

class IInputSource {
public:
    virtual ~IInputSource() = default;
    // Opens a regular file for reading and describes it. Throws IoError (also for a folder).
    virtual std::unique_ptr<IInputFile> Open(const std::string& path, FileInfo& info) = 0;
    // The size alone, for the progress total. Throws IoError.
    virtual std::uint64_t Size(const std::string& path) = 0;
    // Two paths naming the same file give the same identity; empty when nothing is there.
    virtual std::optional<FileIdentity> Identity(const std::string& path) = 0;
};

class IOutput {
public:
    virtual ~IOutput() = default;
    // Throws IoError.
    virtual void WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data) = 0;
    // Cuts or extends the output to size bytes. Throws IoError.
    virtual void Resize(std::uint64_t size) = 0;
};

}  // namespace pakto::zip
