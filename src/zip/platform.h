#pragma once
// The operating system's files, time zone and random generator behind the writer's interfaces.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "zip/io.h"

namespace pakto::zip {

std::unique_ptr<IInputSource> MakeFileSource();

// A temporary file beside the target that becomes the target only on Commit; otherwise it is
// removed when this goes.
class ArchiveFile : public IOutput {
public:
    static std::unique_ptr<ArchiveFile> CreateBeside(const std::string& target);  // throws IoError
    virtual void Commit() = 0;                                                    // throws IoError
};

// From the operating system's generator; throws IoError.
void RandomBytes(std::span<std::uint8_t> out);

// A local date and time in the DOS layout (date in the high half), clamped to 1980..2107.
std::uint32_t DosTime(int year, int month, int day, int hour, int minute, int second);

}  // namespace pakto::zip
