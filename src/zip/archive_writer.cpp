// The writer is a pipeline of three parts:
//
// - The reader, on the calling thread, opens the planned files in list order and cuts each into
//   blocks of kBlockSize; a block to deflate carries the previous block's last 32 KiB as its
//   dictionary. A ZipCrypto entry is read once before, for the CRC its header's check byte needs.
// - The workers, one Deflater each, take blocks in any order: the block's CRC, its deflate (ending
//   on a byte boundary with a sync flush unless it is the entry's last), and for an AES entry's
//   first block the key derivation, which costs more than a small file's deflate.
// - The ordered writer (Assembler), again on the calling thread, waits for the blocks in the order
//   they were read: it writes the local header, runs the cipher and its MAC (stream state that only
//   an ordered pass can keep), joins the CRCs with crc32_combine, patches the header's sizes after
//   the data and collects the central directory.
//
// The bytes do not depend on the number of threads: the blocks' bounds are fixed, each block's
// deflate depends only on its data and dictionary, every choice between deflating and storing is
// made from the data alone, and the writer takes the blocks in read order. Only the salts and the
// ZipCrypto header are random, in every run.
//
// Memory is bounded by what is in flight, not by the files: the reader stops at 4 * threads + 4
// blocks or max(4, threads) MiB of blocks not yet written (WritePlanned), counting each block's data,
// its 32 KiB dictionary and, once deflated, its packed bytes (kept to about their size), and threads
// are at most kMaxThreads whatever is asked, so at most 16 MiB are in flight; each worker adds its
// deflater, the output buffer holds 1 MiB and a stored rewrite copies through kCopyBuffer. What
// grows with the entries is the plan (8 bytes each) and the central directory, kept in 256 KiB
// pieces. bench/zip_bench measures both against its targets: peak memory in all and bytes per entry.
//
// An entry is stored rather than deflated when its name has a store suffix; when it takes more than
// one block and the probe finds all its samples incompressible (up to 16, spread over the file,
// read before the file is read for its blocks); when a single block does not shrink; and when all
// the blocks of a larger entry together did not shrink it: then the writer rewinds to the entry's
// local header, reads the file again, unchanged, and writes it stored, under a fresh AES key, so no
// key stream covers two texts.

#include "zip/archive_writer.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <limits>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "common/messages.h"
#include "common/utf8.h"
#include "zip/crypto.h"
#include "zip/deflate_blocks.h"
#include "zip/format.h"
#include "zip/io.h"
#include "zip/names.h"
#include "zip/platform.h"

