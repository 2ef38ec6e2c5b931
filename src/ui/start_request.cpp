#include "ui/start_request.h"

#include "common/utf8.h"

namespace pakto {
namespace {

void Put(std::vector<std::uint8_t>& out, std::uint16_t unit) {
    out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    out.push_back(static_cast<std::uint8_t>(unit >> 8));
}

// The UTF-8 form of one path's units; empty when they are not valid UTF-16 or hold a zero.
std::optional<std::string> PathFromUnits(std::u16string_view units) {
    if (units.find(u'\0') != std::u16string_view::npos) return std::nullopt;
    return Utf16ToUtf8(units, LoneSurrogate::Refuse);
}

}  // namespace

std::vector<std::uint8_t> EncodeStartRequest(bool autoRun, const std::vector<std::u16string>& paths) {
    std::vector<std::uint8_t> out;
    Put(out, kStartRequestVersion);
    Put(out, autoRun ? kStartRequestAutoRun : 0);
    for (const auto& path : paths) {
        Put(out, static_cast<std::uint16_t>(path.size()));
        for (const char16_t unit : path) Put(out, static_cast<std::uint16_t>(unit));
    }
    return out;
}

std::optional<StartRequest> ParseStartRequest(std::span<const std::uint8_t> payload) {
    if (payload.size() < 4 || payload.size() % 2 != 0 || payload.size() > kMaxStartRequestBytes) return std::nullopt;
    std::u16string units(payload.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        units[i] = static_cast<char16_t>(payload[2 * i] | (payload[2 * i + 1] << 8));
    }
    if (units[0] != kStartRequestVersion || (units[1] & ~kStartRequestAutoRun) != 0) return std::nullopt;
    StartRequest request;
    request.autoRun = units[1] == kStartRequestAutoRun;
    const std::u16string_view all{units};
    for (std::size_t at = 2; at < units.size();) {
        const std::size_t length = units[at++];
        if (length == 0 || length > kMaxStartRequestPathLength || length > units.size() - at) return std::nullopt;
        if (request.paths.size() == kMaxStartRequestPaths) return std::nullopt;
        auto path = PathFromUnits(all.substr(at, length));
        if (!path) return std::nullopt;
        request.paths.push_back(std::move(*path));
        at += length;
    }
    return request;
}

}  // namespace pakto
