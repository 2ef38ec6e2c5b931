#include <gtest/gtest.h>

#include "main_window_fixture.h"
#include "platform/win32/tray.h"

namespace pakto {
namespace {

TEST(TrayRecordTest, IsTheFirstVersionWithMessageIconAndTip) {
    const NOTIFYICONDATAW data = win32::ToNotifyIconData({0x1234, 0, NIF_MESSAGE_ICON_TIP, WM_TRAYNOTIFY, "Pakto"});
    EXPECT_EQ(data.cbSize, static_cast<DWORD>(NOTIFYICONDATAW_V1_SIZE));
    EXPECT_EQ(data.hWnd, reinterpret_cast<HWND>(0x1234));
    EXPECT_EQ(data.uID, 0u);
    EXPECT_EQ(data.uFlags, static_cast<UINT>(NIF_MESSAGE | NIF_ICON | NIF_TIP));
    EXPECT_EQ(data.uCallbackMessage, 1025u);
    EXPECT_STREQ(data.szTip, L"Pakto");
}

class TrayWindowTest : public testing::Test, protected wintest::MainWindowFixture {
protected:
    TrayWindowTest() {
        Create();
        ShowWindow(window->Window(), SW_SHOWNORMAL);
    }
};

TEST_F(TrayWindowTest, IconClicksHideAndShowAndMinimizeHidesInstead) {
    HWND main = window->Window();
    SendMessageW(main, WM_TRAYNOTIFY, 0, WM_RBUTTONDOWN);
    EXPECT_FALSE(IsWindowVisible(main));
    SendMessageW(main, WM_TRAYNOTIFY, 0, WM_MOUSEMOVE);
    EXPECT_FALSE(IsWindowVisible(main));
    SendMessageW(main, WM_TRAYNOTIFY, 0, WM_LBUTTONDOWN);
    EXPECT_TRUE(IsWindowVisible(main));
    SendMessageW(main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_FALSE(IsWindowVisible(main));
    EXPECT_FALSE(IsIconic(main));
    SendMessageW(main, WM_TRAYNOTIFY, 0, WM_LBUTTONDOWN);
    EXPECT_TRUE(IsWindowVisible(main));
}

TEST_F(TrayWindowTest, IconIsAddedForTheWindowAndComesBackWhenTheShellRestarts) {
    ASSERT_EQ(tray.added.size(), 1u);
    EXPECT_EQ(tray.added[0].hWnd, reinterpret_cast<std::uintptr_t>(window->Window()));
    SendMessageW(window->Window(), RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    EXPECT_EQ(tray.added.size(), 2u);
    window.reset();
    EXPECT_EQ(tray.deleted.size(), 1u);
}

// The real tray on the notification area Wine provides. The program does not look at the shell's
// answers; the test asks the shell after each call whether the icon is there.
class ShellTray : public ITray {
public:
    void Add(const NotifyIconRecord& record) override {
        real_.Add(record);
        added.push_back(record);
        shownAfterAdd.push_back(Shown(record));
    }
    void Delete(const NotifyIconRecord& record) override {
        real_.Delete(record);
        shownAfterDelete.push_back(Shown(record));
    }
    // Only an icon the shell holds can be modified.
    static bool Shown(const NotifyIconRecord& record) {
        NOTIFYICONDATAW data = win32::ToNotifyIconData(record);
        return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
    }
    std::vector<NotifyIconRecord> added;
    std::vector<bool> shownAfterAdd, shownAfterDelete;

private:
    win32::Tray real_;
};

TEST(RealTrayTest, TheWindowsIconIsInTheNotificationAreaUntilTheWindowIsDestroyed) {
    ShellTray tray;  // outlives the window, which removes its icon when destroyed
    wintest::MainWindowFixture f;
    f.window = std::make_unique<win32::MainWindow>(
        f.application,
        Services{f.profile, f.files, f.process, f.application, f.dialogs, f.clock, tray, f.registry, f.launcher,
                 f.windowFinder, f.waiter, f.mapi, f.messageFiles, f.fileHandover},
        f.zipEngine, f.values);
    const HWND main = f.window->Window();
    ASSERT_EQ(tray.added.size(), 1u);
    EXPECT_EQ(tray.shownAfterAdd, std::vector<bool>{true});
    const NotifyIconRecord record = tray.added[0];
    EXPECT_EQ(record.hWnd, reinterpret_cast<std::uintptr_t>(main));

    const NOTIFYICONDATAW data = win32::ToNotifyIconData(record);
    ASSERT_TRUE(data.hIcon);
    EXPECT_EQ(data.hIcon, LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1)));  // the application's
    ICONINFO icon{};
    ASSERT_TRUE(GetIconInfo(data.hIcon, &icon));
    EXPECT_TRUE(icon.fIcon);
    DeleteObject(icon.hbmColor);
    DeleteObject(icon.hbmMask);

    f.window.reset();
    // Wine drops a destroyed window's icons by itself: what shows the removal is the answer right
    // after it, while the window still exists.
    EXPECT_EQ(tray.shownAfterDelete, std::vector<bool>{false});
    EXPECT_FALSE(ShellTray::Shown(record));
}

}  // namespace
}  // namespace pakto
