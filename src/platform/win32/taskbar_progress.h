#pragma once
// The job's progress on the program's taskbar button, where the shell offers it.
#include <windows.h>

#include <shobjidl.h>

#include "platform/taskbar_progress.h"
#include "platform/win32/application.h"
#include "platform/win32/handles.h"

namespace pakto::win32 {

class TaskbarProgress : public ITaskbarProgress {
public:
    explicit TaskbarProgress(const Application& application) : application_(application) {}
    TaskbarProgress(const TaskbarProgress&) = delete;
    TaskbarProgress& operator=(const TaskbarProgress&) = delete;

    void Show(std::uint64_t done, std::uint64_t total) override;
    void Clear() override;

private:
    ITaskbarList3* Taskbar();

    const Application& application_;
    UniqueComPtr<ITaskbarList3> taskbar_;
    bool unavailable_ = false;
};

}  // namespace pakto::win32
