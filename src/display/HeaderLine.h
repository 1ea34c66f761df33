// The header line of one security at its current record: name, price, arrow, change with the
// difference to the previous close, and turnover, as positioned and coloured items. The quote list
// window and the chart draw the items as they are; every rule of the line lives here.
#pragma once

#include <string>
#include <vector>

#include "display/HqListModel.h"
#include "market/HqData.h"

namespace kv {

// Arrows point up in red and down in green, whatever the colour of the value beside them.
inline constexpr Colour kArrowUpColour = Rgb(255, 0, 0);
inline constexpr Colour kArrowDownColour = Rgb(0, 255, 0);
inline Colour ArrowColour(Arrow a) { return a == Arrow::kDown ? kArrowDownColour : kArrowUpColour; }

struct HeaderItem {
  int x = 0;                  // pixels from the line's start; every item shares its top
  std::string text;           // empty for an arrow
  Colour colour = kFlatColour;
  Arrow arrow = Arrow::kNone;  // an arrow whose shaft starts at x
};

// A price as the charts and headers print it: 3 decimals for warrants and the composite index,
// 2 for market indices and stocks, cut to at most 6 characters, a trailing "." removed.
std::string PriceText(double price, int kind);

// Spacing of the line's items by the kind of security.
struct HeaderLayout {
  int priceX;       // from the line's start
  int arrowGap;     // from the price to the arrow
  int turnoverGap;  // from the arrow to the turnover
  int diffDecimals; // of the difference to the previous close
};
HeaderLayout HeaderLayoutOf(int kind);

// The items of s at its current record: only the name while it has none.
std::vector<HeaderItem> HeaderLine(const CHqSeries& s);

}  // namespace kv
