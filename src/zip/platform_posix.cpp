#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <thread>
#include <optional>

#include "common/messages.h"
#include "zip/names.h"
#include "zip/platform.h"

namespace pakto::zip {
namespace {

[[noreturn]] void ThrowErrno(int error = errno) { throw IoError(std::strerror(error)); }

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { Close(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }
    int Close() {
        const int result = fd_ >= 0 ? ::close(fd_) : 0;
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

std::uint64_t FileTimeTicks(const timespec& t) {
    constexpr std::int64_t kEpochDifference = 11644473600;  // seconds from 1601 to 1970
    const std::int64_t seconds = static_cast<std::int64_t>(t.tv_sec) + kEpochDifference;
    return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds) * 10000000 + static_cast<std::uint64_t>(t.tv_nsec) / 100;
}

std::uint32_t LocalDosTime(std::time_t t) {
    std::tm local{};
    if (!localtime_r(&t, &local)) return DosTime(1980, 1, 1, 0, 0, 0);
    return DosTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

FileStamp StampOf(const struct stat& st) {
    return {FileTimeTicks(st.st_mtim), FileTimeTicks(st.st_ctim), static_cast<std::uint64_t>(st.st_size)};
}

void CheckRegular(const struct stat& st) {
    if (S_ISDIR(st.st_mode)) throw IoError(kIsFolder);
    if (!S_ISREG(st.st_mode)) throw IoError(kNotRegularFile);
}

class PosixInputFile : public IInputFile {
public:
    explicit PosixInputFile(int fd) : fd_(fd) {}
    std::size_t Read(std::span<std::uint8_t> buffer) override {
        for (;;) {
            const ssize_t n = ::read(fd_.Get(), buffer.data(), buffer.size());
            if (n >= 0) return static_cast<std::size_t>(n);
            if (errno != EINTR) ThrowErrno();
        }
    }
    std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
        for (;;) {
            const ssize_t n = ::pread(fd_.Get(), buffer.data(), buffer.size(), static_cast<off_t>(offset));
            if (n >= 0) return static_cast<std::size_t>(n);
            if (errno != EINTR) ThrowErrno();
        }
    }
    FileStamp Stamp() override {
        struct stat st {};
        if (::fstat(fd_.Get(), &st) != 0) ThrowErrno();
        return StampOf(st);
    }

private:
    Descriptor fd_;
};

class PosixSource : public IInputSource {
public:
    std::unique_ptr<IInputFile> Open(const std::string& path, FileInfo& info) override {
        // packing should not count as access; the flag is only allowed on one's own files. Without
        // blocking: opening a FIFO would wait for a writer before it could be refused (reading a
        // regular file ignores the flag)
        constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
        int fd = ::open(path.c_str(), kFlags | O_NOATIME);
        if (fd < 0 && errno == EPERM) fd = ::open(path.c_str(), kFlags);
        if (fd < 0) ThrowErrno();
        auto file = std::make_unique<PosixInputFile>(fd);
        struct stat st {};
        if (::fstat(fd, &st) != 0) ThrowErrno();
        CheckRegular(st);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        info.size = static_cast<std::uint64_t>(st.st_size);
        info.times.modified = FileTimeTicks(st.st_mtim);
        info.changed = FileTimeTicks(st.st_ctim);
        // the change time is no creation time; the birth time would differ from what Pakto under Wine
        // writes for the same file, and tell when the file came to this disk
        info.times.created = info.times.modified;
        info.dosTime = LocalDosTime(st.st_mtim.tv_sec);
        info.attributes = 0;
        if ((st.st_mode & 0222) == 0) info.attributes |= kAttributeReadOnly;
        // as Wine and Samba show them
        if (BareName(path).starts_with('.')) info.attributes |= kAttributeHidden;
        return file;
    }

    std::uint64_t Size(const std::string& path) override {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) ThrowErrno();
        CheckRegular(st);
        return static_cast<std::uint64_t>(st.st_size);
    }

    std::optional<FileIdentity> Identity(const std::string& path) override { return IdentifyFile(path); }
};

// The temporary file being written, for the interrupt handler, which may only read plain memory:
// free, being filled, or set.
std::atomic<int> pendingState{0};
char pendingTemp[PATH_MAX];

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Holds the interrupts back while it lives, so a temporary file and its note come and go together.
class InterruptsHeld {
public:
    InterruptsHeld() {
        sigset_t set;
        sigemptyset(&set);
        for (const int signal : kInterrupts) sigaddset(&set, signal);
        pthread_sigmask(SIG_BLOCK, &set, &saved_);
    }
    ~InterruptsHeld() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;

private:
    sigset_t saved_;
};

// Only one at a time is noted; pakto-zip writes one archive.
bool NotePending(const std::string& temp) {
    int free = 0;
    if (temp.size() >= sizeof pendingTemp || !pendingState.compare_exchange_strong(free, 1)) return false;
    std::memcpy(pendingTemp, temp.c_str(), temp.size() + 1);
    pendingState = 2;
    return true;
}

void OnInterrupt(int signal) {
    const int saved = errno;
    if (pendingState.load() == 2) ::unlink(pendingTemp);
    // ends the process as the signal would have: the shell sees 128 + signal
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);
    errno = saved;
}

class PosixArchiveFile : public ArchiveFile {
public:
    PosixArchiveFile(std::string target, std::string temp, int fd, std::optional<mode_t> mode, bool noted)
        : target_(std::move(target)), temp_(std::move(temp)), fd_(fd), mode_(mode), noted_(noted) {}
    ~PosixArchiveFile() override {
        const InterruptsHeld held;
        if (!committed_) {
            fd_.Close();
            ::unlink(temp_.c_str());
        }
        if (noted_) pendingState = 0;
    }

