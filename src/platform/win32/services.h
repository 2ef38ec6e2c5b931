#pragma once
// The platform services on the Win32 API.
#include <windows.h>

#include <string>
#include <utility>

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
    std::optional<FileIdentity> IdentityOf(const std::string& path) const override;
    std::string TempDirectory() const override;
    std::optional<std::string> ReadContents(const std::string& path, std::size_t limit) const override;
};

class Process : public IProcess {
public:
    std::string ExecutablePath() const override;
    std::vector<std::string> Arguments() const override;
    std::optional<FileVersion> FileVersionOf(const std::string& path) const override;
    std::string ExpandEnvironment(const std::string& text) const override;
};

class Application;

class Dialogs : public IDialogs {
public:
    // The information box has a title of its own; the others take the application's.
    Dialogs(const Application& application, std::string informationTitle)
        : application_(application), informationTitle_(std::move(informationTitle)) {}
    void Information(const std::string& text) override;
    void ApplicationError(const std::string& text) override;
    void Message(const std::string& text) override;
    bool Question(const std::string& text) override;

private:
    const Application& application_;
    std::string informationTitle_;
};

class Clock : public IClock {
public:
    LocalTime Now() const override;
    std::string ShortDate(const LocalTime& time) const override;
    std::string LongTime(const LocalTime& time) const override;
};

}  // namespace pakto::win32
