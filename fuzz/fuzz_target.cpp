// One libFuzzer target per property; the executable's name (fuzz_<property>) chooses which.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "properties.h"

namespace {

pakto::fuzz::Property chosen = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    std::string self = (*argv)[0];
    self = self.substr(self.find_last_of('/') + 1);
    for (const auto& property : pakto::fuzz::kProperties)
        if (self == "fuzz_" + std::string(property.name)) chosen = property.check;
    if (!chosen) {
        std::fprintf(stderr, "no property for %s\n", self.c_str());
        std::exit(2);
    }
    (void)argc;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string failure = chosen({data, size});
    if (!failure.empty()) {
        std::fprintf(stderr, "property failed: %s\n", failure.c_str());
        std::abort();
    }
    return 0;
}
