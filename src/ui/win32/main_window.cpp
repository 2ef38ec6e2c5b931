#include "ui/win32/main_window.h"

#include <exception>

#include "ui/main_form_design.h"
#include "ui/messages.h"

namespace pakto::win32 {
namespace {

constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_CONTROLPARENT | WS_EX_APPWINDOW;

void RegisterMainWindowClass(WNDPROC procedure) {
    static const bool registered = [procedure] {
        RegisterDesignClasses();
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = procedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        windowClass.lpszClassName = MainWindow::kClassName;
        return RegisterClassExW(&windowClass) != 0;
    }();
    (void)registered;
}

}  // namespace

struct MainWindow::Controls {
    explicit Controls(const DesignedControls& d)
        : ListBox(d[kIdListBox]), btn_Close(d[kIdBtnClose]), btn_Mail(d[kIdBtnMail]),
          btn_Archive(d[kIdBtnArchive]), btn_Delete(d[kIdBtnDelete]), btn_Clear(d[kIdBtnClear]),
          Panel(d[kIdPanel]), cbx_AutoClose(d[kIdCbxAutoClose]), cmb_Accounts(d[kIdCmbAccounts]),
          edt_Archive(d[kIdEdtArchive]), cbx_DeleteArchive(d[kIdCbxDeleteArchive]), lbl_Status(d[kIdLblStatus]),
          cbx_AlwaysVisible(d[kIdCbxAlwaysVisible]), btn_About(d[kIdBtnAbout]), cbx_Passwort(d[kIdCbxPasswort]),
          edt_Passwort(d[kIdEdtPasswort]), cbx_DynArcName(d[kIdCbxDynArcName]) {}

    MainFormControls ForForm() {
        return {ListBox,       btn_Close,         btn_Mail,     btn_Archive,       btn_Delete,   btn_Clear,
                Panel,         cbx_AutoClose,     cmb_Accounts, edt_Archive,       cbx_DeleteArchive,
                lbl_Status,    cbx_AlwaysVisible, btn_About,    cbx_Passwort,      edt_Passwort, cbx_DynArcName};
    }

    win32::ListBox ListBox;
    Button btn_Close, btn_Mail, btn_Archive, btn_Delete, btn_Clear;
    win32::Panel Panel;
    CheckBox cbx_AutoClose;
    DropDownList cmb_Accounts;
    Edit edt_Archive;
    CheckBox cbx_DeleteArchive;
    Label lbl_Status;
    CheckBox cbx_AlwaysVisible;
    Button btn_About;
    CheckBox cbx_Passwort;
    Edit edt_Passwort;
    CheckBox cbx_DynArcName;
};

MainWindow::MainWindow(Application& application, Services services, ProcessValues& values)
    : application_(application), services_(services) {
    RegisterMainWindowClass(WindowProc);
    const auto& design = MainFormDesign();
    window_ = CreateWindowExW(kExStyle, kClassName, L"Pakto", kStyle, design.left, design.top, 0, 0, nullptr,
                              nullptr, GetModuleHandleW(nullptr), this);
    designed_ = std::make_unique<DesignedControls>(design, window_);
    const SIZE size = WindowSizeFor(design, kStyle, kExStyle, designed_->Dpi());
    SetWindowPos(window_, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    controls_ = std::make_unique<Controls>(*designed_);
    formWindow_ = std::make_unique<FormWindow>(window_);
    form_ = std::make_unique<TfrmMain>(*formWindow_, controls_->ForForm(), services_, values);
    application_.SetMainWindow(window_);
    form_->FormCreate();
}

MainWindow::~MainWindow() {
    if (window_) DestroyWindow(window_);
}

LRESULT CALLBACK MainWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Until the form exists there is nothing of ours to handle.
    if (!self || !self->form_) return DefWindowProcW(window, message, wParam, lParam);
    return self->Handle(window, message, wParam, lParam);
}

LRESULT MainWindow::Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        OnCommand(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC: {
        const auto control = reinterpret_cast<HWND>(lParam);
        const auto dc = reinterpret_cast<HDC>(wParam);
        for (const Edit* edit : {&controls_->edt_Archive, &controls_->edt_Passwort}) {
            if (edit->Window() == control) return reinterpret_cast<LRESULT>(edit->Background(dc));
        }
        break;
    }
    case WM_CLOSE:
        // Closing asks nothing; the run ends once any job in progress has returned to the loop.
        application_.Terminate();
        return 0;
    case WM_DPICHANGED: {
        designed_->Layout(HIWORD(wParam));
        const auto* suggested = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_NCDESTROY:
        window_ = nullptr;
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void MainWindow::OnCommand(int id, int code) {
    if (code != BN_CLICKED) return;
    switch (id) {
    case kIdBtnClose:
        Guarded([this] { form_->btn_CloseClick(); });
        break;
    case kIdBtnMail:
        Guarded([this] { form_->btn_MailClick(); });
        break;
    case kIdCbxPasswort:
        Guarded([this] { form_->cbx_PasswortClick(); });
        break;
    default:
        break;
    }
}

void MainWindow::Guarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        services_.dialogs.ApplicationError(WithFullStop(error.what()));
    }
}

}  // namespace pakto::win32
