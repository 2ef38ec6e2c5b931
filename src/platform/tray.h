#pragma once
// The notification-area icon.
#include <cstdint>
#include <string>

namespace pakto {

// Sent by the notification area to the icon's window for mouse events over the icon; lParam
// carries the mouse message.
inline constexpr std::uint32_t WM_TRAYNOTIFY = 1025;
inline constexpr std::uint32_t kTrayLeftButtonDown = 513;
inline constexpr std::uint32_t kTrayRightButtonDown = 516;

// The platform's notification-icon record, first version: message, icon and tip.
struct NotifyIconRecord {
    std::uintptr_t hWnd = 0;
    std::uint32_t uID = 0;
    std::uint32_t uFlags = 0;
    std::uint32_t uCallbackMessage = 0;
    std::string szTip;
};

inline constexpr std::uint32_t NIF_MESSAGE_ICON_TIP = 1 | 2 | 4;

class ITray {
public:
    virtual ~ITray() = default;
    // Results are not reported: without a notification area there is nothing to do about them.
    virtual void Add(const NotifyIconRecord& record) = 0;
    virtual void Delete(const NotifyIconRecord& record) = 0;
};

}  // namespace pakto
