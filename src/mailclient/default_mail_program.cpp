#include "mailclient/default_mail_program.h"

#include "mailclient/registry_reader.h"
#include "platform/simple_mapi.h"

namespace pakto {
namespace {

std::optional<RegistryReader> OpenKey(IRegistry& registry, const std::string& path, bool machine) {
    return machine ? RegistryReader::OpenLocalMachine(registry, path) : RegistryReader::Open(registry, path);
}

// The key's unnamed standard value; a value that is no text counts as none.
std::string StandardValue(IRegistry& registry, const std::string& path, bool machine) {
    const auto key = OpenKey(registry, path, machine);
    if (!key) return {};
    try {
        return key->ReadText("");
    } catch (const RegistryError&) {
        return {};
    }
}

}  // namespace

std::string DefaultMailProgramName(IRegistry& registry) {
    for (const bool machine : {false, true}) {
        if (auto name = StandardValue(registry, kMailClientsKey, machine); !name.empty()) return name;
    }
    return {};
}

bool DefaultMailProgramRegistered(IRegistry& registry) {
    const std::string name = DefaultMailProgramName(registry);
    if (name.empty()) return false;
    const std::string clientKey = std::string{kMailClientsKey} + "\\" + name;
    for (const bool machine : {false, true}) {
        const auto key = OpenKey(registry, clientKey, machine);
        if (key && (key->ValueExists("DLLPath") || key->ValueExists("DLLPathEx"))) return true;
    }
    return false;
}

bool MailProgramTookArchive(std::uint32_t mapiCode) {
    return mapiCode == kMapiSuccess || mapiCode == kMapiUserAbort;
}

}  // namespace pakto
