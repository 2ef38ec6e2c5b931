#pragma once
// The new Outlook of Windows 11 (olk.exe): where it is installed, and the command line that opens a
// message file in it. It has no Simple MAPI; it takes an unsent message as a file instead.
#include <string>

#include "mailclient/mail_client.h"
#include "platform/registry.h"
#include "platform/services.h"

namespace pakto {

inline constexpr const char* kNewOutlookAppPathKey = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\olk.exe";

// The new Outlook's executable as its App Paths key names it, the user's before the machine's (the
// shell's order), a REG_EXPAND_SZ value expanded; empty when no key names a file that exists, or
// the value cannot be read.
std::string NewOutlookPath(IRegistry& registry, const IFileSystem& files, const IProcess& process);

// olk.exe "<message file>"; the message file's path is Pakto's own and never holds a quote.
MailClientCommand NewOutlookCommand(const std::string& executable, const std::string& messageFile);

}  // namespace pakto
