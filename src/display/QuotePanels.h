// The rows of the lists beside the chart, as values: the quote board (price, high and low, the
// volume split, premium, leverage, order imbalance and a ten-level book), the deal list of the
// day's individual deals, and the warrant information list of the catalogue. The owner-drawn
// controls only paint these.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "display/HqListModel.h"
#include "market/HqData.h"

namespace kv {

// ---- Ten-level book -----------------------------------------------------------------------------

struct TenLevels {
  std::vector<OrderLevel> ask, bid;  // best first
};

// The book of the record at pos of list (asks are a record's first side, bids its second): its
// own levels; a side with 5 to 9 levels is deepened
// from up to 60 earlier records (an ask further above, a bid further below the deepest known)
// and then filled to 10 with made-up levels a thousandth apart. A side with fewer than 5 levels is
// left as it is.
TenLevels TenLevelsAt(const CHqSeries& list, int pos);

// ---- Quote board --------------------------------------------------------------------------------

inline constexpr int kBoardRows = 28;
inline constexpr int kBoardAskFirstRow = 8;   // ask level 10 .. ask level 1
inline constexpr int kBoardBidFirstRow = 18;  // bid level 1 .. bid level 10
inline constexpr Colour kBoardLabel = Rgb(224, 224, 224);
inline constexpr Colour kBoardSeparator = Rgb(132, 132, 132);
inline constexpr Colour kBoardAskBar = Rgb(0, 160, 0);
inline constexpr Colour kBoardBidBar = Rgb(180, 0, 0);
inline constexpr Colour kBoardSelectedFill = Rgb(32, 32, 32);

struct BoardCell {
  std::string text;
  Colour colour = kFlatColour;
};

enum class BookSideOfRow { kNone, kAsk, kBid };

struct BoardRow {
  BoardCell cells[4];
  bool separatorBelow = false;
  BookSideOfRow side = BookSideOfRow::kNone;
  float price = 0;       // the level's price on a book row (0: no level there)
  double bar = 0;        // the level's volume against the largest of both sides, 0 .. 1
  bool atLast = false;   // the level's price is the last price
};

// What the board shows for the current record of the warrant's day list; stock: the underlying's
// day list of the same day (none: premium and leverage 0).
std::vector<BoardRow> BoardRows(const CHqSeries* warrant, const CHqSeries* stock, const WarrantInfo* info);

// A click on a board row: the book side and price it proposes; none off the book or on an empty
// level.
struct BoardPick {
  BookSideOfRow side = BookSideOfRow::kNone;
  float price = 0;
};
std::optional<BoardPick> BoardPickAt(const std::vector<BoardRow>& rows, int row);

// Premium and leverage of a warrant of the series kind (kKindWarrant or kKindSpecial) at price p,
// exercise ratio r, strike k and stock price s; 0 where a divisor is below 0.00001.
double Premium(int kind, double p, double r, double k, double s);
double Leverage(double p, double r, double s);

// ---- Deal list ----------------------------------------------------------------------------------

inline constexpr Colour kDealBuy = Rgb(255, 64, 64);
inline constexpr Colour kDealSell = Rgb(64, 255, 64);
inline constexpr Colour kDealMinuteLine = Rgb(128, 128, 128);
inline constexpr Colour kDealHighFill = Rgb(120, 0, 0);
inline constexpr Colour kDealLowFill = Rgb(0, 96, 0);

struct TickRow {
  std::string time;      // "HH:MM:SS" at a new minute, else ":SS"
  bool newMinute = false;
  std::string price;
  Colour priceColour = kFlatColour;
  std::optional<Colour> priceFill;  // at the day's high or low
  int arrow = 0;                    // +1 up, -1 down, 0 none
  std::string volume;
  bool buy = true;
  std::int32_t absVolume = 0;
};

// Deal rows of the list's ticks, newest first (row 0 the newest deal).
std::vector<TickRow> TickRows(const CHqSeries& list, double date);
// The bar widths of the rows [first, first + count): |volume| / the largest among them, 0 .. 1;
// all 0 when they have no volume.
std::vector<double> TickBars(const std::vector<TickRow>& rows, int first, int count);

// ---- Warrant information ------------------------------------------------------------------------

inline constexpr int kInfoColumns = 11;
struct InfoColumn {
  const char* title;
  int width;
  int align;  // HqListModel's alignments
};
extern const InfoColumn kInfoColumnDefs[kInfoColumns];

// The texts of a catalogue entry's row (column 0 the row number from 1). Texts are cut to their
// catalogue field sizes at a whole GBK character; a date outside the years 1900 to 9999 is blank.
std::vector<std::string> InfoRow(const WarrantInfo& w, int index);
// Text cut to at most size bytes without splitting a double-byte GBK character.
std::string CutGbk(const std::string& text, std::size_t size);
// "YYYY-MM-DD", or blank for a date that is none.
std::string InfoDate(double days);

}  // namespace kv
