#include "common/system_error_text.h"

#include <windows.h>

#include <cwctype>

#include "common/messages.h"
#include "common/utf16.h"

namespace pakto {

std::string SystemErrorText(unsigned long error) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
        reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = length ? std::wstring(buffer, length) : std::wstring{};
    if (buffer) LocalFree(buffer);
    while (!text.empty() && std::iswspace(text.back())) text.pop_back();
    return text.empty() ? ErrorNumber(error) : Narrow(text);
}

}  // namespace pakto
