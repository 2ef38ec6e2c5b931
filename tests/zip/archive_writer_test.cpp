#include "zip/archive_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <fstream>
#include <random>
#include <thread>

#include "memory_files.h"
#include "zip/crypto.h"
#include "zip/deflate_blocks.h"

namespace pakto::zip {
namespace {

using test::Le;
using test::MemoryFile;
using test::MemoryOutput;
using test::MemorySource;
using test::Parse;

std::vector<std::uint8_t> Text(std::size_t size, unsigned seed = 1) {
    static const char* words[] = {"Angebot ", "Rechnung ", "Kunde;", "Betrag ", "2024-01-", "\n", "EUR ", "<row/>"};
    std::mt19937 random(seed);
    std::vector<std::uint8_t> out;
    while (out.size() < size) {
        const char* w = words[random() % 8];
        out.insert(out.end(), w, w + std::char_traits<char>::length(w));
    }
    out.resize(size);
    return out;
}

std::vector<std::uint8_t> Noise(std::size_t size, unsigned seed = 2) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> out(size);
    for (auto& b : out) b = static_cast<std::uint8_t>(random());
    return out;
}

MemoryFile File(std::vector<std::uint8_t> data, std::uint8_t attributes = 0) {
    MemoryFile f;
    f.data = std::move(data);
    f.info.attributes = attributes;
    f.info.dosTime = 0x58A16C20;
    f.info.times = {133000000000000000, 132000000000000000};
    return f;
}

class WriterTest : public ::testing::Test {
protected:
    Result Write(const std::vector<std::string>& files, const Options& options = {}) {
        output = MemoryOutput{};
        return WriteArchiveTo(output, "out.zip", source, files, options);
    }
    MemorySource source;
    MemoryOutput output;
};

TEST_F(WriterTest, ChoosesMethodBySuffixLevelAndContent) {
    source.files["/d/brief.txt"] = File(Text(200000));
    source.files["/d/bild.PNG"] = File(Text(200000));     // store suffix, though it would shrink
    source.files["/d/zufall.bin"] = File(Noise(300000));  // incompressible, single block
    source.files["/d/gross.bin"] = File(Noise(1500000));  // incompressible, several blocks
    source.files["/d/leer.txt"] = File({});
    source.files["/d/klein.txt"] = File({'a'});           // deflate would not make it smaller
    const std::vector<std::string> files{"/d/brief.txt", "/d/bild.PNG", "/d/zufall.bin",
                                         "/d/gross.bin", "/d/leer.txt", "/d/klein.txt"};
    struct Case {
        int level;
        std::vector<int> methods;
    };
    for (const auto& c : {Case{6, {8, 0, 0, 0, 0, 0}}, Case{1, {8, 0, 0, 0, 0, 0}}, Case{0, {0, 0, 0, 0, 0, 0}},
                          Case{42, {8, 0, 0, 0, 0, 0}}}) {
        Options options;
        options.level = c.level;
        ASSERT_TRUE(Write(files, options).ok);
        const auto archive = Parse(output.bytes);
        ASSERT_EQ(archive.entries.size(), files.size());
        for (std::size_t i = 0; i < files.size(); ++i) {
            const auto& e = archive.entries[i];
            EXPECT_EQ(e.method, c.methods[i]) << "level " << c.level << " " << e.name;
            EXPECT_EQ(test::Extract(e), source.files[files[i]].data) << e.name;
            EXPECT_EQ(e.crc, Crc32(source.files[files[i]].data)) << e.name;
            EXPECT_EQ(e.versionNeeded, e.method == 8 ? 20 : 10);
        }
        EXPECT_FALSE(archive.zip64End);
    }
}

// Its start looks worth deflating, the rest is noise: once deflated whole it is no smaller, so it
// is written again stored, over the deflated data, also when encrypted.
TEST_F(WriterTest, EntryThatDeflateDoesNotShrinkIsRewrittenStored) {
    auto data = Noise(20 * 1024 * 1024, 5);
    std::mt19937 random(6);
    for (std::size_t i = 0; i < 64 * 1024; ++i) data[i] = static_cast<std::uint8_t>(random() % 200);
    ASSERT_FALSE(LooksIncompressible(data));
    source.files["/teils.bin"] = File(data);
    source.files["/danach.txt"] = File(Text(3000));
    for (const auto& password : {std::optional<std::string>{}, std::optional<std::string>{"pw"}}) {
        Options options;
        options.level = 1;
        if (password) options.password = Secret(*password);
        ASSERT_TRUE(Write({"/teils.bin", "/danach.txt"}, options).ok);
        const auto archive = Parse(output.bytes);
        ASSERT_EQ(archive.entries.size(), 2u);
        const auto& entry = archive.entries[0];
        if (password) {
            EXPECT_EQ(Le(entry.centralExtras.at(0x9901).data() + 5, 2), 0u);
            EXPECT_EQ(entry.compressedSize, data.size() + 28);
        } else {
            EXPECT_EQ(entry.method, 0);
            EXPECT_EQ(test::Extract(entry), data);
            EXPECT_EQ(test::Extract(archive.entries[1]), source.files["/danach.txt"].data);
        }
    }
}

// Pictures often come first in documents: an incompressible start alone must not store the rest
// that compresses, in one block or in several.
TEST_F(WriterTest, IncompressibleStartWithTextAfterItIsDeflated) {
    for (const std::size_t size : {std::size_t{300000}, std::size_t{3000000}}) {
        auto data = Noise(64 * 1024, 8);
        const auto text = Text(size - data.size(), 9);
        data.insert(data.end(), text.begin(), text.end());
        source.files["/bericht.doc"] = File(data);
        ASSERT_TRUE(Write({"/bericht.doc"}).ok);
        const auto archive = Parse(output.bytes);
        ASSERT_EQ(archive.entries.size(), 1u);
        EXPECT_EQ(archive.entries[0].method, 8) << size;
        EXPECT_LT(archive.entries[0].compressedSize, size / 2) << size;
        EXPECT_EQ(test::Extract(archive.entries[0]), data) << size;
    }
}

TEST_F(WriterTest, HeadersCarryNamesTimesAndAttributes) {
    source.files["/Ordner/Grüße.txt"] = File(Text(100), kAttributeReadOnly | kAttributeHidden);
    source.files["/x/plain.txt"] = File(Text(100));
    ASSERT_TRUE(Write({"/Ordner/Grüße.txt", "/x/plain.txt"}).ok);
    const auto archive = Parse(output.bytes);
    ASSERT_EQ(archive.entries.size(), 2u);
    const auto& utf8 = archive.entries[0];
    const auto& ascii = archive.entries[1];
    EXPECT_EQ(utf8.name, "Grüße.txt");
    EXPECT_EQ(utf8.flags & 0x0800, 0x0800);
    EXPECT_EQ(ascii.name, "plain.txt");
    EXPECT_EQ(ascii.flags & 0x0800, 0);
    EXPECT_EQ(utf8.externalAttributes, 0x03u);
    EXPECT_EQ(ascii.externalAttributes, 0u);
    EXPECT_EQ(Le(utf8.localHeader.data() + 10, 4), 0x58A16C20u);
    const auto& ntfs = utf8.centralExtras.at(0x000A);
    ASSERT_EQ(ntfs.size(), 32u);
    EXPECT_EQ(Le(ntfs.data() + 4, 2), 1u);
    EXPECT_EQ(Le(ntfs.data() + 8, 8), 133000000000000000u);
    EXPECT_EQ(Le(ntfs.data() + 16, 8), 133000000000000000u);  // the access slot: never the access time
    EXPECT_EQ(Le(ntfs.data() + 24, 8), 132000000000000000u);
}

// The DOS time stops at 1980: the extended timestamp field carries the modification time in both
// headers, where its 32 seconds since 1970 reach.
TEST_F(WriterTest, ExtendedTimestampKeepsDatesBefore1980) {
    constexpr std::uint64_t kTicksAt1970 = 116444736000000000;
    struct Case {
        std::uint64_t modified;
        std::optional<std::int32_t> seconds;
    };
    const Case cases[] = {
        {kTicksAt1970 + 171000000ull * 10000000, 171000000},      // 1975
        {kTicksAt1970 + 1700000000ull * 10000000 + 5, 1700000000},  // 2023
        {kTicksAt1970 - 86400ull * 10000000, -86400},              // 1969
        {0, std::nullopt},                                         // unknown
        {kTicksAt1970 + (1ull << 31) * 10000000, std::nullopt},    // 2038, past 32 bits
    };
    for (const auto& c : cases) {
        auto file = File(Text(100));
        file.info.times = {c.modified, c.modified};
        source.files["/alt.txt"] = file;
        ASSERT_TRUE(Write({"/alt.txt"}).ok);
        const auto entry = Parse(output.bytes).entries.at(0);
        const auto field = entry.centralExtras.find(0x5455);
        ASSERT_EQ(field != entry.centralExtras.end(), c.seconds.has_value()) << c.modified;
        if (!c.seconds) continue;
        const std::vector<std::uint8_t> expected{0x01, static_cast<std::uint8_t>(*c.seconds),
                                                 static_cast<std::uint8_t>(*c.seconds >> 8),
                                                 static_cast<std::uint8_t>(*c.seconds >> 16),
                                                 static_cast<std::uint8_t>(*c.seconds >> 24)};
        EXPECT_EQ(field->second, expected) << c.modified;
        std::vector<std::uint8_t> record{0x55, 0x54, 0x05, 0x00};
        record.insert(record.end(), expected.begin(), expected.end());
        EXPECT_NE(std::search(entry.localHeader.begin(), entry.localHeader.end(), record.begin(), record.end()),
                  entry.localHeader.end());
    }
}

TEST_F(WriterTest, SameBareNameGetsNumberSamePathIsStoredOnce) {
    for (const char* path : {"/a/Bericht.txt", "/b/bericht.TXT", "/c/Bericht.txt"}) source.files[path] = File(Text(10));
    ASSERT_TRUE(Write({"/a/Bericht.txt", "/b/bericht.TXT", "/a/Bericht.txt", "/c/Bericht.txt"}).ok);
    const auto archive = Parse(output.bytes);
    ASSERT_EQ(archive.entries.size(), 3u);
    EXPECT_EQ(archive.entries[0].name, "Bericht.txt");
    EXPECT_EQ(archive.entries[1].name, "bericht (2).TXT");
    EXPECT_EQ(archive.entries[2].name, "Bericht (3).txt");
}

// Only a source in memory can give such a name (file systems stop at 255 bytes); cut to 16 bits, it
// would have named another file.
TEST_F(WriterTest, NameLongerThanTheFieldFailsInsteadOfBeingCut) {
    const std::string longest(65535, 'n');
    source.files["/d/" + longest] = File(Text(10));
    source.files["/d/" + longest + "n"] = File(Text(10));
    ASSERT_TRUE(Write({"/d/" + longest}).ok);
    EXPECT_EQ(Parse(output.bytes).entries.at(0).name, longest);
    const auto result = Write({"/d/" + longest + "n"});
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.message.find("65.535 Bytes"), std::string::npos) << result.message.substr(0, 200);
}

