#include "platform/win32/taskbar_progress.h"

namespace pakto::win32 {

TaskbarProgress::~TaskbarProgress() {
    if (taskbar_) taskbar_->Release();
}

ITaskbarList3* TaskbarProgress::Taskbar() {
    if (taskbar_ || unavailable_) return taskbar_;
    void* created = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3, &created))) {
        taskbar_ = static_cast<ITaskbarList3*>(created);
        if (FAILED(taskbar_->HrInit())) {
            taskbar_->Release();
            taskbar_ = nullptr;
        }
    }
    unavailable_ = taskbar_ == nullptr;
    return taskbar_;
}

void TaskbarProgress::Show(std::uint64_t done, std::uint64_t total) {
    if (auto* taskbar = Taskbar()) {
        taskbar->SetProgressState(application_.MainWindow(), TBPF_NORMAL);
        taskbar->SetProgressValue(application_.MainWindow(), done, total);
    }
}

void TaskbarProgress::Clear() {
    if (auto* taskbar = Taskbar()) taskbar->SetProgressState(application_.MainWindow(), TBPF_NOPROGRESS);
}

}  // namespace pakto::win32