    void WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data) override {
        while (!data.empty()) {
            const ssize_t n = ::pwrite(fd_.Get(), data.data(), data.size(), static_cast<off_t>(offset));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) ThrowErrno(n < 0 ? errno : ENOSPC);
            data = data.subspan(static_cast<std::size_t>(n));
            offset += static_cast<std::uint64_t>(n);
        }
    }

    void Resize(std::uint64_t size) override {
        if (::ftruncate(fd_.Get(), static_cast<off_t>(size)) != 0) ThrowErrno();
    }

    // On disk before it takes the target's name, and the name on disk after: a crash right after
    // "written" must not leave an empty or torn archive at the path.
    void Commit() override {
        // a replaced archive keeps who may read it, where the file system keeps modes at all (FAT,
        // exFAT and SMB mounts with a fixed owner refuse)
        if (mode_ && ::fchmod(fd_.Get(), *mode_) != 0 && errno != EPERM && errno != ENOTSUP) ThrowErrno();
        if (::fsync(fd_.Get()) != 0) ThrowErrno();
        if (fd_.Close() != 0) ThrowErrno();
        {
            const InterruptsHeld held;
            if (::rename(temp_.c_str(), target_.c_str()) != 0) ThrowErrno();
            committed_ = true;
            if (noted_) pendingState = 0;
            noted_ = false;
        }
        // the archive is in place by now; a folder that cannot be synced (some file systems refuse)
        // does not undo that
        const std::string folder = std::filesystem::path(target_).parent_path().string();
        Descriptor directory(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (directory.Get() >= 0) ::fsync(directory.Get());
    }

private:
    std::string target_;
    std::string temp_;
    Descriptor fd_;
    std::optional<mode_t> mode_;  // the replaced file's
    bool noted_;
    bool committed_ = false;
};

}  // namespace

std::unique_ptr<IInputSource> MakeFileSource() { return std::make_unique<PosixSource>(); }

std::optional<FileIdentity> IdentifyFile(const std::string& path) {
    struct stat status {};
    if (path.empty() || ::stat(path.c_str(), &status) != 0) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino), 0,
                        static_cast<std::uint64_t>(status.st_size), FileTimeTicks(status.st_mtim)};
}

std::string LongName(const std::string& path) { return path; }

std::optional<Secret> PasswordBytes(const Secret& utf8) { return Secret(utf8.View()); }

