#include "mailclient/registry_reader.h"

#include <algorithm>

#include "common/messages.h"
#include "common/utf8.h"

namespace pakto {
namespace {

RegistryError FetchFailed(const std::string& name) {
    return RegistryError(RegistryDataNotRead(name));
}

RegistryError WrongType(const std::string& name) {
    return RegistryError(RegistryWrongType(name));
}

bool IsText(RegistryType type) {
    return type == RegistryType::String || type == RegistryType::ExpandString ||
           type == RegistryType::MultiString;
}

// The ANSI registry functions measure a text in single-byte characters, the wide ones in UTF-16.
// Measured the ANSI way, a text value gives the same message as it always did.
std::uint32_t SizeAsAnsi(const RegistryValue& value) {
    return IsText(value.type) ? value.size / 2 : value.size;
}

// UTF-16LE bytes up to the first NUL, as UTF-8; a lone surrogate becomes U+FFFD.
std::string TextUpToNul(const std::vector<std::uint8_t>& bytes) {
    std::u16string units;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto unit = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
        if (unit == 0) break;
        units += unit;
    }
    return *Utf16ToUtf8(units, LoneSurrogate::Replace);
}

}  // namespace

std::optional<RegistryReader> RegistryReader::Open(IRegistry& registry, const std::string& path) {
    auto key = registry.OpenCurrentUserKey(path);
    if (!key) return std::nullopt;
    return RegistryReader(std::move(key));
}

std::optional<RegistryReader> RegistryReader::OpenLocalMachine(IRegistry& registry, const std::string& path) {
    auto key = registry.OpenLocalMachineKey(path);
    if (!key) return std::nullopt;
    return RegistryReader(std::move(key));
}

bool RegistryReader::ValueExists(const std::string& name) const {
    return key_->QueryInfo(name).status == QueryStatus::Ok;
}

std::int32_t RegistryReader::ReadInteger(const std::string& name) const {
    constexpr std::size_t kSize = 4;
    const RegistryValue value = key_->QueryData(name, kSize);
    const bool delivered = value.status == QueryStatus::Ok ||
                           (value.status == QueryStatus::MoreData && SizeAsAnsi(value) <= kSize);
    if (!delivered) throw FetchFailed(name);
    if (value.type != RegistryType::Dword) throw WrongType(name);
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < std::min(kSize, value.data.size()); ++i) {
        bits |= static_cast<std::uint32_t>(value.data[i]) << (8 * i);
    }
    return static_cast<std::int32_t>(bits);
}

std::string RegistryReader::ReadText(const std::string& name) const {
    const RegistryValue info = key_->QueryInfo(name);
    if (info.status != QueryStatus::Ok || info.size == 0) return {};
    const RegistryValue value = key_->QueryData(name, info.size);
    if (value.status != QueryStatus::Ok) throw FetchFailed(name);
    if (value.type != RegistryType::String && value.type != RegistryType::ExpandString) throw WrongType(name);
    return TextUpToNul(value.data);
}

bool RegistryReader::IsExpandableText(const std::string& name) const {
    const RegistryValue info = key_->QueryInfo(name);
    return info.status == QueryStatus::Ok && info.type == RegistryType::ExpandString;
}

}  // namespace pakto
