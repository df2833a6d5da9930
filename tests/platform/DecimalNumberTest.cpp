/*
 * Feeds ParseDecimal a table of texts, each with a form and either the exact double expected or
 * nullopt for refusal, then checks that parsing stops at the end of the view it is given.
 */
#include "platform/DecimalNumber.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using platform::DecimalForm;
using platform::ParseDecimal;

TEST(DecimalNumberTest, ReadsWholeDecimalsCorrectlyRoundedAndRefusesTheRest) {
  struct Case {
    const char* text;
    // The form decides whether an exponent may appear: "9.6e1" is 96 as General and refused as
    // Fixed.
    DecimalForm form;
    std::optional<double> value;
  };
  // The long texts sit at 1 + 2^-53, halfway between 1.0 and the next double: the exact tie goes
  // to the even 1.0, while a last digit of 6 instead of 5 tips it upward. Overflow ("1e999") and
  // underflow ("1e-400") are refused rather than turned into infinity or zero.
  const Case cases[] = {
      {"96", DecimalForm::General, 96.0},
      {"144.5", DecimalForm::General, 144.5},
      {"9.6e1", DecimalForm::General, 96.0},
      {"1E-2", DecimalForm::General, 0.01},
      {"25e+0", DecimalForm::General, 25.0},
      {".5", DecimalForm::Fixed, 0.5},
      {"3.", DecimalForm::Fixed, 3.0},
      {"-1.25", DecimalForm::Fixed, -1.25},
      {"0.1", DecimalForm::Fixed, 0.1},
      // More digits than a double holds: still the nearest double, and a
      // tie between two goes to the even one.
      {"1.00000000000000011102230246251565404236316680908203125", DecimalForm::Fixed, 1.0},
      {"0.30000000000000001665", DecimalForm::Fixed, 0.3},
      {"1.00000000000000011102230246251565404236316680908203126", DecimalForm::Fixed,
       1.0000000000000002},
      {"9.6e1", DecimalForm::Fixed, std::nullopt},
      {"", DecimalForm::General, std::nullopt},
      {".", DecimalForm::General, std::nullopt},
      {"-", DecimalForm::General, std::nullopt},
      {"1e", DecimalForm::General, std::nullopt},
      {"1e+", DecimalForm::General, std::nullopt},
      {"e5", DecimalForm::General, std::nullopt},
      {"+2", DecimalForm::General, std::nullopt},
      {" 2", DecimalForm::General, std::nullopt},
      {"2 ", DecimalForm::General, std::nullopt},
      {"1,5", DecimalForm::General, std::nullopt},
      {"0x10", DecimalForm::General, std::nullopt},
      {"inf", DecimalForm::General, std::nullopt},
      {"nan", DecimalForm::General, std::nullopt},
      {"1e999", DecimalForm::General, std::nullopt},
      {"1e-400", DecimalForm::General, std::nullopt},
      {"1..2", DecimalForm::General, std::nullopt},
      {"--1", DecimalForm::General, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseDecimal(c.text, c.form), c.value) << '"' << c.text << '"';
  }
}

TEST(DecimalNumberTest, ReadsOnlyTheViewNotWhatFollowsIt) {
  const char text[] = "1.5e1";
  // The view holds "1.5"; reading on into "e1" would give 15.
  EXPECT_EQ(ParseDecimal(std::string_view(text, 3), DecimalForm::General), 1.5);
}

}  // namespace