// A short name of its own in the target's folder: the target's name plus a suffix could pass the
// file system's limit on names.
std::unique_ptr<ArchiveFile> ArchiveFile::CreateBeside(const std::string& target) {
    std::optional<mode_t> mode;
    struct stat status {};
    if (::stat(target.c_str(), &status) == 0 && S_ISREG(status.st_mode)) mode = status.st_mode & 07777;
    // while it is written, no one reads more of it than of the archive it replaces
    const mode_t createMode = mode ? 0600 : 0666;
    for (int attempt = 0;; ++attempt) {
        std::uint8_t random[4];
        RandomBytes(random);
        char name[32];
        std::snprintf(name, sizeof name, ".pakto-%02x%02x%02x%02x.tmp", random[0], random[1], random[2], random[3]);
        std::string temp = (std::filesystem::path(target).parent_path() / name).string();
        const InterruptsHeld held;
        const int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, createMode);
        if (fd >= 0) {
            const bool noted = NotePending(temp);
            return std::make_unique<PosixArchiveFile>(target, std::move(temp), fd, mode, noted);
        }
        if (errno != EEXIST || attempt == 10) ThrowErrno();
    }
}

void RemoveTemporaryFileOnInterrupt() {
    for (const int signal : kInterrupts) {
        struct sigaction previous {};
        if (::sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;
        struct sigaction handler {};
        handler.sa_handler = OnInterrupt;
        sigemptyset(&handler.sa_mask);
        for (const int other : kInterrupts) sigaddset(&handler.sa_mask, other);
        ::sigaction(signal, &handler, nullptr);
    }
}

namespace {

// The start of a small file of the kernel's, read without streams: asked once per job.
std::optional<std::string> SmallFile(const std::string& path) {
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0) return std::nullopt;
    std::string text(4096, '\0');
    const ssize_t n = ::read(fd.Get(), text.data(), text.size());
    if (n <= 0) return std::nullopt;
    text.resize(static_cast<std::size_t>(n));
    return text;
}

std::optional<std::string> FirstLine(const std::string& path) {
    auto text = SmallFile(path);
    if (text) text->resize(text->find('\n') == std::string::npos ? text->size() : text->find('\n'));
    return text;
}

// The tightest CPU quota of the process's cgroup and those above it (v2), or of the v1 cpu controller.
std::optional<unsigned> CgroupCpus() {
    std::optional<unsigned> cpus;
    const auto tighten = [&](std::optional<unsigned> limit) {
        if (limit && (!cpus || *limit < *cpus)) cpus = limit;
    };
    const std::string membership = SmallFile("/proc/self/cgroup").value_or("");
    for (std::size_t at = 0; at < membership.size();) {
        const std::size_t end = std::min(membership.find('\n', at), membership.size());
        const std::string line = membership.substr(at, end - at);
        at = end + 1;
        if (!line.starts_with("0::")) continue;
        for (std::filesystem::path group = line.substr(3);; group = group.parent_path()) {
            const auto max = FirstLine("/sys/fs/cgroup" + group.string() + "/cpu.max");
            if (max) tighten(CpusOfQuota(*max));
            if (group == group.parent_path() || group.empty()) break;
        }
    }
    const auto quota = FirstLine("/sys/fs/cgroup/cpu/cpu.cfs_quota_us");
    const auto period = FirstLine("/sys/fs/cgroup/cpu/cpu.cfs_period_us");
    if (quota && period) tighten(CpusOfQuota(*quota + " " + *period));
    return cpus;
}

}  // namespace

unsigned AvailableCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    unsigned cpus = ::sched_getaffinity(0, sizeof set, &set) == 0 ? static_cast<unsigned>(CPU_COUNT(&set))
                                                                   : std::thread::hardware_concurrency();
    if (const auto limit = CgroupCpus()) cpus = std::min(cpus, *limit);
    return std::max(1u, cpus);
}

void RandomBytes(std::span<std::uint8_t> out) {
    while (!out.empty()) {
        const ssize_t n = ::getrandom(out.data(), out.size(), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ThrowErrno();
        out = out.subspan(static_cast<std::size_t>(n));
    }
}

}  // namespace pakto::zip
