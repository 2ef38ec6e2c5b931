#include <gtest/gtest.h>

#include "fakes/fake_desktop.h"
#include "fakes/fake_platform.h"
#include "fakes/fake_registry.h"
#include "platform/win32/application.h"
#include "platform/win32/services.h"
#include "ui/main_form_design.h"
#include "ui/win32/main_window.h"
#include "win_test_support.h"

namespace pakto {
namespace {

class CloseRequestTest : public testing::Test {
protected:
    CloseRequestTest() { process.executablePath = temp.Utf8(L"Pakto.exe"); }
    wintest::TempDirectory temp;
    win32::Application application;
    win32::ProfileReader profile;
    win32::FileSystem files;
    fakes::FakeProcess process;
    fakes::FakeDialogs dialogs;
    fakes::FakeRegistry registry;
    fakes::Journal journal;
    fakes::FakeProgramLauncher launcher{journal};
    fakes::FakeWindowFinder windowFinder{journal};
    fakes::FakeWaiter waiter{journal};
    ProcessValues values;
    win32::MainWindow window{
        application,
        Services{profile, files, process, application, dialogs, registry, launcher, windowFinder, waiter}, values};
};

TEST_F(CloseRequestTest, CloseDuringAJobIsNotedAndEndsTheRunAfterwards) {
    HWND main = window.Window();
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
    PostMessageW(GetDlgItem(window.Window(), kIdBtnClose), BM_CLICK, 0, 0);
    application.Run();
    EXPECT_TRUE(application.IsTerminated());
}

}  // namespace
}  // namespace pakto
