/*
 * Composes messages in memory, takes them apart again with a small reader of its own and compares
 * the result with what went in. Compose feeds an archive string through the callbacks; Parse cuts
 * the text into headers and parts using Lines; Joined and DecodeBase64 turn a body back into
 * bytes. Since the reader shares only the boundary constant with the composer, an encoding error
 * cannot cancel itself out. The later tests go through WriteUnsentMessage and
 * RemoveOldUnsentMessages on a fake folder with its own clock and injected errors.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/messages.h"
#include "fakes/fake_message_files.h"
#include "mailclient/unsent_message.h"

namespace pakto {
namespace {

// readLimit caps what a single read returns, to imitate files that deliver less than asked for. If
// writes is given, it receives the size of each piece of output in order.
std::string Compose(const std::string& name, const std::string& archive, std::size_t readLimit = 1 << 20,
                    std::size_t chunkBytes = kDefaultChunkBytes, std::vector<std::size_t>* writes = nullptr) {
    std::size_t at = 0;
    std::string out;
    ComposeUnsentMessage(
        name, "Thu, 17 Dec 2026 08:05:07 +0000",
        [&](std::span<std::uint8_t> buffer) {
            // The count never exceeds what is left, so the subtraction cannot wrap, and at the end
            // it is 0, which tells the composer to stop. With 250 bytes, a limit of 100 and a
            // larger buffer, the reads give 100, 100, 50 and then 0.
            const std::size_t count = std::min({buffer.size(), readLimit, archive.size() - at});
            std::copy_n(archive.data() + at, count, buffer.data());
            at += count;
            return count;
        },
        [&](std::string_view text) {
            out += text;
            if (writes) writes->push_back(text.size());
        },
        chunkBytes);
    return out;
}

// Splits at CRLF only, so a lone LF stays inside its line. A final CRLF adds no empty line, but an
// empty line in the middle is kept: "a\r\n\r\nb" gives "a", "" and "b".
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// Collects six bits per character and emits three bytes for every four. Line ends count as
// failures, so body lines have to go through Joined first. Decoding stops at the first '=' and
// ignores what follows.
std::string DecodeBase64(const std::string& text) {
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::uint32_t bits = 0;
    int count = 0;
    for (const char c : text) {
        if (c == '=') break;
        const auto value = alphabet.find(c);
        if (value == std::string::npos) {
            ADD_FAILURE() << "not base64: " << static_cast<int>(c);
            return {};
        }
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        if (++count == 4) {
            out += {static_cast<char>(bits >> 16), static_cast<char>(bits >> 8), static_cast<char>(bits)};
            bits = 0;
            count = 0;
        }
    }
    // Two characters left over hold 12 bits, one byte and four bits of filling; three hold 18
    // bits, two bytes and two bits of filling. "UEs=" leaves 82220: shifted by 10 it is 80, 'P',
    // and the low byte after a shift by 2 is 75, 'K'.
    if (count == 2) out += static_cast<char>(bits >> 4);
    if (count == 3) out += {static_cast<char>(bits >> 10), static_cast<char>(bits >> 2)};
    return out;
}

// A message cut where a MIME reader cuts it: its headers, and per part its headers and body.
struct Part {
    // Folded headers are not unfolded: each continuation line is an entry of its own with its
    // leading space.
    std::vector<std::string> headers;
    std::vector<std::string> body;  // the CRLF before the delimiter is its own: an empty body is {""}
};
struct ParsedMessage {
    std::vector<std::string> headers;
    std::vector<Part> parts;
    // Stays false if the message ends without the closing delimiter.
    bool closed = false;
    std::string afterClosing;
};

// Headers run up to the first empty line, and each ++i at the start of a loop steps over that
// line. In a truncated message this can move i past the end, so every access tests i against the
// size first.
ParsedMessage Parse(const std::string& message) {
    ParsedMessage parsed;
    const auto lines = Lines(message);
    std::size_t i = 0;
    for (; i < lines.size() && !lines[i].empty(); ++i) parsed.headers.push_back(lines[i]);
    const std::string delimiter = std::string{"--"} + kMessageBoundary;
    for (++i; i < lines.size() && lines[i] != delimiter; ++i) {}  // the preamble
    while (i < lines.size() && lines[i] == delimiter) {
        Part part;
        for (++i; i < lines.size() && !lines[i].empty(); ++i) part.headers.push_back(lines[i]);
        // The closing delimiter also starts with the delimiter, so this ends the last body too.
        // The outer loop goes on only at an exact match.
        for (++i; i < lines.size() && !lines[i].starts_with(delimiter); ++i) part.body.push_back(lines[i]);
        parsed.parts.push_back(part);
        if (i < lines.size() && lines[i] == delimiter + "--") {
            parsed.closed = true;
            // Searched in the raw message, because the split lines have lost the CRLFs that
            // afterClosing has to show.
            const std::size_t end = message.rfind(delimiter + "--");
            parsed.afterClosing = message.substr(end + delimiter.size() + 2);
            break;
        }
    }
    return parsed;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) out += line;
    return out;
}

// The size is the seed, so a given size yields the same bytes in every run and a failure can be
// repeated.
std::string RandomBytes(std::size_t size) {
    std::mt19937 random(static_cast<unsigned>(size));
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

TEST(UnsentMessageTest, HasTheHeadersOfAnUnsentMessageAndNoRecipientOrSubject) {
    const std::string message = Compose("files.zip", "PK");
    const ParsedMessage parsed = Parse(message);
    const std::vector<std::string> expected = {
        "MIME-Version: 1.0",
        "Date: Thu, 17 Dec 2026 08:05:07 +0000",
        "X-Unsent: 1",
        "Content-Type: multipart/mixed;",
        std::string{" boundary=\""} + kMessageBoundary + "\"",
    };
    EXPECT_EQ(parsed.headers, expected);
    ASSERT_EQ(parsed.parts.size(), 2u);
    EXPECT_EQ(parsed.parts[0].headers,
              (std::vector<std::string>{"Content-Type: text/plain; charset=utf-8", "Content-Transfer-Encoding: 7bit"}));
    EXPECT_EQ(parsed.parts[0].body, std::vector<std::string>{""});  // one line without CRLF: empty
    EXPECT_EQ(parsed.parts[1].headers,
              (std::vector<std::string>{"Content-Type: application/zip;", " name=\"files.zip\"",
                                        "Content-Transfer-Encoding: base64", "Content-Disposition: attachment;",
                                        " filename=\"files.zip\""}));
    EXPECT_TRUE(parsed.closed);
    EXPECT_EQ(parsed.afterClosing, "\r\n");
    // The leading CRLF ties each match to the start of a line. The first line has none before it,
    // but the header list above already fixes it.
    for (const char* absent : {"\r\nTo:", "\r\nCc:", "\r\nBcc:", "\r\nSubject:", "\r\nFrom:"})
        EXPECT_EQ(message.find(absent), std::string::npos) << absent;
    // every line end is CRLF
    for (std::size_t at = message.find('\n'); at != std::string::npos; at = message.find('\n', at + 1))
        ASSERT_EQ(message[at - 1], '\r') << at;
}

// Sizes around a line's 57 bytes and a chunk's end, read in pieces as small as files may give them.
TEST(UnsentMessageTest, AttachmentDecodesToTheArchiveInLinesOf76) {
    // Three lines to a chunk, so sizes of 170, 171 and 172 bytes fall just before, on and just
    // after a chunk's end.
    const std::size_t chunk = kBytesPerBase64Line * 3;
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{56}, std::size_t{57},
                                   std::size_t{58}, chunk - 1, chunk, chunk + 1, std::size_t{(1 << 20) + 4711}}) {
        // 100 is a multiple of neither 57 nor 3, so short reads stop in the middle of a line and
        // of a three-byte group. Encoding each read separately would put padding inside the body.
        for (const std::size_t readLimit : {std::size_t{1} << 20, std::size_t{100}}) {
            SCOPED_TRACE(std::to_string(size) + " bytes, read " + std::to_string(readLimit) + " at a time");
            const std::string archive = RandomBytes(size);
            const std::string message = Compose("a.zip", archive, readLimit, size > 1000 ? kDefaultChunkBytes : chunk);
            const ParsedMessage parsed = Parse(message);
            ASSERT_EQ(parsed.parts.size(), 2u);
            ASSERT_TRUE(parsed.closed);
            const auto& body = parsed.parts[1].body;
            EXPECT_EQ(DecodeBase64(Joined(body)), archive);
            // Rounds up to whole lines: 58 bytes need (58 + 56) / 57 = 2. An empty archive still
            // has one empty body line, hence the minimum of 1.
            EXPECT_EQ(body.size(), std::max<std::size_t>(1, (size + kBytesPerBase64Line - 1) / kBytesPerBase64Line));
            for (std::size_t line = 0; line < body.size(); ++line) {
                const std::size_t expected = line + 1 < body.size() ? 76 : (size - line * 57 + 2) / 3 * 4;
                ASSERT_EQ(body[line].size(), expected) << "line " << line;
            }
            // in the header and the three delimiters only
            std::size_t boundaries = 0;
            for (auto at = message.find(kMessageBoundary); at != std::string::npos;
                 at = message.find(kMessageBoundary, at + 1))
                ++boundaries;
            EXPECT_EQ(boundaries, 4u);
        }
    }
}

// The archive goes through in chunks: no write holds much more than one chunk's base64.
TEST(UnsentMessageTest, StreamsTheArchiveChunkByChunk) {
    std::vector<std::size_t> writes;
    const std::size_t size = 3 * kDefaultChunkBytes + 5;
    const std::string archive = RandomBytes(size);
    const std::string message = Compose("a.zip", archive, 4096, kDefaultChunkBytes, &writes);
    EXPECT_EQ(DecodeBase64(Joined(Parse(message).parts.at(1).body)), archive);
    // Each 57 bytes become 76 characters plus CRLF, 78 in all.
    const std::size_t chunkText = kDefaultChunkBytes / 57 * 78;
    // Three full chunks and the rest of 5 bytes make four pieces, and the text around them needs
    // at least one more write.
    EXPECT_GE(writes.size(), 5u);
    for (const std::size_t written : writes) EXPECT_LE(written, chunkText);
}

struct NameCase {
    std::string name;
    std::vector<std::string> filenameLines;  // the Content-Disposition's lines after "attachment;"
};

TEST(UnsentMessageTest, NamesTheAttachmentPlainWhenAsciiAndByRfc2231Otherwise) {
    // A quote or backslash forces the encoded form even in an ASCII name, as it would need
    // escaping between quotes. A percent sign alone does not, but becomes %25 once something else
    // has the name encoded. The literals are split after some bytes because a hex escape would
    // otherwise swallow the following "f" as another digit.
    const NameCase cases[] = {
        {"files.zip", {" filename=\"files.zip\""}},
        {"Angebot 2026 (final).zip", {" filename=\"Angebot 2026 (final).zip\""}},
        {"a'b;c=d.zip", {" filename=\"a'b;c=d.zip\""}},
        {"Pr\xC3\xBC" "fung.zip", {" filename*=utf-8''Pr%C3%BCfung.zip"}},
        {"\xC3\x84rger \xC3\xB6" "ffnen.zip", {" filename*=utf-8''%C3%84rger%20%C3%B6ffnen.zip"}},
        {"say \"hi\".zip", {" filename*=utf-8''say%20%22hi%22.zip"}},
        {"back\\slash.zip", {" filename*=utf-8''back%5Cslash.zip"}},
        {"50%.zip", {" filename=\"50%.zip\""}},
        {"50% \xE2\x82\xAC.zip", {" filename*=utf-8''50%25%20%E2%82%AC.zip"}},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto headers = Parse(Compose(c.name, "x")).parts.at(1).headers;
        const auto disposition = std::find(headers.begin(), headers.end(), "Content-Disposition: attachment;");
        ASSERT_NE(disposition, headers.end());
        // Compares everything up to the end of the part's headers, so the file name also has to
        // come last.
        EXPECT_EQ(std::vector<std::string>(disposition + 1, headers.end()), c.filenameLines);
        // the same name in Content-Type
        std::string name = c.filenameLines.front();
        // Replaces the eight letters of "filename" after the leading space, so "
        // filename*=utf-8''..." becomes " name*=utf-8''..." with the value untouched.
        name.replace(1, 8, "name");
        EXPECT_EQ(headers.at(1), name);
    }
}

// A long name in UTF-8 is split into numbered sections, never inside a "%XX", no line over 78.
TEST(UnsentMessageTest, LongNamesAreSplitIntoSectionsThatJoinToTheName) {
    std::string name;
    for (int i = 0; i < 120; ++i) name += "\xC3\xA4";  // 120 x "ä": 720 characters encoded
    name += ".zip";
    const std::string parameter = AttachmentNameParameter("filename", name);
    const auto lines = Lines(parameter.substr(3));  // after ";\r\n"
    // The 724 encoded characters cannot fit into nine lines of 78, which hold 702.
    ASSERT_GT(lines.size(), 9u);
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        EXPECT_LE(lines[i].size(), 78u);
        // Only section 0 names the character set; the next one starts with " filename*1*=".
        std::string prefix = " filename*" + std::to_string(i) + "*=" + (i == 0 ? "utf-8''" : "");
        ASSERT_TRUE(lines[i].starts_with(prefix));
        std::string value = lines[i].substr(prefix.size());
        if (i + 1 < lines.size()) {
            ASSERT_EQ(value.back(), ';');
            value.pop_back();
        }
        ASSERT_TRUE(value.size() >= 1);
        // A cut inside "%C3" would leave the percent sign last or last but one. The 'x' stands in
        // when the value has a single character. A cut between the two bytes of one "ä" is
        // accepted, since only the joined text has to match.
        EXPECT_NE(value[value.size() - 1], '%');
        EXPECT_NE(value.size() >= 2 ? value[value.size() - 2] : 'x', '%');
        joined += value;
    }
    std::string expected;
    for (int i = 0; i < 120; ++i) expected += "%C3%A4";
    EXPECT_EQ(joined, expected + ".zip");
}

TEST(UnsentMessageTest, DateIsInRfc5322FormAcrossLeapDaysAndYearEnds) {
    // 2000 is a leap year although divisible by 100; 2100 is not, so its March begins a day
    // earlier than a plain four-year rule would give. The two times around New Year 2027 are one
    // second apart and change weekday, day, month and year together. The day has no leading zero,
    // the time does.
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "Thu, 1 Jan 1970 00:00:00 +0000"},
        {951782400, "Tue, 29 Feb 2000 00:00:00 +0000"},
        {1709251199, "Thu, 29 Feb 2024 23:59:59 +0000"},
        {1798761599, "Thu, 31 Dec 2026 23:59:59 +0000"},
        {1798761600, "Fri, 1 Jan 2027 00:00:00 +0000"},
        {4107542400, "Mon, 1 Mar 2100 00:00:00 +0000"},
    };
    for (const auto& [time, text] : cases) EXPECT_EQ(MessageDate(time), text) << time;
}

TEST(UnsentMessageTest, WritesTheMessageFileUnderANameOfItsOwnForTheArchivesName) {
    fakes::FakeMessageFiles files;
    files.archives["C:\\Users\\Eva\\Pr\xC3\xBC" "fung.zip"] = "PK\x03\x04 archive";
    // The 12 bytes of the archive therefore take at least three reads.
    files.readLimit = 5;
    const MessageFileOutcome first = WriteUnsentMessage(files, "C:\\Users\\Eva\\Pr\xC3\xBC" "fung.zip");
    const MessageFileOutcome second = WriteUnsentMessage(files, "C:\\Users\\Eva\\Pr\xC3\xBC" "fung.zip");
    EXPECT_EQ(first.error, "");
    EXPECT_EQ(first.path, "C:\\Temp\\Pakto\\Pakto-0123456789abcdef.eml");
    // Writing the same archive twice must not overwrite the first message, which a mail program
    // may still have open.
    EXPECT_NE(second.path, first.path);
    ASSERT_EQ(files.folder.size(), 2u);  // no temporary file left
    const std::string& message = files.folder.at("Pakto-0123456789abcdef.eml").contents;
    EXPECT_NE(message.find("Date: " + MessageDate(files.now) + "\r\n"), std::string::npos);
    EXPECT_NE(message.find(" filename*=utf-8''Pr%C3%BCfung.zip\r\n"), std::string::npos);
    EXPECT_EQ(DecodeBase64(Joined(Parse(message).parts.at(1).body)), "PK\x03\x04 archive");
}

TEST(UnsentMessageTest, AFailureLeavesNoMessageFileAndNamesTheSystemsReason) {
    fakes::FakeMessageFiles files;
    EXPECT_EQ(WriteUnsentMessage(files, "C:\\fehlt.zip").error,
              MessageFileNotWritten("Das System kann die angegebene Datei nicht finden."));
    files.archives["C:\\a.zip"] = RandomBytes(5 * kDefaultChunkBytes);
    // The error comes after two of five chunks, when the message has been started but cannot be
    // completed.
    files.failReadAfter = 2 * kDefaultChunkBytes;
    const MessageFileOutcome outcome = WriteUnsentMessage(files, "C:\\a.zip");
    EXPECT_EQ(outcome.path, "");
    EXPECT_EQ(outcome.error, MessageFileNotWritten("Ein E/A-Fehler ist aufgetreten."));
    // Cleared so that the next error can only come from creating the file.
    files.failReadAfter.reset();
    files.createError = "Zugriff verweigert";
    EXPECT_EQ(WriteUnsentMessage(files, "C:\\a.zip").error, MessageFileNotWritten("Zugriff verweigert"));
    // Checked once at the end, for all three failures together.
    EXPECT_TRUE(files.folder.empty());
}

// Only Pakto's own names, and only an hour after they were written.
TEST(UnsentMessageTest, OldMessageFilesGoAfterAnHourAndNothingElseEver) {
    fakes::FakeMessageFiles files;
    files.archives["C:\\a.zip"] = "PK";
    const std::string written = WriteUnsentMessage(files, "C:\\a.zip").path;
    const std::string name = written.substr(written.rfind('\\') + 1);
    // An unfinished file, dated now like the message, to show that both kinds follow the same time
    // limit.
    files.folder["~pakto-0badf00d.tmp"] = {"half", files.now};
    // Near misses: an id too short, a "g" that is no hex digit, something added before or after,
    // and unrelated files. They are ten hours old, so only their names can save them.
    for (const char* other : {"Pakto-0123.eml", "Pakto-0123456789abcdeg.eml", "Pakto-0123456789abcdef.eml.txt",
                              "Brief.eml", "xPakto-0123456789abcdef.eml", "~pakto-0badf00d.tmp.bak", "Pakto.ini"})
        files.folder[other] = {"not Pakto's", files.now - 10 * 3600};
    const std::size_t others = 7;

    // At 3599 seconds both files stay; one second later, at exactly 3600, both go.
    files.now += 3599;
    RemoveOldUnsentMessages(files);
    EXPECT_EQ(files.folder.count(name), 1u);
    EXPECT_EQ(files.folder.size(), others + 2);
    files.now += 1;
    RemoveOldUnsentMessages(files);
    EXPECT_EQ(files.folder.count(name), 0u);
    EXPECT_EQ(files.folder.count("~pakto-0badf00d.tmp"), 0u);
    EXPECT_EQ(files.folder.size(), others);
}

TEST(MessageFolderNameTest, KnowsPaktosNamesOnly) {
    EXPECT_EQ(MessageFileName(0xfedcba9876543210ULL), "Pakto-fedcba9876543210.eml");
    // Shorter ids are rejected below, so id 0 passes only when padded with zeros to 16 digits.
    EXPECT_TRUE(IsMessageFolderFileName(MessageFileName(0)));
    EXPECT_TRUE(IsMessageFolderFileName("PAKTO-FEDCBA9876543210.EML"));
    EXPECT_TRUE(IsMessageFolderFileName("~pakto-0a1b2c3d.tmp"));
    // Ids of 15 and 17 digits, a non-hex character, a wrong separator or ending, and seven digits
    // where the temporary name needs eight.
    for (const char* other : {"Pakto-fedcba987654321.eml", "Pakto-fedcba98765432100.eml", "Pakto-fedcba987654321x.eml",
                              "Pakto-fedcba9876543210.emlx", "Pakto fedcba9876543210.eml", "~pakto-0a1b2c3d.zip",
                              "~pakto-0a1b2c3.tmp", "", "Pakto-.eml"})
        EXPECT_FALSE(IsMessageFolderFileName(other)) << other;
}

}  // namespace
}  // namespace pakto
