#include "zip/format.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <optional>
#include <stdexcept>

#include "common/utf8.h"
#include "memory_files.h"
#include "zip/names.h"
#include "zip/platform.h"

namespace pakto::zip {
namespace {

using test::Le;

TEST(BareName, DropsFoldersAndDrives) {
    const std::pair<const char*, const char*> cases[] = {
        {"a.txt", "a.txt"},          {"/home/u/a.txt", "a.txt"}, {"C:\\x\\Brief.doc", "Brief.doc"},
        {"C:a.txt", "a.txt"},        {"\\\\srv\\share\\b", "b"}, {"dir/sub\\c.csv", "c.csv"},
        // a colon is a separator only as a leading drive letter's
        {"dir/x:", "x:"},            {"f.txt:s", "f.txt:s"},     {"C:\\x\\f.txt:s", "f.txt:s"},
        {"1:a", "1:a"},              {"x:", ""},                 {"C:", ""},
    };
    for (const auto& [path, name] : cases) EXPECT_EQ(BareName(path, PathStyle::Windows), name) << path;
}

// On POSIX a backslash and a colon are characters of the name, which Windows then refuses: they
// must not turn "evil\..\..\x.txt" into "x.txt" or "C:secret.txt" into "secret.txt".
TEST(BareName, SplitsOnlyAtSlashesOnPosix) {
    const std::pair<const char*, const char*> cases[] = {
        {"/home/u/a.txt", "a.txt"},   {"a.txt", "a.txt"},           {"dir/", ""},
        {"evil\\..\\..\\x.txt", "evil\\..\\..\\x.txt"}, {"C:secret.txt", "C:secret.txt"},
        {"./C:secret.txt", "C:secret.txt"}, {"d/C:\\x\\y", "C:\\x\\y"},
    };
    for (const auto& [path, name] : cases) {
        EXPECT_EQ(BareName(path, PathStyle::Posix), name) << path;
        if (std::string_view(name).find_first_of(":\\") != std::string_view::npos) {
            EXPECT_FALSE(WindowsAllowsName(name)) << name;
        }
    }
}

TEST(UniqueNames, NumbersLaterEqualNamesIgnoringCase) {
    const std::vector<std::string> in{"a.txt", "A.TXT", "b",       "a.txt", "B",
                                      ".env",  ".ENV",  "Ärger.txt", "ärger.TXT", "x.tar.gz", "x.tar.gz",
                                      "a (2).txt"};
    const std::vector<std::string> out{"a.txt",     "A (2).TXT", "b",         "a (3).txt",      "B (2)",
                                       ".env",      ".ENV (2)",  "Ärger.txt", "ärger (2).TXT", "x.tar.gz",
                                       "x.tar (2).gz", "a (2) (2).txt"};
    EXPECT_EQ(UniqueNames(in), out);
}

// Thousands of files of one name (index.html in every folder of a site): each claim goes on from
// the number handed out last instead of trying every one before it.
TEST(UniqueNamer, NumbersOneNameManyTimesInLinearWork) {
    constexpr std::uint32_t kFiles = 3000;
    std::vector<std::string> given;
    std::uint64_t lookups = 0;
    UniqueNamer namer([&](std::uint32_t id) {
        ++lookups;
        return given[id];
    });
    for (std::uint32_t id = 0; id < kFiles; ++id) {
        const std::string name = id % 2 ? "INDEX.html" : "index.html";
        given.push_back(NumberedName(name, namer.Claim(name, id)));
    }
    EXPECT_EQ(given[1], "INDEX (2).html");
    EXPECT_EQ(given.back(), "INDEX (3000).html");
    EXPECT_LT(lookups, 4 * kFiles) << "names compared per claim grow with the claims";
}

TEST(UniqueNames, NumbersNamesThatCollideOnWindows) {
    const std::vector<std::string> in{"Ґ.txt", "ґ.txt", "Ședinta.docx", "ședinta.docx", "Ǆ", "ǆ", "ＡＢ", "ａｂ"};
    const std::vector<std::string> out{"Ґ.txt", "ґ (2).txt", "Ședinta.docx", "ședinta (2).docx",
                                       "Ǆ",     "ǆ (2)",     "ＡＢ",           "ａｂ (2)"};
    EXPECT_EQ(UniqueNames(in), out);
}

// Windows creates names of up to 255 UTF-16 units: the stem gives way to the number, never by half
// a character, and an extension too long for that gives way too.
TEST(NumberedName, StaysWithinWindowsNameLength) {
    const auto units = [](const std::string& name) {
        std::size_t count = 0;
        for (const unsigned char c : name) count += (c & 0xC0) != 0x80 ? (c >= 0xF0 ? 2 : 1) : 0;
        return count;
    };
    const std::string emoji = "\xF0\x9F\x93\x84";  // two units
    struct Case {
        std::string name;
        std::uint32_t number;
        std::string expected;
    };
    const Case cases[] = {
        {std::string(251, 'a') + ".txt", 2, std::string(247, 'a') + " (2).txt"},
        {std::string(255, 'b'), 12, std::string(250, 'b') + " (12)"},
        {std::string(100, 'c') + ".txt", 3, std::string(100, 'c') + " (3).txt"},
        {"x." + std::string(253, 'e'), 2, "x." + std::string(249, 'e') + " (2)"},
        {std::string(4, 'd') + "ä" + std::string(246, 'd') + ".txt", 2, std::string(4, 'd') + "ä" + std::string(242, 'd') + " (2).txt"},
    };
    for (const auto& c : cases) {
        const auto numbered = NumberedName(c.name, c.number);
        EXPECT_EQ(numbered, c.expected) << c.name.size();
        EXPECT_LE(units(numbered), 255u);
    }
    // an emoji of two units is not cut in half: 125 of them and ".txt" leave room for 125 units of stem
    std::string pictures;
    for (int i = 0; i < 125; ++i) pictures += emoji;
    const auto numbered = NumberedName(pictures + ".txt", 2);
    EXPECT_TRUE(IsUtf8(numbered));
    EXPECT_EQ(numbered, pictures.substr(0, 4 * 123) + " (2).txt");
    EXPECT_EQ(units(numbered), 254u);
    // two 255-character names that differ only by case
    const auto names = UniqueNames({std::string(251, 'N') + ".txt", std::string(251, 'n') + ".txt"});
    EXPECT_EQ(names[1], std::string(247, 'n') + " (2).txt");
}

TEST(UniqueNames, NumbersGoOnPastNamesTakenInBetween) {
    const std::vector<std::string> in{"a.txt", "a (3).txt", "a.txt", "a.txt", "A.TXT", "a (4).txt", "a.txt"};
    const std::vector<std::string> out{"a.txt",      "a (3).txt",     "a (2).txt", "a (4).txt",
                                       "A (5).TXT", "a (4) (2).txt", "a (6).txt"};
    EXPECT_EQ(UniqueNames(in), out);
}

// Past MAX_PATH only the \\?\ form works; a device path has no such form, so it stays as it is.
TEST(LongPathForm, PrefixesDrivesAndSharesLeavesDevicesAlone) {
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"C:\\Daten\\brief.txt", L"\\\\?\\C:\\Daten\\brief.txt"},
        {L"\\\\server\\share\\a.zip", L"\\\\?\\UNC\\server\\share\\a.zip"},
        {L"\\\\?\\C:\\lang\\a.zip", L"\\\\?\\C:\\lang\\a.zip"},
        {L"\\\\?\\UNC\\server\\share\\a", L"\\\\?\\UNC\\server\\share\\a"},
        {L"\\\\.\\COM1", L"\\\\.\\COM1"},
        {L"\\\\.\\pipe\\pakto", L"\\\\.\\pipe\\pakto"},
        {L"\\\\.\\C:\\Daten\\brief.txt", L"\\\\.\\C:\\Daten\\brief.txt"},
    };
    for (const auto& [full, expected] : cases) EXPECT_EQ(LongPathForm(full), expected);
}

