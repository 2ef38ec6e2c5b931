#pragma once
// Creates a form's controls from its design and lays them out for the window's DPI.
#include <windows.h>

#include <map>
#include <vector>

#include "platform/services.h"
#include "platform/win32/handles.h"
#include "ui/form_design.h"

namespace pakto::win32 {

// Registers the window classes the designs need (the panel container); call once per process.
void RegisterDesignClasses();

// Registers a form's window class, with the design classes it needs; again is harmless.
void RegisterFormClass(const wchar_t* className, WNDPROC procedure, bool withApplicationIcon);

// Called in a catch block: shows what a handler left uncaught in the application error box. No
// exception may cross a Win32 callback; the program goes on.
void ReportUncaughtError(IDialogs& dialogs) noexcept;

// The window procedure of a form object, passed as the window's creation parameter: messages go to
// its Handle once it is ready for them, before that to the default handling.
template <class Form>
LRESULT CALLBACK FormWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* form = reinterpret_cast<Form*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!form || !form->ReadyForMessages()) return DefWindowProcW(window, message, wParam, lParam);
    try {
        return form->Handle(window, message, wParam, lParam);
    } catch (...) {
        ReportUncaughtError(form->Dialogs());
        return 0;
    }
}

int ScaleForDpi(int pixels, UINT dpi);

// The outer window size for the design's client area at a DPI.
SIZE WindowSizeFor(const FormDesign& design, DWORD style, DWORD exStyle, UINT dpi);

class DesignedControls {
public:
    // Creates every control of the design on the form window, in tab order within each parent.
    DesignedControls(const FormDesign& design, HWND form);
    DesignedControls(const DesignedControls&) = delete;
    DesignedControls& operator=(const DesignedControls&) = delete;

    HWND operator[](int id) const { return windows_.at(id); }
    // Places and sizes every control, and the font, for the DPI.
    void Layout(UINT dpi);
    // WM_DPICHANGED: lays the controls out anew and takes the window rectangle the system suggests.
    void OnDpiChanged(WPARAM wParam, LPARAM lParam);
    UINT Dpi() const { return dpi_; }

private:
    const FormDesign& design_;
    HWND form_;
    std::map<int, HWND> windows_;
    UniqueFont font_;
    std::vector<UniqueFont> ownFonts_;
    UINT dpi_ = 96;
};

}  // namespace pakto::win32
