// The rules of the step editor of the trade settings dialog: what each command of the step menu
// does to a script, the coordinates prompt of a click step, and what a row shows. The dialog only
// draws the rows and shows the menu.
#pragma once

#include <string>

#include "trade/TradeScript.h"

namespace kv {

// Commands of the step menu (the number picks the step they make).
enum EditorCommand : int {
  kEditInsert = 10,
  kEditDelete = 12,
  kEditInputFirst = 20,  // 20-23: input 0-3
  kEditClick = 26,
  kEditDelayFirst = 31,  // 31-38: the offered delays
  kEditEnter = 40,
  kEditEsc = 41,
  kEditTab = 42,
  kEditCtrl = 43,
  kEditShift = 44,
  kEditAlt = 45,
  kEditDel = 46,
  kEditBack = 47,
  kEditHome = 48,
  kEditEnd = 49,
  kEditUp = 61,
  kEditDown = 62,
  kEditLeft = 63,
  kEditRight = 64,
  kEditF1 = 71,      // 71-82: F1-F12
  kEditDigit0 = 90,  // 90-99
  kEditLetterA = 100,  // 100-125
};

// The delays the menu offers, in the order of commands 31-38.
inline constexpr int kOfferedDelays[8] = {100, 200, 300, 400, 500, 700, 900, 1200};

// The step a command other than insert, delete and click makes; kind kEmpty when it makes none.
TradeStep StepOfCommand(int command);

// Applies a command to the step in row (insert before it, delete it, or replace it). False when
// nothing changed: no such row, or a command without a step. Click steps come from
// ApplyClickAnswer.
bool ApplyEditorCommand(TradeScript& script, int row, int command);

// A click below the last row: an empty step is appended unless the last step is already empty.
// Returns the row to select (the last).
int AddTrailingEmptyStep(TradeScript& script);

// The prompt and its first text ("x y" of a click step, else empty).
inline constexpr char kClickPrompt[] =
    "请输入你要点击的交易软件X,Y坐标位置，中间用空格隔开，如：“120 80”";
inline constexpr char kClickPromptTitle[] = "输入坐标";
std::string ClickPromptStart(const TradeStep& step);
// The answer "x,y" or "x y" makes the step a click at (x, y). An empty answer, one without two
// numbers or one outside 0..9999 leaves the step as it was (false), so a mistyped answer never
// turns a key into a click at a point nobody chose.
bool ApplyClickAnswer(TradeStep& step, const std::string& answer);

// What a row shows.
enum class RowColour { kNone, kKey, kDelay, kInput, kBoundary, kClick };
struct RowText {
  std::string number;  // " 第%2d步"
  std::string kind;    // " 键盘", " 字符", ...
  std::string value;
  RowColour colour = RowColour::kNone;
};
RowText RowTextOf(int index, const TradeStep& step);

}  // namespace kv