TEST(WindowsAllowsName, RefusesWhatWindowsCannotCreate) {
    for (const char* name : {"brief.txt", ".env", "console.txt", "com10", "lpt", "nul_x", "a b.txt", "Grüße.txt",
                             "auxiliary", "con(1).txt", "del\x7F"})
        EXPECT_TRUE(WindowsAllowsName(name)) << name;
    for (const char* name : {"CON", "aux.txt", "Nul.tar.gz", "com1", "LPT9.log", "com\xC2\xB9", "prn .txt", "x.", "y ",
                             "..", "a:b.txt", "q?.txt", "a<b", "a>b", "a|b", "a\"b", "a*b", "tab\there"})
        EXPECT_FALSE(WindowsAllowsName(name)) << name;
}

TEST(IsUtf8, AcceptsOnlyWellFormedText) {
    for (const char* text : {"", "plain", "café", "Grüße ΣΩ ЖЁ", "\xF0\x9F\x93\x84 Akte", "\xF4\x8F\xBF\xBF"})
        EXPECT_TRUE(IsUtf8(text)) << text;
    // Latin-1, a stray continuation, cut short, overlong, a surrogate, past U+10FFFF, an invalid lead byte
    for (const char* text : {"caf\xE9.txt", "\x80", "\xE2\x82", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80",
                             "\xF4\x90\x80\x80", "\xF8\x88\x80\x80\x80"})
        EXPECT_FALSE(IsUtf8(text)) << text;
}

