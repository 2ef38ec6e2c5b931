#pragma once
// What the application error box says of an error (the texts themselves: common/messages.h).
#include <exception>
#include <string>

#include "common/messages.h"

namespace pakto {

// The application error box shows an error's text with a full stop added when its last character
// sorts after ".".
std::string WithFullStop(const std::string& text);

// What the application error box says of an error no handler caught.
std::string ErrorBoxText(std::exception_ptr error);

}  // namespace pakto
