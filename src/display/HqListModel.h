// The quote list as data: one row per listed warrant of the day on show, eleven columns with
// their texts, colours and sort keys, the sort state, the ticks that take a warrant into the
// warnings, and the texts in which the list window keeps its state in its form. CHqListDlg and
// CHqListCtrl draw this model and forward clicks and keys to it.
//
// Everything here runs on the window thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "display/BuyPoint.h"
#include "market/HqData.h"

namespace kv {

// A Windows colour value: red in the low byte.
using Colour = std::uint32_t;
constexpr Colour Rgb(int r, int g, int b) {
  return static_cast<Colour>(r) | (static_cast<Colour>(g) << 8) | (static_cast<Colour>(b) << 16);
}

// The colours of the list.
inline constexpr Colour kUpColour = Rgb(255, 0, 0);
inline constexpr Colour kDownColour = Rgb(0, 224, 0);
inline constexpr Colour kFlatColour = Rgb(255, 255, 255);
inline constexpr Colour kLightGrey = Rgb(224, 224, 224);
inline constexpr Colour kYellow = Rgb(255, 255, 0);
inline constexpr Colour kHighFill = Rgb(120, 0, 0);      // price at the day's high
inline constexpr Colour kLowFill = Rgb(0, 96, 0);        // price at the day's low
inline constexpr Colour kTickedBorder = Rgb(0, 128, 255);  // between ticked and unticked rows
inline constexpr Colour kSelectedOutline = Rgb(224, 224, 224);
inline constexpr Colour kHeaderText = Rgb(224, 224, 224);
inline constexpr Colour kHeaderDescending = Rgb(128, 0, 0);
inline constexpr Colour kHeaderAscending = Rgb(0, 96, 0);

// Change in percent: value * 100 with the given decimals and "%", "+" before a value that is not
// negative. Its colour: down when the text starts with "-", up when the printed number is at
// least 0.00001, flat otherwise.
std::string PercentText(double value, int decimals);
Colour PercentColour(const std::string& percentText);
// Yuan: "%.0f" below 100000, "%.0f万" below 100000000, "%.2f亿" from there on.
std::string YuanText(double yuan);

// Where the list reads buy points; with no source set, no warrant has one.
class BuyPointSource {
 public:
  virtual ~BuyPointSource() = default;
  virtual BuyPoint BuyPointOf(const CHqSeries& warrant) const = 0;
};

struct QuoteRow {
  const WarrantInfo* warrant = nullptr;  // catalogue entry
  const CHqSeries* stock = nullptr;      // the underlying's day list
  const CHqSeries* list = nullptr;       // the warrant's day list
  int watched = 1;                       // ticked for warnings
};

enum class Arrow { kNone, kUp, kDown };

// One cell as values; the control lays it out by the column's alignment tag.
struct QuoteCell {
  std::string text;
  Colour colour = kFlatColour;
  Arrow arrow = Arrow::kNone;  // drawn at the cell's left + 5
  bool checkBox = false;       // kColWatch: a check box showing `checked`
  bool checked = false;
  std::string leftText;        // kColPosition: the quantity at the left
  Colour leftColour = kLightGrey;
  std::optional<Colour> fill;   // kColChange, kColStockChange: price at the day's high or low
  std::optional<Colour> frame;  // kColChange, kColStockChange: data in the latest update
};

// The list window's options; each is a check box of the window, whose id HqListModel names.
struct HqListOptions {
  bool followFirstRow = false;      // kFollowFirstRowId "自动定位行情首行"
  bool followFirstWarning = false;  // kFollowFirstWarningId "自动定位预警首行"
  bool separateWarnWindow = false;  // kSeparateWarnWindowId "预警窗口独立显示"
  bool tickedFirst = false;         // kTickedFirstId "关注的预\"警\"至上"
  bool hideAtEdge = false;          // kHideAtEdgeId "窗口帖屏自动隐藏"
};

// Where the list and the warning window stand across the list window's width: with the warning
// window docked (option kSeparateWarnWindowId off) it takes the right side, its current width held
// within kDockedWarnMinWidth..kDockedWarnMaxWidth (and within the window), and the list ends where
// it begins; otherwise the list takes the whole width.
struct HqListPlaces {
  int listWidth = 0;
  int paneLeft = 0;
  int paneWidth = 0;  // 0 when the warning window is not docked
};
inline constexpr int kDockedWarnMinWidth = 135;
inline constexpr int kDockedWarnMaxWidth = 196;
HqListPlaces PlaceListAndWarnings(int clientWidth, bool docked, int paneWidth);

// What made another warrant the selected one. The main window tells the user's picks from the
// list's own relocations by it (the trade panel moves with the first only).
enum class SelectionCause {
  kListPick,       // a click, key or wheel turn in the quote list
  kRowKey,         // PgUp, PgDn, Home, End, Up, Down or the wheel over the main window (PgUp and PgDn
                   // in the quote list are handed on to it)
  kPanelStep,      // PgUp or PgDn in the trade panel
  kWizard,         // the keyboard wizard's choice
  kWarningLine,    // a click on a line of the warning window
  kNewestWarning,  // the newest warning line located: after a firing ("自动定位预警首行"), or with the
                   // warning window brought up
  kFirstRow,       // "自动定位行情首行": the first row after a click on a column title
  kUpdate,         // the update cycle: the first row after an update, the warrant found again in a new day
  kRefresh,        // the rows refreshed or re-sorted around the selection
};

class HqListModel {
 public:
  enum Column : int {
    kColWatch, kColCode, kColName, kColPrice, kColChange, kColStockChange, kColTurnoverRate,
    kColTurnover, kColSpeed, kColVolumeSpeed, kColPosition, kColumnCount
  };
  enum Align : int { kAlignLeft = 0, kAlignRight = 1, kAlignCentre = 2 };
  struct ColumnInfo {
    const char* title;
    int width;  // pixels
    int tag;    // Align
  };
  static const ColumnInfo& ColumnAt(int column);

