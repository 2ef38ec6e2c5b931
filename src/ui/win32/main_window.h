#pragma once
// The main window on Win32: creates the designed window and its controls, and hands the window's
// messages to the form's logic.
#include <windows.h>

#include <shellapi.h>

#include <functional>
#include <memory>

#include "platform/win32/application.h"
#include "platform/win32/controls.h"
#include "platform/win32/designed_form.h"
#include "ui/main_form.h"

namespace pakto::win32 {

class MainWindow {
public:
    static constexpr wchar_t kClassName[] = L"TfrmMain";

    // Creates the window hidden and runs the form's creation handler.
    MainWindow(Application& application, Services services, IZipEngine& zipEngine, ProcessValues& values);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    HWND Window() const { return window_; }
    TfrmMain& Form() { return *form_; }

    // For the window procedure.
    bool ReadyForMessages() const { return form_ != nullptr; }
    LRESULT Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    IDialogs& Dialogs() { return services_.dialogs; }

private:
    struct Controls;

    // The list box takes the drops; the form handles them.
    static LRESULT CALLBACK ListBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                        DWORD_PTR self);
    void OnDropFiles(HDROP drop);
    void OnCommand(int id, int code);
    // Runs a handler; whatever it throws is shown in the application error box.
    void Guarded(const std::function<void()>& handler);

    Application& application_;
    Services services_;
    HWND window_ = nullptr;
    std::unique_ptr<DesignedControls> designed_;
    std::unique_ptr<Controls> controls_;
    std::unique_ptr<FormWindow> formWindow_;
    std::unique_ptr<TfrmMain> form_;
};

}  // namespace pakto::win32
