#include <gtest/gtest.h>

#include "designed_layout.h"
#include "main_window_fixture.h"
#include "project_version.h"
#include "ui/about_form_design.h"
#include "ui/win32/about_window.h"

namespace pakto {
namespace {

class AboutWindowTest : public testing::Test, protected wintest::MainWindowFixture {
protected:
    AboutWindowTest() {
        Create();
        about = std::make_unique<win32::AboutWindow>(application, window->Window(), launcher, dialogs);
    }
    // The modal loop runs until the window closes; the test's steps run inside it.
    void ShowModalWhile(const std::function<void()>& steps) {
        struct Context {
            std::function<void()> steps;
            HWND about;
        };
        static Context* running = nullptr;
        Context context{steps, about->Window()};
        running = &context;
        SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR timer, DWORD) {
            KillTimer(nullptr, timer);
            running->steps();
            PostMessageW(running->about, WM_CLOSE, 0, 0);
        });
        about->ShowModal();
    }
    std::unique_ptr<win32::AboutWindow> about;
};

TEST_F(AboutWindowTest, ControlsAreAsDesigned) {
    RECT client;
    GetClientRect(about->Window(), &client);
    EXPECT_EQ(client.right, 210);
    EXPECT_EQ(client.bottom, 228);
    EXPECT_EQ(win32::ControlText(about->Window()), "Über...");
    const LONG style = GetWindowLongW(about->Window(), GWL_STYLE);
    EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
    for (const auto& design : wintest::kAboutLayout) {
        SCOPED_TRACE(design.name);
        HWND control = GetDlgItem(about->Window(), design.id);
        ASSERT_TRUE(control);
        const RECT rect = wintest::RectInParent(control);
        EXPECT_EQ(rect.left, design.at[0].left);
        EXPECT_EQ(rect.top, design.at[0].top);
        EXPECT_EQ(rect.right - rect.left, design.at[0].width);
        EXPECT_EQ(rect.bottom - rect.top, design.at[0].height);
        if (design.kind == ControlKind::Label) {
            EXPECT_EQ(win32::ControlText(control), design.text);
            EXPECT_EQ(GetWindowLongW(control, GWL_STYLE) & SS_TYPEMASK, SS_CENTER);
        }
    }
    LOGFONTW title{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(GetDlgItem(about->Window(), kIdLblTitle), WM_GETFONT, 0, 0)),
               sizeof title, &title);
    EXPECT_EQ(title.lfHeight, -24);
    EXPECT_EQ(title.lfWeight, FW_BOLD);
}

TEST_F(AboutWindowTest, ShowsModallyWithTheMainCaptionAndCentredThenWhereItWasLeft) {
    bool mainEnabledMeanwhile = true;
    std::string title;
    RECT first{};
    ShowModalWhile([&] {
        mainEnabledMeanwhile = IsWindowEnabled(window->Window());
        title = win32::ControlText(GetDlgItem(about->Window(), kIdLblTitle));
        GetWindowRect(about->Window(), &first);
        SetWindowPos(about->Window(), nullptr, 10, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    });
    EXPECT_FALSE(mainEnabledMeanwhile);
    EXPECT_TRUE(IsWindowEnabled(window->Window()));
    EXPECT_EQ(title, std::string("Pakto ") + test::kVersion);
    const int width = first.right - first.left;
    EXPECT_EQ(first.left, std::max(0, GetSystemMetrics(SM_XVIRTUALSCREEN) +
                                          (GetSystemMetrics(SM_CXVIRTUALSCREEN) - width) / 2));
    RECT second{};
    ShowModalWhile([&] { GetWindowRect(about->Window(), &second); });
    EXPECT_EQ(second.left, 10);
    EXPECT_EQ(second.top, 20);
}

TEST_F(AboutWindowTest, LinkClickCallsTheShellWithTheAddressAndLeavesTheWindowOpen) {
    bool openAfterClick = false;
    ShowModalWhile([&] {
        SendMessageW(about->Window(), WM_COMMAND, MAKEWPARAM(kIdLblDownload, STN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(about->Window(), kIdLblDownload)));
        SendMessageW(about->Window(), WM_COMMAND, MAKEWPARAM(kIdLblHilfe, STN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(about->Window(), kIdLblHilfe)));
        openAfterClick = IsWindowVisible(about->Window());
    });
    EXPECT_TRUE(openAfterClick);
    ASSERT_EQ(launcher.launches.size(), 2u);
    EXPECT_EQ(launcher.launches[0].file, kDownloadAddress);
    EXPECT_EQ(launcher.launches[1].file, kForumAddress);
}

TEST_F(AboutWindowTest, TheTwoLinksAreBlueUnderAHandAndTheOtherLabelsAreNot) {
    struct Case {
        int id;
        bool link;
    };
    const Case cases[] = {{kIdLblDownload, true}, {kIdLblHilfe, true},    {kIdLblTitle, false},
                          {kIdAboutLabel1, false}, {kIdLabel6, false},     {kIdAboutLabel2, false}};
    for (const Case c : cases) {
        SCOPED_TRACE(c.id);
        HWND label = GetDlgItem(about->Window(), c.id);
        HDC dc = GetDC(label);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        // what the label asks before it draws its text
        SendMessageW(about->Window(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(label));
        const COLORREF text = GetTextColor(dc);
        ReleaseDC(label, dc);
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
        // as the pointer moves over the label
        SendMessageW(label, WM_SETCURSOR, reinterpret_cast<WPARAM>(label), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        EXPECT_EQ(text == RGB(0, 0, 255), c.link);
        EXPECT_EQ(GetCursor() == LoadCursorW(nullptr, IDC_HAND), c.link);
    }
}

}  // namespace
}  // namespace pakto
