#pragma once
// Decimal numbers as environment variables and X resources write them, read
// without std::from_chars for doubles: in this toolchain's static C++
// library that one alone brings iostreams, locales and the maths library
// into the program, a large share of its size and of its start.

#include <optional>
#include <string_view>

namespace platform {

enum class DecimalForm {
  Fixed,    // -12.5, .5, 3.
  General,  // Fixed, or with an exponent: 9.6e1, 1E-2
};

// The whole text as one number in that form, correctly rounded; nothing
// else before or after it (no blanks, no '+', no hexadecimal, infinity or
// NaN). Out of a double's range gives nothing.
std::optional<double> ParseDecimal(std::string_view text, DecimalForm form);

}  // namespace platform
