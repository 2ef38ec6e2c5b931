// The real zip engine on Windows names: one file under its short 8.3 name or another letter case is
// packed once, a hard link under its own name; and the archive's rename waits for a program that holds the old
// archive a moment (a virus scanner, the indexer), but not for ever.
#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <iostream>
#include <thread>

#include "platform/win32/text.h"
#include "win_test_support.h"
#include "zip/archive_writer.h"
#include "zip/io.h"
#include "zip/platform.h"

namespace pakto {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The names in the archive's central directory, in order.
std::vector<std::string> EntryNames(const std::string& zip) {
    std::vector<std::string> names;
    for (std::size_t at = zip.find("PK\x01\x02"); at != std::string::npos; at = zip.find("PK\x01\x02", at + 4)) {
        const auto le16 = [&](std::size_t offset) {
            return static_cast<std::size_t>(static_cast<unsigned char>(zip[at + offset])) |
                   static_cast<std::size_t>(static_cast<unsigned char>(zip[at + offset + 1])) << 8;
        };
        names.push_back(zip.substr(at + 46, le16(28)));
    }
    return names;
}

std::string SystemText(DWORD error) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
        reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text(buffer, length);
    LocalFree(buffer);
    while (!text.empty() && iswspace(text.back())) text.pop_back();
    return win32::Narrow(text);
}

TEST(ZipEngineNamesTest, ShortNameAndOtherCaseOfOneFilePackItOnceAHardLinkUnderItsName) {
    wintest::TempDirectory temp;
    temp.Write(L"Angebot für Kunden.txt", "Angebot\r\n");
    temp.Write(L"anlage.txt", "Anlage\r\n");
    const std::wstring longName = (temp.path() / L"Angebot für Kunden.txt").wstring();
    wchar_t shortName[MAX_PATH];
    ASSERT_GT(GetShortPathNameW(longName.c_str(), shortName, MAX_PATH), 0u);
    ASSERT_NE(fs::path(shortName).filename().wstring(), L"Angebot für Kunden.txt") << "no 8.3 name";
    ASSERT_TRUE(CreateHardLinkW((temp.path() / L"Kopie.txt").c_str(), longName.c_str(), nullptr));
    std::wstring shouted = longName;
    CharUpperBuffW(shouted.data(), static_cast<DWORD>(shouted.size()));

    const std::string archive = temp.Utf8(L"paket.zip");
    const auto result = zip::WriteArchive(
        archive, {win32::Narrow(longName), win32::Narrow(shortName), temp.Utf8(L"Kopie.txt"), win32::Narrow(shouted),
                  temp.Utf8(L"anlage.txt"), temp.Utf8(L"..") + "\\" + temp.path().filename().string() + "\\anlage.txt"},
        {});
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(EntryNames(ReadAll(temp.path() / L"paket.zip")),
              (std::vector<std::string>{"Angebot für Kunden.txt", "Kopie.txt", "anlage.txt"}));
}

class ArchiveRenameTest : public testing::Test {
protected:
    void SetUp() override {
        temp.Write(L"brief.txt", std::string(100000, 'b'));
        temp.Write(L"paket.zip", "PK\x05\x06 von gestern");
    }
    // Packs while another program holds the old archive for a while, without letting it be replaced.
    zip::Result PackWhileHeld(std::chrono::milliseconds hold) {
        const HANDLE held = CreateFileW((temp.path() / L"paket.zip").c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(held, INVALID_HANDLE_VALUE);
        std::thread holder([&] {
            std::this_thread::sleep_for(hold);
            CloseHandle(held);
        });
        const auto result = zip::WriteArchive(temp.Utf8(L"paket.zip"), {temp.Utf8(L"brief.txt")}, {});
        holder.join();
        return result;
    }
    std::vector<std::string> Folder() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(temp.path())) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    wintest::TempDirectory temp;
};

TEST_F(ArchiveRenameTest, HeldBrieflyTheArchiveReplacesTheOldOneAfterAll) {
    const auto result = PackWhileHeld(std::chrono::milliseconds(300));
    EXPECT_TRUE(result.ok) << result.message;
    EXPECT_EQ(EntryNames(ReadAll(temp.path() / L"paket.zip")), std::vector<std::string>{"brief.txt"});
    EXPECT_EQ(Folder(), (std::vector<std::string>{"brief.txt", "paket.zip"}));
}

TEST_F(ArchiveRenameTest, HeldLongTheJobFailsNamingTheCauseAndLeavesTheOldOne) {
    const auto result = PackWhileHeld(std::chrono::seconds(5));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.file, temp.Utf8(L"paket.zip"));
    const bool causeNamed = result.message.find(SystemText(ERROR_SHARING_VIOLATION)) != std::string::npos ||
                            result.message.find(SystemText(ERROR_ACCESS_DENIED)) != std::string::npos;
    EXPECT_TRUE(causeNamed) << result.message;
    EXPECT_EQ(ReadAll(temp.path() / L"paket.zip"), "PK\x05\x06 von gestern");
    EXPECT_EQ(Folder(), (std::vector<std::string>{"brief.txt", "paket.zip"}));
}

// The DACL of the file at path in SDDL, or empty where it cannot be read.
std::wstring AccessRights(const std::filesystem::path& path) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr,
                              nullptr, &descriptor) != ERROR_SUCCESS)
        return {};
    wchar_t* text = nullptr;
    std::wstring sddl;
    if (ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                             &text, nullptr)) {
        sddl = text;
        LocalFree(text);
    }
    LocalFree(descriptor);
    return sddl;
}

