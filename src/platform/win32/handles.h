#pragma once
// Owning wrappers for the program's Windows handles, one named type per kind of handle, on the
// template the zip engine shares.
#include "common/unique_handle.h"

namespace pakto::win32 {

using pakto::FileHandleTraits;
using pakto::NullInvalidTraits;
using pakto::UniqueAny;
using pakto::UniqueFile;

inline void CloseKernelHandle(HANDLE handle) { ::CloseHandle(handle); }
inline void CloseRegistryKey(HKEY key) { ::RegCloseKey(key); }
inline void DeleteGdiObject(HGDIOBJ object) { ::DeleteObject(object); }
inline void DestroyWindowHandle(HWND window) { ::DestroyWindow(window); }
inline void FreeLocalMemory(HLOCAL memory) { ::LocalFree(memory); }
inline void UnloadModule(HMODULE module) { ::FreeLibrary(module); }
inline void FreeGlobalMemory(HGLOBAL memory) { ::GlobalFree(memory); }
inline void DestroyIconHandle(HICON icon) { ::DestroyIcon(icon); }

using UniqueHandle = UniqueAny<NullInvalidTraits<HANDLE, CloseKernelHandle>>;
using UniqueHkey = UniqueAny<NullInvalidTraits<HKEY, CloseRegistryKey>>;
using UniqueFont = UniqueAny<NullInvalidTraits<HFONT, DeleteGdiObject>>;
using UniqueWindow = UniqueAny<NullInvalidTraits<HWND, DestroyWindowHandle>>;
using UniqueLocal = UniqueAny<NullInvalidTraits<HLOCAL, FreeLocalMemory>>;
using UniqueModule = UniqueAny<NullInvalidTraits<HMODULE, UnloadModule>>;
using UniqueGlobal = UniqueAny<NullInvalidTraits<HGLOBAL, FreeGlobalMemory>>;
using UniqueIcon = UniqueAny<NullInvalidTraits<HICON, DestroyIconHandle>>;

// A window's device context (the screen's for no window), released at the end of the scope.
class WindowDC {
public:
    explicit WindowDC(HWND window) : window_(window), dc_(GetDC(window)) {}
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;
    ~WindowDC() {
        if (dc_) ReleaseDC(window_, dc_);
    }
    HDC get() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
};

// An object selected into a device context; the one it replaced goes back at the end of the scope,
// before the object itself may be deleted.
class SelectedObject {
public:
    SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;
    ~SelectedObject() {
        if (previous_ && previous_ != HGDI_ERROR) SelectObject(dc_, previous_);
    }

private:
    HDC dc_;
    HGDIOBJ previous_;
};

// Global memory locked for the length of a scope, seen as a T; get() is null when it could not be locked.
template <class T>
class LockedGlobal {
public:
    explicit LockedGlobal(HGLOBAL memory) : memory_(memory), data_(static_cast<T*>(GlobalLock(memory))) {}
    LockedGlobal(const LockedGlobal&) = delete;
    LockedGlobal& operator=(const LockedGlobal&) = delete;
    ~LockedGlobal() {
        if (data_) GlobalUnlock(memory_);
    }
    T* get() const { return data_; }

private:
    HGLOBAL memory_;
    T* data_;
};

// A COM interface pointer that holds one reference.
template <class Interface>
class UniqueComPtr {
public:
    UniqueComPtr() = default;
    // Takes over the one reference `owned` carries.
    explicit UniqueComPtr(Interface* owned) : pointer_(owned) {}
    UniqueComPtr(const UniqueComPtr&) = delete;
    UniqueComPtr& operator=(const UniqueComPtr&) = delete;
    ~UniqueComPtr() { reset(); }

    Interface* get() const { return pointer_; }
    Interface* operator->() const { return pointer_; }
    explicit operator bool() const { return pointer_ != nullptr; }
    void reset() {
        if (pointer_) std::exchange(pointer_, nullptr)->Release();
    }
    // For CoCreateInstance and QueryInterface: releases what it holds and hands out the slot.
    void** put() {
        reset();
        return reinterpret_cast<void**>(&pointer_);
    }

private:
    Interface* pointer_ = nullptr;
};

}  // namespace pakto::win32
