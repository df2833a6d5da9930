#include "platform/DecimalNumber.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/AsciiText.h"

namespace platform {

namespace {

// Skips digits from `at`; how many there were.
std::size_t SkipDigits(std::string_view text, std::size_t& at) {
  std::size_t start = at;
  while (at < text.size() && IsAsciiDigit(text[at])) ++at;
  return at - start;
}

bool IsDecimal(std::string_view text, DecimalForm form) {
  std::size_t at = 0;
  if (at < text.size() && text[at] == '-') ++at;
  std::size_t digits = SkipDigits(text, at);
  if (at < text.size() && text[at] == '.') {
    ++at;
    digits += SkipDigits(text, at);
  }
  if (digits == 0) return false;
  if (form == DecimalForm::General && at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    if (SkipDigits(text, at) == 0) return false;
  }
  return at == text.size();
}

}  // namespace

std::optional<double> ParseDecimal(std::string_view text, DecimalForm form) {
  if (!IsDecimal(text, form)) return std::nullopt;
  // What is left is exactly what strtod reads as a decimal number, and it
  // rounds correctly. The program never sets a locale, so the decimal point
  // is the C locale's '.'.
  std::string terminated(text);
  errno = 0;
  char* end = nullptr;
  double value = std::strtod(terminated.c_str(), &end);
  if (end != terminated.c_str() + terminated.size() || errno == ERANGE || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

}  // namespace platform
