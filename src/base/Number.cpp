/*
 * Turns text into numbers with one shared digit scanner. ScanDecimal makes a single pass over
 * blanks, sign and decimal digits, and every public reader builds on the Scan it returns. The
 * lenient readers either clip the scanned magnitude to the target range with Clip, or extend the
 * scan over a fraction and exponent with RealEnd before calling strtod. The checked readers
 * instead demand that the scan stopped at the end of the text, and they refuse a value rather than
 * clip it. strtod only ever sees text that RealEnd has already limited to sign, digits, point and
 * exponent.
 */
#include "base/Number.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace kv {

namespace {

// A space, or any byte in the control range from tab through carriage return: tab, line feed,
// vertical tab, form feed and carriage return.
bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// What one pass over the text found: sign, digits (value saturated at 2^63), where they end.
struct Scan {
  bool negative = false;
  bool signed_ = false;   // a sign byte was there
  // Counts every digit read, including digits after an overflow; ParseDecimal compares this count
  // with maxDigits.
  int digits = 0;
  std::uint64_t magnitude = 0;
  bool overflow = false;  // the magnitude passed 2^64 - 1
  // Index of the sign byte, or of the first digit when there is no sign; RealPrefix starts its
  // strtod text here, so leading blanks are left out.
  std::size_t signAt = 0;
  std::size_t end = 0;    // first byte after the digits
};

Scan ScanDecimal(std::string_view text, bool skipBlanks) {
  Scan s;
  std::size_t i = 0;
  if (skipBlanks)
    while (i < text.size() && IsBlank(text[i])) ++i;
  s.signAt = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    s.negative = text[i] == '-';
    s.signed_ = true;
    ++i;
  }
  constexpr std::uint64_t kTop = std::numeric_limits<std::uint64_t>::max();
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    ++s.digits;
    const auto d = static_cast<std::uint64_t>(text[i] - '0');
    // Refuses the step when magnitude * 10 + d would pass 2^64 - 1; from then on the magnitude
    // stays pinned at that top and overflow stays set. Example: 1844674407370955161 followed by 5
    // still fits, but followed by 6 it overflows.
    if (s.magnitude > (kTop - d) / 10) {
      s.overflow = true;
      s.magnitude = kTop;
    } else if (!s.overflow) {
      s.magnitude = s.magnitude * 10 + d;
    }
  }
  s.end = i;
  return s;
}

// The scanned value clipped to [lo, hi] of a signed 64-bit range.
long long Clip(const Scan& s, long long lo, long long hi) {
  if (s.negative) {
    // For a negative lo this is |lo|, written as -(lo + 1) + 1 so that LLONG_MIN gives 2^63
    // without a signed overflow.
    const std::uint64_t limit = static_cast<std::uint64_t>(-(lo + 1)) + 1;  // |lo| without overflow
    // With a non-negative lower bound, any nonzero negative value clips up to lo, while -0 stays
    // 0.
    if (lo >= 0) return s.magnitude == 0 ? 0 : lo;
    return s.magnitude >= limit ? lo : -static_cast<long long>(s.magnitude);
  }
  // With a negative upper bound, every non-negative value clips down to hi.
  if (hi < 0) return hi;
  // Example: "99999999999" with hi INT_MAX gives 2147483647.
  return s.magnitude >= static_cast<std::uint64_t>(hi) ? hi : static_cast<long long>(s.magnitude);
}

// End of a real's fraction and exponent after its integer digits; digits counts every mantissa
// digit.
std::size_t RealEnd(std::string_view text, std::size_t i, int& digits) {
  if (i < text.size() && text[i] == '.') {
    ++i;
    for (; i < text.size() && IsDigit(text[i]); ++i) ++digits;
  }
  // An exponent counts only after at least one mantissa digit, and only when a digit follows the e
  // and its optional sign. Otherwise the real ends before the e, so "1e" and "1e+" read as 1.
  if (digits > 0 && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < text.size() && IsDigit(text[j])) {
      for (i = j; i < text.size() && IsDigit(text[i]); ++i) {
      }
    }
  }
  return i;
}

