#pragma once
// UTF-8 inside the program, UTF-16 at the Windows boundary: the one conversion, below the zip engine
// so that it and the program share it. Windows only.
#include <string>
#include <string_view>

namespace pakto {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

}  // namespace pakto
