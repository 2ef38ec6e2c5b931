// The writer's round trip: a file set decoded from the input is packed in memory and read back by a
// small reader of our own (not the writer's code), which must give back every name and byte.
#include <zlib.h>

#include <algorithm>
#include <map>
#include <optional>

#include "properties.h"
#include "zip/archive_writer.h"
#include "zip/crypto.h"
#include "zip/io.h"
#include "common/utf8.h"

namespace pakto::fuzz {
namespace {

// Takes what it needs from the front of the input; zeros once it is used up.
class Decoder {
public:
    explicit Decoder(std::span<const std::uint8_t> input) : input_(input) {}
    std::uint8_t Byte() {
        if (input_.empty()) return 0;
        const std::uint8_t b = input_.front();
        input_ = input_.subspan(1);
        return b;
    }
    unsigned Number(unsigned bytes) {
        unsigned value = 0;
        for (unsigned i = 0; i < bytes; ++i) value = (value << 8) | Byte();
        return value;
    }

private:
    std::span<const std::uint8_t> input_;
};

// Letters of many scripts; no separators or control characters, which cannot be in a file's name.
char32_t Letter(unsigned n) {
    struct Range {
        char32_t first;
        unsigned count;
    };
    static constexpr Range kScripts[] = {
        {U'a', 26}, {U'A', 26},  {0xC0, 0x40},    {0x100, 0x80},  {0x391, 0x38},  {0x410, 0x40},
        {0x5D0, 27}, {0x627, 20}, {0x905, 0x30}, {0x3041, 0x50}, {0x4E00, 0x400}, {0xAC00, 0x200},
        {0x1F600, 0x40}, {U' ', 1}, {U'.', 1}, {U'-', 1},
    };
    const Range& r = kScripts[(n >> 12) % std::size(kScripts)];
    return r.first + (n & 0xFFF) % r.count;
}

struct InFile {
    std::string name;
    std::vector<std::uint8_t> data;
};

std::vector<std::uint8_t> Content(Decoder& in) {
    const unsigned kind = in.Byte();
    std::size_t size = 0;
    switch (kind % 8) {
        case 0: size = 0; break;
        case 1: case 2: case 3: size = in.Byte(); break;
        case 4: case 5: size = in.Number(2); break;
        case 6: size = in.Number(2) * 8; break;
        default: size = 512 * 1024 + in.Number(2) * 4; break;  // more than one block
    }
    std::vector<std::uint8_t> data(size);
    std::uint32_t state = in.Number(2) * 2654435761u + 1;
    const unsigned pattern = (kind >> 3) % 3;
    for (auto& b : data) {
        state ^= state << 13, state ^= state >> 17, state ^= state << 5;
        b = pattern == 0 ? 0 : pattern == 1 ? static_cast<std::uint8_t>("Rechnung 2024;\n"[state % 15]) : static_cast<std::uint8_t>(state);
    }
    return data;
}

class Source : public zip::IInputSource {
public:
    std::map<std::string, InFile> files;
    std::unique_ptr<zip::IInputFile> Open(const std::string& path, zip::FileInfo& info) override {
        const auto& data = files.at(path).data;
        info = {};
        info.size = data.size();
        info.dosTime = 0x58A16C20;
        return std::make_unique<Reader>(data);
    }
    std::uint64_t Size(const std::string& path) override { return files.at(path).data.size(); }
    std::optional<FileIdentity> Identity(const std::string& path) override {
        return FileIdentity{0, std::hash<std::string>{}(path)};
    }

private:
    class Reader : public zip::IInputFile {
    public:
        explicit Reader(const std::vector<std::uint8_t>& data) : data_(data) {}
        std::size_t Read(std::span<std::uint8_t> buffer) override {
            const std::size_t n = std::min(buffer.size(), data_.size() - at_);
            std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(at_), n, buffer.begin());
            at_ += n;
            return n;
        }
        std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
            if (offset >= data_.size()) return 0;
            const std::size_t n = std::min<std::size_t>(buffer.size(), data_.size() - offset);
            std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(offset), n, buffer.begin());
            return n;
        }
        zip::FileStamp Stamp() override { return {0, 0, data_.size()}; }

    private:
        const std::vector<std::uint8_t>& data_;
        std::size_t at_ = 0;
    };
};

class Output : public zip::IOutput {
public:
    std::vector<std::uint8_t> bytes;
    void WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data) override {
        if (bytes.size() < offset + data.size()) bytes.resize(offset + data.size());
        std::copy(data.begin(), data.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
    }
    void Resize(std::uint64_t size) override { bytes.resize(size); }
};

struct Failure {
    std::string what;
};

std::uint64_t Le(const std::vector<std::uint8_t>& z, std::uint64_t at, int bytes) {
    if (at + static_cast<std::uint64_t>(bytes) > z.size()) throw Failure{"a field lies past the archive's end"};
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | z[at + static_cast<std::uint64_t>(i)];
    return v;
}

