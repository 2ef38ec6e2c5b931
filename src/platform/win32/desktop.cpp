#include "platform/win32/desktop.h"

#include <shellapi.h>

#include "platform/win32/application.h"
#include "platform/win32/text.h"

namespace pakto::win32 {

void ProgramLauncher::Launch(const std::string& file, const std::string& parameters) {
    ShellExecuteW(application_.MainWindow(), L"open", Widen(file).c_str(), Widen(parameters).c_str(), nullptr,
                  SW_SHOWNORMAL);
}

std::optional<WindowId> WindowFinder::FindTopLevel(const std::string& title) const {
    // Always a text, never null: an empty title looks for a window without one.
    const std::wstring wide = Widen(title);
    HWND window = FindWindowW(nullptr, wide.c_str());
    if (!window) return std::nullopt;
    return reinterpret_cast<WindowId>(window);
}

void WindowFinder::BringToFront(WindowId window) {
    SetForegroundWindow(reinterpret_cast<HWND>(window));
}

void Waiter::Wait(std::chrono::milliseconds duration) {
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(duration.count());
    for (ULONGLONG now = GetTickCount64(); now < end; now = GetTickCount64()) {
        MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(end - now), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        application_.ProcessMessages();
    }
}

}  // namespace pakto::win32
