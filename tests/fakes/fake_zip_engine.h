#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/zip_engine.h"

namespace pakto::fakes {

// Records each job; `during` runs while the "engine works", as the window's messages would; `write`
// puts the archive of a job that succeeds at its path. Passwords are "encoded" as they are typed.
class FakeZipEngine : public IZipEngine {
public:
    // A job as the engine got it, its password readable for the tests.
    struct Job {
        std::string archivePath;
        std::vector<std::string> files;
        int level = -1;
        std::optional<std::string> password;
        zip::Encryption encryption = zip::Encryption::Aes256;
    };

    ZipOutcome Add(ZipJob job) override {
        jobs.push_back({job.archivePath, job.files, job.level,
                        job.password ? std::optional<std::string>(job.password->View()) : std::nullopt,
                        job.encryption});
        if (during) during();
        // as the engine: an abandoned job leaves nothing, and the abandon stands for every later one
        if (abandoned > 0) return {false, {}};
        if (outcome.ok && write) write(job.archivePath);
        return outcome;
    }
    void Abandon() override { ++abandoned; }
    EncodedPassword EncodePassword(const Secret& typed, zip::Encryption encryption) const override {
        if (refusedPassword && typed.View() == *refusedPassword && encryption == refusedFor) return {std::nullopt, refusal};
        return {Secret(typed.View()), {}};
    }

    std::vector<Job> jobs;
    int abandoned = 0;
    ZipOutcome outcome{true, ""};
    std::function<void()> during;
    std::optional<std::string> refusedPassword;  // refused with refusal, for refusedFor only
    zip::Encryption refusedFor = zip::Encryption::Aes256;
    std::string refusal = "Passwort abgelehnt.";
    std::function<void(const std::string& archivePath)> write;
};

}  // namespace pakto::fakes
