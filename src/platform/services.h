#pragma once
// What the program's logic needs of the platform, as narrow interfaces. Texts are UTF-8.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/file_identity.h"
#include "platform/desktop.h"
#include "platform/file_handover.h"
#include "platform/message_files.h"
#include "platform/registry.h"
#include "platform/simple_mapi.h"
#include "platform/tray.h"

namespace pakto {

// Profile (INI) files. Every call is a fresh lookup: nothing is held between calls.
class IProfileReader {
public:
    virtual ~IProfileReader() = default;
    // The value of key in section of the file at path, or `fallback` when the file, section or key is
    // missing. Section and key match without regard to case; blanks around the value and one pair of
    // enclosing quotes are not part of it; at most kMaxValueLength characters are returned.
    virtual std::string ReadString(const std::string& path, const std::string& section,
                                   const std::string& key, const std::string& fallback) const = 0;
    static constexpr std::size_t kMaxValueLength = 2047;
};

class IFileSystem {
public:
    virtual ~IFileSystem() = default;
    // An existing file that is not a directory.
    virtual bool FileExists(const std::string& path) const = 0;
    virtual bool DirectoryExists(const std::string& path) const = 0;
    // Result deliberately not reported: callers never act on it.
    virtual void RemoveFile(const std::string& path) = 0;
    // Which file the path names now (a file replaced at the same path is another one); empty when
    // nothing can be opened there.
    virtual std::optional<FileIdentity> IdentityOf(const std::string& path) const = 0;
    // The directory for temporary files, ending in a backslash.
    virtual std::string TempDirectory() const = 0;
    // The file's bytes; nothing when it cannot be read or holds more than `limit` of them.
    virtual std::optional<std::string> ReadContents(const std::string& path, std::size_t limit) const = 0;
};

struct FileVersion {
    std::uint16_t major = 0, minor = 0, release = 0, build = 0;
};

class IProcess {
public:
    virtual ~IProcess() = default;
    virtual std::string ExecutablePath() const = 0;
    // Command-line arguments as the platform splits them, without the program itself.
    virtual std::vector<std::string> Arguments() const = 0;
    // The file version from the version resource of the file at path.
    virtual std::optional<FileVersion> FileVersionOf(const std::string& path) const = 0;
    // Each %NAME% replaced by that variable of the process's environment, as for a REG_EXPAND_SZ
    // value; a name that is not set stays as it is written.
    virtual std::string ExpandEnvironment(const std::string& text) const = 0;
};

// The application object: title, main-window showing at start, message handling.
class IApplication {
public:
    virtual ~IApplication() = default;
    virtual void SetTitle(const std::string& title) = 0;
    // Whether the main window is shown when the message loop starts (default: shown).
    virtual void SetShowMainFormOnStart(bool show) = 0;
    // Handles every message waiting in the UI thread's queue, then returns.
    virtual void ProcessMessages() = 0;
    // Runs `work` on a worker thread and returns once it has ended, handling the UI thread's messages
    // as soon as they arrive meanwhile. `work` is handed a function, safe to call from the worker,
    // that wakes the UI thread to run `onSignal`. What `work` throws passes on to the caller.
    using SignalFunction = std::function<void()>;
    virtual void HandleMessagesWhile(const std::function<void(const SignalFunction& signal)>& work,
                                     const std::function<void()>& onSignal) = 0;
};

class IDialogs {
public:
    virtual ~IDialogs() = default;
    // Modal box titled "Information" with the information icon and one OK button.
    virtual void Information(const std::string& text) = 0;
    // Modal error box titled with the application title and one OK button.
    virtual void ApplicationError(const std::string& text) = 0;
    // Modal box titled with the application title, without icon, and one OK button.
    virtual void Message(const std::string& text) = 0;
    // Modal box titled with the application title, with the question icon and the buttons Ja and
    // Nein; true for Ja.
    virtual bool Question(const std::string& text) = 0;
};

struct LocalTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

class IClock {
public:
    virtual ~IClock() = default;
    virtual LocalTime Now() const = 0;
    // In the user's regional settings: the short date and the long time format.
    virtual std::string ShortDate(const LocalTime& time) const = 0;
    virtual std::string LongTime(const LocalTime& time) const = 0;
};

// Everything the main window's logic reaches outside itself. Later features add members here.
struct Services {
    IProfileReader& profile;
    IFileSystem& files;
    IProcess& process;
    IApplication& application;
    IDialogs& dialogs;
    IClock& clock;
    ITray& tray;
    IRegistry& registry;
    IProgramLauncher& launcher;
    IWindowFinder& windowFinder;
    IWaiter& waiter;
    ISimpleMapi& mapi;
    IMessageFiles& messageFiles;
    IFileHandover& fileHandover;
};

}  // namespace pakto
