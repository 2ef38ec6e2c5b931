#include "zip/format.h"

namespace pakto::zip {
namespace {

class Bytes {
public:
    explicit Bytes(std::vector<std::uint8_t>& out) : out_(out) {}
    Bytes& U8(std::uint32_t v) {
        out_.push_back(static_cast<std::uint8_t>(v));
        return *this;
    }
    Bytes& U16(std::uint32_t v) {
        out_.push_back(static_cast<std::uint8_t>(v));
        out_.push_back(static_cast<std::uint8_t>(v >> 8));
        return *this;
    }
    Bytes& U32(std::uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
    Bytes& U64(std::uint64_t v) { return U32(static_cast<std::uint32_t>(v)).U32(static_cast<std::uint32_t>(v >> 32)); }
    Bytes& Raw(const std::string& s) {
        out_.insert(out_.end(), s.begin(), s.end());
        return *this;
    }

private:
    std::vector<std::uint8_t>& out_;
};

std::uint32_t Clamp32(std::uint64_t v) { return v >= kMax32 ? kMax32 : static_cast<std::uint32_t>(v); }

bool IsAscii(const std::string& name) {
    for (unsigned char c : name)
        if (c >= 0x80) return false;
    return true;
}

std::uint16_t Flags(const EntryRecord& e) {
    std::uint16_t flags = 0;
    if (e.cipher != Cipher::None) flags |= 0x0001;
    if (e.method == kMethodDeflated) {
        if (e.level >= 8) flags |= 0x0002;
        else if (e.level == 2) flags |= 0x0004;
        else if (e.level == 1) flags |= 0x0006;
    }
    if (!IsAscii(e.name)) flags |= 0x0800;  // name is UTF-8
    return flags;
}

std::uint16_t VersionNeeded(const EntryRecord& e, bool zip64) {
    if (e.cipher == Cipher::Aes) return 51;
    if (zip64) return 45;
    return e.method == kMethodDeflated || e.cipher != Cipher::None ? 20 : 10;
}

std::uint16_t HeaderMethod(const EntryRecord& e) { return e.cipher == Cipher::Aes ? 99 : e.method; }

// CRC is not stored under AE-2: the MAC protects the data and the CRC would leak about the plain text
std::uint32_t HeaderCrc(const EntryRecord& e) { return e.cipher == Cipher::Aes ? 0 : e.crc; }

void AppendCommonExtras(Bytes& b, const EntryRecord& e) {
    b.U16(0x000A).U16(32).U32(0).U16(1).U16(24);  // NTFS times
    b.U64(e.times.modified).U64(e.times.accessed).U64(e.times.created);
    // AE-2, vendor "AE", strength 3 (AES-256), then the real method
    if (e.cipher == Cipher::Aes) b.U16(0x9901).U16(7).U16(2).U8('A').U8('E').U8(3).U16(e.method);
}

}  // namespace

std::uint64_t CipherOverhead(Cipher cipher) {
    switch (cipher) {
        case Cipher::Aes: return 16 + 2 + 10;
        case Cipher::ZipCrypto: return 12;
        case Cipher::None: break;
    }
    return 0;
}

bool NeedsZip64Sizes(std::uint64_t size, Cipher cipher) {
    // deflate grows incompressible input by well under 1/128, sync flush markers included
    const std::uint64_t worst = size + size / 128 + 65536 + CipherOverhead(cipher);
    return worst >= kMax32;
}

std::vector<std::uint8_t> LocalHeader(const EntryRecord& e) {
    std::vector<std::uint8_t> out;
    Bytes b(out);
    b.U32(0x04034b50).U16(VersionNeeded(e, e.zip64Sizes)).U16(Flags(e)).U16(HeaderMethod(e)).U32(e.dosTime);
    b.U32(HeaderCrc(e));
    if (e.zip64Sizes) b.U32(kMax32).U32(kMax32);
    else b.U32(static_cast<std::uint32_t>(e.compressedSize)).U32(static_cast<std::uint32_t>(e.size));
    const std::uint16_t extraSize = (e.zip64Sizes ? 20 : 0) + 36 + (e.cipher == Cipher::Aes ? 11 : 0);
    b.U16(static_cast<std::uint16_t>(e.name.size())).U16(extraSize).Raw(e.name);
    if (e.zip64Sizes) b.U16(0x0001).U16(16).U64(e.size).U64(e.compressedSize);
    AppendCommonExtras(b, e);
    return out;
}

void AppendCentralHeader(std::vector<std::uint8_t>& out, const EntryRecord& e) {
    const bool bigSizes = e.zip64Sizes || e.size >= kMax32 || e.compressedSize >= kMax32;
    const bool bigOffset = e.localOffset >= kMax32;
    const std::uint16_t zip64Size = (bigSizes ? 16 : 0) + (bigOffset ? 8 : 0);
    const std::uint16_t extraSize = (zip64Size ? 4 + zip64Size : 0) + 36 + (e.cipher == Cipher::Aes ? 11 : 0);
    Bytes b(out);
    b.U32(0x02014b50).U16(63).U16(VersionNeeded(e, zip64Size != 0)).U16(Flags(e)).U16(HeaderMethod(e));
    b.U32(e.dosTime).U32(HeaderCrc(e));
    b.U32(bigSizes ? kMax32 : Clamp32(e.compressedSize)).U32(bigSizes ? kMax32 : Clamp32(e.size));
    b.U16(static_cast<std::uint16_t>(e.name.size())).U16(extraSize).U16(0).U16(0).U16(0);
    b.U32(e.attributes).U32(bigOffset ? kMax32 : Clamp32(e.localOffset)).Raw(e.name);
    if (zip64Size) {
        b.U16(0x0001).U16(zip64Size);
        if (bigSizes) b.U64(e.size).U64(e.compressedSize);
        if (bigOffset) b.U64(e.localOffset);
    }
    AppendCommonExtras(b, e);
}

std::vector<std::uint8_t> EndRecords(std::uint64_t entries, std::uint64_t directoryOffset,
                                     std::uint64_t directorySize) {
    std::vector<std::uint8_t> out;
    Bytes b(out);
    const bool zip64 = entries >= kMax16 || directoryOffset >= kMax32 || directorySize >= kMax32;
    if (zip64) {
        const std::uint64_t recordOffset = directoryOffset + directorySize;
        b.U32(0x06064b50).U64(44).U16(45).U16(45).U32(0).U32(0).U64(entries).U64(entries);
        b.U64(directorySize).U64(directoryOffset);
        b.U32(0x07064b50).U32(0).U64(recordOffset).U32(1);
    }
    const std::uint16_t count = entries >= kMax16 ? kMax16 : static_cast<std::uint16_t>(entries);
    b.U32(0x06054b50).U16(0).U16(0).U16(count).U16(count);
    b.U32(Clamp32(directorySize)).U32(Clamp32(directoryOffset)).U16(0);
    return out;
}

}  // namespace pakto::zip
