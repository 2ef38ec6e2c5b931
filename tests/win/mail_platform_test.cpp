#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "fakes/fake_desktop.h"
#include "fakes/fake_mapi.h"
#include "fakes/fake_file_handover.h"
#include "fakes/fake_message_files.h"
#include "fakes/fake_platform.h"
#include "fakes/fake_registry.h"
#include "fakes/fake_zip_engine.h"
#include "mailclient/registry_reader.h"
#include "platform/win32/application.h"
#include "platform/win32/desktop.h"
#include "platform/win32/handles.h"
#include "platform/win32/registry.h"
#include "platform/win32/services.h"
#include "platform/win32/text.h"
#include "ui/main_form_design.h"
#include "ui/win32/main_window.h"
#include "win_test_support.h"

namespace pakto {
namespace {

using namespace std::chrono_literals;
using win32::Widen;

// A throwaway key of this test run under HKEY_CURRENT_USER; the test writes it, the program only reads.
class RegistryTest : public testing::Test {
protected:
    RegistryTest() : path_("Software\\Pakto-Test-" + std::to_string(GetCurrentProcessId())) {
        RegCreateKeyExW(HKEY_CURRENT_USER, Widen(path_).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key_, nullptr);
    }
    ~RegistryTest() override {
        key_.reset();
        RegDeleteTreeW(HKEY_CURRENT_USER, Widen(path_).c_str());
    }
    void SetText(const wchar_t* name, const std::wstring& text, DWORD type = REG_SZ) {
        RegSetValueExW(key_.get(), name, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
    void SetDword(const wchar_t* name, DWORD number) {
        RegSetValueExW(key_.get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    }

    std::string path_;
    win32::UniqueHkey key_;
    win32::Registry registry;
};

TEST_F(RegistryTest, AnswersLikeTheRegistryFunctions) {
    SetText(L"Name", L"Büro");
    const auto key = registry.OpenCurrentUserKey(path_);
    ASSERT_TRUE(key);
    const RegistryValue info = key->QueryInfo("Name");
    EXPECT_EQ(info.status, QueryStatus::Ok);
    EXPECT_EQ(info.type, RegistryType::String);
    EXPECT_EQ(info.size, 10u);
    EXPECT_TRUE(info.data.empty());
    EXPECT_EQ(key->QueryData("Name", 10).data, (std::vector<std::uint8_t>{'B', 0, 0xFC, 0, 'r', 0, 'o', 0, 0, 0}));
    const RegistryValue tooSmall = key->QueryData("Name", 4);
    EXPECT_EQ(tooSmall.status, QueryStatus::MoreData);
    EXPECT_EQ(tooSmall.type, RegistryType::String);
    EXPECT_EQ(tooSmall.size, 10u);
    EXPECT_EQ(key->QueryInfo("Fehlt").status, QueryStatus::Missing);
}

TEST_F(RegistryTest, ReaderRulesHoldOnTheRealRegistry) {
    SetText(L"Count", L"2");
    SetText(L"Pfad", L"%TEMP%\\thebat.exe", REG_EXPAND_SZ);
    SetDword(L"Zahl", 0xFFFFFFFE);
    const auto reader = RegistryReader::Open(registry, path_);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->ReadText("Pfad"), "%TEMP%\\thebat.exe");
    EXPECT_EQ(reader->ReadInteger("Zahl"), -2);
    try {
        reader->ReadInteger("Count");
        ADD_FAILURE() << "no error";
    } catch (const RegistryError& error) {
        EXPECT_STREQ(error.what(), "Ungültiger Datentyp für 'Count'");
    }
}

TEST_F(RegistryTest, MissingKeyIsNeitherOpenedNorCreated) {
    const std::string missing = path_ + "\\Users Depot";
    EXPECT_FALSE(registry.OpenCurrentUserKey(missing));
    HKEY probe = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, Widen(missing).c_str(), 0, KEY_READ, &probe), ERROR_FILE_NOT_FOUND);
}

win32::UniqueWindow TopLevelWindow(const wchar_t* title) {
    return win32::UniqueWindow{CreateWindowExW(0, L"STATIC", title, WS_OVERLAPPED, 0, 0, 100, 50, nullptr, nullptr,
                                               GetModuleHandleW(nullptr), nullptr)};
}

TEST(WindowFinderTest, MatchesTheWholeTitleRegardlessOfCase) {
    const auto editor = TopLevelWindow(L"Nachricht für Büro");
    win32::WindowFinder finder;
    EXPECT_EQ(finder.FindTopLevel("NACHRICHT FÜR BÜRO"), reinterpret_cast<WindowId>(editor.get()));
    EXPECT_FALSE(finder.FindTopLevel("Nachricht"));
}

TEST(WindowFinderTest, EmptyTitleLooksForAWindowWithoutTitle) {
    const auto untitled = TopLevelWindow(L"");
    const auto found = win32::WindowFinder().FindTopLevel("");
    ASSERT_TRUE(found);
    EXPECT_EQ(GetWindowTextLengthW(reinterpret_cast<HWND>(*found)), 0);
}

// This test program stands in for the mail client: its windows are the program's windows.
TEST(WindowFinderTest, NewWindowOfAProgramIsKnownByItsFileNotByThePathsText) {
    wchar_t own[MAX_PATH]{};
    GetModuleFileNameW(nullptr, own, MAX_PATH);
    const std::filesystem::path program{own};
    // the same file written otherwise: "." and ".." in the path, the name in capitals
    std::wstring name = program.filename().wstring();
    CharUpperW(name.data());
    const std::string sameFile = win32::Narrow(
        (program.parent_path() / L"." / L".." / program.parent_path().filename() / name).wstring());
    // another file of the same name
    wintest::TempDirectory temp;
    std::filesystem::copy_file(program, temp.path() / program.filename());
    const std::string copy = temp.Utf8(program.filename().wstring());

    const auto there = TopLevelWindow(L"");
    ShowWindow(there.get(), SW_SHOWNOACTIVATE);
    win32::WindowFinder finder;
    const auto before = finder.VisibleTopLevel();
    EXPECT_NE(std::find(before.begin(), before.end(), reinterpret_cast<WindowId>(there.get())), before.end());
    const auto hidden = TopLevelWindow(L"");
    EXPECT_FALSE(finder.FindNewWindowOf(sameFile, before));

    const auto editor = TopLevelWindow(L"");
    ShowWindow(editor.get(), SW_SHOWNOACTIVATE);
    EXPECT_EQ(finder.FindNewWindowOf(sameFile, before), reinterpret_cast<WindowId>(editor.get()));
    EXPECT_FALSE(finder.FindNewWindowOf(copy, before));
    EXPECT_FALSE(finder.FindNewWindowOf(temp.Utf8(L"fehlt.exe"), before));
}

// Before its editor a mail program may show a dialog box, a notice or a palette: the archive would
// be deleted while the user still answers a password prompt.
TEST(WindowFinderTest, OnlyAWindowThatCanBeAnEditorCountsAsTheNewWindow) {
    wchar_t own[MAX_PATH]{};
    GetModuleFileNameW(nullptr, own, MAX_PATH);
    const std::string program = win32::Narrow(own);
    win32::WindowFinder finder;
    const auto main = TopLevelWindow(L"Hauptfenster");
    ShowWindow(main.get(), SW_SHOWNOACTIVATE);
    const auto before = finder.VisibleTopLevel();
    const auto make = [&](DWORD exStyle, const wchar_t* className, HWND owner, int width, int height) {
        win32::UniqueWindow window{CreateWindowExW(exStyle, className, L"", WS_OVERLAPPED, 0, 0, width, height,
                                                   owner, nullptr, GetModuleHandleW(nullptr), nullptr)};
        ShowWindow(window.get(), SW_SHOWNOACTIVATE);
        return window;
    };
    const auto dialogBox = make(0, WC_DIALOG, nullptr, 300, 200);
    const auto notice = make(0, L"STATIC", main.get(), 300, 200);
    const auto palette = make(WS_EX_TOOLWINDOW, L"STATIC", nullptr, 300, 200);
    const auto helper = make(0, L"STATIC", nullptr, 1, 1);
    EXPECT_FALSE(finder.FindNewWindowOf(program, before));
    const auto editor = make(0, L"STATIC", nullptr, 300, 200);
    EXPECT_EQ(finder.FindNewWindowOf(program, before), reinterpret_cast<WindowId>(editor.get()));
}

TEST(WaiterTest, HandlesMessagesWhileItWaits) {
    win32::Application application;
    auto window = TopLevelWindow(L"Wartet");
    PostMessageW(window.get(), WM_CLOSE, 0, 0);
    win32::Waiter{application}.Wait(100ms);
    EXPECT_FALSE(IsWindow(window.get()));
    window.release();
}

// The real window, waits and window search; The Bat! is a file that is never started.
class HandOffWindowTest : public testing::Test {
protected:
    HandOffWindowTest() {
        process.executablePath = temp.Utf8(L"Pakto.exe");
        temp.Write(L"thebat.exe", "");
        temp.Write(L"brief.txt", "Brief");
        temp.Write(L"Pakto.ini", "[Optionen]\r\nLoeschen=1\r\nEditorTitel=neue nachricht\r\nArchiv=" +
                                     temp.Utf8(L"files.zip") + "\r\n");
        zipEngine.write = [](const std::string& archive) {
            std::ofstream(std::filesystem::path(Widen(archive)), std::ios::binary) << "PK";
        };
        registry.RegisterTheBat(temp.Utf8(L"thebat.exe"), "Work");
    }
    win32::MainWindow& Create() {
        window = std::make_unique<win32::MainWindow>(
            application,
            Services{profile, files, process, application, dialogs, clock, tray, registry, launcher, windowFinder,
                     waiter, mapi, messageFiles, fileHandover},
            zipEngine, values);
        // the job writes files.zip and enables "Neue Mail"
        win32::ListBox{GetDlgItem(window->Window(), kIdListBox)}.Add(temp.Utf8(L"brief.txt"));
        SendMessageW(window->Window(), WM_COMMAND, MAKEWPARAM(kIdBtnArchive, BN_CLICKED), 0);
        return *window;
    }
    void ClickMail() {
        SendMessageW(window->Window(), WM_COMMAND, MAKEWPARAM(kIdBtnMail, BN_CLICKED), 0);
    }

