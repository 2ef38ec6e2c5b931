#include "platform/win32/application.h"

namespace pakto::win32 {

bool Application::Handle(MSG& message) {
    if (message.message == WM_QUIT) {
        terminated_ = true;
        return false;
    }
    // Tab and arrow keys move between the controls as in a dialog.
    HWND root = message.hwnd ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
    if (root && IsDialogMessageW(root, &message)) return true;
    TranslateMessage(&message);
    DispatchMessageW(&message);
    return true;
}

void Application::ProcessMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        Handle(message);
    }
}

void Application::Run() {
    MSG message;
    while (!terminated_) {
        const BOOL result = GetMessageW(&message, nullptr, 0, 0);
        if (result == 0) {
            terminated_ = true;
        } else if (result > 0) {
            Handle(message);
        } else {
            break;
        }
    }
}

void Application::Terminate() {
    PostQuitMessage(0);
}

}  // namespace pakto::win32
