// Faults only Windows raises, met by the real zip engine: a listed file that another program holds
// open without sharing, and a target on a drive that does not exist. The engine must fail naming the
// file and the cause, leave no archive and no temporary file, and leave the listed files as they were.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "platform/win32/text.h"
#include "win_test_support.h"
#include "zip/archive_writer.h"

namespace pakto {
namespace {

namespace fs = std::filesystem;

// The folder's files by name, each with a hash of its bytes.
std::map<std::string, std::size_t> Contents(const fs::path& folder) {
    std::map<std::string, std::size_t> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().filename().string()] = std::hash<std::string>{}({std::istreambuf_iterator<char>(in), {}});
    }
    return files;
}

// A drive letter that names no drive here.
std::string MissingDrive() {
    const DWORD drives = GetLogicalDrives();
    for (char letter = 'Q'; letter <= 'Y'; ++letter)
        if (!(drives & (1u << (letter - 'A')))) return std::string(1, letter) + ":\\";
    return {};
}

class ZipFaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        temp.Write(L"brief.txt", std::string(300000, 'b'));
        temp.Write(L"gesperrt.txt", std::string(1000, 'g'));
        fs::create_directories(temp.path() / L"out");
        files = {temp.Utf8(L"brief.txt"), temp.Utf8(L"gesperrt.txt")};
    }
    void ExpectNothingLost(const std::map<std::string, std::size_t>& before) {
        EXPECT_EQ(Contents(temp.path()), before);
    }
    wintest::TempDirectory temp;
    std::vector<std::string> files;
};

TEST_F(ZipFaultTest, FileHeldWithoutSharingIsNamedWithTheCause) {
    const auto before = Contents(temp.path());
    const HANDLE held = CreateFileW((temp.path() / L"gesperrt.txt").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const auto archive = temp.Utf8(L"out\\x.zip");
    const auto result = zip::WriteArchive(archive, files, {});
    CloseHandle(held);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.file, files[1]);
    EXPECT_NE(result.message.find("\"" + files[1] + "\""), std::string::npos) << result.message;
    EXPECT_GT(result.message.size(), files[1].size() + 40) << "no cause: " << result.message;
    EXPECT_TRUE(fs::is_empty(temp.path() / L"out"));
    ExpectNothingLost(before);
}

TEST_F(ZipFaultTest, TargetOnAMissingDriveIsNamedWithTheCause) {
    const std::string drive = MissingDrive();
    ASSERT_FALSE(drive.empty());
    const auto before = Contents(temp.path());
    const std::string archive = drive + "Ablage\\x.zip";
    const auto result = zip::WriteArchive(archive, files, {});
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.message.find("\"" + archive + "\""), std::string::npos) << result.message;
    EXPECT_GT(result.message.size(), archive.size() + 40) << "no cause: " << result.message;
    ExpectNothingLost(before);
}

}  // namespace
}  // namespace pakto
