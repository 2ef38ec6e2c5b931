// Tests of the fakes themselves: where a fake stands in for what Windows does, it must do the same,
// or the logic's tests pass against a platform that does not exist. The real controls and readers are
// held to the same behaviour by the in-process tests under Wine.
#include <gtest/gtest.h>

#include "fakes/environment_cases.h"
#include "fakes/fake_platform.h"

namespace pakto {
namespace {

TEST(FakeProfileReaderTest, CutsLongValuesAt2047CharactersAsTheRealReaderDoes) {
    fakes::Journal journal;
    fakes::FakeProfileReader reader{journal};
    reader.Set("C:\\P\\Pakto.ini", "Optionen", "Key", std::string(3000, 'a'));
    EXPECT_EQ(reader.ReadString("C:\\P\\Pakto.ini", "Optionen", "Key", ""), std::string(2047, 'a'));
}

TEST(FakeProcessTest, ExpandsEnvironmentVariablesAsWindowsDoes) {
    fakes::FakeProcess process;
    process.environment = {{AsciiLower(fakes::kEnvironmentName), fakes::kEnvironmentValue}};
    for (const auto& [text, expanded] : fakes::kExpandCases)
        EXPECT_EQ(process.ExpandEnvironment(text), expanded) << text;
}

// The size is part of the identity, as on the platform: a file that grew is another one.
TEST(FakeFileSystemTest, IdentityCarriesTheSizeGiven) {
    fakes::FakeFileSystem files;
    files.Write("C:\\Temp\\files.zip");
    const auto before = files.IdentityOf("C:\\Temp\\files.zip");
    files.sizes["c:/temp/FILES.zip"] = 25 * 1024 * 1024;
    const auto after = files.IdentityOf("C:\\Temp\\files.zip");
    ASSERT_TRUE(before && after);
    EXPECT_EQ(before->size, 0u);
    EXPECT_EQ(after->size, 25u * 1024 * 1024);
    EXPECT_NE(before, after);
}

TEST(FakeListBoxTest, SortsWithoutRegardToCaseKeepsDuplicatesAndARemovalLeavesNoSelection) {
    fakes::FakeListBox list;
    for (const char* item : {"C:\\D\\c.txt", "C:\\D\\a.txt", "C:\\D\\B.txt", "C:\\D\\a.txt"}) list.Add(item);
    EXPECT_EQ(list.items(),
              (std::vector<std::string>{"C:\\D\\a.txt", "C:\\D\\a.txt", "C:\\D\\B.txt", "C:\\D\\c.txt"}));
    list.Select(1);
    list.Remove(1);
    EXPECT_EQ(list.SelectedIndex(), IListBox::kNoSelection);
    list.Select(0);
    list.Clear();
    EXPECT_EQ(list.SelectedIndex(), IListBox::kNoSelection);
}

TEST(FakeFileSystemTest, ComparesPathsAsNtfsDoes) {
    fakes::FakeFileSystem files;
    files.files = {"C:\\Temp\\Paket.zip", "C:\\Temp\\Änderung.txt"};
    files.directories = {"C:\\Temp\\"};
    EXPECT_TRUE(files.FileExists("c:\\TEMP\\paket.ZIP"));
    EXPECT_TRUE(files.FileExists("C:/Temp/Paket.zip"));
    EXPECT_TRUE(files.FileExists("C:\\Temp\\änderung.txt"));
    EXPECT_TRUE(files.DirectoryExists("c:/temp/"));
    EXPECT_FALSE(files.FileExists("C:\\Temp\\Paket.zi"));
    EXPECT_FALSE(files.FileExists("C:\\Temp\\Paket.zipx"));
    const auto same = [&](const std::string& a, const std::string& b) {
        const auto first = files.IdentityOf(a);
        return first && first == files.IdentityOf(b);
    };
    EXPECT_TRUE(same("C:\\Temp\\Paket.zip", "c:/temp/PAKET.ZIP"));
    EXPECT_FALSE(same("C:\\Temp\\Paket.zip", "C:\\Temp\\Änderung.txt"));
    EXPECT_FALSE(same("C:\\Temp\\fehlt.zip", "C:\\Temp\\fehlt.zip"));
    files.RemoveFile("C:\\TEMP\\PAKET.ZIP");
    EXPECT_FALSE(files.FileExists("C:\\Temp\\Paket.zip"));
}

}  // namespace
}  // namespace pakto
