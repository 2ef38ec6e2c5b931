#include "zip/format.h"

#include <limits>
#include <optional>
#include <span>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "common/messages.h"
#include "common/utf8.h"
#include "zip/crypto.h"

// The records in the order and with the field names of PKWARE's APPNOTE.TXT (6.3) and of WinZip's
// AES notes (AE-2). All numbers are little-endian.
namespace pakto::zip {
namespace {

// Signatures.
constexpr std::uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr std::uint32_t kCentralHeaderSignature = 0x02014b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;

// "Version made by": MS-DOS attributes (upper byte 0), APPNOTE 6.3.
constexpr std::uint16_t kVersionMadeBy = 63;
// "Version needed to extract", by the features an entry uses.
constexpr std::uint16_t kVersionStored = 10;
constexpr std::uint16_t kVersionDeflateOrZipCrypto = 20;
constexpr std::uint16_t kVersionZip64 = 45;
constexpr std::uint16_t kVersionAes = 51;

// "General purpose bit flag".
constexpr std::uint16_t kFlagEncrypted = 0x0001;
constexpr std::uint16_t kFlagDeflateMaximum = 0x0002;  // bits 1 and 2: the deflate level used
constexpr std::uint16_t kFlagDeflateFast = 0x0004;
constexpr std::uint16_t kFlagDeflateSuperFast = 0x0006;
constexpr std::uint16_t kFlagUtf8 = 0x0800;  // name is UTF-8

// "Compression method" of an AES entry; its real one sits in the AES extra field.
constexpr std::uint16_t kMethodAes = 99;

// Extra fields: a 16-bit id and a 16-bit length of the data after them.
constexpr std::uint16_t kZip64ExtraId = 0x0001;
constexpr std::uint16_t kNtfsExtraId = 0x000A;
constexpr std::uint16_t kNtfsTimesTag = 0x0001;  // attribute 1: modification, access and creation time
constexpr std::uint16_t kExtendedTimeId = 0x5455;  // "UT": Unix times, read by Info-ZIP, libarchive and others
constexpr std::uint8_t kExtendedTimeModified = 0x01;
constexpr std::uint16_t kAesExtraId = 0x9901;
constexpr std::uint16_t kAesVendorVersion = 2;  // AE-2: no CRC, the MAC protects the data
constexpr char kAesVendorId[] = "AE";
constexpr std::uint8_t kAesStrength256 = 3;

// The fixed parts of the records, before any name, extra field or comment.
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kZip64EndSize = 56;
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::size_t kEndSize = 22;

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
    Bytes& Raw(std::span<const std::uint8_t> bytes) {
        out_.insert(out_.end(), bytes.begin(), bytes.end());
        return *this;
    }
    Bytes& Raw(std::string_view s) {
        out_.insert(out_.end(), s.begin(), s.end());
        return *this;
    }
    // A length field of LengthBytes bytes, then what body writes; the length is what body wrote.
    template <std::size_t LengthBytes, typename Body>
    Bytes& Sized(Body&& body) {
        const std::size_t at = out_.size();
        out_.resize(at + LengthBytes);
        body(*this);
        const std::uint64_t length = out_.size() - at - LengthBytes;
        for (std::size_t i = 0; i < LengthBytes; ++i) out_[at + i] = static_cast<std::uint8_t>(length >> (8 * i));
        return *this;
    }
    template <typename Body>
    Bytes& Extra(std::uint16_t id, Body&& body) {
        return U16(id).Sized<2>(std::forward<Body>(body));
    }

private:
    std::vector<std::uint8_t>& out_;
};

std::uint32_t Clamp32(std::uint64_t v) { return v >= kMax32 ? kMax32 : static_cast<std::uint32_t>(v); }

// A longer name or extra field cut to fit would give a reader another name, or a broken header.
std::uint16_t Length16(std::size_t size) {
    if (size > kMax16) throw std::length_error(kNameTooLong);
    return static_cast<std::uint16_t>(size);
}

bool IsAscii(const std::string& name) {
    for (unsigned char c : name)
        if (c >= 0x80) return false;
    return true;
}

std::uint16_t Flags(const EntryRecord& e) {
    std::uint16_t flags = 0;
    if (e.cipher != Cipher::None) flags |= kFlagEncrypted;
    if (e.method == kMethodDeflated) {
        if (e.level >= 8) flags |= kFlagDeflateMaximum;
        else if (e.level == 2) flags |= kFlagDeflateFast;
        else if (e.level == 1) flags |= kFlagDeflateSuperFast;
    }
    // a reader takes the flag at its word: other bytes under it make some refuse the whole archive
    if (!IsAscii(e.name) && IsUtf8(e.name)) flags |= kFlagUtf8;
    return flags;
}

std::uint16_t VersionNeeded(const EntryRecord& e, bool zip64) {
    if (e.cipher == Cipher::Aes) return kVersionAes;
    if (zip64) return kVersionZip64;
    return e.method == kMethodDeflated || e.cipher != Cipher::None ? kVersionDeflateOrZipCrypto : kVersionStored;
}

std::uint16_t HeaderMethod(const EntryRecord& e) { return e.cipher == Cipher::Aes ? kMethodAes : e.method; }

// CRC is not stored under AE-2: the MAC protects the data and the CRC would leak about the plain text
std::uint32_t HeaderCrc(const EntryRecord& e) { return e.cipher == Cipher::Aes ? 0 : e.crc; }

// The extra fields both headers carry after the ZIP64 one: NTFS times and, for AES, the AES field.
void AppendCommonExtras(Bytes& b, const EntryRecord& e) {
    b.Extra(kNtfsExtraId, [&](Bytes& ntfs) {
        ntfs.U32(0);  // reserved
        ntfs.U16(kNtfsTimesTag).Sized<2>([&](Bytes& times) {
            // the access slot gets the modification time: the access time is not the recipient's business
            times.U64(e.times.modified).U64(e.times.modified).U64(e.times.created);
        });
    });
    // the DOS time stops at 1980, and readers without the NTFS field fall back on it; the same in
    // both headers, as only the modification time is given
    if (const auto seconds = UnixSeconds(e.times.modified))
        b.Extra(kExtendedTimeId, [&](Bytes& field) {
            field.U8(kExtendedTimeModified).U32(static_cast<std::uint32_t>(*seconds));
        });
    if (e.cipher == Cipher::Aes)
        b.Extra(kAesExtraId, [&](Bytes& aes) {
            aes.U16(kAesVendorVersion).Raw(std::string_view(kAesVendorId)).U8(kAesStrength256).U16(e.method);
        });
}

}  // namespace

