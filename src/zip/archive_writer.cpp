#include "zip/archive_writer.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_set>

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
// Single-block entries at least this large are probed before being deflated whole.
constexpr std::size_t kProbeMinimum = 128 * 1024;
constexpr std::size_t kCopyBuffer = 256 * 1024;
constexpr auto kProgressInterval = std::chrono::milliseconds(50);

const char* const kChangedWhileReading = "Sie wurde während des Packens verändert.";

// A file that could not be read, or changed while it was.
struct ReadFailure {
    std::string path;
    std::string cause;
};

struct Entry {
    std::string path;
    EntryRecord record;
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
    if (whole && block.data.size() >= kProbeMinimum && LooksIncompressible(block.data)) {
        block.stored = true;
        return;
    }
    deflater->Compress(block.dictionary, block.data, block.last, block.packed);
    if (whole && block.packed.size() >= block.data.size()) {
        block.stored = true;
        block.packed = {};
    }
}

class WorkerPool {
public:
    WorkerPool(unsigned threads, int level, std::string_view password) : level_(level), password_(password) {
        for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this] { Run(); });
    }
    ~WorkerPool() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        work_.notify_all();
        for (auto& worker : workers_) worker.join();
    }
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

private:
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

// Opens an entry's file, expecting the size found before (when known).
std::unique_ptr<IInputFile> OpenEntry(IInputSource& source, Entry& entry, std::optional<std::uint64_t> size) {
    try {
        FileInfo info;
        auto file = source.Open(entry.path, info);
        if (size && info.size != *size) throw ReadFailure{entry.path, kChangedWhileReading};
        entry.record.size = info.size;
        entry.record.dosTime = info.dosTime;
        entry.record.times = info.times;
        entry.record.attributes = info.attributes;
        return file;
    } catch (const IoError& error) {
        throw ReadFailure{entry.path, error.what()};
    }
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
            if (got > remaining || (got < want)) throw ReadFailure{entry.path, kChangedWhileReading};
            if (got == 0) return;
            sink(std::span(buffer).first(got));
            remaining -= got;
        }
    } catch (const IoError& error) {
        throw ReadFailure{entry.path, error.what()};
    }
}

// Reads the entries' files in order and cuts them into blocks.
class Reader {
public:
    Reader(IInputSource& source, std::vector<std::shared_ptr<Entry>>& entries, const Options& options, int level)
        : source_(source), entries_(entries), options_(options), level_(level) {}

    bool HasMore() const { return index_ < entries_.size(); }

    std::shared_ptr<Block> Next() {
        auto block = std::make_shared<Block>();
        const auto entry = entries_[index_];
        block->entry = entry;
        if (!file_) {
            Start(*entry);
            block->first = true;
        }
        block->data.resize(static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, kBlockSize)));
        try {
            if (ReadFully(*file_, block->data) != block->data.size()) throw ReadFailure{entry->path, kChangedWhileReading};
            remaining_ -= block->data.size();
            if (remaining_ == 0) {
                std::uint8_t extra = 0;
                if (file_->Read({&extra, 1}) != 0) throw ReadFailure{entry->path, kChangedWhileReading};
                file_.reset();
                block->last = true;
                entries_[index_++].reset();  // its blocks keep it until written: memory stays flat with many files
            }
        } catch (const IoError& error) {
            throw ReadFailure{entry->path, error.what()};
        }
        if (block->first && entry->multiBlock && entry->deflate && LooksIncompressible(block->data))
            entry->deflate = false;
        block->deflate = entry->deflate;
        if (block->deflate) {
            block->dictionary = std::move(tail_);
            const std::size_t keep = std::min(block->data.size(), kWindowSize);
            tail_.assign(block->data.end() - static_cast<std::ptrdiff_t>(keep), block->data.end());
        }
        return block;
    }

private:
    void Start(Entry& entry) {
        file_ = OpenEntry(source_, entry, std::nullopt);
        remaining_ = entry.record.size;
        tail_.clear();
        entry.deflate = level_ > 0 && !HasSuffix(entry.record.name, options_.storeSuffixes);
        entry.multiBlock = entry.record.size > kBlockSize;
        entry.record.zip64Sizes = NeedsZip64Sizes(entry.record.size, entry.record.cipher);
        if (entry.record.cipher == Cipher::Aes) RandomBytes(entry.salt);
        if (entry.record.cipher == Cipher::ZipCrypto) {
            std::uint32_t crc = 0;
            CopyFile(*file_, entry, [&](std::span<const std::uint8_t> chunk) { crc = Crc32(chunk, crc); });
            entry.expectedCrc = crc;
            file_ = OpenEntry(source_, entry, entry.record.size);
        }
    }

    IInputSource& source_;
    std::vector<std::shared_ptr<Entry>>& entries_;
    const Options& options_;
    int level_;
    std::size_t index_ = 0;
    std::unique_ptr<IInputFile> file_;
    std::uint64_t remaining_ = 0;
    std::vector<std::uint8_t> tail_;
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
        output_.Write(directory_);
        output_.Write(EndRecords(count_, directoryOffset, directory_.size()));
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
            std::array<std::uint8_t, kZipCryptoHeaderSize> header{};
            RandomBytes(std::span(header).first(11));
            header[11] = static_cast<std::uint8_t>(entry.expectedCrc >> 24);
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
        AppendCentralHeader(directory_, entry.record);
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
        auto file = OpenEntry(source_, entry, entry.record.size);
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
    std::vector<std::uint8_t> directory_;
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
    return {false, path, "Die Datei \"" + path + "\" konnte nicht gelesen werden: " + cause};
}

