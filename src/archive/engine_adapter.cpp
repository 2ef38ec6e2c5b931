#include "archive/engine_adapter.h"

#include <atomic>
#include <exception>

#include "archive/secret.h"
#include "common/scope_exit.h"
#include "zip/archive_writer.h"

namespace pakto {

EngineAdapter::EngineAdapter(IApplication& application, ITaskbarProgress& taskbar, PasswordEncoder encoder)
    : application_(application), taskbar_(taskbar), encoder_(std::move(encoder)) {}

ZipOutcome EngineAdapter::Add(const ZipJob& job) {
    zip::Options options;
    options.level = job.level;
    options.encryption = job.encryption == ZipEncryption::ZipCrypto ? zip::Encryption::ZipCrypto : zip::Encryption::Aes256;
    const ScopeExit wipe{[&] {
        if (options.password) WipeSecret(*options.password);
    }};
    if (job.password) options.password = encoder_(*job.password);
    std::atomic<std::uint64_t> done{0}, total{0};
    zip::Result outcome;
    const ScopeExit clearTaskbar{[&] { taskbar_.Clear(); }};
    application_.HandleMessagesWhile(
        [&](const IApplication::SignalFunction& signal) {
            // Each report wakes the window, so the taskbar shows the progress as it happens.
            options.progress = [&](std::uint64_t d, std::uint64_t t) {
                total = t;
                done = d;
                signal();
            };
            try {
                outcome = zip::WriteArchive(job.archivePath, job.files, options);
            } catch (const std::exception& error) {
                outcome.ok = false;
                outcome.message = std::string("Das Archiv konnte nicht erstellt werden: ") + error.what();
            }
        },
        [&] {
            if (total > 0) taskbar_.Show(done, total);
        });
    return {outcome.ok, outcome.message};
}

}  // namespace pakto