  // Control ids of the list window whose values the form keeps.
  static constexpr int kVisibilityEditId = 1324;
  static constexpr int kUntickedEditId = 1325;
  static constexpr int kSortEditId = 1327;
  static constexpr int kFollowFirstRowId = 1295;
  static constexpr int kFollowFirstWarningId = 1296;
  static constexpr int kSeparateWarnWindowId = 1297;
  static constexpr int kTickedFirstId = 1298;
  static constexpr int kHideAtEdgeId = 1326;

  explicit HqListModel(const MarketStore& store);
  HqListModel(const HqListModel&) = delete;
  HqListModel& operator=(const HqListModel&) = delete;

  HqListOptions options;
  void SetBuyPointSource(const BuyPointSource* source) { buyPoints_ = source; }

  // ---- Rows --------------------------------------------------------------------------------

  int RowCount() const { return static_cast<int>(rows_.size()); }
  const QuoteRow& Row(int index) const { return rows_[static_cast<std::size_t>(index)]; }
  // Adds the rows of warrants that have appeared in the day on show, sorts, and then selects row
  // 0 (selectFirst) or keeps the selected warrant selected wherever it went. True when the
  // selected warrant changed (the caller then does what a selection does).
  bool RefreshRows(bool selectFirst);
  // Orders the rows by the sort state.
  void SortRows();
  // Forgets every row and the selection (the ticks live on in the unticked codes).
  void ClearRows();
  // Points every row at the day lists of the same codes in day; rows whose warrant or stock is
  // missing there keep their lists.
  void Rebind(const CHqData& day);

  // ---- Selection ---------------------------------------------------------------------------

  // -1 when none.
  int Selected() const { return selected_; }
  const QuoteRow* SelectedRow() const;
  // The selected warrant has a buy point (ordered or filled): its menu offers the position's
  // commands.
  bool SelectedHasBuyPoint() const;
  // True when the row's warrant differs from the one selected before (an index out of range
  // changes nothing).
  bool SelectRow(int index);
  // The code of the warrant selected last; kept over ClearRows, so the same warrant can be found
  // again in another day.
  const std::string& CurrentCode() const { return currentCode_; }
  void SetCurrentCode(const std::string& code) { currentCode_ = code; }
  // Selects the lowest row (never testing row 0) whose code contains codePart and whose name
  // contains namePart (an absent part matches every row); row 0 when none does or when codePart
  // is empty. Returns the row selected (-1 for an empty list); changed as SelectRow.
  int FindRow(const std::optional<std::string>& codePart, const std::optional<std::string>& namePart,
              bool* changed = nullptr);
  // The row of a warning line's warrant: the row with exactly this code; for a line that names
  // no code, the lowest row (row 0 included) whose name contains namePart. -1 when no row is the
  // warrant, so locating a warrant the list does not hold selects nothing.
  int RowOfWarning(const std::string& code, const std::string& namePart) const;

