/*
 * Checks the text-to-number helpers, which work in two kinds. The prefix readers skip leading
 * blanks, read as much as the text starts with and give 0 for anything unreadable. The Parse
 * functions must consume the whole text, stay within the given bounds and report failure without
 * touching their output. Both kinds refuse hexadecimal, infinities and NaN.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "base/Number.h"

namespace kv {
namespace {

TEST(Number, DecimalPrefixReadsWhatTheTextStartsWith) {
  struct Case {
    std::string text;
    int expected;
  };
  // Out-of-range values clamp to the int limits instead of wrapping, so 2147483648 gives INT_MAX.
  // A sign must touch its digits, so "- 5" reads as 0, and reading stops at the first non-digit,
  // so "12.9" gives 12.
  const Case cases[] = {
      {"42", 42},          {"  \t-17xyz", -17}, {"+8", 8},        {"", 0},
      {"abc", 0},          {"-", 0},            {"0x10", 0},      {"inf", 0},
      {"nan", 0},          {"12.9", 12},        {"\r\n7", 7},     {"99999999999", INT_MAX},
      {"-99999999999", INT_MIN}, {"2147483648", INT_MAX}, {"-2147483648", INT_MIN},
      {"123456789012345678901234567890", INT_MAX}, {"- 5", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(DecimalPrefix(c.text), c.expected) << "'" << c.text << "'";
  EXPECT_EQ(DecimalPrefix64("9223372036854775808"), LLONG_MAX);
  EXPECT_EQ(DecimalPrefix64("-9223372036854775808"), LLONG_MIN);
  EXPECT_EQ(DecimalPrefix64(" 12345678901"), 12345678901LL);
}

TEST(Number, RealPrefixTakesOnlyPlainDecimalForms) {
  struct Case {
    std::string text;
    double expected;
  };
  // An exponent without digits is ignored, so "1e" reads 1.0, but one that overflows gives 0.0,
  // not infinity. Only a dot marks a fraction, so "12,5" stops at the comma.
  const Case cases[] = {
      {"1.25", 1.25}, {" -0.5kg", -0.5}, {".5", 0.5},   {"3.", 3.0},     {"1e3", 1000.0},
      {"1e", 1.0},    {"2E-2x", 0.02},   {"0x10", 0.0}, {"inf", 0.0},    {"nan", 0.0},
      {"", 0.0},      {"e5", 0.0},       {"-", 0.0},    {"1e999", 0.0},  {"12,5", 12.0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(RealPrefix(c.text), c.expected) << "'" << c.text << "'";
}

TEST(Number, ParseDecimalTakesTheWholeTextWithinBounds) {
  struct Case {
    std::string text;
    long long lo, hi;
    bool ok;
    long long value;
  };
  const Case cases[] = {
      {"255", 0, 255, true, 255},
      {"256", 0, 255, false, 0},
      {"-1", 0, 255, false, 0},
      {"-0", 0, 255, true, 0},
      {"+7", 0, 255, true, 7},
      {"-2147483648", INT_MIN, INT_MAX, true, INT_MIN},
      {"-2147483649", INT_MIN, INT_MAX, false, 0},
      {"9223372036854775807", LLONG_MIN, LLONG_MAX, true, LLONG_MAX},
      {"-9223372036854775808", LLONG_MIN, LLONG_MAX, true, LLONG_MIN},
      {"99999999999999999999", LLONG_MIN, LLONG_MAX, false, 0},
      {"", 0, 9, false, 0},
      {"-", -9, 9, false, 0},
      {"12a", 0, 100, false, 0},
      {" 12", 0, 100, false, 0},
      {"12 ", 0, 100, false, 0},
      {"0x1", 0, 100, false, 0},
      {"5", 6, 9, false, 0},
  };
  for (const Case& c : cases) {
    long long v = -12345;
    EXPECT_EQ(ParseDecimal(c.text, c.lo, c.hi, v), c.ok) << "'" << c.text << "'";
    EXPECT_EQ(v, c.ok ? c.value : -12345) << "'" << c.text << "': a refused text leaves the value alone";
  }
}

TEST(Number, ParseDecimalRulesForSignBlanksAndLength) {
  long long v = 0;
  // In NumberRule, the third field set to false refuses either sign, the fourth lets leading
  // blanks and tabs through, and the fifth caps the count of digits.
  EXPECT_FALSE(ParseDecimal("-3", NumberRule{-9, 9, false}, v));
  EXPECT_FALSE(ParseDecimal("+3", NumberRule{-9, 9, false}, v));
  EXPECT_TRUE(ParseDecimal(" \t3", NumberRule{-9, 9, true, true}, v));
  EXPECT_EQ(v, 3);
  // Leading zeros count as digits: a long field is refused whatever its value.
  EXPECT_FALSE(ParseDecimal("0000000001", NumberRule{0, 9, true, false, 9}, v));
  EXPECT_TRUE(ParseDecimal("000000001", NumberRule{0, 9, true, false, 9}, v));
  int i = 0;
  // The int overload reads into an int within the bounds given; 0 lies below the lower bound of 1.
  EXPECT_TRUE(ParseDecimal("65535", 1, 65535, i));
  EXPECT_EQ(i, 65535);
  EXPECT_FALSE(ParseDecimal("0", 1, 65535, i));
}

TEST(Number, ParseUnsignedTakesDigitsOnly) {
  std::uint64_t v = 0;
  EXPECT_TRUE(ParseUnsigned("18446744073709551615", UINT64_MAX, v));
  EXPECT_EQ(v, UINT64_MAX);
  EXPECT_FALSE(ParseUnsigned("18446744073709551616", UINT64_MAX, v));
  // No sign is taken, not even '+', and the maximum is inclusive: "0" passes with a maximum of 0.
  EXPECT_FALSE(ParseUnsigned("+1", 10, v));
  EXPECT_FALSE(ParseUnsigned("11", 10, v));
  EXPECT_TRUE(ParseUnsigned("0", 0, v));
}

TEST(Number, ParseRealRefusesWordsAndInfinities) {
  struct Case {
    std::string text;
    bool ok;
    double value;
  };
  const Case cases[] = {
      {"60", true, 60.0},  {"0.5", true, 0.5},    {"-1.5e2", true, -150.0}, {"1e999", false, 0},
      {"inf", false, 0},   {"nan", false, 0},     {"0x10", false, 0},       {"1.5x", false, 0},
      {"", false, 0},      {".", false, 0},       {" 1", false, 0},         {"1e400", false, 0},
  };
  for (const Case& c : cases) {
    double v = -7.0;
    EXPECT_EQ(ParseReal(c.text, -1e300, 1e300, v), c.ok) << "'" << c.text << "'";
    // Only successes are checked here; what a refused text leaves in v is not asserted.
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.value) << "'" << c.text << "'";
    }
  }
  double v = 0;
  // Bounds hold for reals too: 0.001 is finite but lies below the lower bound 0.01.
  EXPECT_FALSE(ParseReal("0.001", 0.01, 100000.0, v));
}

}  // namespace
}  // namespace kv
