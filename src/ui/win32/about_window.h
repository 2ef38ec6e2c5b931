#pragma once
// The About window on Win32: created hidden after the main window, shown modally by "Über".
#include <windows.h>

#include <memory>

#include "platform/win32/application.h"
#include "platform/win32/controls.h"
#include "ui/about_form.h"
#include "ui/win32/designed_window.h"

namespace pakto::win32 {

class AboutWindow : public DesignedWindow, public IModalWindow {
public:
    static constexpr wchar_t kClassName[] = L"TfrmAbout";

    // What a handler leaves uncaught goes to `dialogs`' application error box.
    AboutWindow(Application& application, HWND mainWindow, IProgramLauncher& launcher, IDialogs& dialogs);

    // Returns when the window is closed; the main window takes no input meanwhile.
    void ShowModal() override;

private:
    bool ReadyForMessages() const override { return form_ != nullptr; }
    LRESULT Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    void PlaceOnFirstShowing();

    Application& application_;
    HWND mainWindow_;
    bool placed_ = false;
    std::unique_ptr<FormWindow> mainFormWindow_;
    std::unique_ptr<Label> title_;
    std::unique_ptr<TfrmAbout> form_;
};

}  // namespace pakto::win32
