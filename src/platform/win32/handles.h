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

using UniqueHandle = UniqueAny<NullInvalidTraits<HANDLE, CloseKernelHandle>>;
using UniqueHkey = UniqueAny<NullInvalidTraits<HKEY, CloseRegistryKey>>;
using UniqueFont = UniqueAny<NullInvalidTraits<HFONT, DeleteGdiObject>>;
using UniqueBrush = UniqueAny<NullInvalidTraits<HBRUSH, DeleteGdiObject>>;
using UniqueWindow = UniqueAny<NullInvalidTraits<HWND, DestroyWindowHandle>>;
using UniqueLocal = UniqueAny<NullInvalidTraits<HLOCAL, FreeLocalMemory>>;

}  // namespace pakto::win32