namespace pakto::zip {
namespace {

// Fixed, so the bytes do not depend on the number of threads.
constexpr std::size_t kBlockSize = 512 * 1024;
constexpr std::size_t kCopyBuffer = 256 * 1024;
// Each worker keeps its deflater, and the data in flight grows with the workers: more than this
// many would cost memory without more speed, as the reader alone feeds them.
constexpr unsigned kMaxThreads = 16;
constexpr auto kProgressInterval = std::chrono::milliseconds(50);

// A file that could not be read, or changed while it was.
struct ReadFailure {
    std::string path;
    std::string cause;
};

// An entry as the plan has it: which listed file, under which name. Kept for every entry until the
// archive is written, so it stays small; the name is the file's bare name, numbered when needed.
struct PlannedEntry {
    std::uint32_t file = 0;    // index in the file list
    std::uint32_t number = 0;  // the n of " (n)" that sets the name apart; 0 for none
};

struct Plan {
    std::vector<PlannedEntry> entries;
    std::uint64_t total = 0;  // bytes to read
};

// An entry while it is read and written; only a few exist at a time.
struct Entry {
    std::string path;
    EntryRecord record;
    FileStamp stamp;  // when first opened: any later look must find the same
    bool deflate = false;
    bool multiBlock = false;
    std::uint32_t expectedCrc = 0;  // ZipCrypto's check byte needs it before the data
    std::array<std::uint8_t, kAesSaltSize> salt{};
    std::optional<AesKeys> keys;  // derived by the worker of the first block
};

struct Block {
    std::shared_ptr<Entry> entry;
    bool first = false;
    bool last = false;
    bool deflate = false;
    std::vector<std::uint8_t> dictionary;
    std::vector<std::uint8_t> data;
    std::vector<std::uint8_t> packed;
    // results
    bool stored = false;
    std::uint32_t crc = 0;
    std::exception_ptr error;
    bool done = false;
};

void Process(Block& block, Deflater* deflater, std::string_view password) {
    Entry& entry = *block.entry;
    block.crc = Crc32(block.data);
    if (block.first && entry.record.cipher == Cipher::Aes) entry.keys = DeriveAesKeys(password, entry.salt);
    block.stored = !block.deflate;
    if (block.stored) return;
    const bool whole = block.first && block.last;
    deflater->Compress(block.dictionary, block.data, block.last, block.packed);
    if (whole && block.packed.size() >= block.data.size()) {
        block.stored = true;
        block.packed = {};
    }
}

class WorkerPool {
public:
    // A thread that cannot be started (no memory for its stack, a process limit) fails the job,
    // once the threads already running have ended.
    WorkerPool(unsigned threads, int level, std::string_view password) : level_(level), password_(password) {
        try {
            workers_.reserve(threads);
            for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this] { Run(); });
        } catch (const std::system_error& error) {
            Stop();
            throw std::runtime_error(NoPackingThread(error.what()));
        } catch (...) {
            Stop();
            throw;
        }
    }
    ~WorkerPool() { Stop(); }
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void Submit(std::shared_ptr<Block> block) {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(block));
        }
        work_.notify_one();
    }

    void Wait(const Block& block) {
        std::unique_lock lock(mutex_);
        finished_.wait(lock, [&] { return block.done; });
    }

    // The deflated bytes of blocks done and not yet given back by Release.
    std::uint64_t PackedBytes() {
        std::lock_guard lock(mutex_);
        return packedBytes_;
    }
    void Release(const Block& block) {
        std::lock_guard lock(mutex_);
        packedBytes_ -= block.packed.size();
    }

private:
    void Stop() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        work_.notify_all();
        for (auto& worker : workers_) worker.join();
        workers_.clear();
    }

    void Run() {
        std::unique_ptr<Deflater> deflater;
        for (;;) {
            std::shared_ptr<Block> block;
            {
                std::unique_lock lock(mutex_);
                work_.wait(lock, [&] { return stop_ || !queue_.empty(); });
                if (stop_) return;
                block = std::move(queue_.front());
                queue_.pop_front();
            }
            try {
                if (!deflater && block->deflate) deflater = std::make_unique<Deflater>(level_);
                Process(*block, deflater.get(), password_);
            } catch (...) {
                block->error = std::current_exception();
            }
            {
                std::lock_guard lock(mutex_);
                block->done = true;
                packedBytes_ += block->packed.size();
            }
            finished_.notify_all();
        }
    }

    int level_;
    std::string_view password_;
    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable finished_;
    std::deque<std::shared_ptr<Block>> queue_;
    bool stop_ = false;
    std::uint64_t packedBytes_ = 0;
    std::vector<std::thread> workers_;
};

// Collects small writes; patches of bytes still held are made in memory.
class BufferedOutput {
public:
    explicit BufferedOutput(IOutput& output) : output_(output) { buffer_.reserve(kCapacity); }

    std::uint64_t Position() const { return start_ + buffer_.size(); }

    void Write(std::span<const std::uint8_t> data) {
        if (buffer_.size() + data.size() > kCapacity) Flush();
        if (data.size() >= kCapacity) {
            output_.WriteAt(start_, data);
            start_ += data.size();
        } else {
            buffer_.insert(buffer_.end(), data.begin(), data.end());
        }
    }

    void WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data) {
        if (offset >= start_ && offset + data.size() <= Position()) {
            std::copy(data.begin(), data.end(), buffer_.begin() + static_cast<std::ptrdiff_t>(offset - start_));
            return;
        }
        if (offset + data.size() > start_) Flush();
        output_.WriteAt(offset, data);
    }

    // Later writes go on from offset, which lies before the current position.
    void Rewind(std::uint64_t offset) {
        Flush();
        start_ = offset;
    }

    void Flush() {
        if (buffer_.empty()) return;
        output_.WriteAt(start_, buffer_);
        start_ += buffer_.size();
        buffer_.clear();
    }

