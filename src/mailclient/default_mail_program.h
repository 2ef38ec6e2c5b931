#pragma once
// The user's default mail program, which the settings can choose instead of The Bat!: its
// registration, and what Simple MAPI's answer means for the archive.
#include <cstdint>
#include <string>

#include "platform/registry.h"

namespace pakto {

inline constexpr const char* kMailClientsKey = "Software\\Clients\\Mail";

// The name the default mail program is registered under, the user's choice before the machine's;
// empty when there is none, or none that can be read.
std::string DefaultMailProgramName(IRegistry& registry);

// Whether mapi32.dll finds a mail program to pass the call on to. Without one it may answer success
// without calling anything, so only the registry can tell.
bool DefaultMailProgramRegistered(IRegistry& registry);

// Success, and the user closing the message unsent, both leave the archive with the mail program
// done with it; every other code is a failure.
bool MailProgramTookArchive(std::uint32_t mapiCode);

}  // namespace pakto
