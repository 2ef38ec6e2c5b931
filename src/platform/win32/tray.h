#pragma once
// The notification-area icon on Shell_NotifyIconW.
#include <windows.h>

#include <shellapi.h>

#include "platform/tray.h"

namespace pakto::win32 {

// The record in its first version, with the application's icon.
NOTIFYICONDATAW ToNotifyIconData(const NotifyIconRecord& record);

class Tray : public ITray {
public:
    void Add(const NotifyIconRecord& record) override;
    void Delete(const NotifyIconRecord& record) override;
};

}  // namespace pakto::win32
