/*
 * Serves file contents from memory to the zip code, collects what it writes, and takes the
 * resulting archive apart again for checking. Opening a path gives a reader over the stored entry,
 * which can fail part way or yield more bytes than promised. The output side places bytes at given
 * offsets and can run out of room. Parsing starts at the end record, walks the central directory
 * and follows each entry to its local header and stored bytes, which extraction then turns back
 * into plain data.
 */
#include "memory_files.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>

namespace pakto::zip::test {
namespace {

class MemoryInput : public IInputFile {
public:
    MemoryInput(const MemoryFile& file) : file_(file) {}
    std::size_t Read(std::span<std::uint8_t> buffer) override {
        const std::size_t end = file_.data.size() + file_.growBy;
        // A read that crosses the limit is cut short first, and the next one throws: with
        // failAfter 4 and a buffer of 8, the first call returns 4 bytes and the second fails.
        if (file_.failAfter && at_ >= *file_.failAfter) throw IoError("Input/output error");
        std::size_t n = std::min(buffer.size(), end - at_);
        if (file_.failAfter) n = std::min(n, *file_.failAfter - at_);
        for (std::size_t i = 0; i < n; ++i, ++at_) buffer[i] = at_ < file_.data.size() ? file_.data[at_] : 'x';
        return n;
    }
    // Independent of the sequential position, and neither failAfter nor growBy applies here.
    std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
        if (offset >= file_.data.size()) return 0;
        const std::size_t n = std::min<std::size_t>(buffer.size(), file_.data.size() - offset);
        std::copy_n(file_.data.begin() + static_cast<std::ptrdiff_t>(offset), n, buffer.begin());
        return n;
    }
    FileStamp Stamp() override {
        // Growth shows only after a read has gone past the original data, so stamps taken before
        // and after reading differ.
        const std::size_t grown = at_ > file_.data.size() && !file_.pseudo ? file_.growBy : 0;
        return {file_.info.times.modified, file_.info.changed, file_.data.size() + grown};
    }

private:
    // Refers to the entry in the source's map, which must outlive this reader.
    const MemoryFile& file_;
    std::size_t at_ = 0;
};

}  // namespace

