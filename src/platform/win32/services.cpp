#include "platform/win32/services.h"

#include <shellapi.h>

#include <array>
#include <optional>
#include <vector>

#include "platform/win32/application.h"
#include "platform/win32/handles.h"
#include "platform/win32/text.h"
#include "zip/platform.h"

namespace pakto::win32 {

std::string ProfileReader::ReadString(const std::string& path, const std::string& section,
                                      const std::string& key, const std::string& fallback) const {
    std::array<wchar_t, kMaxValueLength + 1> buffer{};
    const DWORD length = GetPrivateProfileStringW(Widen(section).c_str(), Widen(key).c_str(),
                                                  Widen(fallback).c_str(), buffer.data(),
                                                  static_cast<DWORD>(buffer.size()), Widen(path).c_str());
    return Narrow(std::wstring_view(buffer.data(), length));
}

namespace {
DWORD AttributesOf(const std::string& path) {
    return GetFileAttributesW(Widen(path).c_str());
}
}  // namespace

bool FileSystem::FileExists(const std::string& path) const {
    const DWORD attributes = AttributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FileSystem::DirectoryExists(const std::string& path) const {
    const DWORD attributes = AttributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void FileSystem::RemoveFile(const std::string& path) {
    ::DeleteFileW(Widen(path).c_str());
}

std::optional<FileIdentity> FileSystem::IdentityOf(const std::string& path) const {
    return zip::IdentifyFile(path);
}

std::string FileSystem::TempDirectory() const {
    std::array<wchar_t, MAX_PATH + 1> buffer{};
    const DWORD length = GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
    // No usable temporary directory: the archive path is then left without a directory, which the
    // archive job refuses with its message.
    if (length == 0 || length >= buffer.size()) return {};
    return Narrow(std::wstring_view(buffer.data(), length));
}

std::optional<std::string> FileSystem::ReadContents(const std::string& path, std::size_t limit) const {
    // shared as the profile functions share it: another program may have it open to edit
    const UniqueFile file{CreateFileW(Widen(path).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr)};
    LARGE_INTEGER size{};
    if (!file || !GetFileSizeEx(file.get(), &size) || static_cast<std::uint64_t>(size.QuadPart) > limit) {
        return std::nullopt;
    }
    std::string bytes(static_cast<std::size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    if (!ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr)) return std::nullopt;
    bytes.resize(read);
    return bytes;
}

std::string Process::ExecutablePath() const {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length < buffer.size()) return Narrow(std::wstring_view(buffer.data(), length));
        buffer.resize(buffer.size() * 2);
    }
}

std::vector<std::string> Process::Arguments() const {
    int count = 0;
    UniqueLocal memory{reinterpret_cast<HLOCAL>(CommandLineToArgvW(GetCommandLineW(), &count))};
    auto* arguments = static_cast<wchar_t**>(static_cast<void*>(memory.get()));
    std::vector<std::string> result;
    for (int i = 1; arguments && i < count; ++i) result.push_back(Narrow(arguments[i]));
    return result;
}

std::string Process::ExpandEnvironment(const std::string& text) const {
    const std::wstring wide = Widen(text);
    // the size asked for includes the terminating NUL; a variable may change between the two calls
    for (DWORD capacity = ExpandEnvironmentStringsW(wide.c_str(), nullptr, 0); capacity > 0;) {
        std::wstring expanded(capacity, L'\0');
        const DWORD needed = ExpandEnvironmentStringsW(wide.c_str(), expanded.data(), capacity);
        if (needed == 0) break;
        if (needed <= capacity) {
            expanded.resize(needed - 1);
            return Narrow(expanded);
        }
        capacity = needed;
    }
    return text;
}

std::optional<FileVersion> Process::FileVersionOf(const std::string& path) const {
    const std::wstring widePath = Widen(path);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(widePath.c_str(), &ignored);
    if (size == 0) return std::nullopt;
    std::vector<unsigned char> block(size);
    if (!GetFileVersionInfoW(widePath.c_str(), 0, size, block.data())) return std::nullopt;
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&info), &length) || !info) {
        return std::nullopt;
    }
    return FileVersion{HIWORD(info->dwFileVersionMS), LOWORD(info->dwFileVersionMS),
                       HIWORD(info->dwFileVersionLS), LOWORD(info->dwFileVersionLS)};
}

void Dialogs::Information(const std::string& text) {
    // After a close request a box would close at once by itself: skip it.
    if (application_.IsTerminated()) return;
    MessageBoxW(application_.MainWindow(), Widen(text).c_str(), Widen(informationTitle_).c_str(),
                MB_OK | MB_ICONINFORMATION);
}

void Dialogs::ApplicationError(const std::string& text) {
    if (application_.IsTerminated()) return;
    MessageBoxW(application_.MainWindow(), Widen(text).c_str(), Widen(application_.Title()).c_str(),
                MB_OK | MB_ICONERROR);
}

void Dialogs::Message(const std::string& text) {
    if (application_.IsTerminated()) return;
    MessageBoxW(application_.MainWindow(), Widen(text).c_str(), Widen(application_.Title()).c_str(), MB_OK);
}

bool Dialogs::Question(const std::string& text) {
    // Nobody is left to answer: nothing more is done.
    if (application_.IsTerminated()) return false;
    return MessageBoxW(application_.MainWindow(), Widen(text).c_str(), Widen(application_.Title()).c_str(),
                       MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

LocalTime Clock::Now() const {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}

namespace {
SYSTEMTIME ToSystemTime(const LocalTime& t) {
    SYSTEMTIME time{};
    time.wYear = static_cast<WORD>(t.year);
    time.wMonth = static_cast<WORD>(t.month);
    time.wDay = static_cast<WORD>(t.day);
    time.wHour = static_cast<WORD>(t.hour);
    time.wMinute = static_cast<WORD>(t.minute);
    time.wSecond = static_cast<WORD>(t.second);
    return time;
}
}  // namespace

std::string Clock::ShortDate(const LocalTime& time) const {
    const SYSTEMTIME system = ToSystemTime(time);
    wchar_t text[128];
    const int length = GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &system, nullptr, text, 128, nullptr);
    return length > 0 ? Narrow(std::wstring_view(text, static_cast<std::size_t>(length - 1))) : std::string{};
}

std::string Clock::LongTime(const LocalTime& time) const {
    const SYSTEMTIME system = ToSystemTime(time);
    wchar_t text[128];
    const int length = GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &system, nullptr, text, 128);
    return length > 0 ? Narrow(std::wstring_view(text, static_cast<std::size_t>(length - 1))) : std::string{};
}

}  // namespace pakto::win32
