#pragma once
// Other programs and their windows, and waiting without freezing the window.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pakto {

class IProgramLauncher {
public:
    virtual ~IProgramLauncher() = default;
    // Opens `file` with `parameters` as the shell does, owned by the main window, shown normally,
    // in no particular directory. Whether it started is not reported: callers find out by waiting
    // for its window.
    virtual void Launch(const std::string& file, const std::string& parameters) = 0;
    // The same, for a program whose window nobody waits for: the system's reason when it could not
    // be started (shown in a box, not by the shell), nothing when it was.
    virtual std::optional<std::string> LaunchReportingFailure(const std::string& file,
                                                              const std::string& parameters) = 0;
};

using WindowId = std::uintptr_t;

class IWindowFinder {
public:
    virtual ~IWindowFinder() = default;
    // A top-level window whose whole title equals `title`, letter case aside. The empty title looks
    // for a window without a title.
    virtual std::optional<WindowId> FindTopLevel(const std::string& title) const = 0;
    // The visible top-level windows as they are now.
    virtual std::vector<WindowId> VisibleTopLevel() const = 0;
    // A visible top-level window, not among `before`, of a process running the file at `executable`:
    // the same file however either path is written. A program that is already running may take the
    // new start's command line over, so the window can belong to another process of that file.
    virtual std::optional<WindowId> FindNewWindowOf(const std::string& executable,
                                                    const std::vector<WindowId>& before) const = 0;
    virtual void BringToFront(WindowId window) = 0;
};

class IWaiter {
public:
    virtual ~IWaiter() = default;
    // Returns after `duration`, handling the window's messages meanwhile.
    virtual void Wait(std::chrono::milliseconds duration) = 0;
};

}  // namespace pakto
