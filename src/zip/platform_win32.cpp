#include <windows.h>
#include <aclapi.h>
#include <bcrypt.h>

#include <chrono>
#include <cstring>
#include <cwctype>
#include <mutex>
#include <optional>
#include <thread>

#include "common/messages.h"
#include "common/secret.h"
#include "common/system_error_text.h"
#include "common/unique_handle.h"
#include "common/utf16.h"
#include "zip/names.h"
#include "zip/platform.h"

namespace pakto::zip {
namespace {

[[noreturn]] void ThrowLastError(DWORD error = GetLastError()) {
    throw IoError(SystemErrorText(error));
}

std::wstring FullPath(const std::wstring& path) {
    const DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (length == 0) ThrowLastError();
    std::wstring full(length, L'\0');
    const DWORD written = GetFullPathNameW(path.c_str(), length, full.data(), nullptr);
    if (written == 0 || written >= length) ThrowLastError();
    full.resize(written);
    return full;
}

// Past MAX_PATH only names in the \\?\ form work.
std::wstring LongPath(const std::string& path) { return LongPathForm(FullPath(Widen(path))); }

std::uint64_t Ticks(const FILETIME& t) { return (std::uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime; }

std::uint32_t LocalDosTime(const FILETIME& t) {
    SYSTEMTIME utc{}, local{};
    if (!FileTimeToSystemTime(&t, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
        return DosTime(1980, 1, 1, 0, 0, 0);
    return DosTime(local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond);
}

// Every read names its offset, so the samples read ahead leave the sequential reading where it was.
class WinInputFile : public IInputFile {
public:
    explicit WinInputFile(HANDLE handle) : handle_(handle) {}
    std::size_t Read(std::span<std::uint8_t> buffer) override {
        const std::size_t got = ReadAt(position_, buffer);
        position_ += got;
        return got;
    }
    std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), 1u << 30));
        DWORD got = 0;
        if (!ReadFile(handle_.get(), buffer.data(), want, &got, &at)) {
            const DWORD error = GetLastError();
            if (error == ERROR_HANDLE_EOF) return 0;
            ThrowLastError(error);
        }
        return got;
    }
    FileStamp Stamp() override {
        FILE_BASIC_INFO basic{};
        FILE_STANDARD_INFO standard{};
        if (!GetFileInformationByHandleEx(handle_.get(), FileBasicInfo, &basic, sizeof basic) ||
            !GetFileInformationByHandleEx(handle_.get(), FileStandardInfo, &standard, sizeof standard))
            ThrowLastError();
        return {static_cast<std::uint64_t>(basic.LastWriteTime.QuadPart),
                static_cast<std::uint64_t>(basic.ChangeTime.QuadPart),
                static_cast<std::uint64_t>(standard.EndOfFile.QuadPart)};
    }

private:
    UniqueFile handle_;
    std::uint64_t position_ = 0;
};

class WinSource : public IInputSource {
public:
    std::unique_ptr<IInputFile> Open(const std::string& path, FileInfo& info) override {
        // others may go on writing, renaming or deleting the file while it is packed;
        // backup semantics opens a folder too, so it can be told apart
        const HANDLE raw = CreateFileW(LongPath(path).c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (raw == INVALID_HANDLE_VALUE) ThrowLastError();
        auto file = std::make_unique<WinInputFile>(raw);
        BY_HANDLE_FILE_INFORMATION data{};
        if (!GetFileInformationByHandle(raw, &data)) ThrowLastError();
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) throw IoError(kIsFolder);
        if (GetFileType(raw) != FILE_TYPE_DISK) throw IoError(kNotRegularFile);  // a pipe, a console
        info.size = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
        info.times = {Ticks(data.ftLastWriteTime), Ticks(data.ftCreationTime)};
        info.dosTime = LocalDosTime(data.ftLastWriteTime);
        info.attributes = static_cast<std::uint8_t>(data.dwFileAttributes & (kAttributeReadOnly | kAttributeHidden));
        info.changed = file->Stamp().changed;
        return file;
    }

    std::uint64_t Size(const std::string& path) override {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (!GetFileAttributesExW(LongPath(path).c_str(), GetFileExInfoStandard, &data)) ThrowLastError();
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) throw IoError(kIsFolder);
        return (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
    }