private:
    static constexpr std::size_t kCapacity = 1024 * 1024;
    IOutput& output_;
    std::vector<std::uint8_t> buffer_;
    std::uint64_t start_ = 0;
};

std::size_t ReadFully(IInputFile& file, std::span<std::uint8_t> buffer) {
    std::size_t got = 0;
    while (got < buffer.size()) {
        const std::size_t n = file.Read(buffer.subspan(got));
        if (n == 0) break;
        got += n;
    }
    return got;
}

std::size_t ReadFullyAt(IInputFile& file, std::uint64_t offset, std::span<std::uint8_t> buffer) {
    std::size_t got = 0;
    while (got < buffer.size()) {
        const std::size_t n = file.ReadAt(offset + got, buffer.subspan(got));
        if (n == 0) break;
        got += n;
    }
    return got;
}

// Opens an entry's file. The first time it notes what the file is like; any later time the file
// must still be so.
std::unique_ptr<IInputFile> OpenEntry(IInputSource& source, Entry& entry, bool again) {
    try {
        FileInfo info;
        auto file = source.Open(entry.path, info);
        const FileStamp stamp{info.times.modified, info.changed, info.size};
        if (again) {
            if (stamp != entry.stamp) throw ReadFailure{entry.path, kChangedWhileReading};
            return file;
        }
        entry.stamp = stamp;
        entry.record.size = info.size;
        entry.record.dosTime = info.dosTime;
        entry.record.times = info.times;
        entry.record.attributes = info.attributes;
        return file;
    } catch (const IoError& error) {
        throw ReadFailure{entry.path, error.what()};
    }
}

// After reading to the end: a file saved over in place keeps its size but not its last write time,
// and one whose write time was put back still has a new change time.
void CheckUnchanged(IInputFile& file, const Entry& entry) {
    try {
        if (file.Stamp() != entry.stamp) throw ReadFailure{entry.path, kChangedWhileReading};
    } catch (const IoError& error) {
        throw ReadFailure{entry.path, error.what()};
    }
}

// A file gave more bytes than the size it had when opened: it changed, or, when it still says that
// size, the system does not know it (a pseudo-file under /proc says 0).
ReadFailure ReadPastSize(IInputFile& file, const Entry& entry) {
    try {
        if (file.Stamp() == entry.stamp) return {entry.path, kSizeNotKnown};
    } catch (const IoError&) {
    }
    return {entry.path, kChangedWhileReading};
}

// Reads an open file of known size to its end in chunks; the file must end exactly there.
template <typename Sink>
void CopyFile(IInputFile& file, const Entry& entry, Sink&& sink) {
    std::vector<std::uint8_t> buffer(kCopyBuffer);
    std::uint64_t remaining = entry.record.size;
    try {
        for (;;) {
            const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, buffer.size()));
            const std::size_t got = ReadFully(file, std::span(buffer).first(want ? want : 1));
            if (got > remaining) throw ReadPastSize(file, entry);
            if (got < want) throw ReadFailure{entry.path, kChangedWhileReading};
            if (got == 0) break;
            sink(std::span(buffer).first(got));
            remaining -= got;
        }
    } catch (const IoError& error) {
        throw ReadFailure{entry.path, error.what()};
    }
    CheckUnchanged(file, entry);
}

// Samples spread over the file: a picture followed by text is not stored whole for its picture.
bool FileLooksIncompressible(IInputFile& file, const Entry& entry) {
    std::vector<std::uint8_t> sample(kProbeSample);
    try {
        for (const std::uint64_t offset : ProbeOffsets(entry.record.size)) {
            if (ReadFullyAt(file, offset, sample) != sample.size()) throw ReadFailure{entry.path, kChangedWhileReading};
            if (!SampleLooksIncompressible(sample)) return false;
        }
    } catch (const IoError& error) {
        throw ReadFailure{entry.path, error.what()};
    }
    return true;
}

// Reads the planned entries' files in order and cuts them into blocks.
class Reader {
public:
    Reader(IInputSource& source, const std::vector<std::string>& files, const Plan& plan, const Options& options,
           int level, Cipher cipher)
        : source_(source), files_(files), plan_(plan), options_(options), level_(level), cipher_(cipher) {}

