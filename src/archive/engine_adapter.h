#pragma once
// The zip engine as the archive job sees it: the writer runs on a worker thread while the window
// keeps handling its messages, and the job's progress goes to the taskbar button.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "platform/zip_engine.h"
#include "platform/services.h"
#include "platform/taskbar_progress.h"

namespace pakto {

class EngineAdapter : public IZipEngine {
public:
    // The engine takes the password as the bytes readers expect; nothing when it cannot be so.
    using PasswordEncoder = std::function<std::optional<Secret>(const Secret& utf8)>;

    EngineAdapter(IApplication& application, ITaskbarProgress& taskbar, PasswordEncoder encoder);
    ZipOutcome Add(ZipJob job) override;
    void Abandon() override;
    EncodedPassword EncodePassword(const Secret& typed, zip::Encryption encryption) const override;

private:
    IApplication& application_;
    ITaskbarProgress& taskbar_;
    PasswordEncoder encoder_;
    // The writer looks at this at each progress report; the worker says when it has cleaned up.
    std::atomic<bool> abandoned_{false};
    std::mutex mutex_;
    std::condition_variable ended_;
    bool writing_ = false;
};

}  // namespace pakto
