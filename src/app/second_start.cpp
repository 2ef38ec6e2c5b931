#include "app/second_start.h"

#include <shellapi.h>

#include <string>
#include <vector>

#include "common/ascii.h"
#include "platform/win32/handles.h"
#include "platform/win32/services.h"
#include "platform/win32/text.h"
#include "ui/start_request.h"
#include "ui/win32/main_window.h"

namespace pakto::win32 {
namespace {

// Each attempt waits at most this long for an answer; a hung Pakto fails at once.
constexpr UINT kAnswerTimeoutMs = 3000;
// How long a Pakto that is ending or has no window yet gets to end or to answer.
constexpr ULONGLONG kPatienceMs = 5000;
constexpr DWORD kPauseMs = 250;

std::vector<std::wstring> CommandLineArguments() {
    int count = 0;
    UniqueLocal memory{reinterpret_cast<HLOCAL>(CommandLineToArgvW(GetCommandLineW(), &count))};
    auto* arguments = static_cast<wchar_t**>(static_cast<void*>(memory.get()));
    std::vector<std::wstring> result;
    for (int i = 1; arguments && i < count; ++i) result.emplace_back(arguments[i]);
    return result;
}

// Relative to this process's current directory, which the running Pakto does not share.
std::wstring FullPath(const std::wstring& path) {
    const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) return path;
    std::wstring full(size, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size) return path;
    full.resize(length);
    return full;
}

std::vector<std::uint8_t> RequestFromArguments() {
    auto arguments = CommandLineArguments();
    bool autoRun = false;
    if (!arguments.empty() && AsciiLower(Narrow(arguments.front())) == "auto") {
        autoRun = true;
        // "auto" is a file as well only where such a file exists.
        if (!FileSystem{}.FileExists(Narrow(arguments.front()))) arguments.erase(arguments.begin());
    }
    std::vector<std::u16string> paths;
    for (const auto& argument : arguments) {
        // Neither can name a file; the request's form has no room for them.
        if (argument.empty()) continue;
        const std::wstring full = FullPath(argument);
        if (full.size() > kMaxStartRequestPathLength) continue;
        paths.emplace_back(full.begin(), full.end());
    }
    return EncodeStartRequest(autoRun, paths);
}

// The user a process runs as (a TOKEN_USER); empty when it cannot be told.
std::vector<BYTE> UserOf(HANDLE process) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token)) return {};
    const UniqueHandle ownedToken{token};
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> user(size);
    if (size == 0 || !GetTokenInformation(token, TokenUser, user.data(), size, &size)) return {};
    return user;
}

bool RunsAsThisUser(DWORD processId) {
    const UniqueHandle process{OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId)};
    if (!process) return false;
    auto theirs = UserOf(process.get());
    auto ours = UserOf(GetCurrentProcess());
    if (theirs.empty() || ours.empty()) return false;
    return EqualSid(reinterpret_cast<TOKEN_USER*>(theirs.data())->User.Sid,
                    reinterpret_cast<TOKEN_USER*>(ours.data())->User.Sid) != FALSE;
}

}  // namespace

bool IsRunningPaktoOfThisUser(HWND window) {
    if (!GetPropW(window, MainWindow::kMarkProperty)) return false;
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    return process != 0 && RunsAsThisUser(process);
}

bool SendStartRequest(std::vector<std::uint8_t>& payload) {
    COPYDATASTRUCT data{kStartRequestTag, static_cast<DWORD>(payload.size()), payload.data()};
    HWND window = nullptr;
    while ((window = FindWindowExW(nullptr, window, MainWindow::kClassName, nullptr)) != nullptr) {
        // Every path of the request would go to whichever program named its window so.
        if (!IsRunningPaktoOfThisUser(window)) continue;
        // Started by the user just now, this start may hand the right to take the front on.
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        AllowSetForegroundWindow(process);
        DWORD_PTR answer = FALSE;
        if (SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                                SMTO_NORMAL | SMTO_ABORTIFHUNG, kAnswerTimeoutMs, &answer) &&
            answer == TRUE) {
            return true;
        }
    }
    return false;
}

SecondStart HandArgumentsOver(SingleInstanceGuard& guard) {
    auto payload = RequestFromArguments();
    const ULONGLONG deadline = GetTickCount64() + kPatienceMs;
    for (;;) {
        if (SendStartRequest(payload)) return SecondStart::Handed;
        if (guard.TakeOver(kPauseMs)) return SecondStart::BecameFirst;
        if (GetTickCount64() >= deadline) return SecondStart::NoAnswer;
    }
}

}  // namespace pakto::win32
