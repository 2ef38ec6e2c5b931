#include "mailclient/unsent_message.h"

#include <algorithm>
#include <vector>

#include "common/messages.h"

namespace pakto {
namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr std::size_t kFoldedLineLimit = 78;

void AppendBase64Group(std::string& out, const std::uint8_t* bytes, std::size_t count) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const std::uint32_t bits = (std::uint32_t{bytes[0]} << 16) | (count > 1 ? std::uint32_t{bytes[1]} << 8 : 0) |
                               (count > 2 ? std::uint32_t{bytes[2]} : 0);
    out += kAlphabet[(bits >> 18) & 0x3F];
    out += kAlphabet[(bits >> 12) & 0x3F];
    out += count > 1 ? kAlphabet[(bits >> 6) & 0x3F] : '=';
    out += count > 2 ? kAlphabet[bits & 0x3F] : '=';
}

// Reads until the buffer is full or the archive is over.
std::size_t ReadFull(const ReadArchiveBytes& read, std::span<std::uint8_t> buffer) {
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        const std::size_t got = read(buffer.subspan(filled));
        if (got == 0) break;
        filled += got;
    }
    return filled;
}

bool IsPlainNameCharacter(char c) { return c >= 0x20 && c <= 0x7E && c != '"' && c != '\\'; }

// RFC 2231's attribute-char: what stays as it is in the percent-encoded form.
bool IsAttributeCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::string_view{"!#$&+-.^_`|~"}.find(c) != std::string_view::npos;
}

// The percent-encoded name as pieces that are never split inside one "%XX".
std::vector<std::string> PercentEncoded(const std::string& name) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::vector<std::string> pieces;
    for (const char c : name) {
        if (IsAttributeCharacter(c)) {
            pieces.emplace_back(1, c);
        } else {
            const auto byte = static_cast<unsigned char>(c);
            pieces.push_back({'%', kHex[byte >> 4], kHex[byte & 0xF]});
        }
    }
    return pieces;
}

}  // namespace

std::string MessageDate(std::int64_t unixTime) {
    static constexpr const char* kDays[] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::int64_t days = unixTime / 86400;
    std::int64_t seconds = unixTime % 86400;
    if (seconds < 0) {
        seconds += 86400;
        --days;
    }
    // days to the civil date (proleptic Gregorian), counted from 0000-03-01
    const std::int64_t shifted = days + 719468;
    const std::int64_t era = (shifted >= 0 ? shifted : shifted - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(shifted - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned monthFromMarch = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * monthFromMarch + 2) / 5 + 1;
    const unsigned month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
    const std::int64_t year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
    const auto weekday = static_cast<std::size_t>(((days % 7) + 7) % 7);  // 1970-01-01 was a Thursday

    const auto two = [](std::int64_t n) { return (n < 10 ? "0" : "") + std::to_string(n); };
    return std::string{kDays[weekday]} + ", " + std::to_string(day) + " " + kMonths[month - 1] + " " +
           std::to_string(year) + " " + two(seconds / 3600) + ":" + two(seconds / 60 % 60) + ":" + two(seconds % 60) +
           " +0000";
}

std::string AttachmentNameParameter(std::string_view parameter, const std::string& name) {
    const std::string key{parameter};
    if (std::all_of(name.begin(), name.end(), IsPlainNameCharacter)) return ";\r\n " + key + "=\"" + name + "\"";
    const std::string charset = "utf-8''";
    const std::vector<std::string> pieces = PercentEncoded(name);
    std::string whole;
    for (const auto& piece : pieces) whole += piece;
    // " filename*=utf-8''...;" on one line when it fits, else numbered sections, each on a line
    if (1 + key.size() + 2 + charset.size() + whole.size() + 1 <= kFoldedLineLimit)
        return ";\r\n " + key + "*=" + charset + whole;
    std::string out;
    std::size_t section = 0, at = 0;
    while (at < pieces.size()) {
        std::string line = " " + key + "*" + std::to_string(section) + "*=" + (section == 0 ? charset : "");
        while (at < pieces.size() && line.size() + pieces[at].size() + 1 <= kFoldedLineLimit) line += pieces[at++];
        out += ";\r\n" + line;
        ++section;
    }
    return out;
}

void ComposeUnsentMessage(const std::string& attachmentName, const std::string& date, const ReadArchiveBytes& read,
                          const WriteMessageText& write, std::size_t chunkBytes) {
    chunkBytes = std::max(kBytesPerBase64Line, chunkBytes / kBytesPerBase64Line * kBytesPerBase64Line);
    const std::string boundary = kMessageBoundary;
    write("MIME-Version: 1.0\r\n"
          "Date: " + date + "\r\n"
          "X-Unsent: 1\r\n"
          "Content-Type: multipart/mixed;\r\n boundary=\"" + boundary + "\"\r\n"
          "\r\n"
          "--" + boundary + "\r\n"
          "Content-Type: text/plain; charset=utf-8\r\n"
          "Content-Transfer-Encoding: 7bit\r\n"
          "\r\n"
          "\r\n"
          "--" + boundary + "\r\n"
          "Content-Type: application/zip" + AttachmentNameParameter("name", attachmentName) + "\r\n"
          "Content-Transfer-Encoding: base64\r\n"
          "Content-Disposition: attachment" + AttachmentNameParameter("filename", attachmentName) + "\r\n"
          "\r\n");
    std::vector<std::uint8_t> chunk(chunkBytes);
    std::string text;
    bool firstLine = true;
    for (;;) {
        const std::size_t filled = ReadFull(read, chunk);
        if (filled == 0) break;
        text.clear();
        for (std::size_t line = 0; line < filled; line += kBytesPerBase64Line) {
            if (!firstLine) text += kCrLf;
            firstLine = false;
            const std::size_t end = std::min(filled, line + kBytesPerBase64Line);
            for (std::size_t group = line; group < end; group += 3)
                AppendBase64Group(text, chunk.data() + group, std::min<std::size_t>(3, end - group));
        }
        write(text);
        if (filled < chunk.size()) break;
    }
    // the CRLF before the closing delimiter belongs to it, not to the attachment
    write("\r\n--" + boundary + "--\r\n");
}

MessageFileOutcome WriteUnsentMessage(IMessageFiles& files, const std::string& archivePath) {
    const std::string attachmentName = archivePath.substr(archivePath.find_last_of("\\/") + 1);
    try {
        const auto archive = files.OpenArchive(archivePath);
        const auto message = files.CreateMessageFile();
        ComposeUnsentMessage(
            attachmentName, MessageDate(files.UnixTimeNow()),
            [&archive](std::span<std::uint8_t> buffer) { return archive->Read(buffer); },
            [&message](std::string_view text) { message->Write(text); });
        return {message->Commit(), {}};
    } catch (const MessageFileError& error) {
        return {{}, MessageFileNotWritten(error.what())};
    }
}

void RemoveOldUnsentMessages(IMessageFiles& files) {
    files.RemoveMessageFilesOlderThan(kMessageFileLifetime);
}

}  // namespace pakto
