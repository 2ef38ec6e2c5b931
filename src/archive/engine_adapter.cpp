#include "archive/engine_adapter.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <future>
#include <system_error>
#include <thread>

#include "archive/secret.h"
#include "zip/archive_writer.h"
#include "zip/platform.h"

namespace pakto {

EngineAdapter::EngineAdapter(IApplication& application, ITaskbarProgress& taskbar, PasswordEncoder encoder)
    : application_(application), taskbar_(taskbar), encoder_(std::move(encoder)) {}

ZipOutcome EngineAdapter::Add(const ZipJob& job) {
    zip::Options options;
    options.level = job.level;
    options.encryption = job.encryption == ZipEncryption::ZipCrypto ? zip::Encryption::ZipCrypto : zip::Encryption::Aes256;
    if (job.password) {
        options.password = encoder_(*job.password);
        if (!options.password) return {false, zip::kPasswordNotInCodePage};
    }
    std::atomic<std::uint64_t> done{0}, total{0};
    options.progress = [&](std::uint64_t d, std::uint64_t t) {
        total = t;
        done = d;
    };

    std::promise<zip::Result> promise;
    auto result = promise.get_future();
    std::thread worker;
    try {
        worker = std::thread([&] {
            try {
                promise.set_value(zip::WriteArchive(job.archivePath, job.files, options));
            } catch (const std::exception& error) {
                zip::Result failure;
                failure.message = std::string("Das Archiv konnte nicht erstellt werden: ") + error.what();
                promise.set_value(failure);
            }
        });
    } catch (const std::system_error& error) {
        // no thread to pack on: a failed job, not the end of the program
        if (options.password) WipeSecret(*options.password);
        return {false, std::string("Das Archiv konnte nicht erstellt werden: ") + error.what()};
    }
    while (result.wait_for(std::chrono::milliseconds(15)) != std::future_status::ready) {
        application_.ProcessMessages();
        if (total > 0) taskbar_.Show(done, total);
    }
    worker.join();
    taskbar_.Clear();
    if (options.password) WipeSecret(*options.password);
    const zip::Result outcome = result.get();
    return {outcome.ok, outcome.message};
}

bool EngineAdapter::AcceptsPassword(const std::string& password) const {
    auto bytes = encoder_(password);
    if (!bytes) return false;
    WipeSecret(*bytes);
    return true;
}

}  // namespace pakto
