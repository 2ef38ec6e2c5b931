#pragma once
// Raw deflate of an entry in independent blocks that join into one stream, and CRC helpers.
#include <array>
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
    // The same into room the caller gives; returns the bytes used. Output that does not fit all into
    // room is an error, never a cut stream.
    std::size_t CompressInto(std::span<const std::uint8_t> dictionary, std::span<const std::uint8_t> data, bool last,
                             std::span<std::uint8_t> room);

private:
    void Start(std::span<const std::uint8_t> dictionary, std::span<const std::uint8_t> data);
    std::unique_ptr<z_stream_s> stream_;
};

inline constexpr std::size_t kProbeSample = 64 * 1024;

// Where the probe looks into data of this size: samples of kProbeSample bytes (or all of smaller
// data) spread evenly from the start to the end, one per kProbeSpan and at least three, at most
// kProbeSamples: a file is not stored whole for what a few places hold.
inline constexpr std::uint64_t kProbeSpan = 4 * 1024 * 1024;
inline constexpr std::size_t kProbeSamples = 16;
std::vector<std::uint64_t> ProbeOffsets(std::uint64_t size);

// A quick look at one sample: true when deflate would hardly gain anything on it.
bool SampleLooksIncompressible(std::span<const std::uint8_t> sample);

// True when deflate would hardly gain anything on any of the probe's samples of data.
bool LooksIncompressible(std::span<const std::uint8_t> data);

std::uint32_t Crc32(std::span<const std::uint8_t> data, std::uint32_t crc = 0);
// secondLength fits z_off_t, which is 32 bits on Windows: blocks are far smaller
std::uint32_t Crc32Combine(std::uint32_t first, std::uint32_t second, std::size_t secondLength);

}  // namespace pakto::zip
