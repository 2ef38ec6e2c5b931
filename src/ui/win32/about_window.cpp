#include "ui/win32/about_window.h"

#include <algorithm>

#include "ui/about_form_design.h"

namespace pakto::win32 {
namespace {

constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;

bool IsLink(int id) {
    return id == kIdLblDownload || id == kIdLblHilfe;
}

}  // namespace

AboutWindow::AboutWindow(Application& application, HWND mainWindow, IProgramLauncher& launcher, IDialogs& dialogs)
    : DesignedWindow(AboutFormDesign(), {kClassName, kStyle, kExStyle, false}, mainWindow, 0, 0, dialogs),
      application_(application), mainWindow_(mainWindow) {
    mainFormWindow_ = std::make_unique<FormWindow>(mainWindow);
    title_ = std::make_unique<Label>(Designed()[kIdLblTitle]);
    form_ = std::make_unique<TfrmAbout>(AsFormWindow(), *title_, *mainFormWindow_, launcher);
}

void AboutWindow::PlaceOnFirstShowing() {
    if (placed_) return;
    placed_ = true;
    // Centred on the whole desktop, all monitors together, never at negative coordinates.
    RECT rect;
    GetWindowRect(Window(), &rect);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    const int left = GetSystemMetrics(SM_XVIRTUALSCREEN) + (GetSystemMetrics(SM_CXVIRTUALSCREEN) - width) / 2;
    const int top = GetSystemMetrics(SM_YVIRTUALSCREEN) + (GetSystemMetrics(SM_CYVIRTUALSCREEN) - height) / 2;
    SetWindowPos(Window(), nullptr, std::max(left, 0), std::max(top, 0), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void AboutWindow::ShowModal() {
    form_->FormShow();
    PlaceOnFirstShowing();
    EnableWindow(mainWindow_, FALSE);
    ShowWindow(Window(), SW_SHOW);
    SetFocus(Designed()[kIdBtnExit]);
    MSG message;
    while (IsWindowVisible(Window())) {
        const BOOL result = GetMessageW(&message, nullptr, 0, 0);
        if (result <= 0) {
            // The run ends: hand the quit request on to the main loop.
            PostQuitMessage(0);
            ShowWindow(Window(), SW_HIDE);
            break;
        }
        if (!IsDialogMessageW(Window(), &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    EnableWindow(mainWindow_, TRUE);
    SetActiveWindow(mainWindow_);
}

LRESULT AboutWindow::Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        const int code = HIWORD(wParam);
        if (id == kIdLblDownload && code == STN_CLICKED) form_->lbl_DownloadClick();
        if (id == kIdLblHilfe && code == STN_CLICKED) form_->lbl_HilfeClick();
        if ((id == kIdBtnExit && code == BN_CLICKED) || id == IDCANCEL) form_->btn_ExitClick();
        return 0;
    }
    case WM_CTLCOLORSTATIC: {
        const auto control = reinterpret_cast<HWND>(lParam);
        if (!IsLink(GetDlgCtrlID(control))) break;
        const auto dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, RGB(0, 0, 255));
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_SETCURSOR:
        if (IsLink(GetDlgCtrlID(reinterpret_cast<HWND>(wParam)))) {
            SetCursor(LoadCursorW(nullptr, IDC_HAND));
            return TRUE;
        }
        break;
    case WM_CLOSE:
        // Closing only ends this showing: the same window is shown again next time.
        ShowWindow(window, SW_HIDE);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace pakto::win32