TEST_F(WriterTest, BytesDoNotDependOnThreadCount) {
    source.files["/big.txt"] = File(Text(3 * 1024 * 1024 + 17, 3));
    source.files["/mixed.bin"] = File(Noise(700000));
    std::vector<std::string> files{"/big.txt", "/mixed.bin"};
    for (int i = 0; i < 40; ++i) {
        const std::string path = "/small" + std::to_string(i) + ".csv";
        source.files[path] = File(Text(1000 + i * 997, i));
        files.push_back(path);
    }
    std::vector<std::uint8_t> first;
    for (unsigned threads : {1u, 2u, 5u}) {
        Options options;
        options.threads = threads;
        ASSERT_TRUE(Write(files, options).ok);
        if (first.empty()) first = output.bytes;
        else EXPECT_EQ(output.bytes, first) << threads << " threads";
    }
    const auto archive = Parse(first);
    EXPECT_EQ(test::Extract(archive.entries[0]), source.files["/big.txt"].data);
}

TEST_F(WriterTest, AesEntriesDecryptWithKeysFromTheirSalt) {
    source.files["/a.txt"] = File(Text(1500000));  // several blocks
    source.files["/b.png"] = File(Text(5000));
    source.files["/e"] = File({});
    Options options;
    options.password = Secret("Geheim!");
    const std::vector<std::string> files{"/a.txt", "/b.png", "/e"};
    ASSERT_TRUE(Write(files, options).ok);
    const auto archive = Parse(output.bytes);
    ASSERT_EQ(archive.entries.size(), 3u);
    std::vector<std::vector<std::uint8_t>> salts;
    for (std::size_t i = 0; i < archive.entries.size(); ++i) {
        auto e = archive.entries[i];
        EXPECT_EQ(e.method, 99);
        EXPECT_EQ(e.crc, 0u);
        EXPECT_EQ(e.versionNeeded, 51);
        EXPECT_EQ(e.flags & 1, 1);
        const auto& aes = e.centralExtras.at(0x9901);
        ASSERT_EQ(aes.size(), 7u);
        EXPECT_EQ(Le(aes.data(), 2), 2u);
        EXPECT_EQ(aes[2], 'A');
        EXPECT_EQ(aes[4], 3);
        ASSERT_GE(e.raw.size(), 28u);
        std::array<std::uint8_t, kAesSaltSize> salt{};
        std::copy_n(e.raw.begin(), salt.size(), salt.begin());
        salts.emplace_back(salt.begin(), salt.end());
        const auto keys = DeriveAesKeys("Geheim!", salt);
        EXPECT_TRUE(std::equal(keys.verifier.begin(), keys.verifier.end(), e.raw.begin() + 16));
        std::vector<std::uint8_t> data(e.raw.begin() + 18, e.raw.end() - 10);
        HmacSha1 mac(keys.macKey.Span());
        mac.Update(data);
        const auto code = mac.Finish();
        EXPECT_TRUE(std::equal(code.begin(), code.begin() + 10, e.raw.end() - 10)) << e.name;
        AesCtr(keys.cipherKey.Span()).Apply(data);
        e.raw = data;
        e.method = static_cast<std::uint16_t>(Le(aes.data() + 5, 2));
        EXPECT_EQ(test::Extract(e), source.files[files[i]].data);
    }
    EXPECT_NE(salts[0], salts[1]);
}

