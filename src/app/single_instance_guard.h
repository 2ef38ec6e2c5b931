#pragma once
// One instance per logon: a named mutex in the session's own namespace.
#include <windows.h>

#include "platform/win32/handles.h"

namespace pakto::win32 {

inline constexpr wchar_t kInstanceMutexName[] = L"csjt1X53q6cj";

class SingleInstanceGuard {
public:
    // Owns the mutex from the start; a creation that fails for another reason leaves no guard.
    explicit SingleInstanceGuard(const wchar_t* name)
        : mutex_(CreateMutexW(nullptr, TRUE, name)), alreadyRunning_(GetLastError() == ERROR_ALREADY_EXISTS) {}

    bool AnotherInstanceRuns() const { return alreadyRunning_; }

private:
    UniqueHandle mutex_;
    bool alreadyRunning_;
};

}  // namespace pakto::win32
