#include <gtest/gtest.h>

#include <string>

#include "common/messages.h"
#include "fakes/fake_platform.h"
#include "fakes/fake_registry.h"
#include "mailclient/mail_limit.h"
#include "mailclient/new_outlook.h"

namespace pakto {
namespace {

constexpr const char* kOlk = "C:\\Users\\Eva\\AppData\\Local\\Microsoft\\WindowsApps\\olk.exe";

TEST(NewOutlookPathTest, IsTheAppPathsValueWhenItNamesAFile) {
    struct Case {
        const char* label;
        std::optional<std::string> user, machine;
        bool fileExists;
        std::string expected;
    };
    const Case cases[] = {
        {"user's key", kOlk, std::nullopt, true, kOlk},
        {"in quotes", std::string{"\""} + kOlk + "\"", std::nullopt, true, kOlk},
        {"machine's key", std::nullopt, kOlk, true, kOlk},
        {"file missing", kOlk, std::nullopt, false, ""},
        {"no key", std::nullopt, std::nullopt, true, ""},
        {"empty value", "", std::nullopt, true, ""},
        {"empty user value, machine's", "", kOlk, true, kOlk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fakes::FakeRegistry registry;
        fakes::FakeFileSystem files;
        if (c.user) registry.SetText(kNewOutlookAppPathKey, "", *c.user);
        if (c.machine) registry.SetMachineText(kNewOutlookAppPathKey, "", *c.machine);
        if (c.fileExists) files.files.insert(kOlk);
        EXPECT_EQ(NewOutlookPath(registry, files, fakes::FakeProcess{}), c.expected);
        EXPECT_EQ(registry.openKeys, 0);
    }
}

// As the shell reads the key: only a REG_EXPAND_SZ value has its variables expanded.
TEST(NewOutlookPathTest, AnExpandableValueIsExpanded) {
    const std::string written = "%LocalAppData%\\Microsoft\\WindowsApps\\olk.exe";
    fakes::FakeRegistry registry;
    fakes::FakeFileSystem files;
    files.files.insert(kOlk);
    files.files.insert(written);
    registry.SetText(kNewOutlookAppPathKey, "", written, RegistryType::ExpandString);
    EXPECT_EQ(NewOutlookPath(registry, files, fakes::FakeProcess{}), kOlk);
    registry.SetText(kNewOutlookAppPathKey, "", written);
    EXPECT_EQ(NewOutlookPath(registry, files, fakes::FakeProcess{}), written);
}

TEST(NewOutlookPathTest, AValueThatIsNoTextCountsAsNone) {
    fakes::FakeRegistry registry;
    fakes::FakeFileSystem files;
    files.files.insert(kOlk);
    registry.SetDword(kNewOutlookAppPathKey, "", 1);
    EXPECT_EQ(NewOutlookPath(registry, files, fakes::FakeProcess{}), "");
    registry.SetText(kNewOutlookAppPathKey, "Path", "C:\\Elsewhere");  // another value: not the program
    EXPECT_EQ(NewOutlookPath(registry, files, fakes::FakeProcess{}), "");
}

TEST(NewOutlookPathTest, CommandLineNamesTheMessageFileInQuotes) {
    const MailClientCommand command = NewOutlookCommand(kOlk, "C:\\Users\\Eva Maria\\Temp\\Pakto\\Pakto-1.eml");
    EXPECT_EQ(command.file, kOlk);
    EXPECT_EQ(command.parameters, "\"C:\\Users\\Eva Maria\\Temp\\Pakto\\Pakto-1.eml\"");
}

constexpr std::uint64_t kMB = 1024 * 1024;

TEST(MailLimitTextTest, MegabytesWithOneDecimalInGermanNumberFormat) {
    struct Case {
        std::uint64_t bytes;
        Rounding rounding;
        const char* text;
    };
    const Case cases[] = {
        {0, Rounding::Nearest, "0,0 MB"},
        {1, Rounding::Nearest, "0,0 MB"},
        {1, Rounding::Up, "0,1 MB"},
        {kMB / 20, Rounding::Nearest, "0,0 MB"},      // 52,428 bytes: just below 0.05
        {kMB / 20 + 1, Rounding::Nearest, "0,1 MB"},  // just above
        {20 * kMB, Rounding::Nearest, "20,0 MB"},
        {20 * kMB, Rounding::Up, "20,0 MB"},
        {20 * kMB + 1, Rounding::Up, "20,1 MB"},
        {20 * kMB + 1, Rounding::Nearest, "20,0 MB"},
        {20 * kMB - 1, Rounding::Down, "19,9 MB"},
        {24'536'678, Rounding::Nearest, "23,4 MB"},
        {kMB * 10 - kMB / 20, Rounding::Nearest, "10,0 MB"},  // 9.95 carries into the whole
        {999 * kMB + kMB * 95 / 100 + 1, Rounding::Nearest, "1.000,0 MB"},
        {999 * kMB, Rounding::Nearest, "999,0 MB"},
        {1234 * kMB + kMB / 2, Rounding::Nearest, "1.234,5 MB"},
        {1'234'567 * kMB, Rounding::Nearest, "1.234.567,0 MB"},
        {~std::uint64_t{0}, Rounding::Down, "17.592.186.044.415,9 MB"},
        {~std::uint64_t{0}, Rounding::Up, "17.592.186.044.416,0 MB"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatMegabytes(c.bytes, c.rounding), c.text) << c.bytes;
}

TEST(MailLimitTextTest, OnlyAnArchiveLargerThanTheLimitAsks) {
    EXPECT_FALSE(ExceedsMailLimit(100 * kMB, std::nullopt));
    EXPECT_FALSE(ExceedsMailLimit(20 * kMB, 20 * kMB));
    EXPECT_TRUE(ExceedsMailLimit(20 * kMB + 1, 20 * kMB));
}

// Just over the limit still reads as more than the limit.
TEST(MailLimitTextTest, QuestionNamesBothSizesSoTheyDiffer) {
    EXPECT_EQ(MailLimitQuestion(24'536'678, 20 * kMB),
              "Das Archiv ist 23,4 MB groß, die Mailgrenze ist 20,0 MB. Viele Mailanbieter nehmen so große Mails "
              "nicht an. Trotzdem senden?");
    EXPECT_EQ(MailLimitQuestion(20 * kMB + 1, 20 * kMB), ArchiveOverMailLimit("20,1 MB", "20,0 MB"));
    EXPECT_EQ(MailLimitQuestion(20 * kMB + kMB / 10, 20 * kMB + kMB / 20), ArchiveOverMailLimit("20,1 MB", "20,0 MB"));
}

}  // namespace
}  // namespace pakto