    bool HasMore() const { return index_ < plan_.entries.size(); }

    std::shared_ptr<Block> Next() {
        auto block = std::make_shared<Block>();
        if (!entry_) {
            Start();
            block->first = true;
        }
        const auto entry = entry_;
        block->entry = entry;
        block->data.resize(static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, kBlockSize)));
        try {
            if (ReadFully(*file_, block->data) != block->data.size()) throw ReadFailure{entry->path, kChangedWhileReading};
            remaining_ -= block->data.size();
            if (remaining_ == 0) {
                std::uint8_t extra = 0;
                if (file_->Read({&extra, 1}) != 0) throw ReadPastSize(*file_, *entry);
                CheckUnchanged(*file_, *entry);
                file_.reset();
                block->last = true;
                entry_.reset();  // its blocks keep it until written: memory stays flat with many files
                ++index_;
            }
        } catch (const IoError& error) {
            throw ReadFailure{entry->path, error.what()};
        }
        block->deflate = entry->deflate;
        if (block->deflate) {
            block->dictionary = std::move(tail_);
            const std::size_t keep = std::min(block->data.size(), kWindowSize);
            tail_.assign(block->data.end() - static_cast<std::ptrdiff_t>(keep), block->data.end());
        }
        return block;
    }

private:
    void Start() {
        const PlannedEntry& planned = plan_.entries[index_];
        entry_ = std::make_shared<Entry>();
        Entry& entry = *entry_;
        entry.path = files_[planned.file];
        entry.record.name = NumberedName(BareName(entry.path), planned.number);
        entry.record.level = level_;
        entry.record.cipher = cipher_;
        file_ = OpenEntry(source_, entry, false);
        remaining_ = entry.record.size;
        tail_.clear();
        entry.deflate = level_ > 0 && !HasSuffix(entry.record.name, options_.storeSuffixes);
        entry.multiBlock = entry.record.size > kBlockSize;
        // a single block is deflated unprobed: whether it shrank is known as soon as it is done
        if (entry.multiBlock && entry.deflate && FileLooksIncompressible(*file_, entry)) entry.deflate = false;
        entry.record.zip64Sizes = NeedsZip64Sizes(entry.record.size, entry.record.cipher);
        if (entry.record.cipher == Cipher::Aes) RandomBytes(entry.salt);
        if (entry.record.cipher == Cipher::ZipCrypto) {
            std::uint32_t crc = 0;
            CopyFile(*file_, entry, [&](std::span<const std::uint8_t> chunk) { crc = Crc32(chunk, crc); });
            entry.expectedCrc = crc;
            file_ = OpenEntry(source_, entry, true);
        }
    }

    IInputSource& source_;
    const std::vector<std::string>& files_;
    const Plan& plan_;
    const Options& options_;
    int level_;
    Cipher cipher_;
    std::size_t index_ = 0;
    std::shared_ptr<Entry> entry_;
    std::unique_ptr<IInputFile> file_;
    std::uint64_t remaining_ = 0;
    std::vector<std::uint8_t> tail_;
};

// The central directory while it grows: in pieces, so growing never holds it twice.
class DirectoryBytes {
public:
    void Append(std::span<const std::uint8_t> record) {
        if (pieces_.empty() || pieces_.back().size() + record.size() > pieces_.back().capacity()) {
            pieces_.emplace_back();
            pieces_.back().reserve(std::max(kPiece, record.size()));
        }
        pieces_.back().insert(pieces_.back().end(), record.begin(), record.end());
        size_ += record.size();
    }
    std::uint64_t Size() const { return size_; }
    const std::vector<std::vector<std::uint8_t>>& Pieces() const { return pieces_; }

private:
    static constexpr std::size_t kPiece = 256 * 1024;
    std::vector<std::vector<std::uint8_t>> pieces_;
    std::uint64_t size_ = 0;
};

// Writes the finished blocks in order: headers, encryption, the directory.
class Assembler {
public:
    Assembler(IOutput& output, IInputSource& source, std::string_view password)
        : raw_(output), output_(output), source_(source), password_(password) {}