std::optional<std::int32_t> UnixSeconds(std::uint64_t ticks) {
    constexpr std::int64_t kEpochDifference = 11644473600;  // seconds from 1601 to 1970
    if (ticks == 0) return std::nullopt;
    const std::int64_t seconds = static_cast<std::int64_t>(ticks / 10000000) - kEpochDifference;
    if (seconds < std::numeric_limits<std::int32_t>::min() || seconds > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(seconds);
}

std::uint64_t CipherOverhead(Cipher cipher) {
    switch (cipher) {
        case Cipher::Aes: return kAesSaltSize + kAesVerifierSize + kAesMacSize;
        case Cipher::ZipCrypto: return kZipCryptoHeaderSize;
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
    std::vector<std::uint8_t> extras;
    Bytes x(extras);
    // both sizes, always: the header is written before they are known
    if (e.zip64Sizes) x.Extra(kZip64ExtraId, [&](Bytes& zip64) { zip64.U64(e.size).U64(e.compressedSize); });
    AppendCommonExtras(x, e);

    std::vector<std::uint8_t> out;
    out.reserve(kLocalHeaderSize + e.name.size() + extras.size());
    Bytes b(out);
    b.U32(kLocalHeaderSignature);
    b.U16(VersionNeeded(e, e.zip64Sizes)).U16(Flags(e)).U16(HeaderMethod(e));
    b.U32(e.dosTime);  // last mod file time and date
    b.U32(HeaderCrc(e));
    if (e.zip64Sizes) b.U32(kMax32).U32(kMax32);
    else b.U32(static_cast<std::uint32_t>(e.compressedSize)).U32(static_cast<std::uint32_t>(e.size));
    b.U16(Length16(e.name.size())).U16(Length16(extras.size()));
    b.Raw(e.name).Raw(extras);
    return out;
}

void AppendCentralHeader(std::vector<std::uint8_t>& out, const EntryRecord& e) {
    const bool bigSizes = e.zip64Sizes || e.size >= kMax32 || e.compressedSize >= kMax32;
    const bool bigOffset = e.localOffset >= kMax32;
    std::vector<std::uint8_t> extras;
    Bytes x(extras);
    // only the fields that overflow, in this order
    if (bigSizes || bigOffset)
        x.Extra(kZip64ExtraId, [&](Bytes& zip64) {
            if (bigSizes) zip64.U64(e.size).U64(e.compressedSize);
            if (bigOffset) zip64.U64(e.localOffset);
        });
    AppendCommonExtras(x, e);

    if (out.empty()) out.reserve(kCentralHeaderSize + e.name.size() + extras.size());
    Bytes b(out);
    b.U32(kCentralHeaderSignature);
    b.U16(kVersionMadeBy).U16(VersionNeeded(e, bigSizes || bigOffset)).U16(Flags(e)).U16(HeaderMethod(e));
    b.U32(e.dosTime).U32(HeaderCrc(e));
    b.U32(bigSizes ? kMax32 : Clamp32(e.compressedSize)).U32(bigSizes ? kMax32 : Clamp32(e.size));
    b.U16(Length16(e.name.size())).U16(Length16(extras.size()));
    b.U16(0);  // file comment length
    b.U16(0);  // disk number start
    b.U16(0);  // internal file attributes
    b.U32(e.attributes);  // external file attributes
    b.U32(bigOffset ? kMax32 : Clamp32(e.localOffset));
    b.Raw(e.name).Raw(extras);
}

std::vector<std::uint8_t> EndRecords(std::uint64_t entries, std::uint64_t directoryOffset,
                                     std::uint64_t directorySize) {
    std::vector<std::uint8_t> out;
    out.reserve(kZip64EndSize + kZip64LocatorSize + kEndSize);
    Bytes b(out);
    const bool zip64 = entries >= kMax16 || directoryOffset >= kMax32 || directorySize >= kMax32;
    if (zip64) {
        const std::uint64_t recordOffset = directoryOffset + directorySize;
        // the record's size counts what follows the size field
        b.U32(kZip64EndSignature).Sized<8>([&](Bytes& record) {
            record.U16(kVersionZip64).U16(kVersionZip64);  // made by, needed to extract
            record.U32(0).U32(0);  // this disk, the disk where the directory starts
            record.U64(entries).U64(entries);  // on this disk, in all
            record.U64(directorySize).U64(directoryOffset);
        });
        b.U32(kZip64LocatorSignature);
        b.U32(0);  // the disk with the ZIP64 end record
        b.U64(recordOffset);
        b.U32(1);  // total number of disks
    }
    const std::uint16_t count = entries >= kMax16 ? kMax16 : static_cast<std::uint16_t>(entries);
    b.U32(kEndSignature);
    b.U16(0).U16(0);  // this disk, the disk where the directory starts
    b.U16(count).U16(count);  // on this disk, in all
    b.U32(Clamp32(directorySize)).U32(Clamp32(directoryOffset));
    b.U16(0);  // comment length
    return out;
}

}  // namespace pakto::zip
