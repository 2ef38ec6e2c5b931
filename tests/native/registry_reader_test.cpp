#include <gtest/gtest.h>

#include <functional>

#include "fakes/fake_registry.h"
#include "mailclient/registry_reader.h"

namespace pakto {
namespace {

using fakes::FakeRegistry;
using fakes::Utf16Bytes;
using Bytes = std::vector<std::uint8_t>;

constexpr const char* kKey = "Software\\Probe";

Bytes Terminated(const std::string& text) {
    Bytes bytes = Utf16Bytes(text);
    bytes.insert(bytes.end(), {0, 0});
    return bytes;
}

// The value read, or "error: " and the error's text.
std::string Outcome(const std::function<std::string()>& read) {
    try {
        return read();
    } catch (const RegistryError& error) {
        return std::string("error: ") + error.what();
    }
}

TEST(RegistryReaderTest, ReadsIntegersOnlyFromDwordsAndTextsOnlyFromStrings) {
    const std::string wrongType = "error: Ungültiger Datentyp für 'Wert'";
    const std::string notFetched = "error: Konnte Daten für 'Wert' nicht holen";
    struct Case {
        const char* what;
        std::optional<RegistryType> type;  // none: no such value
        Bytes data;
        std::string integer, text;
    };
    const Case cases[] = {
        {"REG_DWORD", RegistryType::Dword, {7, 1, 0, 0}, "263", wrongType},
        {"negative REG_DWORD", RegistryType::Dword, {0xFF, 0xFF, 0xFF, 0xFF}, "-1", wrongType},
        {"REG_SZ", RegistryType::String, Terminated("Work"), notFetched, "Work"},
        // as the ANSI functions measure texts, a short one fits into 4 bytes and fails on its type
        {"short REG_SZ", RegistryType::String, Terminated("10"), wrongType, "10"},
        {"REG_SZ up to its first NUL", RegistryType::String, Terminated(std::string("ab\0cd", 5)), notFetched, "ab"},
        {"REG_SZ without NUL", RegistryType::String, Utf16Bytes("abc"), wrongType, "abc"},
        {"REG_SZ beyond ASCII", RegistryType::String, Terminated("Büro €"), notFetched, "Büro €"},
        {"REG_EXPAND_SZ unexpanded", RegistryType::ExpandString, Terminated("%TEMP%\\a"), notFetched, "%TEMP%\\a"},
        {"REG_BINARY of 4 bytes", RegistryType::Binary, {1, 2, 3, 4}, wrongType, wrongType},
        {"8-byte REG_BINARY", RegistryType::Binary, Bytes(8, 1), notFetched, wrongType},
        {"REG_QWORD", RegistryType::Qword, Bytes(8, 0), notFetched, wrongType},
        {"empty REG_SZ", RegistryType::String, {}, wrongType, ""},
        {"empty REG_BINARY", RegistryType::Binary, {}, wrongType, ""},
        {"empty REG_DWORD", RegistryType::Dword, {}, "0", ""},
        {"missing", std::nullopt, {}, notFetched, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeRegistry registry;
        registry.CreateKey(kKey);
        if (c.type) registry.SetRaw(kKey, "Wert", *c.type, c.data);
        {
            const auto reader = RegistryReader::Open(registry, kKey);
            ASSERT_TRUE(reader);
            EXPECT_EQ(reader->ValueExists("Wert"), c.type.has_value());
            EXPECT_EQ(Outcome([&] { return std::to_string(reader->ReadInteger("Wert")); }), c.integer);
            EXPECT_EQ(Outcome([&] { return reader->ReadText("Wert"); }), c.text);
        }
        EXPECT_EQ(registry.openKeys, 0);
    }
}

TEST(RegistryReaderTest, MissingKeyIsNotOpenedAndNotCreated) {
    FakeRegistry registry;
    EXPECT_FALSE(RegistryReader::Open(registry, kKey));
    EXPECT_TRUE(registry.keys.empty());
    EXPECT_EQ(registry.openKeys, 0);
}

}  // namespace
}  // namespace pakto
