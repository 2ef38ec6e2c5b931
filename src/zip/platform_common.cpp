#include <algorithm>

#include "zip/platform.h"

namespace pakto::zip {

std::uint32_t DosTime(int year, int month, int day, int hour, int minute, int second) {
    if (year < 1980) return (1u << 21) | (1u << 16);
    if (year > 2107) return DosTime(2107, 12, 31, 23, 59, 58);
    const auto date = static_cast<std::uint32_t>(((year - 1980) << 9) | (month << 5) | day);
    const auto time = static_cast<std::uint32_t>((hour << 11) | (minute << 5) | (std::min(second, 59) / 2));
    return (date << 16) | time;
}

}  // namespace pakto::zip
