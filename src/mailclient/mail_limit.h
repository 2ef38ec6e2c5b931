#pragma once
// The size of an archive against "Mailgrenze", and how the question before the hand-off names both.
#include <cstdint>
#include <optional>
#include <string>

namespace pakto {

enum class Rounding { Nearest, Up, Down };

// Bytes in MB (1,048,576 bytes) with one decimal, as German texts write numbers: "23,4 MB",
// "1.234,5 MB". Nearest rounds half up.
std::string FormatMegabytes(std::uint64_t bytes, Rounding rounding = Rounding::Nearest);

// Only an archive larger than the limit asks; without a limit nothing does.
bool ExceedsMailLimit(std::uint64_t archiveBytes, std::optional<std::uint64_t> limitBytes);

// The Ja/Nein question for an archive over the limit. The archive's size is rounded up and the
// limit's down, so the two never read alike ("20,0 MB" against "20,0 MB").
std::string MailLimitQuestion(std::uint64_t archiveBytes, std::uint64_t limitBytes);

}  // namespace pakto
