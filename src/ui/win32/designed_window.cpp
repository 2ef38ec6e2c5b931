#include "ui/win32/designed_window.h"

#include "platform/win32/text.h"
#include "ui/error_box_text.h"

namespace pakto::win32 {

DesignedWindow::DesignedWindow(const FormDesign& design, const WindowClassDesign& kind, HWND owner, int left,
                               int top, IDialogs& dialogs)
    : dialogs_(dialogs) {
    RegisterFormClass(kind.className, WindowProc, kind.withApplicationIcon);
    window_ = CreateWindowExW(kind.exStyle, kind.className, Widen(design.caption).c_str(), kind.style, left, top, 0, 0, owner,
                              nullptr, GetModuleHandleW(nullptr), this);
    designed_ = std::make_unique<DesignedControls>(design, window_);
    const SIZE size = WindowSizeFor(design, kind.style, kind.exStyle, designed_->Dpi());
    SetWindowPos(window_, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    formWindow_ = std::make_unique<FormWindow>(window_);
}

DesignedWindow::~DesignedWindow() {
    Destroy();
}

void DesignedWindow::Destroy() {
    if (window_) DestroyWindow(window_);
}

void DesignedWindow::ReportUncaughtError() noexcept {
    try {
        dialogs_.ApplicationError(ErrorBoxText(std::current_exception()));
    } catch (...) {
        // not even the box could be shown: nothing is left to tell the user with
    }
}

LRESULT CALLBACK DesignedWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<DesignedWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self) return DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        self->window_ = nullptr;
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        return DefWindowProcW(window, message, wParam, lParam);
    }
    if (!self->ReadyForMessages()) return DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_DPICHANGED) {
        self->designed_->OnDpiChanged(wParam, lParam);
        return 0;
    }
    try {
        return self->Handle(window, message, wParam, lParam);
    } catch (...) {
        self->ReportUncaughtError();
        return 0;
    }
}

}  // namespace pakto::win32