TEST_F(WriterTest, ManyEntriesGetZip64EndRecords) {
    std::vector<std::string> files;
    for (int i = 0; i < 65536; ++i) {
        files.push_back("/f" + std::to_string(i));
        source.files[files.back()] = File({});
    }
    Options options;
    options.threads = 2;
    ASSERT_TRUE(Write(files, options).ok);
    const auto archive = Parse(output.bytes);
    EXPECT_TRUE(archive.zip64End);
    ASSERT_EQ(archive.entries.size(), 65536u);
    EXPECT_EQ(archive.entries.back().name, "f65535");
}

TEST_F(WriterTest, ProgressEndsWithTotalAndRunsOnCallerThread) {
    source.files["/a"] = File(Text(2000000));
    source.files["/b"] = File(Text(1000));
    std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
    bool otherThread = false;
    Options options;
    options.progress = [&, caller = std::this_thread::get_id()](std::uint64_t done, std::uint64_t total) {
        otherThread |= std::this_thread::get_id() != caller;
        calls.emplace_back(done, total);
    };
    ASSERT_TRUE(Write({"/a", "/b"}, options).ok);
    ASSERT_FALSE(calls.empty());
    EXPECT_FALSE(otherThread);
    EXPECT_EQ(calls.back(), std::make_pair(std::uint64_t{2001000}, std::uint64_t{2001000}));
    for (std::size_t i = 1; i < calls.size(); ++i) EXPECT_LE(calls[i - 1].first, calls[i].first);
}

