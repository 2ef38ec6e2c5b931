#pragma once
// Handing a written file to programs that take files only from the user's hand (a mail service in
// the browser, a chat): the clipboard, a folder window, and the page to attach it on.
#include <optional>
#include <string>

namespace pakto {

class IFileHandover {
public:
    virtual ~IFileHandover() = default;
    // Puts the file on the clipboard as Explorer's "Kopieren" does (the file itself, to be copied, not
    // moved), replacing what was there: Ctrl+V in a browser's page or a folder window takes it. The
    // system's reason when it could not; nothing when it did.
    virtual std::optional<std::string> CopyToClipboard(const std::string& path) = 0;
    // Opens a folder window on the file's folder with the file selected.
    virtual std::optional<std::string> ShowInFolder(const std::string& path) = 0;
    // Opens an http:// or https:// address (platform/web_address.h) in the user's default browser,
    // without any box of the shell's; anything else is refused here too, and starts nothing.
    virtual std::optional<std::string> OpenInBrowser(const std::string& address) = 0;
};

}  // namespace pakto