    void Consume(Block& block) {
        if (block.error) std::rethrow_exception(block.error);
        Entry& entry = *block.entry;
        if (block.first) Begin(entry, block.stored ? kMethodStored : kMethodDeflated);
        auto& payload = block.stored ? block.data : block.packed;
        Encrypt(payload);
        output_.Write(payload);
        crc_ = block.first ? block.crc : Crc32Combine(crc_, block.crc, block.data.size());
        if (block.last) End(entry);
    }

    void Finish() {
        const std::uint64_t directoryOffset = output_.Position();
        for (const auto& piece : directory_.Pieces()) output_.Write(piece);
        output_.Write(EndRecords(count_, directoryOffset, directory_.Size()));
        output_.Flush();
        raw_.Resize(output_.Position());
    }

private:
    void Begin(Entry& entry, std::uint16_t method) {
        entry.record.method = method;
        entry.record.localOffset = output_.Position();
        output_.Write(LocalHeader(entry.record));
        if (entry.record.cipher == Cipher::Aes) {
            aes_.emplace(*entry.keys);
            output_.Write(entry.salt);
            output_.Write(entry.keys->verifier);
        } else if (entry.record.cipher == Cipher::ZipCrypto) {
            zipCrypto_.emplace(password_);
            // random bytes, then the CRC's high byte, by which a reader checks the password
            std::array<std::uint8_t, kZipCryptoHeaderSize> header{};
            RandomBytes(std::span(header).first(kZipCryptoHeaderSize - 1));
            header.back() = static_cast<std::uint8_t>(entry.expectedCrc >> 24);
            zipCrypto_->Encrypt(header);
            output_.Write(header);
        }
        payloadStart_ = output_.Position();
    }

    void Encrypt(std::span<std::uint8_t> data) {
        if (aes_) aes_->Encrypt(data);
        if (zipCrypto_) zipCrypto_->Encrypt(data);
    }

    void End(Entry& entry) {
        if (entry.multiBlock && entry.record.method == kMethodDeflated &&
            output_.Position() - payloadStart_ >= entry.record.size)
            RewriteStored(entry);
        if (entry.record.cipher == Cipher::ZipCrypto && crc_ != entry.expectedCrc)
            throw ReadFailure{entry.path, kChangedWhileReading};
        if (aes_) output_.Write(aes_->Finish());
        aes_.reset();
        zipCrypto_.reset();
        entry.keys.reset();
        entry.record.crc = crc_;
        entry.record.compressedSize = output_.Position() - entry.record.localOffset - LocalHeader(entry.record).size();
        output_.WriteAt(entry.record.localOffset, LocalHeader(entry.record));
        record_.clear();
        AppendCentralHeader(record_, entry.record);
        directory_.Append(record_);
        ++count_;
    }

    // Deflate did not pay off over the whole entry: store it instead, over the deflated data.
    void RewriteStored(Entry& entry) {
        aes_.reset();
        zipCrypto_.reset();
        if (entry.record.cipher == Cipher::Aes) {
            RandomBytes(entry.salt);  // a fresh key: the same key stream must not cover other data
            entry.keys = DeriveAesKeys(password_, entry.salt);
        }
        output_.Rewind(entry.record.localOffset);
        Begin(entry, kMethodStored);
        auto file = OpenEntry(source_, entry, true);
        std::uint32_t crc = 0;
        CopyFile(*file, entry, [&](std::span<std::uint8_t> chunk) {
            crc = Crc32(chunk, crc);
            Encrypt(chunk);
            output_.Write(chunk);
        });
        if (crc != crc_) throw ReadFailure{entry.path, kChangedWhileReading};
    }

    IOutput& raw_;
    BufferedOutput output_;
    IInputSource& source_;
    std::string_view password_;
    std::uint64_t payloadStart_ = 0;
    std::uint32_t crc_ = 0;
    std::optional<AesEntryEncryptor> aes_;
    std::optional<ZipCrypto> zipCrypto_;
    std::vector<std::uint8_t> record_;
    DirectoryBytes directory_;
    std::uint64_t count_ = 0;
};

