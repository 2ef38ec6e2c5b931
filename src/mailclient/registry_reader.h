#pragma once
// Read-only access to one registry key of the current user, with the rules the account list and the
// mail client's path rely on. A failed read raises RegistryError; the key is closed whatever happens.
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/registry.h"

namespace pakto {

class RegistryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class RegistryReader {
public:
    // Empty when the key is missing or may not be read; nothing is reported then.
    static std::optional<RegistryReader> Open(IRegistry& registry, const std::string& path);
    // The same for a key of the machine's (HKEY_LOCAL_MACHINE).
    static std::optional<RegistryReader> OpenLocalMachine(IRegistry& registry, const std::string& path);

    bool ValueExists(const std::string& name) const;
    // Only a REG_DWORD, as a signed 32-bit number.
    std::int32_t ReadInteger(const std::string& name) const;
    // Only REG_SZ or REG_EXPAND_SZ (not expanded), up to the first NUL; empty when the value is
    // missing or holds nothing, whatever its type.
    std::string ReadText(const std::string& name) const;
    // Whether the value is a REG_EXPAND_SZ, whose %NAME% parts its reader is to expand.
    bool IsExpandableText(const std::string& name) const;

private:
    explicit RegistryReader(std::unique_ptr<IRegistryKey> key) : key_(std::move(key)) {}
    std::unique_ptr<IRegistryKey> key_;
};

}  // namespace pakto