TEST_F(WriterTest, FailuresNameTheFileAndCause) {
    source.files["/ok.txt"] = File(Text(2000000));
    source.files["/ordner"] = File({});
    source.files["/ordner"].folder = true;
    source.files["/kaputt.txt"] = File(Text(1500000));
    source.files["/kaputt.txt"].failAfter = 600000;
    source.files["/waechst.txt"] = File(Text(700000));
    source.files["/waechst.txt"].growBy = 10;
    source.files["/waechst2.txt"] = File(Text(700));
    source.files["/waechst2.txt"].growBy = 1;
    source.files["/status"] = File({});
    source.files["/status"].growBy = 300;
    source.files["/status"].pseudo = true;
    struct Case {
        std::string file, cause;
        bool zipCrypto = false;
    };
    const Case cases[] = {
        {"/fehlt.txt", "No such file or directory"},
        {"/ordner", "Is a directory"},
        {"/kaputt.txt", "Input/output error"},
        {"/kaputt.txt", "Input/output error", true},
        {"/waechst.txt", "geändert"},
        {"/waechst2.txt", "geändert"},
        {"/waechst2.txt", "geändert", true},
        {"/status", "Größe ist nicht bekannt"},
        {"/status", "Größe ist nicht bekannt", true},
    };
    for (const auto& c : cases) {
        Options options;
        if (c.zipCrypto) {
            options.password = Secret("x");
            options.encryption = Encryption::ZipCrypto;
        }
        const auto result = Write({"/ok.txt", c.file}, options);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.file, c.file);
        EXPECT_EQ(result.message.rfind("Die Datei \"" + c.file + "\" konnte nicht gelesen werden: ", 0), 0u)
            << result.message;
        EXPECT_NE(result.message.find(c.cause), std::string::npos) << result.message;
    }
}

