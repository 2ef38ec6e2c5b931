/*
 * Reduces paths to bare names, tests them against Windows' rules and makes them unique without
 * regard to case. Measuring, cutting and folding a name all walk it with DecodeAt, so a byte that
 * does not decode counts as one unit in each. UniqueNamer keeps hashes and ids in an
 * open-addressed table: Claim folds and hashes a name, Find probes for it, and Insert records the
 * name finally given. The caller must make nameOf answer for an id before the next Claim, as
 * UniqueNames does by storing each result at once.
 */
#include "zip/names.h"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <string_view>

#include "common/utf8.h"
#include "zip/upper_case_table.h"

namespace pakto::zip {
namespace {

// Unicode's simple upper-case mapping, by which NTFS tells whether two names are one.
char32_t UpperCase(char32_t c) {
    // The runs must be sorted by first: upper_bound gives the first run that starts after c, so
    // only the run before it can hold c.
    const auto runs = UpperCaseRuns();
    const auto after = std::upper_bound(runs.begin(), runs.end(), c,
                                        [](char32_t code, const UpperCaseRun& run) { return code < run.first; });
    if (after == runs.begin()) return c;
    const UpperCaseRun& run = *(after - 1);
    // With step 2 only every second code from first is mapped; the codes between stay as they are.
    if (c > run.last || (c - run.first) % run.step != 0) return c;
    return static_cast<char32_t>(static_cast<std::int64_t>(c) + run.delta);
}

// Decodes the code point at text[i], or nothing where the bytes are not UTF-8; length gets its bytes.
std::optional<char32_t> DecodeAt(std::string_view text, std::size_t i, std::size_t& length) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // A byte from 0x80 to 0xBF cannot start a character and gets length 0, which counts as
    // invalid.
    length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    bool valid = length != 0 && i + length <= text.size();
    // The shift leaves the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four. C3 A9 gives 3, then (3 << 6) | 0x29 = 0xE9.
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; valid && k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        valid = (next & 0xC0) == 0x80;
        c = (c << 6) | (next & 0x3F);
    }
    if (!valid) {
        // Callers advance by length, so a bad byte must still count 1: their loops move on and try
        // again at the next byte.
        length = 1;
        return std::nullopt;
    }
    return c;
}

// What Windows counts a name's length in: UTF-16 code units.
std::size_t Utf16Length(std::string_view text) {
    std::size_t units = 0;
    for (std::size_t i = 0, length = 0; i < text.size(); i += length) {
        const auto c = DecodeAt(text, i, length);
        units += c && *c >= 0x10000 ? 2 : 1;
    }
    return units;
}

// The longest start of text of at most units UTF-16 code units, cut between characters.
std::string_view Utf16Prefix(std::string_view text, std::size_t units) {
    std::size_t i = 0;
    for (std::size_t length = 0, used = 0; i < text.size(); i += length) {
        const auto c = DecodeAt(text, i, length);
        used += c && *c >= 0x10000 ? 2 : 1;
        // Leaves before i advances, so i is the end of the last character that fitted. With units
        // 2, "a" and then a character of two units stop at i = 1.
        if (used > units) break;
    }
    return text.substr(0, i);
}

}  // namespace

std::string BareName(const std::string& path, PathStyle style) {
    // on POSIX a backslash or a colon is part of the name: refused as one Windows cannot create
    if (style == PathStyle::Posix) return path.substr(path.rfind('/') + 1);
    const auto cut = path.find_last_of("/\\");
    if (cut != std::string::npos) return path.substr(cut + 1);
    // Reached only when the path has no separator, so this is for "C:f.txt", which gives "f.txt".
    const bool drive = path.size() >= 2 && path[1] == ':' && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    return drive ? path.substr(2) : path;
}

std::wstring LongPathForm(const std::wstring& fullPath) {
    // Must come before the UNC test, since these prefixes begin with two backslashes too.
    if (fullPath.starts_with(L"\\\\?\\") || fullPath.starts_with(L"\\\\.\\")) return fullPath;
    if (fullPath.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + fullPath.substr(2);
    return L"\\\\?\\" + fullPath;
}

bool WindowsAllowsName(const std::string& name) {
    if (name.empty() || name.back() == '.' || name.back() == ' ') return false;
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos)
            return false;
    // a device name stays one with any extension and with spaces before it
    std::string stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    stem = FoldCase(stem);
    static const std::array<std::string_view, 4> devices{"CON", "PRN", "AUX", "NUL"};
    if (std::find(devices.begin(), devices.end(), stem) != devices.end()) return false;
    if (stem.starts_with("COM") || stem.starts_with("LPT")) {
        // What follows the three letters decides: "COM1" leaves "1" and is refused, "COM10" leaves
        // "10" and passes. The view points into stem, which must not change while port is in use.
        const std::string_view port = std::string_view(stem).substr(3);
        const bool digit = port.size() == 1 && port[0] >= '0' && port[0] <= '9';
        const bool superscript = port == "\xC2\xB9" || port == "\xC2\xB2" || port == "\xC2\xB3";
        if (digit || superscript) return false;
    }
    return true;
}

