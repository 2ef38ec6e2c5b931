#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace pakto {

// Converts a settings value to a 32-bit signed integer. Accepted: decimal with an optional sign
// (-2147483648 to 2147483647), or "$", "x", "X", "0x", "0X" followed by hex digits that fit in 32 bits,
// taken in two's complement ("$FFFFFFFF" is -1). Anything else, blanks included, gives no value.
std::optional<std::int32_t> ParseIniInteger(std::string_view text);

}  // namespace pakto
