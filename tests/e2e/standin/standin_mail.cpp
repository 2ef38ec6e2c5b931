// Stands in for the mail client in the end-to-end tests. It records the command line it was started
// with, notes whether the attached file existed at that moment, and after a delay opens a window with
// the editor title the test asks for. Settings come from the environment:
//   PAKTO_STANDIN_LOG       file that receives one JSON line per start
//   PAKTO_STANDIN_TITLE     title of the editor window (default "Neue Nachricht")
//   PAKTO_STANDIN_DELAY_MS  delay before the window opens (default 300; -1: never opens one)
//   PAKTO_STANDIN_LIFE_MS   how long the window stays open (default 20000)
//   PAKTO_STANDIN_HAND_OVER 1: as The Bat! does when it runs already, a start hands over to the running
//                           stand-in and ends; the running one opens the editor after the delay. The
//                           first start shows a main window titled "The Bat!" instead of an editor.
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/win32/text.h"
#include "standin_support.h"

namespace {

using pakto::standin::AppendToLog;
using pakto::standin::Environment;
using pakto::standin::JsonText;
using pakto::win32::Narrow;

// The text between FILE=" and the next double quote.
std::wstring Attachment(const std::wstring& commandLine) {
    const auto start = commandLine.find(L"FILE=\"");
    if (start == std::wstring::npos) return {};
    const auto begin = start + 6;
    const auto end = commandLine.find(L'"', begin);
    return commandLine.substr(begin, end == std::wstring::npos ? std::wstring::npos : end - begin);
}

void Record(const std::wstring& logPath) {
    if (logPath.empty()) return;
    const std::wstring commandLine = GetCommandLineW();
    const std::wstring attachment = Attachment(commandLine);
    const DWORD attributes = GetFileAttributesW(attachment.c_str());
    const bool exists = !attachment.empty() && attributes != INVALID_FILE_ATTRIBUTES;
    const std::string line = "{\"commandLine\":" + JsonText(Narrow(commandLine)) + ",\"attachment\":" +
                             JsonText(Narrow(attachment)) + ",\"attachmentExisted\":" + (exists ? "true" : "false") +
                             ",\"pid\":" + std::to_string(GetCurrentProcessId()) + "}\n";
    AppendToLog(logPath, line);
}

LRESULT CALLBACK EditorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER || message == WM_CLOSE) {
        DestroyWindow(window);
        return 0;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

constexpr UINT kOpenEditor = WM_APP + 1;

HWND OpenEditor(HINSTANCE instance);

LRESULT CALLBACK RunningProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kOpenEditor) {
        SetTimer(window, 2, static_cast<UINT>(std::stoi(Environment(L"PAKTO_STANDIN_DELAY_MS", L"300"))), nullptr);
        return 0;
    }
    if (message == WM_TIMER && wParam == 2) {
        KillTimer(window, 2);
        OpenEditor(GetModuleHandleW(nullptr));
        return 0;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// The first start in hand-over mode: a main window that was there before any hand-off.
int RunAsRunningClient(HINSTANCE instance) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = RunningProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"StandinMailRunning";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, L"StandinMailRunning", L"The Bat!", WS_OVERLAPPEDWINDOW, 50, 50, 300, 200,
                                  nullptr, nullptr, instance, nullptr);
    ShowWindow(window, SW_SHOWNOACTIVATE);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    Record(Environment(L"PAKTO_STANDIN_LOG", L""));
    if (Environment(L"PAKTO_STANDIN_HAND_OVER", L"") == L"1") {
        if (HWND running = FindWindowW(L"StandinMailRunning", nullptr)) {
            PostMessageW(running, kOpenEditor, 0, 0);
            return 0;
        }
        return RunAsRunningClient(instance);
    }
    const int delay = std::stoi(Environment(L"PAKTO_STANDIN_DELAY_MS", L"300"));
    if (delay < 0) return 0;
    Sleep(static_cast<DWORD>(delay));
    if (!OpenEditor(instance)) return 0;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}

namespace {

HWND OpenEditor(HINSTANCE instance) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = EditorProc;
    windowClass.hInstance = instance;
    windowClass.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    windowClass.lpszClassName = L"StandinMailEditor";
    RegisterClassW(&windowClass);
    const std::wstring title = Environment(L"PAKTO_STANDIN_TITLE", L"Neue Nachricht");
    HWND window = CreateWindowExW(0, L"StandinMailEditor", title.c_str(), WS_OVERLAPPEDWINDOW, 400, 300, 400, 300,
                                  nullptr, nullptr, instance, nullptr);
    ShowWindow(window, SW_SHOWNOACTIVATE);
    SetTimer(window, 1, static_cast<UINT>(std::stoi(Environment(L"PAKTO_STANDIN_LIFE_MS", L"20000"))), nullptr);
    return window;
}

}  // namespace
