#include "mailclient/new_outlook.h"

#include "mailclient/registry_reader.h"

namespace pakto {
namespace {

std::string StandardValue(IRegistry& registry, const IProcess& process, bool machine) {
    const auto key = machine ? RegistryReader::OpenLocalMachine(registry, kNewOutlookAppPathKey)
                             : RegistryReader::Open(registry, kNewOutlookAppPathKey);
    if (!key) return {};
    try {
        const std::string text = key->ReadText("");
        return key->IsExpandableText("") ? process.ExpandEnvironment(text) : text;
    } catch (const RegistryError&) {
        return {};
    }
}

// The shell accepts the path in quotes, as a command line would write it.
std::string WithoutQuotes(std::string path) {
    if (path.size() >= 2 && path.front() == '"' && path.back() == '"') return path.substr(1, path.size() - 2);
    return path;
}

}  // namespace

std::string NewOutlookPath(IRegistry& registry, const IFileSystem& files, const IProcess& process) {
    for (const bool machine : {false, true}) {
        const std::string path = WithoutQuotes(StandardValue(registry, process, machine));
        if (!path.empty() && files.FileExists(path)) return path;
    }
    return {};
}

MailClientCommand NewOutlookCommand(const std::string& executable, const std::string& messageFile) {
    return {executable, "\"" + messageFile + "\""};
}

}  // namespace pakto
