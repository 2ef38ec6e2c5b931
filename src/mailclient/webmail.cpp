#include "mailclient/webmail.h"

#include <string_view>

#include "common/messages.h"
#include "platform/web_address.h"

namespace pakto {

WebmailAddress ReadWebmailAddress(const std::string& settingValue) {
    std::string_view value = settingValue;
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    while (!value.empty() && isBlank(value.front())) value.remove_prefix(1);
    while (!value.empty() && isBlank(value.back())) value.remove_suffix(1);
    if (value.empty()) return {};
    auto host = WebAddressHost(value);
    if (!host) return {WebmailAddress::Kind::Refused, std::string{value}, {}};
    return {WebmailAddress::Kind::Usable, std::string{value}, std::move(*host)};
}

std::string WebmailListEntry(const WebmailAddress& address) {
    if (address.kind != WebmailAddress::Kind::Usable) return kWebmail;
    return std::string{kWebmail} + " (" + address.host + ")";
}

}  // namespace pakto
