#pragma once
// Starting programs, finding windows and waiting, on the Win32 API.
#include <windows.h>

#include "platform/desktop.h"

namespace pakto::win32 {

class Application;

class ProgramLauncher : public IProgramLauncher {
public:
    explicit ProgramLauncher(const Application& application) : application_(application) {}
    void Launch(const std::string& file, const std::string& parameters) override;
    std::optional<std::string> LaunchReportingFailure(const std::string& file, const std::string& parameters) override;

private:
    const Application& application_;
};

class WindowFinder : public IWindowFinder {
public:
    std::optional<WindowId> FindTopLevel(const std::string& title) const override;
    std::vector<WindowId> VisibleTopLevel() const override;
    std::optional<WindowId> FindNewWindowOf(const std::string& executable,
                                            const std::vector<WindowId>& before) const override;
    void BringToFront(WindowId window) override;
};

// Sleeps while nothing arrives and handles the window's messages as soon as they do.
class Waiter : public IWaiter {
public:
    explicit Waiter(Application& application) : application_(application) {}
    void Wait(std::chrono::milliseconds duration) override;

private:
    Application& application_;
};

}  // namespace pakto::win32
