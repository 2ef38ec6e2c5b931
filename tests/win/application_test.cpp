#include <gtest/gtest.h>

#include "main_window_fixture.h"
#include "ui/start_request.h"

namespace pakto {
namespace {

class CloseRequestTest : public testing::Test, protected wintest::MainWindowFixture {
protected:
    CloseRequestTest() { Create(); }
};

TEST_F(CloseRequestTest, CloseDuringAJobIsNotedAndEndsTheRunAfterwards) {
    HWND main = window->Window();
    // A job in progress pumps messages; the close request arrives meanwhile.
    PostMessageW(main, WM_CLOSE, 0, 0);
    application.ProcessMessages();
    EXPECT_TRUE(application.IsTerminated());
    EXPECT_TRUE(IsWindow(main));  // the job goes on with its window
    application.ProcessMessages();
    EXPECT_TRUE(IsWindow(main));
    // back in the loop, the run ends at once
    application.Run();
    EXPECT_TRUE(application.IsTerminated());
}

// The second start was told its request was taken: a close lets it run first.
TEST_F(CloseRequestTest, CloseWithARequestWaitingEndsTheRunOnlyAfterItRan) {
    HWND main = window->Window();
    temp.Write(L"brief.txt", "x");
    const std::wstring path = (temp.path() / L"brief.txt").wstring();
    auto payload = EncodeStartRequest(false, {std::u16string(path.begin(), path.end())});
    COPYDATASTRUCT data{kStartRequestTag, static_cast<DWORD>(payload.size()), payload.data()};
    ASSERT_EQ(SendMessageW(main, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), TRUE);
    SendMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_FALSE(application.IsEnding());
    application.ProcessMessages();
    EXPECT_EQ(SendMessageW(Control(kIdListBox), LB_GETCOUNT, 0, 0), 1);
    EXPECT_TRUE(application.IsTerminated());
}

// Restart Manager (an update replacing Pakto.exe) asks this way, and waits until Pakto has closed.
TEST_F(CloseRequestTest, EndSessionWithCloseAppEndsTheRunAndACancelledLogoffDoesNot) {
    HWND main = window->Window();
    EXPECT_EQ(SendMessageW(main, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
    SendMessageW(main, WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);
    application.ProcessMessages();
    EXPECT_FALSE(application.IsEnding());
    EXPECT_EQ(SendMessageW(main, WM_QUERYENDSESSION, 0, ENDSESSION_CLOSEAPP), TRUE);
    SendMessageW(main, WM_ENDSESSION, TRUE, ENDSESSION_CLOSEAPP);
    application.ProcessMessages();
    EXPECT_TRUE(application.IsTerminated());
}

TEST_F(CloseRequestTest, CloseButtonEndsTheLoop) {
    PostMessageW(GetDlgItem(window->Window(), kIdBtnClose), BM_CLICK, 0, 0);
    application.Run();
    EXPECT_TRUE(application.IsTerminated());
}

}  // namespace
}  // namespace pakto
