// Whatever a handler throws stops at the window procedure: the error box tells it, the window gets
// its controls back and the program goes on.
#include <gtest/gtest.h>

#include <shlobj.h>

#include <functional>
#include <stdexcept>
#include <system_error>

#include "main_window_fixture.h"
#include "ui/about_form_design.h"
#include "ui/win32/about_window.h"

namespace pakto {
namespace {

class HandlerErrorTest : public testing::Test, protected wintest::MainWindowFixture {
protected:
    HandlerErrorTest() {
        Create();
        temp.Write(L"brief.txt", "Brief");
        win32::ListBox{Control(kIdListBox)}.Add(temp.Utf8(L"brief.txt"));
    }
    void ClickArchive() { SendMessageW(window->Window(), WM_COMMAND, MAKEWPARAM(kIdBtnArchive, BN_CLICKED), 0); }
    void ExpectWorkingControlsBackWithoutNeueMail() {
        for (int id : {kIdPanel, kIdBtnClear, kIdBtnDelete, kIdBtnArchive, kIdBtnAbout, kIdBtnClose, kIdEdtArchive,
                       kIdCmbAccounts, kIdListBox, kIdCbxDeleteArchive, kIdCbxAutoClose, kIdCbxAlwaysVisible,
                       kIdCbxPasswort, kIdCbxDynArcName}) {
            EXPECT_TRUE(IsWindowEnabled(Control(id))) << id;
        }
        EXPECT_FALSE(IsWindowEnabled(Control(kIdBtnMail)));
    }
};

TEST_F(HandlerErrorTest, AJobThatThrowsIsReportedAndTheWindowWorksOn) {
    zipEngine.during = [] { throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)); };
    ClickArchive();
    ASSERT_EQ(dialogs.errors.size(), 1u);
    ExpectWorkingControlsBackWithoutNeueMail();
    zipEngine.during = nullptr;
    ClickArchive();
    EXPECT_EQ(zipEngine.jobs.size(), 2u);
    EXPECT_TRUE(IsWindowEnabled(Control(kIdBtnMail)));
}

TEST_F(HandlerErrorTest, AnythingAHandlerThrowsIsReportedWhereverTheMessageArrives) {
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"a button of the main window",
         [&] {
             zipEngine.during = [] { throw 42; };
             ClickArchive();
         }},
        {"the file list's drop",
         [&] {
             dialogs.onInformation = [](const std::string&) { throw 42; };
             const std::wstring folder = temp.path().wstring();
             HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + (folder.size() + 2) * sizeof(wchar_t));
             auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
             drop->pFiles = sizeof(DROPFILES);
             drop->fWide = TRUE;
             folder.copy(reinterpret_cast<wchar_t*>(drop + 1), folder.size());
             GlobalUnlock(memory);
             SendMessageW(Control(kIdListBox), WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
         }},
        {"the About window",
         [&] {
             launcher.onLaunch = [] { throw 42; };
             win32::AboutWindow about{application, window->Window(), launcher, dialogs};
             SendMessageW(about.Window(), WM_COMMAND, MAKEWPARAM(kIdLblDownload, STN_CLICKED),
                          reinterpret_cast<LPARAM>(GetDlgItem(about.Window(), kIdLblDownload)));
         }},
    };
    for (const auto& [where, handlerThrows] : cases) {
        SCOPED_TRACE(where);
        dialogs.errors.clear();
        handlerThrows();
        EXPECT_EQ(dialogs.errors, std::vector<std::string>{"Unbekannter Fehler."});
        EXPECT_TRUE(IsWindow(window->Window()));
        EXPECT_TRUE(IsWindowEnabled(Control(kIdBtnArchive)));
    }
}

}  // namespace
}  // namespace pakto
