#include "ui/version_string.h"

namespace pakto {

std::string FormatVersionString(const FileVersion& version) {
    return std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
           std::to_string(version.release);
}

std::string GetVersionString(const IProcess& process) {
    const auto version = process.FileVersionOf(process.ExecutablePath());
    return version ? FormatVersionString(*version) : std::string{};
}

}  // namespace pakto
