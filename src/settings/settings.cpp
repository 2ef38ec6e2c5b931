#include "settings/settings.h"

#include "settings/ini_value.h"

namespace pakto {
namespace {

std::int32_t ReadInteger(const IProfileReader& reader, const std::string& path,
                         const std::string& section, const std::string& key, std::int32_t fallback) {
    return ParseIniInteger(reader.ReadString(path, section, key, "")).value_or(fallback);
}

}  // namespace

std::int32_t ReadIniInteger(const IProfileReader& reader, const std::string& path,
                            const std::string& section, const std::string& key) {
    return ReadInteger(reader, path, section, key, -1);
}

std::string ReadIniString(const IProfileReader& reader, const std::string& path,
                          const std::string& section, const std::string& key) {
    return reader.ReadString(path, section, key, "");
}

bool ReadIniBool(const IProfileReader& reader, const std::string& path, const std::string& section,
                 const std::string& key) {
    return ReadInteger(reader, path, section, key, 0) != 0;
}

std::string GetTempDir(const IFileSystem& files) {
    return files.TempDirectory();
}

}  // namespace pakto
