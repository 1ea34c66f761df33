/*
 * Lays out one security's header line as positioned, coloured text and arrow items for its current
 * record. HeaderLine picks the spacing from HeaderLayoutOf by kind, formats the price with
 * PriceText, and reuses the list's PercentText, PercentColour and YuanText so the header matches
 * the quote list. With no current record only the name item is returned.
 */
#include "display/HeaderLine.h"

#include <cstdio>

namespace kv {

namespace {

constexpr double kMinValue = 0.00001;
constexpr std::size_t kPriceChars = 6;
constexpr int kChangeGap = 5;  // from the arrow to the change

bool IsIndexLike(int kind) { return kind == kKindIndex || kind == kKindComposite; }

}  // namespace

// Example: a stock at 12345.67 prints "12345.67", is cut to "12345." and loses the dot, giving
// "12345"; a warrant at 1234.567 is cut to "1234.5".
std::string PriceText(double price, int kind) {
  const int decimals = IsWarrantKind(kind) || kind == kKindComposite ? 3 : 2;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, price);
  std::string s(buf);
  if (s.size() > kPriceChars) s.resize(kPriceChars);
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

HeaderLayout HeaderLayoutOf(int kind) {
  if (IsIndexLike(kind)) return {54, 46, 89, kind == kKindComposite ? 3 : 2};
  return {60, 42, 85, kind == kKindStock ? 2 : 3};
}

std::vector<HeaderItem> HeaderLine(const CHqSeries& s) {
  std::vector<HeaderItem> items;
  items.push_back({0, s.name, kLightGrey, Arrow::kNone});
  const CHqRecord* r = s.CurrentRecord();
  if (!r) return items;

  const HeaderLayout layout = HeaderLayoutOf(s.kind);
  const std::string signedChange = PercentText(r->changeRatio, 2);
  const Colour colour = PercentColour(signedChange);
  items.push_back({layout.priceX, PriceText(r->price, s.kind), colour, Arrow::kNone});

  const int arrowX = layout.priceX + layout.arrowGap;
  // The arrow compares with the previous record's price, not the previous close; a move within
  // kMinValue draws no arrow.
  if (s.currentPos >= 1) {
    const CHqRecord& prev = *s.records[static_cast<std::size_t>(s.currentPos - 1)];
    const double d = static_cast<double>(r->price) - prev.price;
    if (d > kMinValue || d < -kMinValue) {
      const Arrow a = d > 0 ? Arrow::kUp : Arrow::kDown;
      items.push_back({arrowX, std::string(), ArrowColour(a), a});
    }
  }

  // Without a previous close there is no difference to show (the change is 0 then as well).
  const double diff = s.prevClose >= kMinValue ? static_cast<double>(r->price) - s.prevClose : 0.0;
  char buf[96];
  // PercentText always starts with "+" or "-", so skipping one character drops the sign and the
  // colour carries it: a change of -0.0123 with a difference of -0.05 gives "1.23%(-0.05)".
  std::snprintf(buf, sizeof buf, "%s(%.*f)", signedChange.c_str() + 1, layout.diffDecimals, diff);
  items.push_back({arrowX + kChangeGap, buf, colour, Arrow::kNone});
  // Scaled by 100 exactly as the list's turnover column is, so both print the same text.
  items.push_back({arrowX + layout.turnoverGap, YuanText(static_cast<double>(r->turnover) * 100.0), kYellow, Arrow::kNone});
  return items;
}

}  // namespace kv