// strtod over a text that holds only a plain decimal form, so no locale, hex or word form can
// reach it.
double PlainToDouble(std::string_view number) {
  // strtod needs a NUL-terminated string, which a string_view does not provide.
  const std::string copy(number);
  return std::strtod(copy.c_str(), nullptr);
}

}  // namespace

int DecimalPrefix(std::string_view text) {
  // Example: " -42abc" gives -42, and "-99999999999" gives INT_MIN.
  return static_cast<int>(Clip(ScanDecimal(text, true), INT_MIN, INT_MAX));
}

long long DecimalPrefix64(std::string_view text) {
  return Clip(ScanDecimal(text, true), LLONG_MIN, LLONG_MAX);
}

double RealPrefix(std::string_view text) {
  const Scan s = ScanDecimal(text, true);
  int digits = s.digits;
  const std::size_t end = RealEnd(text, s.end, digits);
  // A lone sign or point, such as "-.", reads as 0 without calling strtod.
  if (digits == 0) return 0.0;
  // Takes the text from the sign through the exponent, so strtod sees no leading blanks and no
  // trailing bytes.
  const double v = PlainToDouble(text.substr(s.signAt, end - s.signAt));
  return std::isfinite(v) ? v : 0.0;
}

bool ParseDecimal(std::string_view text, const NumberRule& rule, long long& out) {
  const Scan s = ScanDecimal(text, rule.allowBlanks);
  // The whole text must be the number. Any byte after the digits, no digits at all, more than
  // maxDigits digits or a magnitude past 64 bits is refused before the sign or the bounds are
  // looked at.
  if (s.digits == 0 || s.end != text.size() || s.digits > rule.maxDigits || s.overflow) return false;
  if (s.signed_ && !rule.allowSign) return false;
  if (s.negative) {
    // -0 is 0; otherwise the magnitude must fit below the lower bound.
    if (s.magnitude == 0) {
      if (0 < rule.lo || 0 > rule.hi) return false;
      out = 0;
      return true;
    }
    if (rule.lo >= 0) return false;
    // The same |lo| as in Clip; a magnitude equal to it maps straight to lo, so -2^63 never has to
    // be negated. Example: with lo -5 and hi -2, "-7" fails here, and "-1" gives -1, which then
    // fails against hi.
    const std::uint64_t limit = static_cast<std::uint64_t>(-(rule.lo + 1)) + 1;
    if (s.magnitude > limit) return false;
    const long long v = s.magnitude == limit ? rule.lo : -static_cast<long long>(s.magnitude);
    if (v > rule.hi) return false;
    out = v;
    return true;
  }
  if (rule.hi < 0 || s.magnitude > static_cast<std::uint64_t>(rule.hi)) return false;
  const auto v = static_cast<long long>(s.magnitude);
  if (v < rule.lo) return false;
  out = v;
  return true;
}

bool ParseDecimal(std::string_view text, long long lo, long long hi, long long& out) {
  return ParseDecimal(text, NumberRule{lo, hi}, out);
}

bool ParseDecimal(std::string_view text, int lo, int hi, int& out) {
  long long v = 0;
  if (!ParseDecimal(text, NumberRule{lo, hi}, v)) return false;
  // The value already lies within the int bounds, so the narrowing keeps it.
  out = static_cast<int>(v);
  return true;
}

bool ParseUnsigned(std::string_view text, std::uint64_t max, std::uint64_t& out) {
  const Scan s = ScanDecimal(text, false);
  // No blanks are skipped, and any sign, even "+", is refused.
  if (s.signed_ || s.digits == 0 || s.end != text.size() || s.overflow || s.magnitude > max) return false;
  out = s.magnitude;
  return true;
}

bool ParseReal(std::string_view text, double lo, double hi, double& out) {
  const Scan s = ScanDecimal(text, false);
  int digits = s.digits;
  const std::size_t end = RealEnd(text, s.end, digits);
  // Any byte left after the real, a leading blank included, refuses the text.
  if (digits == 0 || end != text.size()) return false;
  // The whole text can be handed to strtod because end equals its size.
  const double v = PlainToDouble(text);
  if (!std::isfinite(v) || v < lo || v > hi) return false;
  out = v;
  return true;
}

}  // namespace kv
