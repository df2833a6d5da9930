#pragma once
// Numbers at the edges of the types and ranges the readers deal in: the
// ends of 32- and 64-bit integers and one past them, 0 and -1, and the
// bounds the framework puts on sizes, positions and font heights. Byte-level
// mutation almost never arrives at them; the structured mutators put them
// straight into their inputs.

#include <array>
#include <cstdint>
#include <limits>
#include <string_view>

inline constexpr std::array<std::string_view, 44> kEdgeIntegerTexts = {
    "0",
    "-1",
    "1",
    "-2147483648",
    "2147483647",
    "-2147483647",
    "2147483648",
    "-2147483649",
    "4294967295",
    "4294967296",
    "9223372036854775807",
    "-9223372036854775808",
    "9223372036854775808",
    "-9223372036854775809",
    "18446744073709551615",
    "$7FFFFFFF",
    "$80000000",
    "$FFFFFFFF",
    "$7FFFFFFFFFFFFFFF",
    "$8000000000000000",
    "$FFFFFFFFFFFFFFFF",
    "-$80000000",
    "16384",
    "16385",
    "-16384",
    "-16385",
    "1048576",
    "1048577",
    "-1048576",
    "-1048577",
    "1024",
    "1025",
    "-1024",
    "-1025",
    "32767",
    "32768",
    "-32768",
    "65535",
    "65536",
    "255",
    "256",
    "46341",  // its square overflows int
    "-46341",
    "2",
};

inline constexpr std::array<std::int64_t, 24> kEdgeIntegers = {
    0,
    -1,
    1,
    2,
    std::numeric_limits<std::int32_t>::min(),
    std::numeric_limits<std::int32_t>::max(),
    -std::numeric_limits<std::int32_t>::max(),
    std::int64_t{1} << 31,
    (std::int64_t{1} << 32) - 1,
    std::numeric_limits<std::int64_t>::min(),
    std::numeric_limits<std::int64_t>::max(),
    16384,
    16385,
    -16385,
    1048576,
    1048577,
    1024,
    1025,
    32767,
    65535,
    65536,
    46341,
    255,
    256,
};
