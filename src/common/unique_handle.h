#pragma once
// Owning wrappers for Windows handles: one small template, one named type per kind of handle.
// Non-copyable, movable, no implicit conversion; closing keeps the thread's last error intact.
// Here, below the zip engine, so that it and the program share them; platform/win32/handles.h
// names the program's other kinds.
#include <windows.h>

#include <memory>
#include <utility>

namespace pakto {

template <class Traits>
class UniqueAny {
public:
    using Handle = typename Traits::Handle;

    UniqueAny() = default;
    explicit UniqueAny(Handle handle) : handle_(handle) {}
    UniqueAny(const UniqueAny&) = delete;
    UniqueAny& operator=(const UniqueAny&) = delete;
    UniqueAny(UniqueAny&& other) noexcept : handle_(other.release()) {}
    UniqueAny& operator=(UniqueAny&& other) noexcept {
        if (this != std::addressof(other)) reset(other.release());
        return *this;
    }
    ~UniqueAny() { reset(); }

    Handle get() const { return handle_; }
    explicit operator bool() const { return handle_ != Traits::Invalid(); }
    Handle release() { return std::exchange(handle_, Traits::Invalid()); }
    void reset(Handle handle = Traits::Invalid()) {
        if (handle_ != Traits::Invalid()) {
            const DWORD lastError = GetLastError();
            Traits::Close(handle_);
            SetLastError(lastError);
        }
        handle_ = handle;
    }
    // For out-parameters: frees what it holds and hands out the slot.
    Handle* operator&() {
        reset();
        return &handle_;
    }

private:
    Handle handle_ = Traits::Invalid();
};

template <class H, auto CloseFunction>
struct NullInvalidTraits {
    using Handle = H;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle handle) { CloseFunction(handle); }
};

struct FileHandleTraits {
    using Handle = HANDLE;
    // CreateFile reports failure as INVALID_HANDLE_VALUE, not null.
    static Handle Invalid() { return INVALID_HANDLE_VALUE; }
    static void Close(Handle handle) { ::CloseHandle(handle); }
};

using UniqueFile = UniqueAny<FileHandleTraits>;

}  // namespace pakto
