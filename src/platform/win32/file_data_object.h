#pragma once
// One file as Explorer offers it to other programs, on the clipboard or in a drag: its path as
// CF_HDROP (DROPFILES, wide), and "Preferred DropEffect" saying copy, so that no target moves it away.
#include <windows.h>

#include <objidl.h>

#include <string>

#include "platform/win32/handles.h"

namespace pakto::win32 {

// The clipboard format "Preferred DropEffect".
UINT PreferredDropEffectFormat();

// A DROPFILES block that names the one file; empty when memory is short.
UniqueGlobal DropFilesFor(const std::wstring& path);
// A DWORD with DROPEFFECT_COPY; empty when memory is short.
UniqueGlobal CopyDropEffect();

// A data object that offers the file in both formats, each as global memory.
UniqueComPtr<IDataObject> MakeFileDataObject(const std::wstring& path);

// Lets the user drag the file, with the mouse's left button held down, into any program that takes
// dropped files; returns when it is dropped or the drag is cancelled (Escape, the right button). Runs a
// modal loop on the calling thread, which must be single-threaded (OLE is initialised as needed).
// The drop effect: DROPEFFECT_COPY when a target took the file, DROPEFFECT_NONE otherwise.
DWORD DragFile(const std::wstring& path);

}  // namespace pakto::win32
