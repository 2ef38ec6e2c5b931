#pragma once
// Read-only access to the settings file. Nothing is cached: every read consults the file as it is.
#include <cstdint>
#include <string>

#include "platform/services.h"

namespace pakto {

inline constexpr const char* kSettingsFileName = "Pakto.ini";
inline constexpr const char* kSettingsSection = "Optionen";

std::int32_t ReadIniInteger(const IProfileReader& reader, const std::string& path,
                            const std::string& section, const std::string& key);
std::string ReadIniString(const IProfileReader& reader, const std::string& path,
                          const std::string& section, const std::string& key);
bool ReadIniBool(const IProfileReader& reader, const std::string& path, const std::string& section,
                 const std::string& key);

std::string GetTempDir(const IFileSystem& files);

}  // namespace pakto