std::vector<std::uint8_t> Slice(const std::vector<std::uint8_t>& z, std::uint64_t at, std::uint64_t size) {
    if (at + size > z.size()) throw Failure{"data lies past the archive's end"};
    return {z.begin() + static_cast<std::ptrdiff_t>(at), z.begin() + static_cast<std::ptrdiff_t>(at + size)};
}

// The traditional cipher, decrypting, written from its published description.
class ZipCryptoDecryptor {
public:
    explicit ZipCryptoDecryptor(std::string_view password) {
        for (char c : password) Update(static_cast<std::uint8_t>(c));
    }
    void Decrypt(std::span<std::uint8_t> data) {
        for (auto& b : data) {
            const std::uint32_t t = (keys_[2] | 2) & 0xFFFF;
            b ^= static_cast<std::uint8_t>((t * (t ^ 1)) >> 8);
            Update(b);
        }
    }

private:
    static std::uint32_t Crc(std::uint32_t crc, std::uint8_t b) {
        crc ^= b;
        for (int i = 0; i < 8; ++i) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
        return crc;
    }
    void Update(std::uint8_t b) {
        keys_[0] = Crc(keys_[0], b);
        keys_[1] = (keys_[1] + (keys_[0] & 0xFF)) * 134775813u + 1;
        keys_[2] = Crc(keys_[2], static_cast<std::uint8_t>(keys_[1] >> 24));
    }
    std::uint32_t keys_[3] = {0x12345678, 0x23456789, 0x34567890};
};

