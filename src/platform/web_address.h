#pragma once
// What Pakto takes for a web address it may hand to the browser. The logic reads the setting by this
// rule, and the platform applies it once more before the shell sees the text: whatever the shell is
// given is opened by whatever program the system associates with it, so a path or a program must
// never get that far.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "common/ascii.h"

namespace pakto {

inline constexpr std::size_t kLongestWebAddress = 2048;

namespace web_address {

// The characters RFC 3986 lets a URI hold: printable ASCII without the blank and " < > \ ^ ` { | }.
// Browsers copy addresses from their address bar in this form (percent-encoded), and nothing else
// can then break out of the quotes around %1 in a browser's command line.
inline bool IsUriCharacter(char c) {
    if (c <= ' ' || c >= 0x7F) return false;
    return std::string_view{"\"<>\\^`{|}"}.find(c) == std::string_view::npos;
}

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

inline bool IsHostNameCharacter(char c) {
    const char l = AsciiLower(c);
    return (l >= 'a' && l <= 'z') || IsDigit(c) || c == '-' || c == '.' || c == '_';
}

// Empty or 1 to 5 digits up to 65535 after the colon, as browsers take it.
inline bool IsPort(std::string_view port) {
    if (port.size() > 5) return false;
    unsigned value = 0;
    for (const char c : port) {
        if (!IsDigit(c)) return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value <= 65535;
}

}  // namespace web_address

// The host of an address that starts with http:// or https:// (the scheme in any letter case), in lower
// case; nothing for any other text. The host is what follows the last "@" before the path, as
// browsers read it (https://mail.example@other.example goes to other.example), and before an optional
// port: a name of letters, digits, "-", "." and "_", or an IPv6 literal in brackets. Only the
// characters a URI may hold, and at most kLongestWebAddress of them; no blanks around it.
inline std::optional<std::string> WebAddressHost(std::string_view address) {
    using namespace web_address;
    if (address.size() > kLongestWebAddress) return std::nullopt;
    for (const char c : address) {
        if (!IsUriCharacter(c)) return std::nullopt;
    }
    std::size_t schemeEnd = 0;
    for (const std::string_view scheme : {"https://", "http://"}) {
        if (address.size() >= scheme.size() && EqualsIgnoringAsciiCase(address.substr(0, scheme.size()), scheme)) {
            schemeEnd = scheme.size();
            break;
        }
    }
    if (schemeEnd == 0) return std::nullopt;
    std::string_view authority = address.substr(schemeEnd);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);

    std::string_view host = authority;
    std::string_view port;
    if (authority.starts_with('[')) {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos || close < 2) return std::nullopt;
        for (const char c : authority.substr(1, close - 1)) {
            const char l = AsciiLower(c);
            if (!(IsDigit(c) || (l >= 'a' && l <= 'f') || c == ':' || c == '.')) return std::nullopt;
        }
        host = authority.substr(0, close + 1);
        const std::string_view rest = authority.substr(close + 1);
        if (!rest.empty() && !rest.starts_with(':')) return std::nullopt;
        if (!rest.empty()) port = rest.substr(1);
    } else {
        const std::size_t colon = authority.find(':');
        host = authority.substr(0, colon);
        if (colon != std::string_view::npos) port = authority.substr(colon + 1);
        if (!std::all_of(host.begin(), host.end(), IsHostNameCharacter)) return std::nullopt;
    }
    if (host.empty() || host.find_first_not_of('.') == std::string_view::npos || !IsPort(port)) return std::nullopt;
    return AsciiLower(std::string{host});
}

inline bool IsWebAddress(std::string_view address) {
    return WebAddressHost(address).has_value();
}

}  // namespace pakto
