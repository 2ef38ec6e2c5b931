#include "archive/engine_adapter.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <stdexcept>
#include <system_error>

#include "common/messages.h"
#include "common/scope_exit.h"
#include "zip/archive_writer.h"

namespace pakto {

namespace {
// Thrown out of the writer's progress report: it unwinds and removes its temporary file.
class JobAbandoned : public std::runtime_error {
public:
    JobAbandoned() : std::runtime_error("abandoned") {}
};
// Windows gives a program a few seconds after the session's end before it ends it by force.
constexpr auto kAbandonWait = std::chrono::seconds(4);
}  // namespace

EngineAdapter::EngineAdapter(IApplication& application, ITaskbarProgress& taskbar, PasswordEncoder encoder)
    : application_(application), taskbar_(taskbar), encoder_(std::move(encoder)) {}

ZipOutcome EngineAdapter::Add(ZipJob job) {
    zip::Options options{.level = job.level,
                         .password = std::move(job.password),
                         .encryption = job.encryption,
                         .progress = {}};  // set where the job runs
    std::atomic<std::uint64_t> done{0}, total{0};
    zip::Result outcome;
    // An abandon stands for good: the session that asked for it is ending, and a job that starts
    // after it would be cut off with its temporary file left behind.
    if (abandoned_) return {false, {}};
    const ScopeExit clearTaskbar{[&] { taskbar_.Clear(); }};
    // Writing from before the worker starts until it has ended (or never started).
    const auto writtenOrNot = [this] {
        {
            const std::lock_guard lock(mutex_);
            writing_ = false;
        }
        ended_.notify_all();
    };
    {
        const std::lock_guard lock(mutex_);
        writing_ = true;
    }
    const ScopeExit notWriting{writtenOrNot};
    try {
        application_.HandleMessagesWhile(
            [&](const IApplication::SignalFunction& signal) {
                const ScopeExit written{writtenOrNot};
                // Each report wakes the window, so the taskbar shows the progress as it happens.
                options.progress = [&](std::uint64_t d, std::uint64_t t) {
                    if (abandoned_) throw JobAbandoned();
                    total = t;
                    done = d;
                    signal();
                };
                try {
                    outcome = zip::WriteArchive(job.archivePath, job.files, options);
                } catch (const std::exception& error) {
                    outcome.ok = false;
                    outcome.message = ArchiveNotCreated(error.what());
                }
            },
            [&] {
                if (total > 0) taskbar_.Show(done, total);
            });
    } catch (const std::system_error& error) {
        // no thread to pack on: a failed job, not the end of the program
        return {false, ArchiveNotCreated(error.what())};
    }
    return {outcome.ok, outcome.message};
}

void EngineAdapter::Abandon() {
    abandoned_ = true;
    std::unique_lock lock(mutex_);
    ended_.wait_for(lock, kAbandonWait, [this] { return !writing_; });
}

// A character the archive cannot hold exactly would become "?" or a look-alike, and then other
// passwords would open it too; a password too long for the common readers would open it nowhere.
EncodedPassword EngineAdapter::EncodePassword(const Secret& typed, zip::Encryption encryption) const {
    auto bytes = encoder_(typed);
    if (!bytes) return {std::nullopt, kPasswordNotInCodePage};
    if (encryption == zip::Encryption::Aes256 && bytes->Size() > zip::kMaxAesPasswordBytes) {
        return {std::nullopt, kPasswordTooLong};
    }
    return {std::move(bytes), {}};
}

}  // namespace pakto