// Zeros with noise exactly where three samples at the start, middle and end would look: a probe of
// those places alone stores them whole, though deflate makes them tiny. One block is not probed at
// all, a larger file is sampled in many places.
TEST_F(WriterTest, FilesThatCompressOutsideAFewSamplePlacesAreDeflated) {
    for (const std::size_t size : {std::size_t{400000}, std::size_t{32} << 20}) {
        std::vector<std::uint8_t> data(size);
        const auto noise = Noise(kProbeSample, 11);
        for (const std::size_t at : {std::size_t{0}, size / 2 - kProbeSample / 2, size - kProbeSample})
            std::copy(noise.begin(), noise.end(), data.begin() + static_cast<std::ptrdiff_t>(at));
        source.files["/fast-leer.bin"] = File(data);
        ASSERT_TRUE(Write({"/fast-leer.bin"}).ok);
        const auto archive = Parse(output.bytes);
        ASSERT_EQ(archive.entries.size(), 1u);
        EXPECT_EQ(archive.entries[0].method, 8) << size;
        EXPECT_LT(archive.entries[0].compressedSize, 4 * kProbeSample) << size;
        EXPECT_EQ(test::Extract(archive.entries[0]), data) << size;
    }
}

// An id two files share (ReFS, cloned volumes) makes them one only when size and last write time
// agree too; an id of 0 or all ones is unknown and never the same as another.
TEST_F(WriterTest, OnlyOneIdWithTheSameSizeAndTimeIsTheSameFile) {
    const auto same = [](std::uint64_t index, std::uint64_t high, std::uint64_t size, std::uint64_t time) {
        return FileIdentity{9, index, high, size, time};
    };
    struct Case {
        const char* label;
        FileIdentity first, second;
        std::size_t entries;
    };
    constexpr auto kAll = ~std::uint64_t{0};
    const Case cases[] = {
        {"one file twice", same(7, 1, 10, 5), same(7, 1, 10, 5), 1},
        {"sizes differ", same(7, 1, 10, 5), same(7, 1, 11, 5), 2},
        {"times differ", same(7, 1, 10, 5), same(7, 1, 10, 6), 2},
        {"high halves differ", same(7, 1, 10, 5), same(7, 2, 10, 5), 2},
        {"id 0", same(0, 0, 10, 5), same(0, 0, 10, 5), 2},
        {"id all ones", same(kAll, kAll, 10, 5), same(kAll, kAll, 10, 5), 2},
    };
    source.files["/a/brief.txt"] = File(Text(1000, 1));
    source.files["/b/brief.txt"] = File(Text(1000, 2));
    for (const auto& c : cases) {
        source.identities = {{"/a/brief.txt", c.first}, {"/b/brief.txt", c.second}};
        ASSERT_TRUE(Write({"/a/brief.txt", "/b/brief.txt"}).ok) << c.label;
        EXPECT_EQ(Parse(output.bytes).entries.size(), c.entries) << c.label;
    }
}

// 7-Zip answers "Wrong password" for AES passwords over 99 bytes; ZipCrypto has no such limit.
TEST_F(WriterTest, AesPasswordsOver99BytesAreRefused) {
    source.files["/a.txt"] = File(Text(1000));
    struct Case {
        std::size_t length;
        Encryption encryption;
        bool refused;
    };
    for (const auto& c : {Case{99, Encryption::Aes256, false}, Case{100, Encryption::Aes256, true},
                          Case{400, Encryption::Aes256, true}, Case{400, Encryption::ZipCrypto, false}}) {
        Options options;
        options.password = Secret(std::string(c.length, 'p'));
        options.encryption = c.encryption;
        const auto result = Write({"/a.txt"}, options);
        EXPECT_EQ(result.ok, !c.refused) << c.length;
        EXPECT_EQ(result.refused, c.refused) << c.length;
        if (c.refused) EXPECT_NE(result.message.find("Das Passwort ist zu lang"), std::string::npos);
        if (c.refused) EXPECT_TRUE(output.bytes.empty());
    }
}

