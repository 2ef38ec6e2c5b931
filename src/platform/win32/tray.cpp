#include "platform/win32/tray.h"

#include <algorithm>

#include "platform/win32/text.h"

namespace pakto::win32 {

NOTIFYICONDATAW ToNotifyIconData(const NotifyIconRecord& record) {
    NOTIFYICONDATAW data{};
    data.cbSize = NOTIFYICONDATAW_V1_SIZE;
    data.hWnd = reinterpret_cast<HWND>(record.hWnd);
    data.uID = record.uID;
    data.uFlags = record.uFlags;
    data.uCallbackMessage = record.uCallbackMessage;
    data.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
    const std::wstring tip = Widen(record.szTip);
    std::copy_n(tip.begin(), std::min<std::size_t>(tip.size(), 63), data.szTip);
    return data;
}

void Tray::Add(const NotifyIconRecord& record) {
    NOTIFYICONDATAW data = ToNotifyIconData(record);
    Shell_NotifyIconW(NIM_ADD, &data);
}

void Tray::Delete(const NotifyIconRecord& record) {
    NOTIFYICONDATAW data = ToNotifyIconData(record);
    Shell_NotifyIconW(NIM_DELETE, &data);
}

}  // namespace pakto::win32