  // ---- Ticks -------------------------------------------------------------------------------

  // Each of these rebuilds the unticked codes; with the ticked-first option on the rows are then
  // refreshed. Results as RefreshRows (false when the rows were not refreshed).
  bool SetWatched(int row, bool watched);
  bool ToggleWatched(int row);
  bool WatchAll();
  bool InvertWatched();
  // Whether the warrant takes part in the warnings: its code is not among the unticked codes.
  bool Watched(const std::string& code) const { return !Unticked(code); }
  // "code," for every unticked warrant (edit kUntickedEditId). Codes of warrants that have no row
  // at the moment are kept, so a tick given before a warrant shows up today is not lost.
  const std::string& UntickedCodes() const { return untickedCodes_; }
  // Applies a saved text to the rows there are and to every row made later.
  void SetUntickedCodes(const std::string& text);

  // ---- Sort state --------------------------------------------------------------------------

  int SortColumn() const { return sortColumn_; }  // -1 until a sort is set
  bool Descending() const { return descending_; }
  void SetSort(int column, bool descending);
  // A click on a column title: the same column reverses, another becomes the sort column,
  // descending. Then the rows are refreshed, selecting row 0 when the follow-first-row option is
  // on and the column is kColPrice or later. Result as RefreshRows.
  bool ClickColumn(int column);
  // The sort column's title, "-" in front when ascending (edit kSortEditId).
  std::string SortText() const;
  // A title that names no column sorts by "代码".
  void SetSortText(const std::string& text);

  // ---- Column visibility --------------------------------------------------------------------

  // Each title followed by "1 " (shown) or "0 " (hidden), in column order (edit
  // kVisibilityEditId).
  std::string VisibilityText() const;
  // A column is hidden when its title is immediately followed by "0"; any other is shown.
  void SetVisibilityText(const std::string& text);
  bool ColumnShown(int column) const { return shown_[static_cast<std::size_t>(column)]; }
  void SetColumnShown(int column, bool shown);
  // The table width, or 0 when hidden.
  int ColumnWidth(int column) const;

  // ---- Cells -------------------------------------------------------------------------------

  QuoteCell Cell(int row, int column) const;
  // With the ticked-first option on: true for a ticked row followed by an unticked one (a line
  // runs along its bottom).
  bool BorderBelow(int row) const;
  // The header cell's background: none, or the sort direction's colour.
  std::optional<Colour> HeaderFill(int column) const;

 private:
  struct SortKey {
    double number = 0;
    std::string_view text;  // codes and names
  };
  SortKey KeyOf(const QuoteRow& row, int column) const;
  bool Before(const QuoteRow& a, const SortKey& ka, const QuoteRow& b, const SortKey& kb) const;
  bool HasRow(const std::string& code) const;
  bool Unticked(const std::string& code) const;
  void RebuildUntickedCodes();
  bool AfterTicksChanged();
  BuyPoint BuyPointOf(const QuoteRow& row) const;

  const MarketStore& store_;
  const BuyPointSource* buyPoints_ = nullptr;
  std::vector<QuoteRow> rows_;
  int selected_ = -1;
  std::string currentCode_;
  std::string untickedCodes_;
  std::vector<std::string> untickedList_;
  int sortColumn_ = -1;
  bool descending_ = true;
  std::vector<bool> shown_ = std::vector<bool>(kColumnCount, true);
  // Scratch space of SortRows, kept to spare an allocation per update.
  std::vector<SortKey> keys_;
};

// ---- Moving through the list --------------------------------------------------------------------

// The keys and the wheel move the selection one row (PgUp and PgDn too) or to an end, in the list
// window and from the main window alike.
enum class RowKey { kPageUp, kPageDown, kHome, kEnd, kUp, kDown, kWheelUp, kWheelDown };
// The row to select after the key, or -1 when nothing moves (beyond an end, an empty list).
int RowAfterKey(RowKey key, int selected, int count);
// The wheel turned by delta (positive away from the user): one row up or down; none for 0.
std::optional<RowKey> RowKeyOfWheel(int delta);

}  // namespace kv
