// What the stand-ins need: their settings from the environment, and their log lines as JSON.
#pragma once

#include <windows.h>

#include <string>

#include "platform/win32/handles.h"

namespace pakto::standin {

inline std::wstring Environment(const wchar_t* name, const std::wstring& fallback) {
    wchar_t buffer[4096];
    const DWORD length = GetEnvironmentVariableW(name, buffer, 4096);
    return length == 0 || length >= 4096 ? fallback : std::wstring(buffer, length);
}

inline std::string JsonText(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Adds a line to the log the test reads; Pakto may start the stand-in again meanwhile.
inline void AppendToLog(const std::wstring& logPath, const std::string& line) {
    if (logPath.empty()) return;
    const pakto::win32::UniqueFile file(CreateFileW(logPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (file) WriteFile(file.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

}  // namespace pakto::standin
