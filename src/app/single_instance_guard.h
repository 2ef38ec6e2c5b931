#pragma once
// One instance per logon: a named mutex in the session's own namespace.
#include <windows.h>

#include "platform/win32/handles.h"

namespace pakto::win32 {

inline constexpr wchar_t kInstanceMutexName[] = L"csjt1X53q6cj";

class SingleInstanceGuard {
public:
    // Owns the mutex from the start; a creation that fails for another reason leaves no guard.
    // One that exists but may not be opened is another user's Pakto in this session: running, not free.
    explicit SingleInstanceGuard(const wchar_t* name)
        : mutex_(CreateMutexW(nullptr, TRUE, name)),
          alreadyRunning_(GetLastError() == ERROR_ALREADY_EXISTS || (!mutex_ && GetLastError() == ERROR_ACCESS_DENIED)) {}

    bool AnotherInstanceRuns() const { return alreadyRunning_; }

    // Waits up to `milliseconds` for the running instance to end; true when this one owns the mutex
    // now (an instance that ended without releasing it leaves it abandoned, which counts).
    bool TakeOver(DWORD milliseconds) {
        if (!mutex_) return false;
        const DWORD result = WaitForSingleObject(mutex_.get(), milliseconds);
        if (result != WAIT_OBJECT_0 && result != WAIT_ABANDONED) return false;
        alreadyRunning_ = false;
        return true;
    }

private:
    UniqueHandle mutex_;
    bool alreadyRunning_;
};

}  // namespace pakto::win32
