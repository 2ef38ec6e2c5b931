#pragma once
#include <string>

#include "platform/services.h"

namespace pakto {

// "major.minor.release" of a file version; the build number is not part of it.
std::string FormatVersionString(const FileVersion& version);

// The running executable's version string, or empty when its version block cannot be read.
std::string GetVersionString(const IProcess& process);

}  // namespace pakto
