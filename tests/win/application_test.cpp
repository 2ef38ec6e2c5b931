#include <gtest/gtest.h>

#include "main_window_fixture.h"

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

TEST_F(CloseRequestTest, CloseButtonEndsTheLoop) {
    PostMessageW(GetDlgItem(window->Window(), kIdBtnClose), BM_CLICK, 0, 0);
    application.Run();
    EXPECT_TRUE(application.IsTerminated());
}

}  // namespace
}  // namespace pakto
