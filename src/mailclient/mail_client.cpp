#include "mailclient/mail_client.h"

#include "mailclient/registry_reader.h"

namespace pakto {

std::string GetMailClientPath(IRegistry& registry) {
    const auto reader = RegistryReader::Open(registry, kMailClientKey);
    if (!reader || !reader->ValueExists("EXE path")) return {};
    return reader->ReadText("EXE path");
}

MailClientCommand BuildMailClientCommand(const std::string& executable, const std::string& account,
                                         const std::string& archive) {
    return {"\"" + executable + "\"",
            " /NOLOGO /MAILUSER=\"" + account + "\";FILE=\"" + archive + "\";EDIT"};
}

}  // namespace pakto
