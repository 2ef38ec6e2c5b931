#pragma once
// The platform services on the Win32 API.
#include <windows.h>

#include "platform/services.h"

namespace pakto::win32 {

class ProfileReader : public IProfileReader {
public:
    std::string ReadString(const std::string& path, const std::string& section, const std::string& key,
                           const std::string& fallback) const override;
};

class FileSystem : public IFileSystem {
public:
    bool FileExists(const std::string& path) const override;
    bool DirectoryExists(const std::string& path) const override;
    void RemoveFile(const std::string& path) override;
    bool IsSameFile(const std::string& a, const std::string& b) const override;
    std::optional<zip::FileIdentity> IdentityOf(const std::string& path) const override;
    std::string TempDirectory() const override;
};

class Process : public IProcess {
public:
    std::string ExecutablePath() const override;
    std::vector<std::string> Arguments() const override;
    std::optional<FileVersion> FileVersionOf(const std::string& path) const override;
};

class Application;

class Dialogs : public IDialogs {
public:
    explicit Dialogs(const Application& application) : application_(application) {}
    void Information(const std::string& text) override;
    void ApplicationError(const std::string& text) override;
    void Message(const std::string& text) override;

private:
    const Application& application_;
};

class Clock : public IClock {
public:
    LocalTime Now() const override;
    std::string ShortDate(const LocalTime& time) const override;
    std::string LongTime(const LocalTime& time) const override;
};

}  // namespace pakto::win32
