/*
 * Checks two small text helpers: the version shown to the user, formatted from four numbers or
 * read from the running process, and the full stop added to error messages.
 */
#include <gtest/gtest.h>

#include "ui/version_string.h"
#include "fakes/fake_platform.h"
#include "project_version.h"
#include "ui/error_box_text.h"

namespace pakto {
namespace {

TEST(VersionString, IsMajorMinorReleaseWithoutBuild) {
    EXPECT_EQ(FormatVersionString({test::kVersionMajor, test::kVersionMinor, test::kVersionPatch, 0}), test::kVersion);
    EXPECT_EQ(FormatVersionString({1, 2, 3, 4}), "1.2.3");
    EXPECT_EQ(FormatVersionString({10, 0, 0, 7}), "10.0.0");
    EXPECT_EQ(FormatVersionString({65535, 65535, 65535, 65535}), "65535.65535.65535");
}

TEST(VersionString, ComesFromTheRunningExecutable) {
    fakes::FakeProcess process;
    EXPECT_EQ(GetVersionString(process), test::kVersion);
    // Without version information the result is an empty string, not zeros.
    process.version.reset();
    EXPECT_EQ(GetVersionString(process), "");
}

// The dot is 0x2E: '!' and '-' lie below it and stay, '?' lies above and gets one. The last UTF-8
// byte of "ü" is negative as a signed char, so comparing plain chars would miss it.
TEST(ApplicationErrorText, GetsAFullStopWhenItsLastCharacterSortsAfterTheDot) {
    // a closing quote sorts before the dot
    EXPECT_EQ(WithFullStop("Ungültiger Datentyp für 'Count'"), "Ungültiger Datentyp für 'Count'");
    EXPECT_EQ(WithFullStop("Kein Zugriff"), "Kein Zugriff.");
    EXPECT_EQ(WithFullStop("Größe ü"), "Größe ü.");
    EXPECT_EQ(WithFullStop("Fertig."), "Fertig.");
    EXPECT_EQ(WithFullStop("Wirklich?"), "Wirklich?.");
    EXPECT_EQ(WithFullStop("Achtung!"), "Achtung!");
    EXPECT_EQ(WithFullStop("Schluss-"), "Schluss-");
    EXPECT_EQ(WithFullStop(""), "");
}

}  // namespace
}  // namespace pakto
