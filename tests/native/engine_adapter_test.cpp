#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include <unistd.h>

#include "archive/engine_adapter.h"
#include "fakes/fake_platform.h"

namespace pakto {
namespace {

namespace fs = std::filesystem;

class NoTaskbar : public ITaskbarProgress {
public:
    void Show(std::uint64_t, std::uint64_t) override {}
    void Clear() override {}
};

// The session that asked for the abandon is ending: a job that starts after it, as one whose files were
// still being checked does, would be cut off by Windows with its temporary file left behind.
TEST(EngineAdapterTest, AnAbandonStandsForEveryLaterJob) {
    const fs::path folder = fs::temp_directory_path() / ("pakto-adapter-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const struct Cleanup {
        fs::path path;
        ~Cleanup() { fs::remove_all(path); }
    } cleanup{folder};
    std::ofstream(folder / "brief.txt") << "Brief";

    fakes::FakeApplication application;
    NoTaskbar taskbar;
    EngineAdapter adapter{application, taskbar, [](const Secret& typed) { return std::optional<Secret>(Secret(typed.View())); }};
    const auto job = [&] {
        ZipJob job;
        job.archivePath = (folder / "files.zip").string();
        job.files = {(folder / "brief.txt").string()};
        return job;
    };
    ASSERT_TRUE(adapter.Add(job()).ok);
    fs::remove(folder / "files.zip");

    adapter.Abandon();  // no job in progress: returns at once
    EXPECT_FALSE(adapter.Add(job()).ok);
    EXPECT_FALSE(adapter.Add(job()).ok);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);  // brief.txt alone
}

}  // namespace
}  // namespace pakto
