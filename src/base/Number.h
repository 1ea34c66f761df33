// Reading numbers from text: one scanner for every number the system reads, from settings files,
// edits, server replies, request texts and the station's own options.
//
// The rule is the decimal prefix: leading blanks (space, tab, line breaks, vertical tab, form
// feed) are skipped, an optional sign follows, then decimal digits up to the first byte that is no
// digit. No digits read as 0. Nothing else counts as a number: "0x10" is 0, "inf" and "nan" are 0,
// so a value can never slip past a range check as an infinity or a NaN.
//
// Two ways to use it:
//   - lenient (DecimalPrefix, RealPrefix): a value "read as a decimal integer" or "read as a real
//     number" from a settings file or an edit: whatever the text holds, a number comes out;
//   - checked (ParseDecimal, ParseReal): a field from outside that must be a number and nothing
//     else: the whole text is the number, with bounds, and anything else is refused.
#pragma once

#include <cstdint>
#include <string_view>

namespace kv {

// ---- Lenient: the decimal prefix of a text ---------------------------------------------------

// The decimal prefix as an int; values beyond the int range stop at its ends.
int DecimalPrefix(std::string_view text);
// The same within 64 bits.
long long DecimalPrefix64(std::string_view text);
// The real prefix: the decimal prefix, then an optional fraction ("." and digits) and an
// optional exponent ("e" or "E", optional sign, digits). No digits read as 0. A value beyond the
// double range reads as 0, never as an infinity.
double RealPrefix(std::string_view text);

// ---- Checked: a text that is a number and nothing else ---------------------------------------

struct NumberRule {
  long long lo;
  long long hi;
  bool allowSign = true;       // a leading "-" (and "+") is taken
  bool allowBlanks = false;    // leading blanks are skipped
  int maxDigits = 19;          // more digits are refused before any arithmetic
};

// The whole text is a decimal integer within [lo, hi]: an optional sign (when allowed), at least
// one digit, nothing after the digits. False (out unchanged) for anything else.
bool ParseDecimal(std::string_view text, long long lo, long long hi, long long& out);
bool ParseDecimal(std::string_view text, const NumberRule& rule, long long& out);
// The same into an int (the bounds are clipped to the int range).
bool ParseDecimal(std::string_view text, int lo, int hi, int& out);
// The same for unsigned values of up to 64 bits: digits only, no sign.
bool ParseUnsigned(std::string_view text, std::uint64_t max, std::uint64_t& out);

// The whole text is a plain decimal real (sign, digits, optional fraction and exponent) with a
// finite value within [lo, hi]. False (out unchanged) for anything else.
bool ParseReal(std::string_view text, double lo, double hi, double& out);

}  // namespace kv
