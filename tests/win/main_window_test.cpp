#include <gtest/gtest.h>

#include <windows.h>

#include <oleacc.h>

#include <string>
#include <vector>

#include "designed_layout.h"
#include "main_window_fixture.h"
#include "project_version.h"
#include "ui/start_request.h"

namespace pakto {
namespace {

using wintest::ClassOf;
using wintest::RectInParent;

class MainWindowTest : public testing::Test, protected wintest::MainWindowFixture {};

// The name a screen reader reads for a window, through the accessibility interface.
std::string AccessibleName(HWND window) {
    IAccessible* accessible = nullptr;
    if (FAILED(AccessibleObjectFromWindow(window, OBJID_CLIENT, __uuidof(IAccessible),
                                          reinterpret_cast<void**>(&accessible)))) {
        return "<no accessible object>";
    }
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    const HRESULT result = accessible->get_accName(self, &name);
    accessible->Release();
    if (result != S_OK || !name) return "<no name>";
    std::string text = win32::Narrow(std::wstring(name, SysStringLen(name)));
    SysFreeString(name);
    return text;
}

struct ExpectedClass {
    const wchar_t* className;
    LONG buttonType;
};

ExpectedClass ClassFor(ControlKind kind) {
    switch (kind) {
    case ControlKind::ListBox: return {L"ListBox", -1};
    case ControlKind::Button: return {L"Button", BS_PUSHBUTTON};
    case ControlKind::CheckBox: return {L"Button", BS_AUTOCHECKBOX};
    case ControlKind::Edit:
    case ControlKind::PasswordEdit: return {L"Edit", -1};
    case ControlKind::DropDownList: return {L"ComboBox", -1};
    case ControlKind::Label:
    case ControlKind::Bevel: return {L"Static", -1};
    case ControlKind::Panel: return {L"PaktoPanel", -1};
    case ControlKind::FileHandle: return {L"PaktoFileHandle", -1};
    }
    return {L"", -1};
}

TEST_F(MainWindowTest, WindowIsAsDesigned) {
    HWND main = Create().Window();
    RECT client;
    GetClientRect(main, &client);
    EXPECT_EQ(client.right, 333);
    EXPECT_EQ(client.bottom, 226);
    const LONG style = GetWindowLongW(main, GWL_STYLE);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME);
    EXPECT_TRUE(GetWindowLongW(main, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_EQ(ClassOf(main), L"TfrmMain");
    EXPECT_EQ(win32::ControlText(main), std::string("Pakto ") + test::kVersion);
}

TEST_F(MainWindowTest, ControlsHaveTheirDesignedKindPlaceTextAndState) {
    HWND main = Create().Window();
    int controls = 0;
    EnumChildWindows(
        main,
        [](HWND, LPARAM count) -> BOOL {
            ++*reinterpret_cast<int*>(count);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&controls));
    EXPECT_EQ(controls, 21);  // the 21 components less the zip engine, the archive's handle, and nothing else
    for (const auto& design : wintest::kMainLayout) {
        SCOPED_TRACE(design.name);
        HWND control = Control(design.id);
        ASSERT_TRUE(control);
        EXPECT_EQ(GetDlgCtrlID(GetParent(control)), design.parentId);
        const ExpectedClass expected = ClassFor(design.kind);
        EXPECT_EQ(ClassOf(control), expected.className);
        const LONG style = GetWindowLongW(control, GWL_STYLE);
        // the archive's handle shows only once there is an archive
        EXPECT_EQ((style & WS_VISIBLE) != 0, design.kind != ControlKind::FileHandle);
        if (expected.buttonType >= 0) {
            EXPECT_EQ(style & BS_TYPEMASK, expected.buttonType);
        }
        if (design.kind == ControlKind::PasswordEdit) {
            EXPECT_TRUE(style & ES_PASSWORD);
        }
        if (design.kind == ControlKind::DropDownList) {
            EXPECT_EQ(style & 3, CBS_DROPDOWNLIST);
        }
        if (design.kind == ControlKind::ListBox) {
            EXPECT_TRUE(style & LBS_SORT);
        }

        const RECT rect = RectInParent(control);
        const wintest::PixelRect& designed = design.at[0];
        EXPECT_EQ(rect.left, designed.left);
        EXPECT_EQ(rect.top, designed.top);
        EXPECT_EQ(rect.right - rect.left, designed.width);
        if (design.kind == ControlKind::DropDownList) {
            // the closed height follows the font
            EXPECT_NEAR(rect.bottom - rect.top, designed.height, 4);
        } else {
            EXPECT_EQ(rect.bottom - rect.top, designed.height);
        }
        if (design.text) {
            EXPECT_EQ(win32::ControlText(control), design.text);
        }
        EXPECT_EQ(IsWindowEnabled(control) != FALSE, design.enabled);
    }
}

TEST_F(MainWindowTest, SettingsFromTheFileBesideTheExecutableApply) {
    temp.Write(L"Pakto.ini", "[Optionen]\r\nFensterX=0x20\r\nFensterY=40\r\nArchiv=C:\\Ablage\\Paket.zip\r\n"
                             "Loeschen=1\r\nMinimiert= 1 \r\n");
    HWND main = Create().Window();
    RECT rect;
    GetWindowRect(main, &rect);
    EXPECT_EQ(rect.left, 32);
    EXPECT_EQ(rect.top, 40);
    EXPECT_EQ(win32::ControlText(Control(kIdEdtArchive)), "C:\\Ablage\\Paket.zip");
    EXPECT_EQ(SendMessageW(Control(kIdCbxDeleteArchive), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageW(Control(kIdCbxAutoClose), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_FALSE(application.ShowMainFormOnStart());
}

TEST_F(MainWindowTest, TabOrderRunsThroughButtonsListThenPanelSkippingDisabled) {
    HWND main = Create().Window();
    auto sequence = [&] {
        std::vector<int> ids;
        HWND start = Control(kIdBtnArchive);
        HWND current = start;
        do {
            ids.push_back(GetDlgCtrlID(current));
            current = GetNextDlgTabItem(main, current, FALSE);
        } while (current && current != start && ids.size() < 30);
        return ids;
    };
    EXPECT_EQ(sequence(), (std::vector<int>{kIdBtnArchive, kIdBtnDelete, kIdBtnClear, kIdBtnAbout, kIdBtnClose,
                                            kIdListBox, kIdEdtArchive, kIdCbxDeleteArchive, kIdCmbAccounts,
                                            kIdCbxPasswort, kIdCbxAutoClose, kIdCbxAlwaysVisible,
                                            kIdCbxDynArcName}));
    EnableWindow(Control(kIdBtnMail), TRUE);
    EnableWindow(Control(kIdEdtPasswort), TRUE);
    EXPECT_EQ(sequence(), (std::vector<int>{kIdBtnArchive, kIdBtnMail, kIdBtnDelete, kIdBtnClear, kIdBtnAbout,
                                            kIdBtnClose, kIdListBox, kIdEdtArchive, kIdCbxDeleteArchive,
                                            kIdCmbAccounts, kIdCbxPasswort, kIdEdtPasswort, kIdCbxAutoClose,
                                            kIdCbxAlwaysVisible, kIdCbxDynArcName}));
}

TEST_F(MainWindowTest, ArchiveAndAccountFieldsAreNamedByTheirLabels) {
    Create();
    // Wine's oleacc names an edit field after its label, as Windows does, but not a drop-down list
    const struct {
        int field;
        const char* label;
        bool wineNamesIt;
    } cases[] = {{kIdEdtArchive, "Archiv", true}, {kIdCmbAccounts, "Konto", false}};
    for (const auto& [field, label, wineNamesIt] : cases) {
        // screen readers take a field's name from the label just before it in z-order
        HWND before = GetWindow(Control(field), GW_HWNDPREV);
        ASSERT_TRUE(before) << label;
        EXPECT_EQ(ClassOf(before), L"Static") << label;
        EXPECT_EQ(win32::ControlText(before), label);
        if (wineNamesIt) {
            EXPECT_EQ(AccessibleName(Control(field)), label);
        }
    }
}

TEST_F(MainWindowTest, PasswordBoxClickReachesTheFormThroughThePanel) {
    Create();
    HWND box = Control(kIdCbxPasswort);
    HWND field = Control(kIdEdtPasswort);
    SendMessageW(box, BM_CLICK, 0, 0);
    EXPECT_TRUE(IsWindowEnabled(field));
    SendMessageW(box, BM_CLICK, 0, 0);
    EXPECT_FALSE(IsWindowEnabled(field));
}

TEST_F(MainWindowTest, BusyStateLocksThePanelButLeavesThePasswordFieldItsOwnState) {
    auto& main = Create();
    SendMessageW(Control(kIdCbxPasswort), BM_CLICK, 0, 0);
    main.Form().ToggleControls();
    for (int id : {kIdPanel, kIdBtnClear, kIdBtnDelete, kIdBtnArchive, kIdBtnMail, kIdBtnAbout, kIdBtnClose,
                   kIdEdtArchive, kIdCmbAccounts, kIdListBox, kIdCbxDeleteArchive, kIdCbxAutoClose,
                   kIdCbxAlwaysVisible, kIdCbxPasswort, kIdCbxDynArcName}) {
        EXPECT_FALSE(IsWindowEnabled(Control(id))) << id;
    }
    EXPECT_TRUE(IsWindowEnabled(Control(kIdEdtPasswort)));
    main.Form().ToggleControls();
    EXPECT_TRUE(IsWindowEnabled(Control(kIdBtnMail)));
    EXPECT_TRUE(IsWindowEnabled(Control(kIdPanel)));
}

// Automation tools post clicks to disabled buttons, and Wine hands even BM_CLICK on to them.
TEST_F(MainWindowTest, ClicksThatReachDisabledButtonsDuringAJobDoNothing) {
    temp.Write(L"brief.txt", "Brief");
    temp.Write(L"Pakto.ini", "[Optionen]\r\nArchiv=" + temp.Utf8(L"files.zip") + "\r\n");
    auto& main = Create();
    win32::ListBox{Control(kIdListBox)}.Add(temp.Utf8(L"brief.txt"));
    bool stillBusy = false;
    zipEngine.during = [&] {
        SendMessageW(Control(kIdBtnArchive), BM_CLICK, 0, 0);
        for (int id : {kIdBtnArchive, kIdBtnClear, kIdBtnClose}) {
            SendMessageW(main.Window(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(Control(id)));
        }
        stillBusy = main.Form().IsBusy() && !IsWindowEnabled(Control(kIdBtnArchive));
    };
    SendMessageW(main.Window(), WM_COMMAND, MAKEWPARAM(kIdBtnArchive, BN_CLICKED), 0);
    EXPECT_EQ(zipEngine.jobs.size(), 1u);
    EXPECT_TRUE(stillBusy);
    EXPECT_EQ(SendMessageW(Control(kIdListBox), LB_GETCOUNT, 0, 0), 1);
    MSG quit;
    EXPECT_FALSE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_TRUE(IsWindowEnabled(Control(kIdBtnArchive)));
}

TEST_F(MainWindowTest, SecondStartIsTakenOnlyWellFormedAndHandledAfterItsAnswer) {
    auto& main = Create();
    temp.Write(L"brief.txt", "x");
    const std::wstring path = (temp.path() / L"brief.txt").wstring();
    auto payload = EncodeStartRequest(false, {std::u16string(path.begin(), path.end())});
    auto send = [&](ULONG_PTR tag, DWORD size) {
        COPYDATASTRUCT data{tag, size, payload.data()};
        return SendMessageW(main.Window(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    };
    HWND list = Control(kIdListBox);
    EXPECT_EQ(send(kStartRequestTag + 1, static_cast<DWORD>(payload.size())), FALSE);
    EXPECT_EQ(send(kStartRequestTag, static_cast<DWORD>(payload.size() - 1)), FALSE);
    application.ProcessMessages();
    EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(send(kStartRequestTag, static_cast<DWORD>(payload.size())), TRUE);
    EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 0);
    application.ProcessMessages();
    EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 1);
    EXPECT_TRUE(IsWindowVisible(main.Window()));
}

// Moving or sizing the window and its system menu run loops of their own, as a box does: a request
// that arrives meanwhile must not run a whole job and hand-off inside them.
TEST_F(MainWindowTest, ARequestWaitsWhileTheWindowIsMovedOrItsMenuIsOpen) {
    auto& main = Create();
    temp.Write(L"brief.txt", "x");
    const std::wstring path = (temp.path() / L"brief.txt").wstring();
    HWND list = Control(kIdListBox);
    const std::pair<UINT, UINT> loops[] = {{WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE}, {WM_ENTERMENULOOP, WM_EXITMENULOOP}};
    for (const auto& [enter, exit] : loops) {
        SCOPED_TRACE(enter);
        SendMessageW(list, LB_RESETCONTENT, 0, 0);
        SendMessageW(main.Window(), enter, FALSE, 0);
        auto payload = EncodeStartRequest(false, {std::u16string(path.begin(), path.end())});
        COPYDATASTRUCT data{kStartRequestTag, static_cast<DWORD>(payload.size()), payload.data()};
        ASSERT_EQ(SendMessageW(main.Window(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), TRUE);
        application.ProcessMessages();
        EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 0);
        SendMessageW(main.Window(), exit, FALSE, 0);
        application.ProcessMessages();
        EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 1);
    }
}

TEST_F(MainWindowTest, UsesTheDesignedFont) {
    Create();
    HWND label = Control(kIdLabel1);
    auto font = reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0));
    ASSERT_TRUE(font);
    LOGFONTW logical{};
    GetObjectW(font, sizeof logical, &logical);
    EXPECT_EQ(logical.lfHeight, -11);
    EXPECT_STREQ(logical.lfFaceName, L"MS Sans Serif");
}

}  // namespace
}  // namespace pakto
