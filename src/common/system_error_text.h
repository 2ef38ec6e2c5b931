#pragma once
// The system's own text for a Windows error code, without its trailing line break; "Fehler <n>" where
// the system has none. Windows only.
#include <string>

namespace pakto {

std::string SystemErrorText(unsigned long error);

}  // namespace pakto
