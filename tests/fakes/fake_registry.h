#pragma once
// An in-memory registry for the native tests, answering as RegQueryValueExW does.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace pakto::fakes {

// UTF-8 to the UTF-16LE bytes the wide registry functions deliver, without a terminator.
inline std::vector<std::uint8_t> Utf16Bytes(const std::string& utf8) {
    std::vector<std::uint8_t> out;
    auto unit = [&out](std::uint32_t u) {
        out.push_back(static_cast<std::uint8_t>(u & 0xFF));
        out.push_back(static_cast<std::uint8_t>(u >> 8));
    };
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        const int length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        std::uint32_t code = length == 1 ? c : c & (0x7F >> length);
        for (int k = 1; k < length; ++k) code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += static_cast<std::size_t>(length);
        if (code >= 0x10000) {
            unit(0xD800 + ((code - 0x10000) >> 10));
            unit(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            unit(code);
        }
    }
    return out;
}

inline constexpr const char* kTheBatKey = "Software\\RIT\\The Bat!";
inline constexpr const char* kTheBatDepot = "Software\\RIT\\The Bat!\\Users Depot";

class FakeRegistry : public IRegistry {
public:
    // The Bat! installed at `executable`, with the one account `account`.
    void RegisterTheBat(const std::string& executable, const std::string& account) {
        SetText(kTheBatKey, "EXE path", executable);
        SetDword(kTheBatDepot, "Count", 1);
        SetText(kTheBatDepot, "User #1", account);
    }

    struct Value {
        RegistryType type;
        std::vector<std::uint8_t> data;
    };
    using Key = std::map<std::string, Value>;

    void CreateKey(const std::string& path) { keys[path]; }
    void SetRaw(const std::string& path, const std::string& name, RegistryType type,
                std::vector<std::uint8_t> data) {
        keys[path][name] = Value{type, std::move(data)};
    }
    // A text as a registry editor stores it: with its terminating NUL.
    void SetText(const std::string& path, const std::string& name, const std::string& text,
                 RegistryType type = RegistryType::String) {
        auto data = Utf16Bytes(text);
        data.insert(data.end(), {0, 0});
        SetRaw(path, name, type, std::move(data));
    }
    void SetDword(const std::string& path, const std::string& name, std::int32_t number) {
        const auto bits = static_cast<std::uint32_t>(number);
        SetRaw(path, name, RegistryType::Dword,
               {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
                static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)});
    }
    void Remove(const std::string& path, const std::string& name) { keys[path].erase(name); }

    std::unique_ptr<IRegistryKey> OpenCurrentUserKey(const std::string& path) override {
        const auto found = keys.find(path);
        if (found == keys.end()) return nullptr;
        return std::make_unique<OpenKey>(*this, found->second);
    }
    std::unique_ptr<IRegistryKey> OpenLocalMachineKey(const std::string& path) override {
        const auto found = machineKeys.find(path);
        if (found == machineKeys.end()) return nullptr;
        return std::make_unique<OpenKey>(*this, found->second);
    }
    void SetMachineText(const std::string& path, const std::string& name, const std::string& text) {
        auto data = Utf16Bytes(text);
        data.insert(data.end(), {0, 0});
        machineKeys[path][name] = Value{RegistryType::String, std::move(data)};
    }

    std::map<std::string, Key> keys;         // HKEY_CURRENT_USER
    std::map<std::string, Key> machineKeys;  // HKEY_LOCAL_MACHINE
    int openKeys = 0;
    // Every value asked for, in order.
    std::vector<std::string> queries;

private:
    class OpenKey : public IRegistryKey {
    public:
        OpenKey(FakeRegistry& registry, const Key& key) : registry_(registry), key_(key) { ++registry_.openKeys; }
        ~OpenKey() override { --registry_.openKeys; }
        RegistryValue QueryInfo(const std::string& name) const override {
            registry_.queries.push_back(name);
            const auto found = key_.find(name);
            RegistryValue value;
            value.status = QueryStatus::Missing;
            if (found == key_.end()) return value;
            value.status = QueryStatus::Ok;
            value.type = found->second.type;
            value.size = static_cast<std::uint32_t>(found->second.data.size());
            return value;
        }
        RegistryValue QueryData(const std::string& name, std::size_t capacity) const override {
            RegistryValue value = QueryInfo(name);
            if (value.status != QueryStatus::Ok) return value;
            if (value.size > capacity) {
                value.status = QueryStatus::MoreData;
            } else {
                value.data = key_.at(name).data;
            }
            return value;
        }

    private:
        FakeRegistry& registry_;
        const Key& key_;
    };
};

}  // namespace pakto::fakes
