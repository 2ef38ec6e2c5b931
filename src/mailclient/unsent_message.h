#pragma once
// The unsent message the new Outlook opens for editing: RFC 5322 with MIME, "X-Unsent: 1", no
// recipient and no subject, an empty text and the archive attached in base64. The archive streams
// through in chunks, so one of hundreds of MB is never held in memory at once.
#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "platform/message_files.h"

namespace pakto {

// Fills the buffer with the archive's next bytes; fewer only at the end, 0 once it is over.
using ReadArchiveBytes = std::function<std::size_t(std::span<std::uint8_t> buffer)>;
using WriteMessageText = std::function<void(std::string_view text)>;

// Every base64 line but the last holds 57 bytes, 76 characters. A chunk is a whole number of them.
inline constexpr std::size_t kBytesPerBase64Line = 57;
inline constexpr std::size_t kDefaultChunkBytes = kBytesPerBase64Line * 4096;

// Only "=_" and hex digits, and "=_" never occurs in base64 or in the headers: the parts cannot
// hold the boundary, so it needs no randomness.
inline constexpr const char* kMessageBoundary = "=_Pakto_5061_6b74_6f=_";

// The message, with CRLF line ends; `date` in RFC 5322 form (MessageDate).
void ComposeUnsentMessage(const std::string& attachmentName, const std::string& date, const ReadArchiveBytes& read,
                          const WriteMessageText& write, std::size_t chunkBytes = kDefaultChunkBytes);

// "Thu, 17 Dec 2026 08:05:07 +0000" for seconds since 1970-01-01 UTC.
std::string MessageDate(std::int64_t unixTime);

// One parameter naming the attachment (`parameter` is "filename" or "name"), with the blank and
// folds that go before it: the quoted plain form for printable ASCII without quote and backslash,
// otherwise RFC 2231's UTF-8 form with percent-encoding, split into numbered sections so no line
// passes 78 characters.
std::string AttachmentNameParameter(std::string_view parameter, const std::string& name);

// Exactly one of the two is set.
struct MessageFileOutcome {
    std::string path;   // the message file, complete
    std::string error;  // for the box: what failed, with the system's reason
};

// Writes the message with the archive at `archivePath` attached under its file name. Meant to run
// off the window's thread.
MessageFileOutcome WriteUnsentMessage(IMessageFiles& files, const std::string& archivePath);

// Outlook takes the message file when it opens it; an hour later it is surely done with it.
inline constexpr std::chrono::hours kMessageFileLifetime{1};
// Removes Pakto's message files older than kMessageFileLifetime; at start and before each hand-off.
void RemoveOldUnsentMessages(IMessageFiles& files);

}  // namespace pakto
