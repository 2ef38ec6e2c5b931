#pragma once
// Where The Bat! lives, and the command line that opens its editor with a file attached.
#include <string>

#include "platform/registry.h"

namespace pakto {

inline constexpr const char* kMailClientKey = "Software\\RIT\\The Bat!";

// The executable's path as The Bat! registered it, or empty. A value of the wrong type raises
// RegistryError.
std::string GetMailClientPath(IRegistry& registry);

struct MailClientCommand {
    std::string file;
    std::string parameters;
};

// Account and archive go in as they are: nothing is escaped, trimmed or expanded.
MailClientCommand BuildMailClientCommand(const std::string& executable, const std::string& account,
                                         const std::string& archive);

}  // namespace pakto
