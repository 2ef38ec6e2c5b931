#pragma once
// The zip records: local and central headers, their extra fields and the end records.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "zip/io.h"

namespace pakto::zip {

enum class Cipher { None, Aes, ZipCrypto };

inline constexpr std::uint16_t kMethodStored = 0;
inline constexpr std::uint16_t kMethodDeflated = 8;
inline constexpr std::uint32_t kMax32 = 0xFFFFFFFF;
inline constexpr std::uint16_t kMax16 = 0xFFFF;

struct EntryRecord {
    std::string name;
    std::uint16_t method = kMethodStored;  // the real one, also under AES
    int level = 6;
    Cipher cipher = Cipher::None;
    std::uint32_t dosTime = 0;
    FileTimes times;
    std::uint8_t attributes = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressedSize = 0;  // with the cipher's header and trailer
    std::uint64_t size = 0;
    std::uint64_t localOffset = 0;
    bool zip64Sizes = false;  // decided before the data is written
};

// FILETIME ticks as seconds since 1970 in the 32 bits the extended timestamp field has; none for 0
// (unknown) or a time out of its range.
std::optional<std::int32_t> UnixSeconds(std::uint64_t ticks);

// Bytes a cipher adds around an entry's data.
std::uint64_t CipherOverhead(Cipher cipher);

// Whether an entry of this size might reach 4 GiB once deflated (at worst) and encrypted.
bool NeedsZip64Sizes(std::uint64_t size, Cipher cipher);

// Its length does not change between the first write and the patch after the data.
std::vector<std::uint8_t> LocalHeader(const EntryRecord& entry);
void AppendCentralHeader(std::vector<std::uint8_t>& out, const EntryRecord& entry);
// The end of central directory record, preceded by the ZIP64 ones where needed.
std::vector<std::uint8_t> EndRecords(std::uint64_t entries, std::uint64_t directoryOffset,
                                     std::uint64_t directorySize);

}  // namespace pakto::zip
