#pragma once
// The job's progress on the program's taskbar button.
#include <cstdint>

namespace pakto {

class ITaskbarProgress {
public:
    virtual ~ITaskbarProgress() = default;
    virtual void Show(std::uint64_t done, std::uint64_t total) = 0;
    virtual void Clear() = 0;
};

}  // namespace pakto