    std::optional<FileIdentity> Identity(const std::string& path) override { return IdentifyFile(path); }
};

constexpr auto kRenameRetry = std::chrono::seconds(2);

// Gives the file at temp the access rights of the archive at target, as a replaced archive keeps its
// mode on POSIX. Best effort: a file system without them (FAT, some shares) has nothing to give.
void CopyAccessRights(const std::wstring& target, const std::wstring& temp) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(target.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                              nullptr, &descriptor) != ERROR_SUCCESS)
        return;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (GetSecurityDescriptorControl(descriptor, &control, &revision)) {
        // rights the folder passes on stay inherited, so the folder's later changes reach the archive
        const SECURITY_INFORMATION inheritance =
            (control & SE_DACL_PROTECTED) ? PROTECTED_DACL_SECURITY_INFORMATION : UNPROTECTED_DACL_SECURITY_INFORMATION;
        std::wstring name = temp;
        SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | inheritance, nullptr, nullptr,
                              dacl, nullptr);
    }
    LocalFree(descriptor);
}

// The temporary file being written, for the console's interrupt handler, which runs on a thread
// of its own.
std::mutex pendingMutex;
const std::wstring* pendingTemp = nullptr;

BOOL WINAPI OnConsoleInterrupt(DWORD) {
    {
        std::lock_guard lock(pendingMutex);
        // the handle open on it shares deletion: the file goes when the process ends
        if (pendingTemp) DeleteFileW(pendingTemp->c_str());
    }
    return FALSE;  // the process ends as it would have
}

class WinArchiveFile : public ArchiveFile {
public:
    WinArchiveFile(std::wstring target, std::wstring temp, HANDLE handle)
        : target_(std::move(target)), temp_(std::move(temp)), handle_(handle) {
        std::lock_guard lock(pendingMutex);
        if (!pendingTemp) pendingTemp = &temp_;
    }
    ~WinArchiveFile() override {
        std::lock_guard lock(pendingMutex);
        if (!committed_) {
            handle_.reset();
            DeleteFileW(temp_.c_str());
        }
        if (pendingTemp == &temp_) pendingTemp = nullptr;
    }

    void WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data) override {
        while (!data.empty()) {
            OVERLAPPED at{};
            at.Offset = static_cast<DWORD>(offset);
            at.OffsetHigh = static_cast<DWORD>(offset >> 32);
            const DWORD want = static_cast<DWORD>(std::min<std::size_t>(data.size(), 1u << 30));
            DWORD written = 0;
            if (!WriteFile(handle_.get(), data.data(), want, &written, &at)) ThrowLastError();
            if (written == 0) ThrowLastError(ERROR_DISK_FULL);
            data = data.subspan(written);
            offset += written;
        }
    }

    void Resize(std::uint64_t size) override {
        LARGE_INTEGER position{};
        position.QuadPart = static_cast<LONGLONG>(size);
        if (!SetFilePointerEx(handle_.get(), position, nullptr, FILE_BEGIN) || !SetEndOfFile(handle_.get()))
            ThrowLastError();
    }

    // On disk before it takes the target's name: a crash right after "written" must not leave an
    // empty or torn archive at the path. A virus scanner or the indexer often holds a file for a
    // moment after it was closed; the rename waits for them a little, on the engine's own thread.
    void Commit() override {
        if (!FlushFileBuffers(handle_.get())) ThrowLastError();
        if (!CloseHandle(handle_.release())) ThrowLastError();
        if (GetFileAttributesW(target_.c_str()) != INVALID_FILE_ATTRIBUTES) CopyAccessRights(target_, temp_);
        const auto deadline = std::chrono::steady_clock::now() + kRenameRetry;
        std::lock_guard lock(pendingMutex);
        while (!MoveFileExW(temp_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            const DWORD error = GetLastError();
            const bool held = error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED;
            if (!held || std::chrono::steady_clock::now() >= deadline) ThrowLastError(error);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        committed_ = true;
    }

private:
    std::wstring target_;
    std::wstring temp_;
    UniqueFile handle_;
    bool committed_ = false;
};

}  // namespace

