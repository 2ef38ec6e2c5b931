#include "platform/win32/desktop.h"

#include <shellapi.h>

#include <algorithm>
#include <map>
#include <string_view>
#include <vector>

#include "common/system_error_text.h"
#include "platform/win32/application.h"
#include "platform/win32/handles.h"
#include "platform/win32/text.h"
#include "zip/platform.h"

namespace pakto::win32 {

void ProgramLauncher::Launch(const std::string& file, const std::string& parameters) {
    ShellExecuteW(application_.MainWindow(), L"open", Widen(file).c_str(), Widen(parameters).c_str(), nullptr,
                  SW_SHOWNORMAL);
}

std::optional<std::string> ProgramLauncher::LaunchReportingFailure(const std::string& file,
                                                                   const std::string& parameters) {
    const std::wstring wideFile = Widen(file), wideParameters = Widen(parameters);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // no box of the shell's: the caller shows the reason in its own; and the start is done when this
    // returns, whichever thread calls
    info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.hwnd = application_.MainWindow();
    info.lpVerb = L"open";
    info.lpFile = wideFile.c_str();
    info.lpParameters = wideParameters.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (ShellExecuteExW(&info)) return std::nullopt;
    return SystemErrorText(GetLastError());
}

std::optional<WindowId> WindowFinder::FindTopLevel(const std::string& title) const {
    // Always a text, never null: an empty title looks for a window without one.
    const std::wstring wide = Widen(title);
    HWND window = FindWindowW(nullptr, wide.c_str());
    if (!window) return std::nullopt;
    return reinterpret_cast<WindowId>(window);
}

std::vector<WindowId> WindowFinder::VisibleTopLevel() const {
    std::vector<WindowId> windows;
    EnumWindows(
        [](HWND window, LPARAM found) -> BOOL {
            if (IsWindowVisible(window)) {
                reinterpret_cast<std::vector<WindowId>*>(found)->push_back(reinterpret_cast<WindowId>(window));
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    return windows;
}

namespace {

// The executable file a process runs; empty when the process cannot be asked.
std::optional<FileIdentity> ImageOf(DWORD processId) {
    const UniqueHandle process{OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId)};
    if (!process) return std::nullopt;
    std::wstring image(32768, L'\0');
    DWORD length = static_cast<DWORD>(image.size());
    if (!QueryFullProcessImageNameW(process.get(), 0, image.data(), &length)) return std::nullopt;
    image.resize(length);
    return zip::IdentifyFile(Narrow(image));
}

// Mail programs show a password or login prompt, a notice or their main window before the editor:
// only a window that can be one counts. Visible and top-level, as VisibleTopLevel lists them.
bool CanBeEditor(HWND window) {
    constexpr int kSmallestSide = 40;
    if (GetWindow(window, GW_OWNER)) return false;
    if (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) return false;
    wchar_t className[8]{};
    if (GetClassNameW(window, className, 8) && std::wstring_view{className} == L"#32770") return false;
    RECT frame{};
    if (!GetWindowRect(window, &frame)) return false;
    return frame.right - frame.left >= kSmallestSide && frame.bottom - frame.top >= kSmallestSide;
}

}  // namespace

std::optional<WindowId> WindowFinder::FindNewWindowOf(const std::string& executable,
                                                      const std::vector<WindowId>& before) const {
    const auto program = zip::IdentifyFile(executable);
    if (!program) return std::nullopt;
    std::map<DWORD, bool> runsProgram;
    for (const WindowId window : VisibleTopLevel()) {
        if (std::find(before.begin(), before.end(), window) != before.end()) continue;
        if (!CanBeEditor(reinterpret_cast<HWND>(window))) continue;
        DWORD processId = 0;
        GetWindowThreadProcessId(reinterpret_cast<HWND>(window), &processId);
        auto [known, added] = runsProgram.try_emplace(processId, false);
        if (added) known->second = ImageOf(processId) == program;
        if (known->second) return window;
    }
    return std::nullopt;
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
