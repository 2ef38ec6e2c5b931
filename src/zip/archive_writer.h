#pragma once
// Packs files into one zip archive, optionally AES-256 (WinZip AE-2) or ZipCrypto encrypted.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/secret.h"
#include "zip/encryption.h"

namespace pakto::zip {

class IInputSource;
class IOutput;

const std::vector<std::string>& DefaultStoreSuffixes();

// The longest AES password 7-Zip, the most common reader, takes; a longer one is refused.
inline constexpr std::size_t kMaxAesPasswordBytes = 99;

struct Options {
    int level = 6;  // 0 stores; 1..9 deflate at that level; any other value means 6
    std::vector<std::string> storeSuffixes = DefaultStoreSuffixes();  // lower case, no dot
    // Raw bytes (see PasswordBytes for what the caller makes of the typed text); an empty one is refused.
    std::optional<Secret> password;
    Encryption encryption = Encryption::Aes256;
    unsigned threads = 0;  // 0: the processors this process may use (AvailableCpus); at most 16 are used
    // Called on the thread that called WriteArchive, at most about 20 times a second, last with (total, total).
    std::function<void(std::uint64_t done, std::uint64_t total)> progress;
};

struct Result {
    bool ok = false;
    bool refused = false;  // the request itself was refused, before anything was read or written
    std::string file;      // the path concerned by a failure
    std::string message;   // German, for the end user
};

// Writes the archive at archivePath (UTF-8) from the files (UTF-8 paths), in list order; a file
// listed again (however its path is written) is packed once. On failure nothing is left at
// archivePath (an existing archive there stays as it was). Refuses an empty password and an archive
// path that names one of the files, and for AES a password over kMaxAesPasswordBytes.
Result WriteArchive(const std::string& archivePath, const std::vector<std::string>& files,
                    const Options& options);

// The same into any output, reading through any source; the output is written from offset 0.
// archiveName only serves the messages.
Result WriteArchiveTo(IOutput& output, const std::string& archiveName, IInputSource& source,
                      const std::vector<std::string>& files, const Options& options);

}  // namespace pakto::zip
