#pragma once
// The job's progress on the program's taskbar button, where the shell offers it.
#include <windows.h>

#include <shobjidl.h>

#include "archive/engine_adapter.h"
#include "platform/win32/application.h"

namespace pakto::win32 {

class TaskbarProgress : public ITaskbarProgress {
public:
    explicit TaskbarProgress(const Application& application) : application_(application) {}
    ~TaskbarProgress() override;
    TaskbarProgress(const TaskbarProgress&) = delete;
    TaskbarProgress& operator=(const TaskbarProgress&) = delete;

    void Show(std::uint64_t done, std::uint64_t total) override;
    void Clear() override;

private:
    ITaskbarList3* Taskbar();

    const Application& application_;
    ITaskbarList3* taskbar_ = nullptr;
    bool unavailable_ = false;
};

}  // namespace pakto::win32
