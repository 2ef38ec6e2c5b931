/*
 * Turns a cgroup's quota text into a processor count and packs a local time into 32 bits, by
 * arithmetic alone.
 */
#include <algorithm>
#include <charconv>

#include "zip/platform.h"

namespace pakto::zip {

std::optional<unsigned> CpusOfQuota(std::string_view quotaAndPeriod) {
    const auto space = quotaAndPeriod.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    const auto number = [](std::string_view text) -> std::optional<std::uint64_t> {
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
        std::uint64_t value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // The whole text must be a number, so "max" and "-1" give none; refusing 0 also keeps the
        // division below from a zero period.
        if (error != std::errc{} || end != text.data() + text.size() || value == 0) return std::nullopt;
        return value;
    };
    const auto quota = number(quotaAndPeriod.substr(0, space));
    const auto period = number(quotaAndPeriod.substr(space + 1));
    if (!quota || !period) return std::nullopt;
    // Rounds up: 150000 and 100000 give 249999 / 100000 = 2.
    return static_cast<unsigned>(std::max<std::uint64_t>(1, (*quota + *period - 1) / *period));
}

std::uint32_t DosTime(int year, int month, int day, int hour, int minute, int second) {
    // This is 1 January 1980 at midnight: month 1 and day 1, shifted into the high half.
    if (year < 1980) return (1u << 21) | (1u << 16);
    if (year > 2107) return DosTime(2107, 12, 31, 23, 59, 58);
    const auto date = static_cast<std::uint32_t>(((year - 1980) << 9) | (month << 5) | day);
    // Seconds are stored in twos; a leap second of 60 is held to 59 and gives 29.
    const auto time = static_cast<std::uint32_t>((hour << 11) | (minute << 5) | (std::min(second, 59) / 2));
    return (date << 16) | time;
}

}  // namespace pakto::zip
