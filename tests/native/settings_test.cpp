#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "fakes/fake_platform.h"
#include "settings/ini_value.h"
#include "settings/settings.h"

namespace pakto {
namespace {

struct IntegerCase {
    const char* text;
    std::optional<std::int32_t> expected;
};

void PrintTo(const IntegerCase& c, std::ostream* out) {
    *out << '"' << c.text << '"';
}

class ParseIniIntegerTest : public testing::TestWithParam<IntegerCase> {};

TEST_P(ParseIniIntegerTest, ConvertsOrRefuses) {
    EXPECT_EQ(ParseIniInteger(GetParam().text), GetParam().expected) << "text: '" << GetParam().text << "'";
}

INSTANTIATE_TEST_SUITE_P(
    Table, ParseIniIntegerTest,
    testing::Values(
        // decimal, with sign, and the 32-bit boundaries
        IntegerCase{"0", 0}, IntegerCase{"32", 32}, IntegerCase{"-5", -5}, IntegerCase{"+7", 7},
        IntegerCase{"007", 7}, IntegerCase{"2147483647", std::numeric_limits<std::int32_t>::max()},
        IntegerCase{"-2147483648", std::numeric_limits<std::int32_t>::min()},
        IntegerCase{"2147483648", std::nullopt}, IntegerCase{"-2147483649", std::nullopt},
        IntegerCase{"99999999999999999999", std::nullopt},
        // hexadecimal prefixes, either case of digits, two's complement
        IntegerCase{"0x20", 32}, IntegerCase{"0X20", 32}, IntegerCase{"$20", 32}, IntegerCase{"x20", 32},
        IntegerCase{"X1f", 31}, IntegerCase{"$FFFFFFFF", -1}, IntegerCase{"0x80000000", std::numeric_limits<std::int32_t>::min()},
        IntegerCase{"0x7fffffff", std::numeric_limits<std::int32_t>::max()}, IntegerCase{"$100000000", std::nullopt},
        IntegerCase{"$000000001", 1},
        // refused: empty, sign or prefix alone, sign before a prefix, stray characters and blanks
        IntegerCase{"", std::nullopt}, IntegerCase{"-", std::nullopt}, IntegerCase{"+", std::nullopt},
        IntegerCase{"$", std::nullopt}, IntegerCase{"x", std::nullopt}, IntegerCase{"0x", std::nullopt},
        IntegerCase{"-0x20", std::nullopt}, IntegerCase{"-$20", std::nullopt}, IntegerCase{"100px", std::nullopt},
        IntegerCase{" 5", std::nullopt}, IntegerCase{"5 ", std::nullopt}, IntegerCase{"1.5", std::nullopt},
        IntegerCase{"0xg", std::nullopt}, IntegerCase{"ja", std::nullopt}, IntegerCase{"true", std::nullopt},
        IntegerCase{"--1", std::nullopt}, IntegerCase{"0b1", std::nullopt}));

class SettingsReadTest : public testing::Test {
protected:
    fakes::Journal journal;
    fakes::FakeProfileReader reader{journal};
    const std::string path = "C:\\P\\Pakto.ini";

    void Set(const std::string& value) { reader.Set(path, "Optionen", "Key", value); }
};

TEST_F(SettingsReadTest, IntegerFallsBackToMinusOne) {
    EXPECT_EQ(ReadIniInteger(reader, path, "Optionen", "Key"), -1);  // missing
    Set("");
    EXPECT_EQ(ReadIniInteger(reader, path, "Optionen", "Key"), -1);
    Set("100px");
    EXPECT_EQ(ReadIniInteger(reader, path, "Optionen", "Key"), -1);
    Set("0x20");
    EXPECT_EQ(ReadIniInteger(reader, path, "Optionen", "Key"), 32);
}

TEST_F(SettingsReadTest, FlagIsOnForEveryNonZeroNumber) {
    const std::pair<const char*, bool> cases[] = {{"1", true},  {"2", true},   {"-1", true},  {"0x1", true},
                                                  {"0", false}, {"", false},   {"ja", false}, {"true", false},
                                                  {"$0", false}};
    for (const auto& [text, expected] : cases) {
        Set(text);
        EXPECT_EQ(ReadIniBool(reader, path, "Optionen", "Key"), expected) << text;
    }
    reader.Remove(path, "Optionen", "Key");
    EXPECT_FALSE(ReadIniBool(reader, path, "Optionen", "Key"));
}

TEST_F(SettingsReadTest, EveryReadIsAFreshLookup) {
    Set("6");
    EXPECT_EQ(ReadIniInteger(reader, path, "Optionen", "Key"), 6);
    Set("9");
    EXPECT_EQ(ReadIniInteger(reader, path, "Optionen", "Key"), 9);
    EXPECT_EQ(ReadIniString(reader, path, "Optionen", "Key"), "9");
    EXPECT_EQ(journal.size(), 3u);
}

}  // namespace
}  // namespace pakto