std::unique_ptr<IInputSource> MakeFileSource() { return std::make_unique<WinSource>(); }

std::optional<FileIdentity> IdentifyFile(const std::string& path) {
    std::wstring name;
    try {
        name = LongPath(path);
    } catch (const IoError&) {
        return std::nullopt;
    }
    // no access right asked: identifying must work on files others hold open exclusively
    const UniqueFile file{CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)};
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file || !GetFileInformationByHandle(file.get(), &info)) return std::nullopt;
    FileIdentity identity{info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow,
                          0, (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow,
                          Ticks(info.ftLastWriteTime)};
    // the 64-bit index is not unique on ReFS; the 128-bit id is, where the system knows it
    FILE_ID_INFO id{};
    if (GetFileInformationByHandleEx(file.get(), FileIdInfo, &id, sizeof id)) {
        identity.volume = id.VolumeSerialNumber;
        std::memcpy(&identity.index, id.FileId.Identifier, sizeof identity.index);
        std::memcpy(&identity.indexHigh, id.FileId.Identifier + sizeof identity.index, sizeof identity.indexHigh);
    } else if (identity.index == ~std::uint64_t{0}) {
        identity.indexHigh = identity.index;  // the index's own "unknown"
    }
    return identity;
}

std::string LongName(const std::string& path) {
    const std::wstring wide = Widen(path);
    const DWORD length = GetLongPathNameW(wide.c_str(), nullptr, 0);
    if (length == 0) return path;
    std::wstring longName(length, L'\0');
    const DWORD written = GetLongPathNameW(wide.c_str(), longName.data(), length);
    if (written == 0 || written >= length) return path;
    longName.resize(written);
    return Narrow(longName);
}

std::optional<Secret> PasswordBytes(const Secret& utf8) {
    WideSecret wide(Widen(utf8.View()));
    std::optional<Secret> bytes;
    const int size = static_cast<int>(wide.Size());
    // a code page without a default character (UTF-8 as the ANSI code page) takes neither the flag nor the question
    const UINT codePage = GetACP();
    const bool utf8CodePage = codePage == CP_UTF8;
    const DWORD flags = utf8CodePage ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* askDefault = utf8CodePage ? nullptr : &usedDefault;
    const int length = WideCharToMultiByte(codePage, flags, wide.Data(), size, nullptr, 0, nullptr, askDefault);
    if (wide.Empty() || (length > 0 && !usedDefault)) {
        bytes = Secret::OfLength(static_cast<std::size_t>(length));
        WideCharToMultiByte(codePage, flags, wide.Data(), size, bytes->Data(), length, nullptr, askDefault);
        if (usedDefault) bytes.reset();
    }
    return bytes;
}

// A short name of its own in the target's folder: the target's name plus a suffix could pass the
// limit on names.
std::unique_ptr<ArchiveFile> ArchiveFile::CreateBeside(const std::string& target) {
    const std::wstring longTarget = LongPath(target);
    const std::wstring folder = longTarget.substr(0, longTarget.find_last_of(L'\\') + 1);
    for (int attempt = 0;; ++attempt) {
        std::uint8_t random[4];
        RandomBytes(random);
        wchar_t name[32];
        swprintf(name, 32, L"~pakto-%02x%02x%02x%02x.tmp", random[0], random[1], random[2], random[3]);
        std::wstring temp = folder + name;
        // deletion shared, so an interrupt can remove it while it is open
        const HANDLE handle = CreateFileW(temp.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                                          CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) return std::make_unique<WinArchiveFile>(longTarget, std::move(temp), handle);
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS || attempt == 10) ThrowLastError(error);
    }
}

void RemoveTemporaryFileOnInterrupt() { SetConsoleCtrlHandler(OnConsoleInterrupt, TRUE); }

unsigned AvailableCpus() {
    DWORD_PTR process = 0, system = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system) || process == 0)
        return std::max(1u, std::thread::hardware_concurrency());
    unsigned cpus = 0;
    for (; process; process &= process - 1) ++cpus;
    return cpus;
}

void RandomBytes(std::span<std::uint8_t> out) {
    if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, out.data(), static_cast<ULONG>(out.size()),
                                        BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
        throw IoError("BCryptGenRandom");
}

}  // namespace pakto::zip
