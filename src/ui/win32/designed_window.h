#pragma once
// What the program's two designed windows share: the window made from its design and sized for its
// DPI, the window procedure that hands messages to the form once it is there, and the reply to a new
// DPI.
#include <windows.h>

#include <memory>

#include "platform/form_design.h"
#include "platform/services.h"
#include "platform/win32/controls.h"
#include "platform/win32/designed_form.h"

namespace pakto::win32 {

struct WindowClassDesign {
    const wchar_t* className;
    DWORD style;
    DWORD exStyle;
    bool withApplicationIcon;
};

class DesignedWindow {
public:
    DesignedWindow(const DesignedWindow&) = delete;
    DesignedWindow& operator=(const DesignedWindow&) = delete;

    HWND Window() const { return window_; }

protected:
    // Creates the window hidden at (left, top), owned by `owner`, with every control of the design.
    // What a handler leaves uncaught goes to `dialogs`' application error box.
    DesignedWindow(const FormDesign& design, const WindowClassDesign& kind, HWND owner, int left, int top,
                   IDialogs& dialogs);
    virtual ~DesignedWindow();

    // Messages reach Handle only once this says so; until then, and while the derived window is taken
    // down, the default handling answers them.
    virtual bool ReadyForMessages() const { return false; }
    virtual LRESULT Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;

    // Destroys the window while the derived window is still whole, so its WM_DESTROY reaches the form.
    void Destroy();
    // Called in a catch block: shows what a handler left uncaught in the application error box. No
    // exception may cross a Win32 callback; the program goes on.
    void ReportUncaughtError() noexcept;

    const DesignedControls& Designed() const { return *designed_; }
    FormWindow& AsFormWindow() { return *formWindow_; }

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    IDialogs& dialogs_;
    HWND window_ = nullptr;
    std::unique_ptr<DesignedControls> designed_;
    std::unique_ptr<FormWindow> formWindow_;
};

}  // namespace pakto::win32
