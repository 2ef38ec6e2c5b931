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

}  // namespace
}  // namespace pakto
