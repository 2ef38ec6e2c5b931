#include "properties.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "ui/archive_path.h"
#include "mailclient/mail_client.h"
#include "settings/ini_value.h"
#include "ui/start_request.h"

namespace pakto::fuzz {
namespace {

std::string AsText(std::span<const std::uint8_t> input) { return {input.begin(), input.end()}; }

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Worked out another way than the code under test: leading zeros dropped, then bounded by length.
std::optional<std::int32_t> ReferenceInteger(std::string_view text) {
    std::string_view digits;
    bool hex = false;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        digits = text.substr(2), hex = true;
    } else if (!text.empty() && (text[0] == '$' || text[0] == 'x' || text[0] == 'X')) {
        digits = text.substr(1), hex = true;
    }
    if (hex) {
        if (digits.empty()) return std::nullopt;
        for (char c : digits)
            if (!IsHexDigit(c)) return std::nullopt;
        digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size()));
        if (digits.size() > 8) return std::nullopt;
        const auto value = digits.empty() ? 0u : static_cast<std::uint32_t>(std::stoul(std::string(digits), nullptr, 16));
        return static_cast<std::int32_t>(value);
    }
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    for (char c : text)
        if (!IsDigit(c)) return std::nullopt;
    text.remove_prefix(std::min(text.find_first_not_of('0'), text.size()));
    if (text.size() > 10) return std::nullopt;
    const long long magnitude = text.empty() ? 0 : std::stoll(std::string(text));
    const long long value = negative ? -magnitude : magnitude;
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

bool IsSeparator(char c) { return c == '\\' || c == ':'; }

// UTF-8 that the parser produced back to UTF-16, written apart from the parser's own conversion.
std::u16string Utf16(const std::string& text) {
    std::u16string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int trailing = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
        char32_t c = trailing == 0 ? lead : lead & (0x3F >> trailing);
        for (int k = 1; k <= trailing && i + k < text.size(); ++k) c = (c << 6) | (text[i + k] & 0x3F);
        i += trailing + 1;
        if (c < 0x10000) {
            out += static_cast<char16_t>(c);
        } else {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    return out;
}

}  // namespace

std::string CheckIniValue(std::span<const std::uint8_t> input) {
    const std::string text = AsText(input);
    const auto got = ParseIniInteger(text);
    const auto want = ReferenceInteger(text);
    if (got == want) return {};
    auto show = [](std::optional<std::int32_t> v) { return v ? std::to_string(*v) : std::string("none"); };
    return "\"" + text + "\" gives " + show(got) + ", expected " + show(want);
}

std::string CheckArchivePath(std::span<const std::uint8_t> input) {
    const std::string path = AsText(input);
    const std::string directory = DirectoryPart(path);
    const std::string name = FileNamePart(path);
    if (directory + name != path) return "directory and name do not make up \"" + path + "\"";
    if (!directory.empty() && !IsSeparator(directory.back())) return "directory does not end at a separator";
    if (name.find_first_of("\\:") != std::string::npos) return "file name holds a separator";

    const std::string zip = ApplyZipExtension(path);
    if (!zip.ends_with(".zip")) return "\"" + zip + "\" does not end in .zip";
    if (DirectoryPart(zip) != directory) return "the directory of \"" + path + "\" changed";
    if (ApplyZipExtension(zip) != zip) return "the rule is not stable on \"" + zip + "\"";
    // only the extension goes: the stem before it stays
    const std::string stem = FileNamePart(zip).substr(0, FileNamePart(zip).size() - 4);
    if (!name.starts_with(stem)) return "the name of \"" + path + "\" lost more than its extension";
    const std::string rest = name.substr(stem.size());
    if (!rest.empty() && (rest[0] != '.' || rest.find('.', 1) != std::string::npos))
        return "more than the last extension of \"" + path + "\" went";
    return {};
}

std::string CheckMailCommand(std::span<const std::uint8_t> input) {
    // three texts separated by zero bytes: executable, account, archive
    std::vector<std::string> parts(1);
    for (std::uint8_t b : input) {
        if (b == 0 && parts.size() < 3) parts.emplace_back();
        else parts.back().push_back(static_cast<char>(b));
    }
    parts.resize(3);
    const auto& [executable, account, archive] = std::tie(parts[0], parts[1], parts[2]);
    const auto command = BuildMailClientCommand(executable, account, archive);
    if (command.file != Quoted(executable)) return "the file is not the quoted executable";
    const std::string& p = command.parameters;
    if (p.size() != 34 + account.size() + archive.size()) return "the parameters are not 34 longer than their texts";
    const std::string head = " /NOLOGO /MAILUSER=\"";
    const std::string middle = "\";FILE=\"";
    const std::string tail = "\";EDIT";
    if (!p.starts_with(head) || !p.ends_with(tail)) return "the fixed pieces at the ends are wrong";
    if (p.substr(head.size(), account.size()) != account) return "the account is not passed unchanged";
    if (p.substr(head.size() + account.size(), middle.size()) != middle) return "the middle piece is wrong";
    if (p.substr(head.size() + account.size() + middle.size(), archive.size()) != archive)
        return "the archive path is not passed unchanged";
    return {};
}

std::string CheckStartRequest(std::span<const std::uint8_t> input) {
    const auto request = ParseStartRequest(input);
    if (!request) return {};
    if (request->paths.size() > kMaxStartRequestPaths) return "more paths than allowed";
    // An accepted payload has exactly one form: encoding what was read gives back every byte.
    std::vector<std::u16string> paths;
    for (const auto& path : request->paths) {
        if (path.empty() || path.find('\0') != std::string::npos) return "an empty path or one with a zero";
        paths.push_back(Utf16(path));
    }
    const auto again = EncodeStartRequest(request->autoRun, paths);
    if (!std::equal(again.begin(), again.end(), input.begin(), input.end())) {
        return "the accepted payload does not encode back to itself";
    }
    return {};
}

}  // namespace pakto::fuzz
