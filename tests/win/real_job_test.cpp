// The main window with the real engine adapter, dialogs, waits and window search; only The Bat! (never
// started) and its registry keys are stand-ins. Close requests in the middle of a job or a wait, and
// "Löschen" after jobs that really wrote their archive.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "common/messages.h"
#include "archive/engine_adapter.h"
#include "fakes/fake_desktop.h"
#include "fakes/fake_mapi.h"
#include "fakes/fake_file_handover.h"
#include "fakes/fake_message_files.h"
#include "fakes/fake_platform.h"
#include "fakes/fake_registry.h"
#include "platform/win32/desktop.h"
#include "platform/win32/handles.h"
#include "platform/win32/services.h"
#include "platform/win32/taskbar_progress.h"
#include "ui/main_form_design.h"
#include "ui/error_box_text.h"
#include "ui/win32/main_window.h"
#include "win_test_support.h"
#include "zip/platform.h"

namespace pakto {
namespace {

namespace fs = std::filesystem;

// The message boxes of the test's thread, noted and closed as soon as they show, so that a box the
// program must not show fails the test instead of blocking it.
class BoxWatch {
public:
    BoxWatch() : uiThread_(GetCurrentThreadId()), watcher_([this] { Watch(); }) {}
    ~BoxWatch() {
        stop_ = true;
        watcher_.join();
    }
    std::vector<std::string> Seen() {
        const std::lock_guard lock(mutex_);
        return seen_;
    }

private:
    void Watch() {
        while (!stop_) {
            EnumThreadWindows(uiThread_, &BoxWatch::Close, reinterpret_cast<LPARAM>(this));
            Sleep(20);
        }
    }
    static BOOL CALLBACK Close(HWND window, LPARAM self) {
        if (wintest::ClassOf(window) != L"#32770" || !IsWindowVisible(window)) return TRUE;
        // read without a message: the box's thread may be busy
        wchar_t text[512]{};
        InternalGetWindowText(GetDlgItem(window, 0xFFFF), text, 512);
        {
            auto* watch = reinterpret_cast<BoxWatch*>(self);
            const std::lock_guard lock(watch->mutex_);
            watch->seen_.push_back(win32::Narrow(text));
        }
        PostMessageW(window, WM_COMMAND, IDOK, 0);
        return TRUE;
    }

