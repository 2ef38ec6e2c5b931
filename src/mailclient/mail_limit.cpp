#include "mailclient/mail_limit.h"

#include "common/messages.h"

namespace pakto {
namespace {

constexpr std::uint64_t kMegabyte = 1024 * 1024;

// Tenths of a megabyte, without overflow for any size.
std::uint64_t Tenths(std::uint64_t bytes, Rounding rounding) {
    const std::uint64_t rest = (bytes % kMegabyte) * 10;
    const std::uint64_t add = rounding == Rounding::Nearest ? kMegabyte / 2
                              : rounding == Rounding::Up    ? kMegabyte - 1
                                                            : 0;
    return bytes / kMegabyte * 10 + (rest + add) / kMegabyte;
}

std::string WithThousands(std::uint64_t number) {
    std::string digits = std::to_string(number);
    for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), ".");
    return digits;
}

}  // namespace

std::string FormatMegabytes(std::uint64_t bytes, Rounding rounding) {
    const std::uint64_t tenths = Tenths(bytes, rounding);
    return WithThousands(tenths / 10) + "," + std::to_string(tenths % 10) + " MB";
}

bool ExceedsMailLimit(std::uint64_t archiveBytes, std::optional<std::uint64_t> limitBytes) {
    return limitBytes && archiveBytes > *limitBytes;
}

std::string MailLimitQuestion(std::uint64_t archiveBytes, std::uint64_t limitBytes) {
    return ArchiveOverMailLimit(FormatMegabytes(archiveBytes, Rounding::Up),
                                FormatMegabytes(limitBytes, Rounding::Down));
}

}  // namespace pakto
