#pragma once
// Helpers for the in-process Windows tests.
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/win32/text.h"

namespace pakto::wintest {

// A fresh directory under the temporary directory, removed at the end of the test.
class TempDirectory {
public:
    TempDirectory() {
        wchar_t base[MAX_PATH + 1];
        GetTempPathW(MAX_PATH + 1, base);
        path_ = std::filesystem::path(base) / ("pakto-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                                               std::to_string(counter_++));
        std::filesystem::create_directories(path_);
    }
    ~TempDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }
    std::string Utf8(const std::wstring& name = L"") const {
        return win32::Narrow(name.empty() ? path_.wstring() : (path_ / name).wstring());
    }
    void Write(const std::wstring& name, const std::string& bytes) const {
        std::ofstream(path_ / name, std::ios::binary) << bytes;
    }

private:
    static inline int counter_ = 0;
    std::filesystem::path path_;
};

inline std::wstring ClassOf(HWND window) {
    wchar_t name[64]{};
    GetClassNameW(window, name, 64);
    return name;
}

inline RECT RectInParent(HWND window) {
    RECT rect;
    GetWindowRect(window, &rect);
    MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

}  // namespace pakto::wintest
