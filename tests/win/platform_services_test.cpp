/*
 * Runs the Win32 settings reader, file system and process services against real files, the real
 * environment and a built Pakto executable. The settings tests write an ini file into a temporary
 * directory, then read it back through the platform's reader or through SettingsFileReader, which
 * is built on that reader and the file system. Since one path is rewritten within a test, what a
 * read returns depends on the last write before it. The process tests depend on state outside the
 * fixture: an executable on disk and environment variables of the whole test process.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "fakes/environment_cases.h"
#include "platform/win32/services.h"
#include "settings/settings_file.h"
#include "win_test_support.h"

namespace pakto {
namespace {

class ProfileReaderTest : public testing::Test {
protected:
    // The fallback is the word "default", so a key that is absent can be told from one that is
    // present but empty.
    std::string Read(const std::string& key, const std::string& section = "Optionen") {
        return reader.ReadString(temp.Utf8(L"Pakto.ini"), section, key, "default");
    }
    wintest::TempDirectory temp;
    win32::ProfileReader reader;
    win32::FileSystem files;
};

TEST_F(ProfileReaderTest, MatchesSectionAndKeyInAnyCaseAndStripsBlanksAndQuotes) {
    // FensterX also stands in another section with the value 7, so a reader that ignored sections
    // would return 7 instead of 0x20.
    temp.Write(L"Pakto.ini", "[andere]\r\nFensterX=7\r\n[optionen]\r\nfensterx =  0x20  \r\n"
                             "Archiv=\"C:\\Mit Blank\\a.zip\"\r\nTitel='Neue Nachricht'\r\nLeer=\r\n"
                             "Halb=\"nur vorn\r\n");
    // The number stays text: blanks around it go, but 0x20 is not turned into 32.
    EXPECT_EQ(Read("FensterX"), "0x20");
    EXPECT_EQ(Read("FENSTERX", "OPTIONEN"), "0x20");
    EXPECT_EQ(Read("Archiv"), "C:\\Mit Blank\\a.zip");
    EXPECT_EQ(Read("Titel"), "Neue Nachricht");
    EXPECT_EQ(Read("Leer"), "");
    // Quotes are stripped only as a pair; a lone opening quote belongs to the value.
    EXPECT_EQ(Read("Halb"), "\"nur vorn");
    EXPECT_EQ(Read("Fehlt"), "default");
}

TEST_F(ProfileReaderTest, MissingFileGivesTheDefault) {
    EXPECT_EQ(Read("FensterX"), "default");
}

TEST_F(ProfileReaderTest, LongValueIsCutAt2047Characters) {
    temp.Write(L"Pakto.ini", "[Optionen]\r\nLang=" + std::string(3000, 'x') + "\r\n");
    EXPECT_EQ(Read("Lang"), std::string(2047, 'x'));
}

TEST_F(ProfileReaderTest, ReadsTheFileAsItIsAtEachCall) {
    temp.Write(L"Pakto.ini", "[Optionen]\r\nKompression=6\r\n");
    EXPECT_EQ(Read("Kompression"), "6");
    // The same reader object reads again, so a value kept from the first call would show up as 6.
    temp.Write(L"Pakto.ini", "[Optionen]\r\nKompression=9\r\n");
    EXPECT_EQ(Read("Kompression"), "9");
}

TEST_F(ProfileReaderTest, AnsiFileTextArrivesAsUtf8) {
    temp.Write(L"Pakto.ini", "[Optionen]\r\nArchiv=C:\\\xC4nderungen\\\xFC.zip\r\n");  // code page 1252
    EXPECT_EQ(Read("Archiv"), "C:\\\xC3\x84nderungen\\\xC3\xBC.zip");
}

// The reader the program uses: what Notepad saves (UTF-8, with or without its mark) and what an ANSI
// editor saves both arrive as written.
TEST_F(ProfileReaderTest, SettingsFileIsReadInTheEncodingItWasSavedIn) {
    const SettingsFileReader settings{reader, files};
    const auto readArchive = [&] { return settings.ReadString(temp.Utf8(L"Pakto.ini"), "Optionen", "Archiv", ""); };
    // The literal is split because f is a hex digit: unsplit, \xBC would run on into "fung" as one
    // overlong escape.
    const std::string pruefung = "C:\\Pr\xC3\xBC" "fung\\files.zip";
    const std::pair<const char*, std::string> saved[] = {
        {"UTF-8", "[Optionen]\r\nArchiv=C:\\Pr\xC3\xBC" "fung\\files.zip\r\n"},
        {"UTF-8 with its mark", "\xEF\xBB\xBF[Optionen]\r\nArchiv=C:\\Pr\xC3\xBC" "fung\\files.zip\r\n"},
        {"code page 1252", "[Optionen]\r\nArchiv=C:\\Pr\xFC" "fung\\files.zip\r\n"},
    };
    for (const auto& [what, bytes] : saved) {
        // The byte FC is ü only where the ANSI code page is 1252. Elsewhere this case is reported
        // as a failure, so that it cannot drop out unnoticed, while the UTF-8 cases still count.
        if (std::string(what) == "code page 1252" && GetACP() != 1252) {
            ADD_FAILURE() << "not run: the ANSI code page is " << GetACP() << ", not 1252";
            continue;
        }
        temp.Write(L"Pakto.ini", bytes);
        EXPECT_EQ(readArchive(), pruefung) << what;
    }
}

// Where the file is UTF-8, the program reads it itself: by the rules the platform's reader follows.
TEST_F(ProfileReaderTest, Utf8FileIsReadByThePlatformReadersRules) {
    const std::string lines = "[andere]\r\nFensterX=7\r\n[optionen]\r\nfensterx =  0x20  \r\n"
                              "Archiv=\"C:\\Mit Blank\\a.zip\"\r\nTitel='Neue Nachricht'\r\nLeer=\r\n"
                              "Halb=\"nur vorn\r\nLang=" + std::string(3000, 'x') + "\r\n";
    temp.Write(L"Pakto.ini", lines);
    std::map<std::string, std::string> platform;
    const char* keys[] = {"FensterX", "Archiv", "Titel", "Leer", "Halb", "Lang", "Fehlt"};
    for (const char* key : keys) platform[key] = Read(key);
    // The platform's answers must be collected before this write, as both readers use the same
    // path. The lines so far are plain ASCII; the added umlaut makes the file recognisably UTF-8
    // and, under a key of its own, leaves the compared values alone.
    temp.Write(L"Pakto.ini", lines + "Umlaut=\xC3\xBC\r\n");  // now UTF-8
    const SettingsFileReader settings{reader, files};
    for (const char* key : keys) {
        EXPECT_EQ(settings.ReadString(temp.Utf8(L"Pakto.ini"), "OPTIONEN", key, "default"), platform[key]) << key;
    }
}

TEST(FileSystemTest, TellsFilesFromDirectoriesAndNamesTheTempDirectory) {
    wintest::TempDirectory temp;
    temp.Write(L"a.txt", "a");
    CreateDirectoryW((temp.path() / L"Ordner").c_str(), nullptr);
    win32::FileSystem files;
    EXPECT_TRUE(files.FileExists(temp.Utf8(L"a.txt")));
    EXPECT_FALSE(files.FileExists(temp.Utf8(L"Ordner")));
    EXPECT_FALSE(files.FileExists(temp.Utf8(L"fehlt.txt")));
    EXPECT_TRUE(files.DirectoryExists(temp.Utf8(L"Ordner")));
    EXPECT_FALSE(files.DirectoryExists(temp.Utf8(L"a.txt")));
    files.RemoveFile(temp.Utf8(L"a.txt"));
    EXPECT_FALSE(files.FileExists(temp.Utf8(L"a.txt")));
    const std::string tempDirectory = files.TempDirectory();
    // Must stop the test here: back() on an empty string is undefined.
    ASSERT_FALSE(tempDirectory.empty());
    EXPECT_EQ(tempDirectory.back(), '\\');
}

TEST(ProcessTest, ReadsTheFileVersionFromPaktosVersionResource) {
    // PAKTO_EXE names the executable to inspect; without it the path is relative to the working
    // directory, so the test then depends on where it is started.
    const char* configured = std::getenv("PAKTO_EXE");
    const std::string pakto = configured ? configured : "..\\Pakto.exe";
    win32::Process process;
    const auto version = process.FileVersionOf(pakto);
    ASSERT_TRUE(version) << pakto;
    EXPECT_EQ(version->major, 1);
    EXPECT_EQ(version->minor, 0);
    EXPECT_EQ(version->release, 9);
    EXPECT_EQ(version->build, 0);
    EXPECT_FALSE(process.FileVersionOf(process.ExecutablePath()));  // this test program has none
}

TEST(ProcessTest, ExpandsEnvironmentVariables) {
    const std::wstring name = win32::Widen(fakes::kEnvironmentName);
    SetEnvironmentVariableW(name.c_str(), win32::Widen(fakes::kEnvironmentValue).c_str());
    // A null value removes the variable, whatever the process inherited.
    SetEnvironmentVariableW(L"PAKTO_TEST_UNSET", nullptr);
    const win32::Process process;
    for (const auto& [text, expanded] : fakes::kExpandCases)
        EXPECT_EQ(process.ExpandEnvironment(text), expanded) << text;
    const std::string longer = "%PAKTO_TEST_DIR%\\" + std::string(1000, 'x');  // past MAX_PATH
    // "%PAKTO_TEST_DIR%" has 16 characters, so substr(16) keeps the backslash and the 1000 x's,
    // and the variable's value takes the place of the rest.
    EXPECT_TRUE(process.ExpandEnvironment(longer) == std::string{fakes::kEnvironmentValue} + longer.substr(16));
    // The environment belongs to the whole process, so the variable would otherwise stay set for
    // later tests.
    SetEnvironmentVariableW(name.c_str(), nullptr);
}

}  // namespace
}  // namespace pakto
