#pragma once
// The program's own texts, and small rules about them.
#include <exception>
#include <string>

namespace pakto {

inline constexpr const char* kApplicationTitle = "Pakto";
inline constexpr const char* kInformationTitle = "Information";

// The application error box shows an error's text with a full stop added when its last character
// sorts after ".".
std::string WithFullStop(const std::string& text);

// What the application error box says of an error no handler caught.
std::string ErrorBoxText(std::exception_ptr error);

}  // namespace pakto