// The counterpart of the mode a replaced archive keeps on POSIX: whom the user let read the old one.
TEST_F(ArchiveRenameTest, TheReplacedArchiveKeepsItsAccessRights) {
    PSECURITY_DESCRIPTOR wanted = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;WD)", SDDL_REVISION_1, &wanted,
                                                                     nullptr));
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(wanted, &present, &dacl, &defaulted));
    std::wstring archive = (temp.path() / L"paket.zip").wstring();
    const DWORD set = SetNamedSecurityInfoW(archive.data(), SE_FILE_OBJECT,
                                            DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                            nullptr, dacl, nullptr);
    LocalFree(wanted);
    const std::wstring before = AccessRights(archive);
    if (set != ERROR_SUCCESS || !before.starts_with(L"D:P"))
        GTEST_SKIP() << "this file system keeps no access rights";
    const auto result = zip::WriteArchive(temp.Utf8(L"paket.zip"), {temp.Utf8(L"brief.txt")}, {});
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(EntryNames(ReadAll(temp.path() / L"paket.zip")), std::vector<std::string>{"brief.txt"});
    EXPECT_EQ(AccessRights(archive), before);
}

// The id that is unique on every file system where the system knows one (the 128-bit id of
// FileIdInfo; the 64-bit index is not unique on ReFS), with size and last write time beside it.
TEST(ZipEngineIdentityTest, TheFileIdWithSizeAndTimeNamesTheFile) {
    wintest::TempDirectory temp;
    temp.Write(L"brief.txt", "Sehr geehrte Damen und Herren\r\n");
    temp.Write(L"anlage.txt", "Anlage\r\n");
    const auto identity = zip::IdentifyFile(temp.Utf8(L"brief.txt"));
    ASSERT_TRUE(identity && identity->Known());
    const HANDLE file = CreateFileW((temp.path() / L"brief.txt").c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    FILE_ID_INFO id{};
    const bool hasId = GetFileInformationByHandleEx(file, FileIdInfo, &id, sizeof id);
    BY_HANDLE_FILE_INFORMATION info{};
    ASSERT_TRUE(GetFileInformationByHandle(file, &info));
    CloseHandle(file);
    if (hasId) {
        std::uint64_t halves[2];
        std::memcpy(halves, id.FileId.Identifier, sizeof halves);
        EXPECT_EQ(identity->volume, id.VolumeSerialNumber);
        EXPECT_EQ(identity->index, halves[0]);
        EXPECT_EQ(identity->indexHigh, halves[1]);
    } else {
        std::cout << "no FileIdInfo here: the file index stands in for it\n";
        EXPECT_EQ(identity->index, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow);
    }
    EXPECT_EQ(identity->size, 31u);
    EXPECT_EQ(identity->modified,
              (std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) | info.ftLastWriteTime.dwLowDateTime);
    EXPECT_EQ(zip::IdentifyFile(temp.Utf8(L"BRIEF.TXT")), identity);
    EXPECT_NE(zip::IdentifyFile(temp.Utf8(L"anlage.txt")), identity);
}

// A document saved over in place during the job, its last write time then put back as it was: only
// the change time tells.
TEST(ZipEngineChangeTest, ARewriteWithItsWriteTimePutBackFailsTheJob) {
    class RewritingSource : public zip::IInputSource {
    public:
        explicit RewritingSource(std::wstring path) : path_(std::move(path)) {}
        std::unique_ptr<zip::IInputFile> Open(const std::string& path, zip::FileInfo& info) override {
            auto file = real_->Open(path, info);
            if (done_) return file;
            done_ = true;
            const HANDLE other = CreateFileW(path_.c_str(), GENERIC_WRITE | FILE_WRITE_ATTRIBUTES,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                             OPEN_EXISTING, 0, nullptr);
            EXPECT_NE(other, INVALID_HANDLE_VALUE);
            FILETIME written{};
            GetFileTime(other, nullptr, nullptr, &written);
            FILE_BASIC_INFO before{}, after{};
            GetFileInformationByHandleEx(other, FileBasicInfo, &before, sizeof before);
            // until the clock has moved on, however coarse it is
            if (before.ChangeTime.QuadPart == 0) ADD_FAILURE() << "the system keeps no change time";
            else do {
                SetFilePointer(other, 600000, nullptr, FILE_BEGIN);
                DWORD count = 0;
                WriteFile(other, "neu gespeichert", 15, &count, nullptr);
                SetFileTime(other, nullptr, nullptr, &written);
                GetFileInformationByHandleEx(other, FileBasicInfo, &after, sizeof after);
            } while (after.ChangeTime.QuadPart == before.ChangeTime.QuadPart);
            CloseHandle(other);
            return file;
        }
        std::uint64_t Size(const std::string& path) override { return real_->Size(path); }
        std::optional<FileIdentity> Identity(const std::string& path) override { return real_->Identity(path); }

    private:
        std::unique_ptr<zip::IInputSource> real_ = zip::MakeFileSource();
        std::wstring path_;
        bool done_ = false;
    };
    wintest::TempDirectory temp;
    temp.Write(L"bericht.doc", std::string(1200000, 'r'));
    // saved long ago: the change now is at another time, however coarse the clock
    fs::last_write_time(temp.path() / L"bericht.doc", fs::file_time_type::clock::now() - std::chrono::hours(48));
    RewritingSource source((temp.path() / L"bericht.doc").wstring());
    auto output = zip::ArchiveFile::CreateBeside(temp.Utf8(L"paket.zip"));
    const auto result = zip::WriteArchiveTo(*output, "paket.zip", source, {temp.Utf8(L"bericht.doc")}, {});
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.message.find("geändert"), std::string::npos) << result.message;
}

}  // namespace
}  // namespace pakto
