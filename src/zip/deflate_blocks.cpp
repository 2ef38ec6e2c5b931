#include "zip/deflate_blocks.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <stdexcept>

#include "common/messages.h"

namespace pakto::zip {

Deflater::Deflater(int level) : stream_(std::make_unique<z_stream>()) {
    // raw deflate: the zip entry carries no zlib header
    if (deflateInit2(stream_.get(), level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::bad_alloc();
}

Deflater::~Deflater() { deflateEnd(stream_.get()); }

void Deflater::Compress(std::span<const std::uint8_t> dictionary, std::span<const std::uint8_t> data, bool last,
                        std::vector<std::uint8_t>& out) {
    // out grows in steps as the output comes, to about its size: blocks waiting to be written keep
    // what they hold, and room for the worst case would double it for text
    constexpr std::size_t kStep = 64 * 1024;
    // a small block's worst case is less than a step: a tiny file's block holds no more
    const std::size_t firstStep =
        std::min<std::size_t>(kStep, deflateBound(stream_.get(), static_cast<uLong>(data.size())) + 16);
    Start(dictionary, data);
    out = {};
    out.reserve(firstStep);
    for (bool first = true;; first = false) {
        if (!first && out.capacity() - out.size() < kStep / 2) out.reserve(out.size() + kStep);
        const std::size_t used = out.size();
        out.resize(out.capacity());
        stream_->next_out = out.data() + used;
        stream_->avail_out = static_cast<uInt>(out.size() - used);
        const int result = deflate(stream_.get(), last ? Z_FINISH : Z_SYNC_FLUSH);
        out.resize(out.size() - stream_->avail_out);
        // no progress with room left would loop for ever
        if ((result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) ||
            (result == Z_BUF_ERROR && stream_->avail_out != 0))
            throw std::runtime_error(kCompressedDataTooLarge);
        // a flush is complete when it leaves room over; finishing, when the stream ends
        const bool done = last ? result == Z_STREAM_END : stream_->avail_out != 0 && stream_->avail_in == 0;
        if (done) return;
    }
}

void Deflater::Start(std::span<const std::uint8_t> dictionary, std::span<const std::uint8_t> data) {
    deflateReset(stream_.get());
    if (!dictionary.empty())
        deflateSetDictionary(stream_.get(), dictionary.data(), static_cast<uInt>(dictionary.size()));
    stream_->next_in = const_cast<Bytef*>(data.data());
    stream_->avail_in = static_cast<uInt>(data.size());
}

std::size_t Deflater::CompressInto(std::span<const std::uint8_t> dictionary, std::span<const std::uint8_t> data,
                                   bool last, std::span<std::uint8_t> room) {
    Start(dictionary, data);
    stream_->next_out = room.data();
    stream_->avail_out = static_cast<uInt>(room.size());
    const int result = deflate(stream_.get(), last ? Z_FINISH : Z_SYNC_FLUSH);
    // a sync flush that fills the room exactly may still hold output back: room left over proves it did not
    if ((last && result != Z_STREAM_END) || (!last && result != Z_OK) || stream_->avail_in != 0 ||
        (!last && stream_->avail_out == 0))
        throw std::runtime_error(kCompressedDataTooLarge);
    return room.size() - stream_->avail_out;
}

std::vector<std::uint64_t> ProbeOffsets(std::uint64_t size) {
    if (size <= kProbeSample) return {0};
    const std::uint64_t end = size - kProbeSample;
    const std::uint64_t count = std::clamp<std::uint64_t>(size / kProbeSpan, 3, kProbeSamples);
    std::vector<std::uint64_t> offsets;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t offset = end / (count - 1) * i + end % (count - 1) * i / (count - 1);
        if (offsets.empty() || offset >= offsets.back() + kProbeSample) offsets.push_back(offset);
    }
    if (offsets.back() != end) offsets.push_back(end);
    return offsets;
}

bool SampleLooksIncompressible(std::span<const std::uint8_t> sample) {
    Deflater probe(1);
    std::vector<std::uint8_t> out;
    probe.Compress({}, sample, true, out);
    return out.size() * 100 >= sample.size() * 99;
}

bool LooksIncompressible(std::span<const std::uint8_t> data) {
    const std::size_t length = std::min(data.size(), kProbeSample);
    for (const std::uint64_t offset : ProbeOffsets(data.size()))
        if (!SampleLooksIncompressible(data.subspan(static_cast<std::size_t>(offset), length))) return false;
    return true;
}

std::uint32_t Crc32(std::span<const std::uint8_t> data, std::uint32_t crc) {
    while (!data.empty()) {
        const auto n = std::min<std::size_t>(data.size(), std::numeric_limits<uInt>::max());
        crc = static_cast<std::uint32_t>(crc32(crc, data.data(), static_cast<uInt>(n)));
        data = data.subspan(n);
    }
    return crc;
}

std::uint32_t Crc32Combine(std::uint32_t first, std::uint32_t second, std::size_t secondLength) {
    return static_cast<std::uint32_t>(crc32_combine(first, second, static_cast<z_off_t>(secondLength)));
}

}  // namespace pakto::zip
