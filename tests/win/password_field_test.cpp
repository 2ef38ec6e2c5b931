// The password field as the user meets it on the real window: the colour it is painted in, the
// character it shows, and that no key reaches it while a job runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main_window_fixture.h"

namespace pakto {
namespace {

struct Look {
    COLORREF painted;   // a pixel of the field after a full repaint
    COLORREF answered;  // the brush the window hands the field for its background
    bool operator==(const Look&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Look& look) {
    return out << "painted " << std::hex << look.painted << ", answered " << look.answered << std::dec;
}

Look Plain(int systemColour) {
    const COLORREF colour = GetSysColor(systemColour);
    return {colour, colour};
}

class PasswordFieldTest : public testing::Test, protected wintest::MainWindowFixture {
protected:
    PasswordFieldTest() {
        Create();
        main = window->Window();
        field = Control(kIdEdtPasswort);
        ShowWindow(main, SW_SHOWNORMAL);
        SetForegroundWindow(main);
        UpdateWindow(main);
        temp.Write(L"brief.txt", "Brief");
        win32::ListBox{Control(kIdListBox)}.Add(temp.Utf8(L"brief.txt"));
    }

    Look FieldLook() {
        RedrawWindow(main, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        RECT client;
        GetClientRect(field, &client);
        HDC dc = GetDC(field);
        const COLORREF painted = GetPixel(dc, client.right - 3, client.bottom / 2);
        // as the field asks: an enabled edit for WM_CTLCOLOREDIT, a disabled one for WM_CTLCOLORSTATIC
        const UINT question = IsWindowEnabled(field) ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC;
        const auto brush = reinterpret_cast<HBRUSH>(
            SendMessageW(GetParent(field), question, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(field)));
        ReleaseDC(field, dc);
        LOGBRUSH answered{};
        if (!brush || !GetObjectW(brush, sizeof answered, &answered)) answered.lbColor = CLR_INVALID;
        return {painted, answered.lbColor};
    }

    void ClickPasswort() { SendMessageW(Control(kIdCbxPasswort), BM_CLICK, 0, 0); }
    void ClickArchive() { SendMessageW(main, WM_COMMAND, MAKEWPARAM(kIdBtnArchive, BN_CLICKED), 0); }

    // A key as the system delivers it: to the window with the focus, else to the active window.
    void Press(UINT key) {
        HWND target = GetFocus() ? GetFocus() : GetActiveWindow();
        if (!target) target = main;
        PostMessageW(target, WM_KEYDOWN, key, 1);
        PostMessageW(target, WM_KEYUP, key, 0xC0000001);
        application.ProcessMessages();
    }

    HWND main = nullptr;
    HWND field = nullptr;
};

TEST_F(PasswordFieldTest, ColourFollowsTheBoxFromTheStartAndStaysThroughAJob) {
    ASSERT_NE(GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_BTNFACE));
    EXPECT_FALSE(IsWindowEnabled(field));
    EXPECT_EQ(FieldLook(), Plain(COLOR_BTNFACE)) << "at start";
    ClickPasswort();
    EXPECT_TRUE(IsWindowEnabled(field));
    EXPECT_EQ(FieldLook(), Plain(COLOR_WINDOW)) << "ticked";
    SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"geheim"));
    Look duringJob{};
    zipEngine.during = [&] { duringJob = FieldLook(); };
    ClickArchive();
    ASSERT_EQ(zipEngine.jobs.size(), 1u);
    EXPECT_EQ(duringJob, Plain(COLOR_WINDOW)) << "during a job";
    ClickPasswort();
    EXPECT_FALSE(IsWindowEnabled(field));
    EXPECT_EQ(FieldLook(), Plain(COLOR_BTNFACE)) << "unticked";
}

TEST_F(PasswordFieldTest, ShowsEveryCharacterAsAStar) {
    EXPECT_EQ(SendMessageW(field, EM_GETPASSWORDCHAR, 0, 0), L'*');
}

TEST_F(PasswordFieldTest, DuringAJobKeysAndTabsNeverReachTheField) {
    ClickPasswort();
    SetFocus(field);
    Press('A');
    Press('B');
    ASSERT_EQ(win32::ControlText(field), "ab") << "the keys do not arrive as typed";

    std::vector<HWND> focusDuringJob;
    std::string textDuringJob;
    zipEngine.during = [&] {
        for (int round = 0; round < 20; ++round) {
            Press(VK_TAB);
            focusDuringJob.push_back(GetFocus());
            Press('X');
            focusDuringJob.push_back(GetFocus());
        }
        textDuringJob = win32::ControlText(field);
    };
    // started as the unattended run starts it, with the focus still in the field
    ClickArchive();
    ASSERT_EQ(zipEngine.jobs.size(), 1u);
    EXPECT_EQ(textDuringJob, "ab");
    for (HWND focus : focusDuringJob) EXPECT_NE(focus, field);
    EXPECT_EQ(win32::ControlText(field), "ab");
}

}  // namespace
}  // namespace pakto
