#include "platform/win32/message_files.h"

#include <algorithm>
#include <cctype>
#include <chrono>

#include "common/messages.h"
#include "platform/win32/handles.h"
#include "platform/win32/services.h"
#include "platform/win32/text.h"
#include "zip/platform.h"

namespace pakto::win32 {
namespace {

constexpr std::uint64_t kTicksPerSecond = 10'000'000;
constexpr std::uint64_t kUnixEpochTicks = 116'444'736'000'000'000;  // 1970-01-01 in FILETIME ticks

std::uint64_t Ticks(const FILETIME& time) { return (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime; }

std::uint64_t TicksNow() {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    return Ticks(now);
}

class ArchiveReader : public IArchiveReader {
public:
    explicit ArchiveReader(std::unique_ptr<zip::IInputFile> file) : file_(std::move(file)) {}
    std::size_t Read(std::span<std::uint8_t> buffer) override {
        try {
            return file_->Read(buffer);
        } catch (const zip::IoError& error) {
            throw MessageFileError(error.what());
        }
    }

private:
    std::unique_ptr<zip::IInputFile> file_;
};

constexpr auto kAbandonWait = std::chrono::seconds(4);

// Written under a temporary name beside the message name, which it takes complete.
class MessageFileWriter : public IMessageFileWriter {
public:
    MessageFileWriter(std::unique_ptr<zip::ArchiveFile> file, std::string path, MessageFiles::Writing& writing)
        : file_(std::move(file)), path_(std::move(path)), writing_(writing) {
        const std::lock_guard lock(writing_.mutex);
        ++writing_.open;
    }
    ~MessageFileWriter() override {
        // the temporary file goes first: Abandon returns once it is gone
        file_.reset();
        const std::lock_guard lock(writing_.mutex);
        --writing_.open;
        writing_.closed.notify_all();
    }
    MessageFileWriter(const MessageFileWriter&) = delete;
    MessageFileWriter& operator=(const MessageFileWriter&) = delete;

    void Write(std::string_view text) override {
        ThrowIfAbandoned();
        try {
            file_->WriteAt(written_, std::span{reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
        } catch (const zip::IoError& error) {
            throw MessageFileError(error.what());
        }
        written_ += text.size();
    }
    std::string Commit() override {
        ThrowIfAbandoned();
        try {
            file_->Commit();
        } catch (const zip::IoError& error) {
            throw MessageFileError(error.what());
        }
        return path_;
    }

private:
    void ThrowIfAbandoned() const {
        if (writing_.abandoned) throw MessageFileError(kMessageAbandoned);
    }

    std::unique_ptr<zip::ArchiveFile> file_;
    std::string path_;
    MessageFiles::Writing& writing_;
    std::uint64_t written_ = 0;
};

// "C:\..." or "\\server\...": anything else depends on the current folder.
bool IsFullPath(const std::string& path) {
    const bool drive = path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
                       path[2] == '\\';
    return drive || path.starts_with("\\\\");
}

struct FindCloseTraits {
    using Handle = HANDLE;
    static Handle Invalid() { return INVALID_HANDLE_VALUE; }
    static void Close(Handle handle) { ::FindClose(handle); }
};
using UniqueFind = UniqueAny<FindCloseTraits>;

}  // namespace

MessageFiles::MessageFiles() : folder_(FileSystem{}.TempDirectory() + kMessageFolderName + "\\") {}

std::unique_ptr<IArchiveReader> MessageFiles::OpenArchive(const std::string& path) {
    try {
        zip::FileInfo info;
        return std::make_unique<ArchiveReader>(zip::MakeFileSource()->Open(path, info));
    } catch (const zip::IoError& error) {
        throw MessageFileError(error.what());
    }
}

std::unique_ptr<IMessageFileWriter> MessageFiles::CreateMessageFile() {
    if (writing_.abandoned) throw MessageFileError(kMessageAbandoned);
    if (!IsFullPath(folder_)) throw MessageFileError(kNoTemporaryFolder);
    // an existing folder is fine; anything else shows when the file is created in it
    CreateDirectoryW(Widen(folder_).c_str(), nullptr);
    try {
        std::uint64_t random = 0;
        zip::RandomBytes(std::span{reinterpret_cast<std::uint8_t*>(&random), sizeof random});
        const std::string path = folder_ + MessageFileName(random);
        return std::make_unique<MessageFileWriter>(zip::ArchiveFile::CreateBeside(path), path, writing_);
    } catch (const zip::IoError& error) {
        throw MessageFileError(error.what());
    }
}

void MessageFiles::RemoveMessageFilesOlderThan(std::chrono::seconds age) {
    if (!IsFullPath(folder_)) return;
    const std::uint64_t now = TicksNow();
    const std::uint64_t ageTicks = static_cast<std::uint64_t>(age.count()) * kTicksPerSecond;
    WIN32_FIND_DATAW found{};
    const UniqueFind find{FindFirstFileExW(Widen(folder_ + "*").c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr, 0)};
    if (!find) return;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        if (!IsMessageFolderFileName(Narrow(found.cFileName))) continue;
        // a file from the future (a clock put back) waits until it is an hour old by the clock
        const std::uint64_t written = std::max(Ticks(found.ftLastWriteTime), Ticks(found.ftCreationTime));
        if (now < written || now - written < ageTicks) continue;
        DeleteFileW((Widen(folder_) + found.cFileName).c_str());
    } while (FindNextFileW(find.get(), &found));
}

std::int64_t MessageFiles::UnixTimeNow() const {
    return static_cast<std::int64_t>((TicksNow() - kUnixEpochTicks) / kTicksPerSecond);
}

void MessageFiles::Abandon() {
    writing_.abandoned = true;
    std::unique_lock lock(writing_.mutex);
    writing_.closed.wait_for(lock, kAbandonWait, [this] { return writing_.open == 0; });
}

void MessageFiles::Remove(const std::string& messagePath) {
    DeleteFileW(Widen(messagePath).c_str());
}

}  // namespace pakto::win32