TEST(FoldCase, FoldsLettersBeyondAscii) {
    EXPECT_EQ(FoldCase("ÄÖÜ ÀÞ Straße ŁÓDŹ ΣΩ ЖЁ"), FoldCase("äöü àþ straße łódź σω жё"));
    EXPECT_EQ(FoldCase("\xff\xfe"), "\xff\xfe");  // not UTF-8: left as it is
}

// NTFS compares names by Unicode's simple upper-case mapping: every pair here is one file on Windows.
TEST(FoldCase, EqualsNamesAsNtfsDoes) {
    const std::pair<const char*, const char*> same[] = {
        {"Ґ.txt", "ґ.txt"},             // Ukrainian, outside the basic Cyrillic block
        {"Ședinta.docx", "ședinta.docx"},  // Romanian comma below
        {"Ǆ", "ǆ"},  {"ǅ", "ǆ"},         // a title-case letter upper-cases too
        {"ＡＢＣ.txt", "ａｂｃ.txt"},      // fullwidth
        {"ſ", "s"},  {"ς", "σ"},  {"µ", "μ"},  // several letters share one upper case
        {"Ⴀ", "ⴀ"},  {"Ω", "ω"},  {"ı", "i"},
        {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},  // Deseret, beyond the 16-bit plane
    };
    for (const auto& [upper, lower] : same) EXPECT_EQ(FoldCase(upper), FoldCase(lower)) << upper << " " << lower;
    // letters NTFS keeps apart
    const std::pair<const char*, const char*> apart[] = {{"ß", "ss"}, {"İ", "i"}, {"K", "\u212A"}, {"ß", "ẞ"}};
    for (const auto& [a, b] : apart) EXPECT_NE(FoldCase(a), FoldCase(b)) << a << " " << b;
}

TEST(HasSuffix, MatchesTheLastExtensionIgnoringCase) {
    const std::vector<std::string> suffixes{"png", "gz"};
    EXPECT_TRUE(HasSuffix("Bild.PNG", suffixes));
    EXPECT_TRUE(HasSuffix("a.tar.gz", suffixes));
    EXPECT_FALSE(HasSuffix("png", suffixes));
    EXPECT_FALSE(HasSuffix("a.gz.txt", suffixes));
    EXPECT_FALSE(HasSuffix("a.pngx", suffixes));
}

TEST(NeedsZip64Sizes, LeavesRoomForDeflateGrowthAndCipher) {
    const std::uint64_t gib4 = 0x100000000;
    EXPECT_FALSE(NeedsZip64Sizes(0, Cipher::Aes));
    EXPECT_FALSE(NeedsZip64Sizes(4000000000, Cipher::None));
    EXPECT_TRUE(NeedsZip64Sizes(gib4 - 1024, Cipher::None));   // fits stored, not deflated at worst
    EXPECT_TRUE(NeedsZip64Sizes(gib4 - 20000000, Cipher::None));
    EXPECT_TRUE(NeedsZip64Sizes(gib4, Cipher::None));
    // what is decided must hold for the worst case
    for (std::uint64_t size : {std::uint64_t{0}, std::uint64_t{3900000000}, std::uint64_t{4200000000}}) {
        const std::uint64_t worst = size + size / 200 + 5 * (size / (512 * 1024) + 1) + 28;
        if (!NeedsZip64Sizes(size, Cipher::Aes)) {
            EXPECT_LT(worst, 0xFFFFFFFFu) << size;
        }
    }
}

TEST(EndRecords, Zip64OnlyFromTheEntryOrOffsetLimits) {
    struct Case {
        std::uint64_t entries, offset, size;
        bool zip64;
    };
    const Case cases[] = {
        {65534, 1000, 1000, false}, {65535, 1000, 1000, true},     {70000, 1000, 1000, true},
        {1, 0xFFFFFFFE, 0, false},  {1, 0xFFFFFFFF, 100, true},    {1, 0, 0xFFFFFFFF, true},
    };
    for (const auto& c : cases) {
        const auto bytes = EndRecords(c.entries, c.offset, c.size);
        const std::uint8_t* end = bytes.data() + bytes.size() - 22;
        EXPECT_EQ(Le(end, 4), 0x06054b50u);
        EXPECT_EQ(bytes.size(), c.zip64 ? 22u + 56 + 20 : 22u) << c.entries;
        EXPECT_EQ(Le(end + 10, 2), std::min<std::uint64_t>(c.entries, 0xFFFF));
        if (c.zip64) {
            EXPECT_EQ(Le(bytes.data() + 24, 8), c.entries);
            EXPECT_EQ(Le(bytes.data() + 40, 8), c.size);
            EXPECT_EQ(Le(bytes.data() + 48, 8), c.offset);
            EXPECT_EQ(Le(bytes.data() + 56 + 8, 8), c.offset + c.size) << "locator points at the record";
        }
    }
}

