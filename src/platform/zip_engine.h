#pragma once
// What the archive job hands the zip engine, and what it gets back.
#include <optional>
#include <string>
#include <vector>

#include "common/secret.h"
#include "zip/encryption.h"

namespace pakto {

struct ZipJob {
    std::string archivePath;
    std::vector<std::string> files;  // in list order, duplicates included
    int level = -1;                  // as read from the settings; the engine maps values outside 0..9
    std::optional<Secret> password;  // as EncodePassword made it
    zip::Encryption encryption = zip::Encryption::Aes256;
};

struct ZipOutcome {
    bool ok = false;
    std::string message;  // for the user, naming the file and the cause
};

// The typed password as the archive holds it, or why it cannot go into one.
struct EncodedPassword {
    std::optional<Secret> bytes;  // nothing when refused
    std::string refusal;          // for the user
};

class IZipEngine {
public:
    virtual ~IZipEngine() = default;
    // Returns when the archive is complete or the engine has stopped; on failure nothing is left
    // at the archive path. The window keeps handling its messages meanwhile.
    virtual ZipOutcome Add(ZipJob job) = 0;
    // Called while Add is in progress (from a message it handles): makes the job stop as soon as it
    // can, and returns once nothing of it is left on disk, or after a few seconds at most. It stands:
    // every later Add fails at once, writing nothing.
    virtual void Abandon() = 0;
    // The password's bytes for an archive of this encryption, refused when readers on the same
    // system would not open it with the same text, or the common readers not at all.
    virtual EncodedPassword EncodePassword(const Secret& typed, zip::Encryption encryption) const = 0;
};

}  // namespace pakto