    wintest::TempDirectory temp;
    win32::Application application;
    win32::ProfileReader profile;
    win32::FileSystem files;
    fakes::FakeProcess process;
    fakes::FakeDialogs dialogs;
    fakes::FakeRegistry registry;
    fakes::Journal journal;
    win32::Clock clock;
    fakes::FakeTray tray{journal};
    fakes::FakeZipEngine zipEngine;
    fakes::FakeProgramLauncher launcher{journal};
    win32::WindowFinder windowFinder;
    win32::Waiter waiter{application};
    fakes::FakeSimpleMapi mapi{journal};
    fakes::FakeMessageFiles messageFiles;
    fakes::FakeFileHandover fileHandover{journal};
    ProcessValues values;
    std::unique_ptr<win32::MainWindow> window;
};

TEST_F(HandOffWindowTest, CloseRequestDuringTheWaitEndsTheRunOnlyAfterTheDeletion) {
    const auto editor = TopLevelWindow(L"Neue Nachricht");
    HWND main = Create().Window();
    PostMessageW(main, WM_CLOSE, 0, 0);
    ClickMail();
    EXPECT_EQ(launcher.launches.size(), 1u);
    EXPECT_TRUE(application.IsTerminated());
    EXPECT_TRUE(IsWindow(main));
    EXPECT_FALSE(files.FileExists(temp.Utf8(L"files.zip")));
    EXPECT_TRUE(dialogs.information.empty());
    // left always-on-top, and the list still takes drops
    EXPECT_FALSE(GetWindowLongW(main, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_TRUE(GetWindowLongW(GetDlgItem(main, kIdListBox), GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
}

TEST_F(HandOffWindowTest, RegistryErrorOfTheButtonIsShownInTheErrorBox) {
    registry.SetDword(fakes::kTheBatKey, "EXE path", 1);
    Create();
    ClickMail();
    EXPECT_EQ(dialogs.errors, std::vector<std::string>{"Ungültiger Datentyp für 'EXE path'"});
    EXPECT_TRUE(launcher.launches.empty());
}

}  // namespace
}  // namespace pakto