class Progress {
public:
    explicit Progress(const Options& options) : callback_(options.progress) {}
    void Set(std::uint64_t total) { total_ = total; }
    void Add(std::uint64_t bytes) {
        done_ += bytes;
        if (!callback_) return;
        const auto now = std::chrono::steady_clock::now();
        if (now - last_ < kProgressInterval) return;
        last_ = now;
        callback_(std::min(done_, total_), total_);
    }
    void Finish() {
        if (callback_) callback_(total_, total_);
    }

private:
    const std::function<void(std::uint64_t, std::uint64_t)>& callback_;
    std::uint64_t total_ = 0;
    std::uint64_t done_ = 0;
    std::chrono::steady_clock::time_point last_{};
};

Result ReadFailed(const std::string& path, const std::string& cause) {
    return {false, false, path, FileNotRead(path, cause)};
}

Result WriteFailed(const std::string& archive, const std::string& cause) {
    return {false, false, archive, ArchiveNotWritten(archive, cause)};
}

Result Refused(const std::string& file, const std::string& message) { return {false, true, file, message}; }

// Drops later listings of a file listed before under the same name (case aside, and a short 8.3
// name as its long one), however either path is written: the list held it twice. Another name for
// it (a hard link, a symbolic link) is packed under that name, as the user asked for it. Returns
// which to drop.
std::vector<bool> Duplicates(const std::vector<std::string>& files,
                             const std::vector<std::optional<FileIdentity>>& identities) {
    struct Listed {
        std::array<std::uint64_t, 5> key;
        std::uint32_t index;
        auto operator<=>(const Listed&) const = default;
    };
    std::vector<Listed> listed;
    listed.reserve(identities.size());
    for (std::size_t i = 0; i < identities.size(); ++i) {
        const auto& id = identities[i];
        // an unknown identity is the same as nothing, so never a duplicate
        if (id && id->Known())
            listed.push_back({{id->volume, id->indexHigh, id->index, id->size, id->modified},
                              static_cast<std::uint32_t>(i)});
    }
    std::sort(listed.begin(), listed.end());
    std::vector<bool> duplicate(identities.size());
    // names only within a run of one file, in list order: most files are listed once
    for (std::size_t start = 0, end = 0; start < listed.size(); start = end) {
        for (end = start + 1; end < listed.size() && listed[end].key == listed[start].key; ++end) {}
        if (end - start == 1) continue;
        std::vector<std::string> names;
        for (std::size_t i = start; i < end; ++i) {
            std::string name = FoldCase(BareName(LongName(files[listed[i].index])));
            if (std::find(names.begin(), names.end(), name) != names.end()) duplicate[listed[i].index] = true;
            else names.push_back(std::move(name));
        }
    }
    return duplicate;
}

// Everything that can be decided before a byte is written: the password, whether the archive
// would replace one of the files, which files are the same, their names and the bytes to read.
std::optional<Result> MakePlan(IInputSource& source, const std::string& archiveName,
                               const std::optional<FileIdentity>& archive, const std::vector<std::string>& files,
                               const Options& options, Plan& plan) {
    if (options.password && options.password->Empty())
        return Refused({}, kEmptyPassword);
    if (options.password && options.encryption == Encryption::Aes256 &&
        options.password->Size() > kMaxAesPasswordBytes)
        return Refused({}, kPasswordTooLong);
    if (files.size() >= std::numeric_limits<std::uint32_t>::max())
        return WriteFailed(archiveName, kTooManyFiles);
    try {
        std::vector<bool> duplicate;
        {
            std::vector<std::optional<FileIdentity>> identities;
            identities.reserve(files.size());
            for (const auto& path : files) {
                identities.push_back(source.Identity(path));
                if (archive && identities.back() == archive)
                    return Refused(path, ArchiveWouldReplaceFile(archiveName, path));
            }
            duplicate = Duplicates(files, identities);
        }
        const auto nameOf = [&](std::uint32_t id) {
            const PlannedEntry& entry = plan.entries[id];
            return NumberedName(BareName(files[entry.file]), entry.number);
        };
        UniqueNamer namer(nameOf);
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (duplicate[i]) continue;
            const std::string& path = files[i];
            try {
                plan.total += source.Size(path);
            } catch (const IoError& error) {
                return ReadFailed(path, error.what());
            }
            const std::string name = BareName(path);
            if (name.empty())
                return Result{false, false, path, FileWithoutName(path)};
            // names come from POSIX systems too: as they are, recipients on Windows could not unpack them
            if (!IsUtf8(name))
                return Result{false, false, path, FileNameNotUtf8(path)};
            if (!WindowsAllowsName(name))
                return Result{false, false, path, FileNameNotForWindows(path)};
            const auto id = static_cast<std::uint32_t>(plan.entries.size());
            plan.entries.push_back({static_cast<std::uint32_t>(i), namer.Claim(name, id)});
        }
    } catch (const std::bad_alloc&) {
        return WriteFailed(archiveName, kOutOfMemory);
    }
    return std::nullopt;
}

