#pragma once
// A start that finds Pakto running hands its arguments to it instead of dropping them.
#include <cstdint>
#include <vector>

#include "app/single_instance_guard.h"

namespace pakto::win32 {

enum class SecondStart {
    Handed,       // the running Pakto took the request: this start ends
    BecameFirst,  // the running Pakto ended meanwhile: this start runs as the first
    NoAnswer,     // it neither took the request nor ended within a few seconds
};

// A main window that carries Pakto's mark, in a process of the user this one runs as.
bool IsRunningPaktoOfThisUser(HWND window);

// Hands an encoded request to the running Pakto's main window: true when it took it.
bool SendStartRequest(std::vector<std::uint8_t>& payload);

// Sends this process's arguments, as full paths, to the running Pakto's main window.
SecondStart HandArgumentsOver(SingleInstanceGuard& guard);

}  // namespace pakto::win32
