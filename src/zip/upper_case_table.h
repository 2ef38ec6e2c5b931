#pragma once
// Unicode's simple upper-case mapping, generated into upper_case_table.cpp by make_upper_case_table.py.
#include <cstdint>
#include <span>

namespace pakto::zip {

// Code points first, first + step, ... up to last map to themselves plus delta.
struct UpperCaseRun {
    char32_t first;
    char32_t last;
    std::uint8_t step;
    std::int32_t delta;
};

// Sorted by first; the runs do not overlap.
std::span<const UpperCaseRun> UpperCaseRuns();

}  // namespace pakto::zip