TEST(CentralHeader, MovesOnlyOverflowingFieldsIntoZip64Extra) {
    EntryRecord e;
    e.name = "a";
    e.size = 10;
    e.compressedSize = 12;
    e.localOffset = 0x123456789;
    std::vector<std::uint8_t> out;
    AppendCentralHeader(out, e);
    EXPECT_EQ(Le(out.data() + 20, 4), 12u);
    EXPECT_EQ(Le(out.data() + 42, 4), 0xFFFFFFFFu);
    EXPECT_EQ(Le(out.data() + 6, 2), 45u);
    const std::uint8_t* extra = out.data() + 46 + 1;
    EXPECT_EQ(Le(extra, 2), 1u);
    EXPECT_EQ(Le(extra + 2, 2), 8u);
    EXPECT_EQ(Le(extra + 4, 8), 0x123456789u);
}

// Bit 11 tells readers the name is UTF-8; on other bytes some refuse the whole archive.
TEST(Headers, Utf8FlagOnlyOnUtf8Names) {
    const std::pair<const char*, bool> cases[] = {{"plain.txt", false}, {"café.txt", true}, {"caf\xE9.txt", false}};
    for (const auto& [name, utf8] : cases) {
        EntryRecord e;
        e.name = name;
        std::vector<std::uint8_t> central;
        AppendCentralHeader(central, e);
        EXPECT_EQ(Le(LocalHeader(e).data() + 6, 2) & 0x0800, utf8 ? 0x0800u : 0u) << name;
        EXPECT_EQ(Le(central.data() + 8, 2) & 0x0800, utf8 ? 0x0800u : 0u) << name;
    }
}

// The name's length field has 16 bits: a longer name is not cut to another one.
TEST(Headers, NameUpTo65535BytesFitsLongerThrows) {
    EntryRecord e;
    e.name.assign(65535, 'n');
    std::vector<std::uint8_t> central;
    EXPECT_EQ(Le(LocalHeader(e).data() + 26, 2), 65535u);
    AppendCentralHeader(central, e);
    EXPECT_EQ(Le(central.data() + 28, 2), 65535u);
    e.name += 'n';
    EXPECT_THROW(LocalHeader(e), std::length_error);
    central.clear();
    EXPECT_THROW(AppendCentralHeader(central, e), std::length_error);
}

TEST(CpusOfQuota, RoundsTheQuotaUpAndIgnoresNoLimit) {
    const std::pair<const char*, std::optional<unsigned>> cases[] = {
        {"max 100000\n", std::nullopt}, {"150000 100000\n", 2u}, {"100000 100000", 1u}, {"50000 100000", 1u},
        {"800000 100000", 8u},           {"-1 100000", std::nullopt}, {"", std::nullopt}, {"x y", std::nullopt},
    };
    for (const auto& [text, cpus] : cases) EXPECT_EQ(CpusOfQuota(text), cpus) << text;
}

// The default thread count follows the processors the process may use, not the machine's.
TEST(AvailableCpus, FollowsTheAffinity) {
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    const unsigned all = AvailableCpus();
    EXPECT_LE(all, static_cast<unsigned>(CPU_COUNT(&saved)));
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &saved)) {
            CPU_SET(cpu, &one);
            break;
        }
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(AvailableCpus(), 1u);
    sched_setaffinity(0, sizeof saved, &saved);
}

TEST(DosTime, PacksAndClampsToTheDosRange) {
    EXPECT_EQ(DosTime(2024, 2, 29, 13, 45, 59), (44u << 25 | 2u << 21 | 29u << 16 | 13u << 11 | 45u << 5 | 29u));
    EXPECT_EQ(DosTime(1970, 1, 1, 0, 0, 0), DosTime(1980, 1, 1, 0, 0, 0));
    EXPECT_EQ(DosTime(2200, 1, 1, 0, 0, 0), DosTime(2107, 12, 31, 23, 59, 58));
}

}  // namespace
}  // namespace pakto::zip