Result WritePlanned(IOutput& output, const std::string& archiveName, IInputSource& source,
                    const std::vector<std::string>& files, const Plan& plan, const Options& options) {
    const int level = options.level >= 0 && options.level <= 9 ? options.level : 6;
    const Cipher cipher = !options.password ? Cipher::None
                          : options.encryption == Encryption::Aes256 ? Cipher::Aes
                                                                      : Cipher::ZipCrypto;
    const std::string_view passwordView = options.password ? options.password->View() : std::string_view{};

    Progress progress(options);
    progress.Set(plan.total);
    try {
        const unsigned threads = std::min(
            kMaxThreads, options.threads ? options.threads : AvailableCpus());
        const std::size_t maxBlocks = 4 * threads + 4;
        const std::uint64_t maxBytes = std::max<std::uint64_t>(4, threads) * 1024 * 1024;

        Assembler assembler(output, source, passwordView);
        Reader reader(source, files, plan, options, level, cipher);
        WorkerPool pool(threads, level, passwordView);
        std::deque<std::shared_ptr<Block>> pending;
        std::uint64_t pendingBytes = 0;
        for (;;) {
            while (reader.HasMore() && pending.size() < maxBlocks && pendingBytes + pool.PackedBytes() < maxBytes) {
                auto block = reader.Next();
                pendingBytes += block->data.size() + block->dictionary.size();
                pending.push_back(block);
                pool.Submit(std::move(block));
            }
            if (pending.empty()) break;
            auto block = std::move(pending.front());
            pending.pop_front();
            pool.Wait(*block);
            assembler.Consume(*block);
            pendingBytes -= block->data.size() + block->dictionary.size();
            pool.Release(*block);
            progress.Add(block->data.size());
        }
        assembler.Finish();
    } catch (const ReadFailure& failure) {
        return ReadFailed(failure.path, failure.cause);
    } catch (const IoError& error) {
        return WriteFailed(archiveName, error.what());
    } catch (const std::bad_alloc&) {
        return WriteFailed(archiveName, kOutOfMemory);
    } catch (const std::exception& error) {
        return WriteFailed(archiveName, error.what());
    }
    progress.Finish();
    return {true, false, {}, {}};
}

}  // namespace

const std::vector<std::string>& DefaultStoreSuffixes() {
    static const std::vector<std::string> suffixes{"gif", "png", "z",   "zip", "zoo", "arc", "lzh", "arj", "taz",
                                                   "tgz", "lha", "rar", "ace", "cab", "gz",  "gzip", "jar"};
    return suffixes;
}

Result WriteArchiveTo(IOutput& output, const std::string& archiveName, IInputSource& source,
                      const std::vector<std::string>& files, const Options& options) {
    Plan plan;
    if (auto failure = MakePlan(source, archiveName, std::nullopt, files, options, plan)) return *failure;
    return WritePlanned(output, archiveName, source, files, plan, options);
}

Result WriteArchive(const std::string& archivePath, const std::vector<std::string>& files, const Options& options) {
    auto source = MakeFileSource();
    Plan plan;
    if (auto failure = MakePlan(*source, archivePath, IdentifyFile(archivePath), files, options, plan)) return *failure;
    std::unique_ptr<ArchiveFile> archive;
    try {
        archive = ArchiveFile::CreateBeside(archivePath);
    } catch (const IoError& error) {
        return WriteFailed(archivePath, error.what());
    }
    Result result = WritePlanned(*archive, archivePath, *source, files, plan, options);
    if (!result.ok) return result;
    try {
        archive->Commit();
    } catch (const IoError& error) {
        return WriteFailed(archivePath, error.what());
    }
    return result;
}

}  // namespace pakto::zip