// Zeros of any length, read as a file, noting how far reading got ahead of the archive written.
class ReadAheadSource : public IInputSource {
public:
    class Zeros : public IInputFile {
    public:
        explicit Zeros(ReadAheadSource& source) : source_(source) {}
        std::size_t Read(std::span<std::uint8_t> buffer) override {
            const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), source_.size - at_));
            std::fill_n(buffer.begin(), n, 0);
            at_ += n;
            source_.ahead = std::max(source_.ahead, at_ - std::min(at_, source_.written));
            return n;
        }
        std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
            const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), source_.size - offset));
            std::fill_n(buffer.begin(), n, 0);
            return n;
        }
        FileStamp Stamp() override { return {1, 0, source_.size}; }

    private:
        ReadAheadSource& source_;
        std::uint64_t at_ = 0;
    };
    std::unique_ptr<IInputFile> Open(const std::string&, FileInfo& info) override {
        info.size = size;
        info.times.modified = 1;
        return std::make_unique<Zeros>(*this);
    }
    std::uint64_t Size(const std::string&) override { return size; }
    std::optional<FileIdentity> Identity(const std::string& path) override {
        return FileIdentity{1, std::hash<std::string>{}(path)};
    }
    std::uint64_t size = 0;
    std::uint64_t written = 0;  // the archive's end so far
    std::uint64_t ahead = 0;    // the most read beyond it
};

class CountingOutput : public IOutput {
public:
    explicit CountingOutput(ReadAheadSource& source) : source_(source) {}
    void WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data) override {
        source_.written = std::max(source_.written, offset + data.size());
    }
    void Resize(std::uint64_t) override {}

private:
    ReadAheadSource& source_;
};

// What is read ahead of the archive is held in memory: it must not grow with the threads asked for.
// bench/zip_bench --only memory measures the peak it makes.
TEST(WriteArchiveTo, DataInFlightIsBoundedWhateverTheThreadCount) {
    constexpr std::uint64_t kMiB = 1024 * 1024;
    for (const unsigned threads : {2u, 1024u}) {
        ReadAheadSource source;
        source.size = 96 * kMiB;
        CountingOutput output(source);
        Options options;
        options.level = 0;
        options.threads = threads;
        ASSERT_TRUE(WriteArchiveTo(output, "x.zip", source, {"/null.bin"}, options).ok);
        // 16 MiB in flight (a MiB per thread, at most 16 threads), a block being read and the output's buffer
        EXPECT_LE(source.ahead, 18 * kMiB) << threads << " threads";
        EXPECT_GT(source.ahead, 0u);
    }
}

TEST_F(WriterTest, FullOutputFailsWithTheArchiveName) {
    source.files["/a.txt"] = File(Noise(3000000));
    for (std::uint64_t capacity : {10u, 1000000u, 3000100u}) {
        output = MemoryOutput{};
        output.capacity = capacity;
        const auto result = WriteArchiveTo(output, "C:\\out.zip", source, {"/a.txt"}, {});
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.file, "C:\\out.zip");
        EXPECT_EQ(result.message, "Das Archiv \"C:\\out.zip\" konnte nicht geschrieben werden: No space left on device");
    }
}

// On disk: a failure leaves neither the archive nor its temporary file, and keeps an older archive.
TEST(WriteArchive, FailureLeavesTheFolderAsItWas) {
    const auto folder = std::filesystem::temp_directory_path() / ("pakto-zip-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto input = folder / "in.txt";
    std::ofstream(input) << "Hallo";
    const auto archive = (folder / "out.zip").string();
    ASSERT_TRUE(WriteArchive(archive, {input.string()}, {}).ok);
    const auto before = std::filesystem::file_size(archive);

    const auto result = WriteArchive(archive, {input.string(), (folder / "fehlt.txt").string()}, {});
    EXPECT_FALSE(result.ok);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) left.push_back(entry.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"in.txt", "out.zip"}));
    EXPECT_EQ(std::filesystem::file_size(archive), before);

    const auto missingFolder = (folder / "nicht-da" / "x.zip").string();
    const auto noFolder = WriteArchive(missingFolder, {input.string()}, {});
    EXPECT_FALSE(noFolder.ok);
    EXPECT_EQ(noFolder.file, missingFolder);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace pakto::zip
