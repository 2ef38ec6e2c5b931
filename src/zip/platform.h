#pragma once
// The operating system's files, time zone and random generator behind the writer's interfaces.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/secret.h"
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

// From now on an interrupt (Ctrl+C, SIGTERM, SIGHUP, SIGQUIT; on Windows Ctrl+C, Ctrl+Break and closing the
// console) removes the temporary file being written before the process ends as it would have.
// For pakto-zip: the window ends its jobs itself.
void RemoveTemporaryFileOnInterrupt();

// Which file a path names, however the path is written (case, short names, links, "." and ".."):
// volume serial and file id on Windows, device and inode on POSIX, with size and last write time. This alone decides "same
// file" everywhere: the listed-file guard, duplicate entries, the archive that would replace an
// input and the deletion after the hand-off. Empty when nothing can be opened at the path.
std::optional<FileIdentity> IdentifyFile(const std::string& path);

// The path with its last component as the file system names it: on Windows a short 8.3 name gives
// way to the long one (GetLongPathNameW); elsewhere, and where nothing is found, the path as it is.
std::string LongName(const std::string& path);

// The password as the bytes readers on this system expect: on Windows the ANSI code page, and
// nothing when a character has no exact place in it (no look-alike, no "?"); elsewhere the bytes
// as given.
std::optional<Secret> PasswordBytes(const Secret& utf8);

// From the operating system's generator; throws IoError.
void RandomBytes(std::span<std::uint8_t> out);

// The processors this process may run on: its CPU affinity, and on Linux its cgroup's CPU quota.
// At least 1.
unsigned AvailableCpus();

// The processors a cgroup's CPU quota amounts to, rounded up, from cgroup v2's cpu.max ("150000
// 100000") or v1's quota and period joined the same way; none for "max", -1 or anything unreadable.
std::optional<unsigned> CpusOfQuota(std::string_view quotaAndPeriod);

// A local date and time in the DOS layout (date in the high half), clamped to 1980..2107.
std::uint32_t DosTime(int year, int month, int day, int hour, int minute, int second);

}  // namespace pakto::zip
