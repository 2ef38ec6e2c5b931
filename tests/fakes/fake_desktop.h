#pragma once
// Programs, windows and waits in memory: nothing starts, nothing sleeps. Each fake notes what the
// logic asks of it in the shared journal.
#include <chrono>
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fakes/fake_controls.h"
#include "platform/desktop.h"

namespace pakto::fakes {

class FakeProgramLauncher : public IProgramLauncher {
public:
    explicit FakeProgramLauncher(Journal& journal) : journal_(journal) {}
    void Launch(const std::string& file, const std::string& parameters) override {
        journal_.push_back("Launch");
        launches.push_back({file, parameters});
        if (onLaunch) onLaunch();
    }
    std::optional<std::string> LaunchReportingFailure(const std::string& file, const std::string& parameters) override {
        Launch(file, parameters);
        return launchFailure;
    }
    struct Launched {
        std::string file, parameters;
    };
    std::vector<Launched> launches;
    std::function<void()> onLaunch;
    // what LaunchReportingFailure answers
    std::optional<std::string> launchFailure;

private:
    Journal& journal_;
};

// One editor window that exists from the given search on (1-based), under its exact title; the
// platform's case rule is tested on the real platform. Besides it, windows of programs known by their
// executable's path, which the real platform compares as files.
class FakeWindowFinder : public IWindowFinder {
public:
    static constexpr WindowId kEditor = 0x4711;
    explicit FakeWindowFinder(Journal& journal) : journal_(journal) {}
    std::optional<WindowId> FindTopLevel(const std::string& title) const override {
        journal_.push_back("Find " + title);
        ++searches;
        if (editorTitle && *editorTitle == title && editorFromSearch > 0 && searches >= editorFromSearch) {
            return kEditor;
        }
        return std::nullopt;
    }
    std::vector<WindowId> VisibleTopLevel() const override {
        journal_.push_back("ListWindows");
        std::vector<WindowId> present;
        for (const auto& window : programWindows) {
            if (Present(window)) present.push_back(window.id);
        }
        return present;
    }
    std::optional<WindowId> FindNewWindowOf(const std::string& executable,
                                            const std::vector<WindowId>& before) const override {
        journal_.push_back("Find new window of " + executable);
        ++searches;
        for (const auto& window : programWindows) {
            const bool known = std::find(before.begin(), before.end(), window.id) != before.end();
            if (Present(window) && !known && window.executable == executable) return window.id;
        }
        return std::nullopt;
    }
    void BringToFront(WindowId window) override {
        journal_.push_back("BringToFront");
        broughtToFront.push_back(window);
    }

    // Visible from the given search on (1-based; 0: before the start), counted with the title searches.
    struct ProgramWindow {
        WindowId id;
        std::string executable;
        int fromSearch;
    };
    std::vector<ProgramWindow> programWindows;
    std::optional<std::string> editorTitle;
    int editorFromSearch = 1;  // 0: never
    mutable int searches = 0;
    std::vector<WindowId> broughtToFront;

private:
    bool Present(const ProgramWindow& window) const { return window.fromSearch <= searches; }
    Journal& journal_;
};

class FakeWaiter : public IWaiter {
public:
    explicit FakeWaiter(Journal& journal) : journal_(journal) {}
    void Wait(std::chrono::milliseconds duration) override {
        journal_.push_back("Wait " + std::to_string(duration.count()));
        waited += duration;
        if (onWait) onWait();
    }
    std::chrono::milliseconds waited{0};
    std::function<void()> onWait;

private:
    Journal& journal_;
};

}  // namespace pakto::fakes
