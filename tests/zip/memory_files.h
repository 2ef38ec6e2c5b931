#pragma once
// In-memory files for the writer, with faults to inject, and a small reader of what it wrote.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "zip/io.h"

namespace pakto::zip::test {

struct MemoryFile {
    std::vector<std::uint8_t> data;
    FileInfo info;  // size is taken from data
    std::optional<std::size_t> failAfter;  // reading fails once this many bytes are read
    std::size_t growBy = 0;                // extra bytes read beyond the size told at open
    bool pseudo = false;  // its stamp keeps the size told at open when it grows, as a file under /proc
    bool folder = false;
};

class MemorySource : public IInputSource {
public:
    std::map<std::string, MemoryFile> files;
    std::map<std::string, FileIdentity> identities;  // given ones, instead of one for the path
    std::unique_ptr<IInputFile> Open(const std::string& path, FileInfo& info) override;
    std::uint64_t Size(const std::string& path) override;
    // The same for the same path only (as if no two paths were links to one file).
    std::optional<FileIdentity> Identity(const std::string& path) override;
};

class MemoryOutput : public IOutput {
public:
    std::vector<std::uint8_t> bytes;
    std::optional<std::uint64_t> capacity;  // writing past it fails as a full disk does
    void WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data) override;
    void Resize(std::uint64_t size) override { bytes.resize(size); }
};

struct ReadEntry {
    std::string name;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;  // as in the header (99 for AES)
    std::uint16_t versionNeeded = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t size = 0;
    std::uint32_t externalAttributes = 0;
    std::map<std::uint16_t, std::vector<std::uint8_t>> centralExtras;
    std::vector<std::uint8_t> localHeader;  // up to its extra fields' end
    std::vector<std::uint8_t> raw;          // the stored bytes, encrypted or compressed
};

struct ReadArchive {
    std::vector<ReadEntry> entries;
    bool zip64End = false;
};

// Reads the central directory and checks each local header agrees with it; fails the test if not.
ReadArchive Parse(const std::vector<std::uint8_t>& zip);

// The plain data of a stored or deflated (not encrypted) entry.
std::vector<std::uint8_t> Extract(const ReadEntry& entry);

std::uint64_t Le(const std::uint8_t* p, int bytes);

}  // namespace pakto::zip::test
