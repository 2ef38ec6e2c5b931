// Replays every kept fuzz input (corpora and former crashes) through the fuzz targets' property
// checks, without libFuzzer, so that a fault found once stays fixed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "properties.h"

namespace pakto::fuzz {
namespace {

class ReplayTest : public ::testing::TestWithParam<NamedProperty> {};

TEST_P(ReplayTest, EveryKeptInputKeepsItsProperties) {
    const auto [name, check] = GetParam();
    int replayed = 0;
    for (const char* kind : {"corpus", "crashes"}) {
        const std::filesystem::path folder = std::filesystem::path(PAKTO_FUZZ_DIR) / kind / name;
        if (!std::filesystem::is_directory(folder)) continue;
        for (const auto& file : std::filesystem::directory_iterator(folder)) {
            std::ifstream in(file.path(), std::ios::binary);
            const std::vector<std::uint8_t> input{std::istreambuf_iterator<char>(in), {}};
            EXPECT_EQ(check(input), "") << file.path().filename();
            ++replayed;
        }
    }
    EXPECT_GT(replayed, 0) << "no kept inputs for " << name;
}

INSTANTIATE_TEST_SUITE_P(Fuzz, ReplayTest, ::testing::ValuesIn(kProperties),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pakto::fuzz