    DWORD uiThread_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<std::string> seen_;
    std::thread watcher_;
};

// The entries the archive's end record counts, or -1 when the file does not end in a sound one.
int EntriesOf(const fs::path& archive) {
    std::ifstream in(archive, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    if (bytes.size() < 22) return -1;
    const std::size_t end = bytes.size() - 22;
    auto number = [&](std::size_t at, int size) {
        std::uint32_t value = 0;
        for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
        return value;
    };
    if (bytes.compare(end, 4, "PK\x05\x06") != 0) return -1;
    if (number(end + 12, 4) + number(end + 16, 4) != end) return -1;
    return static_cast<int>(number(end + 10, 2));
}

// Bytes that deflate cannot shrink, so that packing them takes a while.
std::string Noise(std::size_t size) {
    std::string bytes(size, '\0');
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    for (char& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        byte = static_cast<char>(state >> 56);
    }
    return bytes;
}

std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Text that deflate shrinks only with work, so that a job at level 9 takes a while.
std::string Letters(std::size_t size) {
    std::string bytes = Noise(size);
    for (char& byte : bytes) byte = static_cast<char>('a' + (static_cast<unsigned char>(byte) & 7));
    return bytes;
}

// The job's temporary file and archive, as far as they are there.
std::vector<fs::path> ArchiveFilesIn(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == ".tmp" || entry.path().extension() == ".zip") found.push_back(entry.path());
    }
    return found;
}

class RealJobTest : public testing::Test {
protected:
    RealJobTest() {
        process.executablePath = temp.Utf8(L"Pakto.exe");
        temp.Write(L"thebat.exe", "");
        temp.Write(L"brief.txt", "Brief");
        registry.RegisterTheBat(temp.Utf8(L"thebat.exe"), "Work");
    }
    // The settings file; the archive path is files.zip in the test's folder.
    void Settings(const std::string& lines) {
        temp.Write(L"Pakto.ini", "[Optionen]\r\nArchiv=" + temp.Utf8(L"files.zip") + "\r\n" + lines);
    }
    HWND Create() {
        window = std::make_unique<win32::MainWindow>(
            application,
            Services{profile, files, process, application, dialogs, clock, tray, registry, launcher, windowFinder,
                     waiter, mapi, messageFiles, fileHandover},
            zipEngine, values);
        return window->Window();
    }
    HWND Control(int id) const {
        HWND main = window->Window();
        HWND direct = GetDlgItem(main, id);
        return direct ? direct : GetDlgItem(GetDlgItem(main, kIdPanel), id);
    }
    void List(const wchar_t* name) { win32::ListBox{Control(kIdListBox)}.Add(temp.Utf8(name)); }
    void Click(int id) { SendMessageW(window->Window(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    // Hands over to the message loop, as the program does after a handler: true when the loop ends by
    // itself, false when it had to be stopped after five seconds.
    bool LoopEnds() {
        static bool stopped;
        stopped = false;
        const UINT_PTR timer = SetTimer(nullptr, 0, 5000, [](HWND, UINT, UINT_PTR, DWORD) {
            stopped = true;
            PostQuitMessage(0);
        });
        application.Run();
        KillTimer(nullptr, timer);
        return !stopped;
    }
    static win32::UniqueWindow TopLevelWindow(const wchar_t* title) {
        return win32::UniqueWindow{CreateWindowExW(0, L"STATIC", title, WS_OVERLAPPED, 0, 0, 100, 50, nullptr,
                                                   nullptr, GetModuleHandleW(nullptr), nullptr)};
    }

    wintest::TempDirectory temp;
    win32::Application application;
    win32::ProfileReader profile;
    win32::FileSystem files;
    fakes::FakeProcess process;
    win32::Dialogs dialogs{application, kInformationTitle};
    win32::Clock clock;
    fakes::Journal journal;
    fakes::FakeTray tray{journal};
    fakes::FakeRegistry registry;
    fakes::FakeProgramLauncher launcher{journal};
    win32::WindowFinder windowFinder;
    win32::Waiter waiter{application};
    fakes::FakeSimpleMapi mapi{journal};
    fakes::FakeMessageFiles messageFiles;
    fakes::FakeFileHandover fileHandover{journal};
    win32::TaskbarProgress taskbar{application};
    EngineAdapter zipEngine{application, taskbar, zip::PasswordBytes};
    ProcessValues values;
    std::unique_ptr<win32::MainWindow> window;
    BoxWatch boxes;
};

// Logging off would cut the job short: the session is held back while it runs. When it ends all the
// same, the process ends right after WM_ENDSESSION: by then no file of the job may be left.
TEST_F(RealJobTest, LogoffIsHeldBackDuringAJobAndAnEndingSessionLeavesNoFileBehind) {
    temp.Write(L"gross.txt", Letters(64 << 20));
    Settings("Kompression=9\r\n");
    const HWND main = Create();
    EXPECT_EQ(SendMessageW(main, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
    List(L"gross.txt");
    struct During {
        HWND window;
        fs::path folder;
        LRESULT answer = TRUE;
        bool temporarySeen = false;
        std::vector<fs::path> leftAfterEnd;
    };
    static During during;
    during = During{main, temp.path(), TRUE, false, {}};
    SetTimer(nullptr, 0, 1, [](HWND, UINT, UINT_PTR timer, DWORD) {
        KillTimer(nullptr, timer);
        during.answer = SendMessageW(during.window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
        for (int i = 0; i < 500 && !during.temporarySeen; ++i) {
            during.temporarySeen = !ArchiveFilesIn(during.folder).empty();
            if (!during.temporarySeen) Sleep(10);
        }
        SendMessageW(during.window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
        during.leftAfterEnd = ArchiveFilesIn(during.folder);
    });
    Click(kIdBtnArchive);
    EXPECT_EQ(during.answer, FALSE);
    EXPECT_TRUE(during.temporarySeen) << "the session did not end during the job";
    EXPECT_EQ(during.leftAfterEnd, std::vector<fs::path>{});
    EXPECT_EQ(ArchiveFilesIn(during.folder), std::vector<fs::path>{});
    EXPECT_TRUE(win32::ControlText(Control(kIdLblStatus)).ends_with(" - Archiv nicht erstellt"));
    EXPECT_EQ(boxes.Seen(), std::vector<std::string>{});
    EXPECT_EQ(SendMessageW(main, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
}

TEST_F(RealJobTest, CloseRequestDuringAJobLeavesACompleteArchiveAndEndsTheLoop) {
    temp.Write(L"gross.bin", Noise(16 << 20));
    Settings("");
    const HWND main = Create();
    List(L"gross.bin");
    List(L"brief.txt");
    // a thread timer fires only while messages are handled: here, in the middle of the job
    static win32::MainWindow* pakto;
    static bool busyAtClose;
    pakto = window.get();
    busyAtClose = false;
    SetTimer(nullptr, 0, 1, [](HWND, UINT, UINT_PTR timer, DWORD) {
        KillTimer(nullptr, timer);
        busyAtClose = pakto->Form().IsBusy();
        PostMessageW(pakto->Window(), WM_CLOSE, 0, 0);
    });
    Click(kIdBtnArchive);
    EXPECT_TRUE(busyAtClose) << "the close request did not come during the job";
    EXPECT_TRUE(application.IsTerminated());
    EXPECT_TRUE(IsWindow(main));
    EXPECT_EQ(EntriesOf(temp.path() / L"files.zip"), 2);
    EXPECT_TRUE(win32::ControlText(Control(kIdLblStatus)).ends_with(" - Archiv erstellt"));
    for (const auto& entry : fs::directory_iterator(temp.path())) {
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    }
    EXPECT_TRUE(boxes.Seen().empty());
    EXPECT_TRUE(LoopEnds());
}

TEST_F(RealJobTest, CloseRequestDuringTheHandOffsWaitReturnsWithoutABox) {
    Settings("Loeschen=1\r\nEditorTitel=Pakto-Test: kein Editor\r\n");
    const HWND main = Create();
    List(L"brief.txt");
    Click(kIdBtnArchive);
    ASSERT_TRUE(IsWindowEnabled(Control(kIdBtnMail)));
    PostMessageW(main, WM_CLOSE, 0, 0);
    Click(kIdBtnMail);  // ten searches without an editor, the pause and the deletion: about 7 s
    EXPECT_EQ(launcher.launches.size(), 1u);
    EXPECT_TRUE(application.IsTerminated());
    EXPECT_EQ(boxes.Seen(), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(temp.path() / L"files.zip"));
    EXPECT_TRUE(LoopEnds());
}

TEST_F(RealJobTest, LoeschenDeletesTheArchiveTheJobWroteUnderItsDynamicName) {
    temp.Write(L"files.zip", "ein älteres Archiv");
    Settings("Loeschen=1\r\nDynamischesArchiv=1\r\nEditorTitel=Neue Nachricht\r\n");
    const auto editor = TopLevelWindow(L"Neue Nachricht");
    Create();
    List(L"brief.txt");
    Click(kIdBtnArchive);
    ASSERT_EQ(win32::ControlText(Control(kIdEdtArchive)), temp.Utf8(L"brief.zip"));
    ASSERT_EQ(EntriesOf(temp.path() / L"brief.zip"), 1);
    Click(kIdBtnMail);
    ASSERT_EQ(launcher.launches.size(), 1u);
    EXPECT_NE(launcher.launches[0].parameters.find("FILE=\"" + temp.Utf8(L"brief.zip") + "\""), std::string::npos);
    EXPECT_FALSE(fs::exists(temp.path() / L"brief.zip"));
    EXPECT_EQ(Read(temp.path() / L"files.zip"), "ein älteres Archiv");
    EXPECT_TRUE(boxes.Seen().empty());
}

// Told apart by the file system's own ids: the same name, another file.
TEST_F(RealJobTest, NeueMailNeitherHandsOffNorDeletesAFileThatTookTheArchivesPlace) {
    Settings("Loeschen=1\r\nEditorTitel=Neue Nachricht\r\n");
    const auto editor = TopLevelWindow(L"Neue Nachricht");
    Create();
    List(L"brief.txt");
    Click(kIdBtnArchive);
    ASSERT_EQ(EntriesOf(temp.path() / L"files.zip"), 1);
    // another program puts its own file there, under the same name
    temp.Write(L"eigene.zip", "eine andere Datei");
    ASSERT_TRUE(MoveFileExW((temp.path() / L"eigene.zip").c_str(), (temp.path() / L"files.zip").c_str(),
                            MOVEFILE_REPLACE_EXISTING));
    Click(kIdBtnMail);
    EXPECT_TRUE(launcher.launches.empty());
    EXPECT_EQ(boxes.Seen(), std::vector<std::string>{kWrittenArchiveChanged});
    EXPECT_EQ(Read(temp.path() / L"files.zip"), "eine andere Datei");
}

}  // namespace
}  // namespace pakto