// Starts at the last byte, the most significant: 50 4B 03 04 gives 0x04034b50. At most 8 bytes fit
// the result.
std::uint64_t Le(const std::uint8_t* p, int bytes) {
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

std::unique_ptr<IInputFile> MemorySource::Open(const std::string& path, FileInfo& info) {
    auto it = files.find(path);
    if (it == files.end()) throw IoError("No such file or directory");
    if (it->second.folder) throw IoError("Is a directory");
    info = it->second.info;
    info.size = it->second.data.size();
    return std::make_unique<MemoryInput>(it->second);
}

std::uint64_t MemorySource::Size(const std::string& path) {
    auto it = files.find(path);
    if (it == files.end()) throw IoError("No such file or directory");
    return it->second.data.size();
}

std::optional<FileIdentity> MemorySource::Identity(const std::string& path) {
    if (!files.contains(path)) return std::nullopt;
    if (const auto given = identities.find(path); given != identities.end()) return given->second;
    return FileIdentity{0, std::hash<std::string>{}(path)};
}

void MemoryOutput::WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data) {
    // Checked before resizing, so a refused write leaves the bytes as they were.
    if (capacity && offset + data.size() > *capacity) throw IoError("No space left on device");
    // A write beyond the current end fills the gap with zeros; one inside it never shrinks the
    // output.
    if (bytes.size() < offset + data.size()) bytes.resize(offset + data.size());
    std::copy(data.begin(), data.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}

ReadArchive Parse(const std::vector<std::uint8_t>& zip) {
    ReadArchive archive;
    const std::uint8_t* z = zip.data();
    EXPECT_GE(zip.size(), 22u);
    // The expectation above only records a failure, so this return is what keeps the subtraction
    // below from wrapping.
    if (zip.size() < 22) return archive;
    const std::size_t end = zip.size() - 22;  // no archive comment is written
    EXPECT_EQ(Le(z + end, 4), 0x06054b50u);
    std::uint64_t count = Le(z + end + 10, 2);
    std::uint64_t directory = Le(z + end + 16, 4);
    // A Zip64 locator takes the 20 bytes just before the end record and points to the Zip64
    // record, whose 64-bit count and directory offset replace the short ones.
    if (end >= 20 && Le(z + end - 20, 4) == 0x07064b50) {
        archive.zip64End = true;
        const std::uint64_t record = Le(z + end - 20 + 8, 8);
        EXPECT_EQ(Le(z + record, 4), 0x06064b50u);
        count = Le(z + record + 32, 8);
        directory = Le(z + record + 48, 8);
    }
    std::size_t at = directory;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint8_t* c = z + at;
        EXPECT_EQ(Le(c, 4), 0x02014b50u);
        ReadEntry e;
        e.versionNeeded = static_cast<std::uint16_t>(Le(c + 6, 2));
        e.flags = static_cast<std::uint16_t>(Le(c + 8, 2));
        e.method = static_cast<std::uint16_t>(Le(c + 10, 2));
        e.crc = static_cast<std::uint32_t>(Le(c + 16, 4));
        e.compressedSize = Le(c + 20, 4);
        e.size = Le(c + 24, 4);
        const auto nameLength = Le(c + 28, 2), extraLength = Le(c + 30, 2), commentLength = Le(c + 32, 2);
        e.externalAttributes = static_cast<std::uint32_t>(Le(c + 38, 4));
        std::uint64_t offset = Le(c + 42, 4);
        e.name.assign(reinterpret_cast<const char*>(c + 46), nameLength);
        for (std::size_t x = 46 + nameLength; x < 46 + nameLength + extraLength;) {
            const auto id = static_cast<std::uint16_t>(Le(c + x, 2));
            const auto size = Le(c + x + 2, 2);
            e.centralExtras[id].assign(c + x + 4, c + x + 4 + size);
            x += 4 + size;
        }
        // Extra field 1 holds only the values whose 32-bit field is all ones, in this fixed order,
        // so p advances only past those present. If just the offset is, it sits in the first 8
        // bytes.
        if (e.centralExtras.contains(1)) {
            const std::uint8_t* p = e.centralExtras[1].data();
            if (e.size == 0xFFFFFFFF) e.size = Le(p, 8), p += 8;
            if (e.compressedSize == 0xFFFFFFFF) e.compressedSize = Le(p, 8), p += 8;
            if (offset == 0xFFFFFFFF) offset = Le(p, 8);
        }
        at += 46 + nameLength + extraLength + commentLength;

        const std::uint8_t* l = z + offset;
        EXPECT_EQ(Le(l, 4), 0x04034b50u) << e.name;
        EXPECT_EQ(Le(l + 8, 2), Le(c + 10, 2)) << "method " << e.name;
        EXPECT_EQ(Le(l + 14, 4), e.crc) << "crc " << e.name;
        // All ones here means the local sizes are in the local extra field, which is kept in
        // localHeader but not compared.
        if (Le(l + 18, 4) != 0xFFFFFFFF) {
            EXPECT_EQ(Le(l + 18, 4), e.compressedSize) << e.name;
            EXPECT_EQ(Le(l + 22, 4), e.size) << e.name;
        }
        const auto localName = Le(l + 26, 2), localExtra = Le(l + 28, 2);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(l + 30), localName), e.name);
        e.localHeader.assign(l, l + 30 + localName + localExtra);
        const std::uint8_t* data = l + 30 + localName + localExtra;
        e.raw.assign(data, data + e.compressedSize);
        archive.entries.push_back(std::move(e));
    }
    return archive;
}

std::vector<std::uint8_t> Extract(const ReadEntry& entry) {
    if (entry.method == 0) return entry.raw;
    EXPECT_EQ(entry.method, 8);
    z_stream stream{};
    // Negative window bits select raw deflate, since zip entries carry no zlib header or trailer.
    inflateInit2(&stream, -15);
    // The spare byte lets a stream one byte too long show up as a longer result, and gives an
    // empty entry a real buffer.
    std::vector<std::uint8_t> out(entry.size + 1);
    stream.next_in = const_cast<Bytef*>(entry.raw.data());
    stream.avail_in = static_cast<uInt>(entry.raw.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END) << entry.name;
    out.resize(out.size() - stream.avail_out);
    inflateEnd(&stream);
    return out;
}

}  // namespace pakto::zip::test