Result WriteFailed(const std::string& archive, const std::string& cause) {
    return {false, archive, "Das Archiv \"" + archive + "\" konnte nicht geschrieben werden: " + cause};
}

}  // namespace

const std::vector<std::string>& DefaultStoreSuffixes() {
    static const std::vector<std::string> suffixes{"gif", "png", "z",   "zip", "zoo", "arc", "lzh", "arj", "taz",
                                                   "tgz", "lha", "rar", "ace", "cab", "gz",  "gzip", "jar"};
    return suffixes;
}

Result WriteArchiveTo(IOutput& output, const std::string& archiveName, IInputSource& source,
                      const std::vector<std::string>& files, const Options& options) {
    const int level = options.level >= 0 && options.level <= 9 ? options.level : 6;
    const Cipher cipher = !options.password ? Cipher::None
                          : options.encryption == Encryption::Aes256 ? Cipher::Aes
                                                                      : Cipher::ZipCrypto;
    SecretBytes password(options.password ? options.password->size() : 0);
    if (options.password) std::copy(options.password->begin(), options.password->end(), password.Span().begin());
    const std::string_view passwordView(reinterpret_cast<const char*>(password.Span().data()), password.Size());

    Progress progress(options);
    try {
        std::vector<std::shared_ptr<Entry>> entries;
        std::vector<std::string> bareNames;
        std::uint64_t total = 0;
        std::unordered_set<std::string> seen;
        for (const auto& path : files) {
            try {
                if (!seen.insert(source.Identity(path)).second) continue;
                total += source.Size(path);
            } catch (const IoError& error) {
                throw ReadFailure{path, error.what()};
            }
            auto entry = std::make_shared<Entry>();
            entry->path = path;
            entry->record.level = level;
            entry->record.cipher = cipher;
            entries.push_back(std::move(entry));
            bareNames.push_back(BareName(path));
        }
        seen = {};
        const auto names = UniqueNames(bareNames);
        for (std::size_t i = 0; i < entries.size(); ++i) entries[i]->record.name = names[i];
        bareNames = {};
        progress.Set(total);

        const unsigned threads = options.threads ? options.threads : std::max(1u, std::thread::hardware_concurrency());
        const std::size_t maxBlocks = 4 * threads + 4;
        const std::uint64_t maxBytes = std::max<std::uint64_t>(4, 2 * threads) * 1024 * 1024;

        Assembler assembler(output, source, passwordView);
        Reader reader(source, entries, options, level);
        WorkerPool pool(threads, level, passwordView);
        std::deque<std::shared_ptr<Block>> pending;
        std::uint64_t pendingBytes = 0;
        for (;;) {
            while (reader.HasMore() && pending.size() < maxBlocks && pendingBytes < maxBytes) {
                auto block = reader.Next();
                pendingBytes += block->data.size();
                pending.push_back(block);
                pool.Submit(std::move(block));
            }
            if (pending.empty()) break;
            auto block = std::move(pending.front());
            pending.pop_front();
            pool.Wait(*block);
            assembler.Consume(*block);
            pendingBytes -= block->data.size();
            progress.Add(block->data.size());
        }
        assembler.Finish();
    } catch (const ReadFailure& failure) {
        return ReadFailed(failure.path, failure.cause);
    } catch (const IoError& error) {
        return WriteFailed(archiveName, error.what());
    } catch (const std::bad_alloc&) {
        return WriteFailed(archiveName, "Nicht genug Arbeitsspeicher.");
    } catch (const std::exception& error) {
        return WriteFailed(archiveName, error.what());
    }
    progress.Finish();
    return {true, {}, {}};
}

Result WriteArchive(const std::string& archivePath, const std::vector<std::string>& files, const Options& options) {
    std::unique_ptr<ArchiveFile> archive;
    try {
        archive = ArchiveFile::CreateBeside(archivePath);
    } catch (const IoError& error) {
        return WriteFailed(archivePath, error.what());
    }
    auto source = MakeFileSource();
    Result result = WriteArchiveTo(*archive, archivePath, *source, files, options);
    if (!result.ok) return result;
    try {
        archive->Commit();
    } catch (const IoError& error) {
        return WriteFailed(archivePath, error.what());
    }
    return result;
}

}  // namespace pakto::zip