std::vector<std::uint8_t> Inflate(const std::vector<std::uint8_t>& packed, std::uint64_t size) {
    z_stream stream{};
    if (inflateInit2(&stream, -15) != Z_OK) throw Failure{"inflateInit2"};
    std::vector<std::uint8_t> out(static_cast<std::size_t>(size) + 1);
    stream.next_in = const_cast<Bytef*>(packed.data());
    stream.avail_in = static_cast<uInt>(packed.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = inflate(&stream, Z_FINISH);
    inflateEnd(&stream);
    if (status != Z_STREAM_END) throw Failure{"deflated data does not end properly"};
    out.resize(out.size() - stream.avail_out);
    return out;
}

struct OutEntry {
    std::string name;
    std::vector<std::uint8_t> data;
};

std::vector<OutEntry> ReadBack(const std::vector<std::uint8_t>& z, const std::optional<std::string>& password) {
    if (z.size() < 22) throw Failure{"too short for an end record"};
    const std::uint64_t end = z.size() - 22;
    if (Le(z, end, 4) != 0x06054b50) throw Failure{"no end record"};
    std::uint64_t count = Le(z, end + 10, 2);
    std::uint64_t at = Le(z, end + 16, 4);
    if (end >= 20 && Le(z, end - 20, 4) == 0x07064b50) {
        const std::uint64_t record = Le(z, end - 20 + 8, 8);
        if (Le(z, record, 4) != 0x06064b50) throw Failure{"no zip64 end record"};
        count = Le(z, record + 32, 8);
        at = Le(z, record + 48, 8);
    }
    std::vector<OutEntry> entries;
    for (std::uint64_t i = 0; i < count; ++i) {
        if (Le(z, at, 4) != 0x02014b50) throw Failure{"no central header"};
        const auto flags = Le(z, at + 8, 2);
        auto method = Le(z, at + 10, 2);
        const auto crc = static_cast<std::uint32_t>(Le(z, at + 16, 4));
        std::uint64_t packedSize = Le(z, at + 20, 4), size = Le(z, at + 24, 4), offset = Le(z, at + 42, 4);
        const auto nameLength = Le(z, at + 28, 2), extraLength = Le(z, at + 30, 2), commentLength = Le(z, at + 32, 2);
        OutEntry entry;
        const auto nameBytes = Slice(z, at + 46, nameLength);
        entry.name.assign(nameBytes.begin(), nameBytes.end());
        const bool ascii = std::all_of(entry.name.begin(), entry.name.end(), [](char c) { return (c & 0x80) == 0; });
        if (!ascii && !(flags & 0x800)) throw Failure{"a non-ASCII name lacks the UTF-8 flag"};
        std::uint16_t aesMethod = 0;
        for (std::uint64_t x = at + 46 + nameLength; x < at + 46 + nameLength + extraLength;) {
            const auto id = Le(z, x, 2), length = Le(z, x + 2, 2);
            if (id == 1) {
                std::uint64_t p = x + 4;
                if (size == 0xFFFFFFFF) size = Le(z, p, 8), p += 8;
                if (packedSize == 0xFFFFFFFF) packedSize = Le(z, p, 8), p += 8;
                if (offset == 0xFFFFFFFF) offset = Le(z, p, 8);
            }
            if (id == 0x9901) aesMethod = static_cast<std::uint16_t>(Le(z, x + 9, 2));
            x += 4 + length;
        }
        at += 46 + nameLength + extraLength + commentLength;

        if (Le(z, offset, 4) != 0x04034b50) throw Failure{"no local header for " + entry.name};
        if (Le(z, offset + 8, 2) != method) throw Failure{"local and central method differ for " + entry.name};
        auto raw = Slice(z, offset + 30 + Le(z, offset + 26, 2) + Le(z, offset + 28, 2), packedSize);
        const bool encrypted = flags & 1;
        if (encrypted != password.has_value()) throw Failure{"encryption flag is wrong for " + entry.name};
        const bool aes = method == 99;  // AE-2 keeps no CRC; its MAC checks the data
        if (aes) {
            if (raw.size() < 28) throw Failure{"AES entry too short"};
            std::array<std::uint8_t, zip::kAesSaltSize> salt{};
            std::copy_n(raw.begin(), salt.size(), salt.begin());
            const auto keys = zip::DeriveAesKeys(*password, salt);
            if (!std::equal(keys.verifier.begin(), keys.verifier.end(), raw.begin() + 16))
                throw Failure{"password verifier is wrong for " + entry.name};
            std::vector<std::uint8_t> data(raw.begin() + 18, raw.end() - 10);
            zip::HmacSha1 mac(keys.macKey.Span());
            mac.Update(data);
            const auto code = mac.Finish();
            if (!std::equal(code.begin(), code.begin() + 10, raw.end() - 10)) throw Failure{"MAC is wrong for " + entry.name};
            zip::AesCtr(keys.cipherKey.Span()).Apply(data);
            raw = std::move(data);
            method = aesMethod;
        } else if (encrypted) {
            if (raw.size() < 12) throw Failure{"ZipCrypto entry too short"};
            ZipCryptoDecryptor(*password).Decrypt(raw);
            if (raw[11] != static_cast<std::uint8_t>(crc >> 24)) throw Failure{"check byte is wrong for " + entry.name};
            raw.erase(raw.begin(), raw.begin() + 12);
        }
        if (method == 0) entry.data = std::move(raw);
        else if (method == 8) entry.data = Inflate(raw, size);
        else throw Failure{"unknown method for " + entry.name};
        if (entry.data.size() != size) throw Failure{"size is wrong for " + entry.name};
        if (!aes && crc != crc32(0, entry.data.data(), static_cast<uInt>(entry.data.size())))
            throw Failure{"CRC is wrong for " + entry.name};
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace

std::string CheckZipRoundTrip(std::span<const std::uint8_t> input) {
    Decoder in(input);
    zip::Options options;
    options.level = static_cast<int>(in.Byte() % 12) - 1;
    const unsigned mode = in.Byte() % 3;
    std::optional<std::string> password;
    if (mode != 0) {
        password.emplace(in.Byte() % 16 + 1, '\0');
        for (auto& c : *password) c = static_cast<char>(in.Byte() | 1);  // never empty
        options.password = Secret(std::string_view(*password));
        options.encryption = mode == 1 ? zip::Encryption::Aes256 : zip::Encryption::ZipCrypto;
    }
    options.threads = in.Byte() % 3 + 1;
    Source source;
    std::vector<std::string> paths;
    const unsigned count = in.Byte() % 6;
    for (unsigned i = 0; i < count; ++i) {
        InFile file;
        file.name = std::to_string(i) + "_";  // distinct whatever the letters
        const unsigned letters = in.Byte() % 12;
        for (unsigned k = 0; k < letters; ++k) AppendUtf8(file.name, Letter(in.Number(2)));
        if (file.name.back() == ' ' || file.name.back() == '.') file.name += '_';  // no name on Windows ends so
        file.data = Content(in);
        // POSIX paths: the fuzzing runs on Linux, where a backslash belongs to the name
        const std::string path = (i % 2 ? "/srv/Daten/" : "/home/x/") + file.name;
        paths.push_back(path);
        source.files[path] = std::move(file);
    }

    Output output;
    const auto result = zip::WriteArchiveTo(output, "fuzz.zip", source, paths, options);
    if (!result.ok) return "the writer failed: " + result.message;
    try {
        const auto entries = ReadBack(output.bytes, password);
        if (entries.size() != paths.size()) return "the archive holds another number of entries";
        for (std::size_t i = 0; i < paths.size(); ++i) {
            const InFile& want = source.files[paths[i]];
            if (entries[i].name != want.name) return "entry " + std::to_string(i) + " is named " + entries[i].name;
            if (entries[i].data != want.data) return "the data of " + want.name + " differ";
        }
    } catch (const Failure& failure) {
        return failure.what;
    }
    return {};
}

}  // namespace pakto::fuzz