std::string FoldCase(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0, length = 0; i < utf8.size(); i += length) {
        const auto c = DecodeAt(utf8, i, length);
        if (c) AppendUtf8(out, UpperCase(*c));
        else out += utf8[i];  // not UTF-8: compared as it is
    }
    return out;
}

std::string NumberedName(const std::string& name, std::uint32_t number) {
    if (number == 0) return name;
    const auto dot = name.rfind('.');
    // A dot at the start is no extension: ".profile" becomes ".profile (2)".
    const bool hasExtension = dot != std::string::npos && dot != 0;
    const std::string suffix = " (" + std::to_string(number) + ")";
    std::string_view stem = hasExtension ? std::string_view(name).substr(0, dot) : std::string_view(name);
    std::string_view extension = hasExtension ? std::string_view(name).substr(dot) : std::string_view{};
    // the stem gives way to the number; an extension too long to leave it a character does too
    const std::size_t tail = suffix.size() + Utf16Length(extension);
    if (Utf16Length(stem) + tail > kMaxNameUnits) {
        if (tail >= kMaxNameUnits) {
            stem = name;
            extension = {};
        }
        // Measures the extension again because it may just have been dropped. The difference stays
        // positive: either tail is below the limit, or only the suffix counts, at most 13 units.
        stem = Utf16Prefix(stem, kMaxNameUnits - suffix.size() - Utf16Length(extension));
    }
    std::string out(stem);
    out += suffix;
    out += extension;
    return out;
}

// The slot count must be a power of two, since hash & mask picks the slot; Insert keeps it so by
// doubling.
UniqueNamer::UniqueNamer(NameOf nameOf) : nameOf_(std::move(nameOf)), slots_(16) {}

std::uint32_t UniqueNamer::Claim(const std::string& name, std::uint32_t id) {
    std::string folded = FoldCase(name);
    auto hash = static_cast<std::uint32_t>(std::hash<std::string>{}(folded));
    const auto holder = Find(folded, hash);
    std::uint32_t number = 0;
    if (holder) {
        // every number up to the last one handed out for this name was taken then, and still is
        std::uint32_t& last = lastNumber_[*holder];
        // Numbering starts at 2, as the first holder counts as 1: "a.txt", "A.TXT", "a.txt" get 0,
        // 2, 3. The loop also skips a number whose name was claimed outright, such as an earlier
        // "a (2).txt".
        number = std::max<std::uint32_t>(last, 1);
        do {
            ++number;
            folded = FoldCase(NumberedName(name, number));
            hash = static_cast<std::uint32_t>(std::hash<std::string>{}(folded));
        } while (Find(folded, hash));
        last = number;
    }
    // By now hash belongs to the numbered name, so later claims of that name find it as well.
    Insert(hash, id);
    return number;
}

std::optional<std::uint32_t> UniqueNamer::Find(const std::string& folded, std::uint32_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    // Ends at the first free slot; there is one, because Insert keeps at least half the table
    // free.
    for (std::size_t at = hash & mask; slots_[at] != 0; at = (at + 1) & mask) {
        if (slots_[at] >> 32 != hash) continue;
        const auto id = static_cast<std::uint32_t>(slots_[at]) - 1;
        // Different names can share a 32-bit hash, so the name itself is fetched and compared.
        if (FoldCase(nameOf_(id)) == folded) return id;
    }
    return std::nullopt;
}

void UniqueNamer::Insert(std::uint32_t hash, std::uint32_t id) {
    // Grows before the table would be more than half full: the ninth name takes 16 slots to 32.
    if (2 * (used_ + 1) > slots_.size()) {
        std::vector<std::uint64_t> old(slots_.size() * 2);
        old.swap(slots_);
        const std::size_t mask = slots_.size() - 1;
        for (const std::uint64_t slot : old) {
            if (slot == 0) continue;
            // The stored hash is enough to place the entry again, without asking nameOf.
            std::size_t at = (slot >> 32) & mask;
            while (slots_[at] != 0) at = (at + 1) & mask;
            slots_[at] = slot;
        }
    }
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = hash & mask;
    while (slots_[at] != 0) at = (at + 1) & mask;
    // The + 1 keeps a slot with hash 0 and id 0 from looking free.
    slots_[at] = (std::uint64_t{hash} << 32) | (std::uint64_t{id} + 1);
    ++used_;
}

std::vector<std::string> UniqueNames(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    out.reserve(names.size());
    UniqueNamer namer([&](std::uint32_t id) { return out[id]; });
    for (const auto& name : names) {
        const auto id = static_cast<std::uint32_t>(out.size());
        // Claim runs before push_back, so id is the index the new name is about to get, and nameOf
        // is asked only for names already in out.
        out.push_back(NumberedName(name, namer.Claim(name, id)));
    }
    return out;
}

bool HasSuffix(const std::string& name, const std::vector<std::string>& suffixes) {
    // Unlike in NumberedName, a leading dot counts here: ".zip" has the extension "zip".
    const auto dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    const std::string extension = FoldCase(name.substr(dot + 1));
    for (const auto& suffix : suffixes)
        if (extension == FoldCase(suffix)) return true;
    return false;
}

}  // namespace pakto::zip
