#pragma once
// How %NAME% parts expand, for the fake and the real process alike: with PAKTO_TEST_DIR set to
// kEnvironmentValue and PAKTO_TEST_UNSET not set.
#include <string>
#include <utility>

namespace pakto::fakes {

inline constexpr const char* kEnvironmentName = "PAKTO_TEST_DIR";
inline constexpr const char* kEnvironmentValue = "C:\\Users\\Eva";

inline const std::pair<std::string, std::string> kExpandCases[] = {
    {"%PAKTO_TEST_DIR%\\olk.exe", "C:\\Users\\Eva\\olk.exe"},
    {"%pakto_test_dir%\\olk.exe", "C:\\Users\\Eva\\olk.exe"},
    {"%PAKTO_TEST_DIR%%PAKTO_TEST_DIR%", "C:\\Users\\EvaC:\\Users\\Eva"},
    {"%PAKTO_TEST_UNSET%\\olk.exe", "%PAKTO_TEST_UNSET%\\olk.exe"},
    {"%PAKTO_TEST_UNSET%%PAKTO_TEST_DIR%", "%PAKTO_TEST_UNSET%C:\\Users\\Eva"},
    {"kein Prozent", "kein Prozent"},
    {"%", "%"},
    {"a%b", "a%b"},
    {"", ""},
};

}  // namespace pakto::fakes
