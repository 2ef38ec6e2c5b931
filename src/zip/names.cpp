#include "zip/names.h"

#include <unordered_set>

#include "common/utf8.h"

namespace pakto::zip {
namespace {

char32_t LowerCase(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c < 0x80) return c;
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2) ||
        (c >= 0x410 && c <= 0x42F))
        return c + 32;
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    if (c == 0x178) return 0xFF;
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
        // Latin Extended-A pairs upper and lower case; the run 0x139..0x148 and 0x179..0x17E start odd
        const bool oddRun = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if ((c % 2 == 1) == oddRun) return c + 1;
    }
    return c;
}

}  // namespace

std::string BareName(const std::string& path) {
    const auto cut = path.find_last_of("/\\:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string FoldCase(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        bool valid = length != 0 && i + length <= utf8.size();
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            valid = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        if (!valid) {  // not UTF-8: compared as it is
            out += utf8[i++];
            continue;
        }
        AppendUtf8(out, LowerCase(c));
        i += length;
    }
    return out;
}

std::vector<std::string> UniqueNames(const std::vector<std::string>& names) {
    std::unordered_set<std::string> taken;
    std::vector<std::string> out;
    out.reserve(names.size());
    for (const auto& name : names) {
        std::string candidate = name;
        if (taken.contains(FoldCase(candidate))) {
            const auto dot = name.rfind('.');
            const bool hasExtension = dot != std::string::npos && dot != 0;
            const std::string stem = hasExtension ? name.substr(0, dot) : name;
            const std::string extension = hasExtension ? name.substr(dot) : std::string();
            for (int n = 2; taken.contains(FoldCase(candidate)); ++n)
                candidate = stem + " (" + std::to_string(n) + ")" + extension;
        }
        taken.insert(FoldCase(candidate));
        out.push_back(std::move(candidate));
    }
    return out;
}

bool HasSuffix(const std::string& name, const std::vector<std::string>& suffixes) {
    const auto dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    const std::string extension = FoldCase(name.substr(dot + 1));
    for (const auto& suffix : suffixes)
        if (extension == suffix) return true;
    return false;
}

}  // namespace pakto::zip
