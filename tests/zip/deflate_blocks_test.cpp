/*
 * Checks that separately deflated blocks join into one stream, that a too small output buffer
 * raises an error, and that noise detection and CRC joining work. Text and Noise seed their
 * generators with constants, so each run sees the same bytes. Inflate decodes with zlib itself and
 * also checks that the stream ends where the packed data ends.
 */
#include "zip/deflate_blocks.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

namespace pakto::zip {
namespace {

std::vector<std::uint8_t> Text(std::size_t size) {
    static const char* words[] = {"Angebot ", "Rechnung ", "Kunde ", "Betrag; ", "2024-01-", "\n", "EUR ", "<row>"};
    std::mt19937 random(7);
    std::vector<std::uint8_t> out;
    while (out.size() < size) {
        const char* w = words[random() % 8];
        out.insert(out.end(), w, w + std::char_traits<char>::length(w));
    }
    out.resize(size);
    return out;
}

std::vector<std::uint8_t> Noise(std::size_t size) {
    std::mt19937 random(11);
    std::vector<std::uint8_t> out(size);
    for (auto& b : out) b = static_cast<std::uint8_t>(random());
    return out;
}

std::vector<std::uint8_t> Inflate(const std::vector<std::uint8_t>& packed, std::size_t size) {
    z_stream stream{};
    // Negative window bits select raw deflate, without zlib header or checksum, and a 32 KB
    // window.
    inflateInit2(&stream, -15);
    // The spare byte lets output one byte too long show up as a size mismatch, and gives zlib room
    // even when size is 0.
    std::vector<std::uint8_t> out(size + 1);
    stream.next_in = const_cast<Bytef*>(packed.data());
    stream.avail_in = static_cast<uInt>(packed.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&stream, Z_FINISH);
    EXPECT_EQ(result, Z_STREAM_END);
    EXPECT_EQ(stream.avail_in, 0u) << "data after the end of the stream";
    out.resize(out.size() - stream.avail_out);
    inflateEnd(&stream);
    return out;
}

// Blocks deflated apart, each with its predecessor's tail as dictionary, must form one stream that
// is hardly larger than deflating everything at once.
TEST(Deflater, BlocksJoinIntoOneStreamOfNearlyOneShotSize) {
    const auto data = Text(3 * 1000 * 1000 + 123);
    for (int level : {1, 6, 9}) {
        Deflater deflater(level);
        std::vector<std::uint8_t> joined, part;
        constexpr std::size_t kBlock = 512 * 1024;
        for (std::size_t at = 0; at < data.size(); at += kBlock) {
            const std::size_t n = std::min(kBlock, data.size() - at);
            // The first block has no predecessor, so its dictionary is empty; later ones get at
            // most kWindowSize bytes.
            const std::size_t dict = std::min(at, kWindowSize);
            // Only the last block may be marked final: an earlier mark would end inflation there
            // and leave input unread. Appending part whole relies on Compress replacing its old
            // contents.
            deflater.Compress(std::span(data).subspan(at - dict, dict), std::span(data).subspan(at, n),
                              at + n == data.size(), part);
            joined.insert(joined.end(), part.begin(), part.end());
        }
        std::vector<std::uint8_t> whole;
        Deflater(level).Compress({}, data, true, whole);
        EXPECT_EQ(Inflate(joined, data.size()), data) << level;
        // Allows 0.2 percent growth: 500000 bytes in one shot permit 501000 joined.
        EXPECT_LE(joined.size(), whole.size() * 1002 / 1000) << level;
    }
}

TEST(Deflater, EmptyInputIsAValidStream) {
    std::vector<std::uint8_t> out;
    Deflater(6).Compress({}, {}, true, out);
    EXPECT_TRUE(Inflate(out, 0).empty());
}

// A block's stream cut short would still inflate up to the cut: output that does not fit is an error.
TEST(Deflater, OutputThatDoesNotFitIsAnError) {
    const auto data = Text(200000);
    Deflater deflater(6);
    std::vector<std::uint8_t> room(4000);
    for (bool last : {false, true}) EXPECT_THROW(deflater.CompressInto({}, data, last, room), std::runtime_error) << last;
    std::vector<std::uint8_t> whole;
    deflater.Compress({}, data, true, whole);
    room.resize(whole.size() + 64);
    // CompressInto returns the byte count written, so room shrinks to the stream before the
    // comparison.
    room.resize(deflater.CompressInto({}, data, true, room));
    EXPECT_EQ(room, whole);
}

TEST(LooksIncompressible, TellsNoiseFromText) {
    EXPECT_TRUE(LooksIncompressible(Noise(200000)));
    EXPECT_FALSE(LooksIncompressible(Text(200000)));
}

TEST(Crc32Combine, JoinsBlockCrcsToTheOneShotCrc) {
    const auto data = Noise(100000);
    const std::uint32_t whole = Crc32(data);
    // Cuts 0 and 100000 leave one side empty. Combining needs the second part's length: for cut
    // 4096 that is 95904.
    for (std::size_t cut : {0u, 1u, 4096u, 99999u, 100000u}) {
        const auto first = Crc32(std::span(data).first(cut));
        const auto second = Crc32(std::span(data).subspan(cut));
        EXPECT_EQ(Crc32Combine(first, second, data.size() - cut), whole) << cut;
    }
    // This is the standard CRC-32 check value; the loop above compares Crc32 only with itself.
    EXPECT_EQ(Crc32(std::vector<std::uint8_t>{'1', '2', '3', '4', '5', '6', '7', '8', '9'}), 0xCBF43926u);
}

}  // namespace
}  // namespace pakto::zip
