#pragma once
// Handing a file over by the clipboard, a folder window and the browser, on the Win32 API.
#include <windows.h>

#include "platform/file_handover.h"

namespace pakto::win32 {

class Application;

// Owned by the application's main window: the clipboard's content and the shell's windows.
class FileHandover : public IFileHandover {
public:
    explicit FileHandover(const Application& application) : application_(application) {}
    // On the thread of the main window.
    std::optional<std::string> CopyToClipboard(const std::string& path) override;
    // These two may be called from any thread; each takes COM as it finds it, or sets it up for the call.
    std::optional<std::string> ShowInFolder(const std::string& path) override;
    std::optional<std::string> OpenInBrowser(const std::string& address) override;

private:
    const Application& application_;
};

}  // namespace pakto::win32
