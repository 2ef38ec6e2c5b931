#include "platform/win32/taskbar_progress.h"

namespace pakto::win32 {

ITaskbarList3* TaskbarProgress::Taskbar() {
    if (taskbar_ || unavailable_) return taskbar_.get();
    if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3, taskbar_.put())) ||
        FAILED(taskbar_->HrInit())) {
        taskbar_.reset();
    }
    unavailable_ = !taskbar_;
    return taskbar_.get();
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
