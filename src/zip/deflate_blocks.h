#pragma once
// Raw deflate of an entry in independent blocks that join into one stream, and CRC helpers.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

struct z_stream_s;

namespace pakto::zip {

inline constexpr std::size_t kWindowSize = 32 * 1024;

class Deflater {
public:
    explicit Deflater(int level);
    ~Deflater();
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // Deflates data as if it followed dictionary (the previous block's last 32 KiB) in the same
    // stream. A block that is not last ends on a byte boundary and does not end the stream.
    void Compress(std::span<const std::uint8_t> dictionary, std::span<const std::uint8_t> data, bool last,
                  std::vector<std::uint8_t>& out);

private:
    std::unique_ptr<z_stream_s> stream_;
};

// A quick look at the start of data: true when deflate would hardly gain anything.
bool LooksIncompressible(std::span<const std::uint8_t> data);

std::uint32_t Crc32(std::span<const std::uint8_t> data, std::uint32_t crc = 0);
// secondLength fits z_off_t, which is 32 bits on Windows: blocks are far smaller
std::uint32_t Crc32Combine(std::uint32_t first, std::uint32_t second, std::size_t secondLength);

}  // namespace pakto::zip
