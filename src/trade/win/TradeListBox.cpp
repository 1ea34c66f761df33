/*
 * An owner-drawn list box over a TradeScript, one row per step. Each row is drawn from RowTextOf
 * as a grey numbered gutter plus kind and value texts coloured by RowColour. A left click selects
 * the hit row, or appends a trailing empty step when the click misses every row. It then opens the
 * step menu at the row's right edge. RunCommand applies the choice through ApplyEditorCommand, or
 * for a click step through askCoordinates and ApplyClickAnswer, then refreshes the list and
 * restores the selection. Only a pointer to the script is kept, set by SetScript; with a null
 * script the list shows no rows.
 */
#include "trade/win/TradeListBox.h"

#include <cstdio>

#include "trade/TradeEditor.h"
#include "ui/win/Gdi.h"
#include "ui/win/PopupMenu.h"

namespace kv {

namespace {

constexpr COLORREF kListBackground = RGB(255, 255, 255);
constexpr COLORREF kNumberBackground = RGB(224, 224, 232);
constexpr COLORREF kSelectedBackground = RGB(198, 218, 255);
constexpr COLORREF kLineColour = RGB(200, 200, 200);
constexpr COLORREF kNumberColour = RGB(64, 64, 64);
constexpr COLORREF kKeyColour = RGB(0, 0, 192);
constexpr COLORREF kDelayColour = RGB(192, 0, 192);
constexpr COLORREF kInputColour = RGB(255, 0, 0);
constexpr COLORREF kBoundaryColour = RGB(0, 128, 0);
constexpr int kNumberWidth = 45;
constexpr int kKindLeft = 46;
constexpr int kValueLeft = 86;

// Input and click steps share red; any other colour falls back to the gutter's grey.
COLORREF TextColour(RowColour c) {
  switch (c) {
    case RowColour::kKey: return kKeyColour;
    case RowColour::kDelay: return kDelayColour;
    case RowColour::kBoundary: return kBoundaryColour;
    case RowColour::kInput:
    case RowColour::kClick: return kInputColour;
    default: return kNumberColour;
  }
}

void FillSolid(HDC dc, const RECT& r, COLORREF colour) {
  gdi::Brush brush = gdi::MakeSolidBrush(colour);
  FillRect(dc, &r, brush.Get());
}

void Text(HDC dc, const std::string& text, RECT r, COLORREF colour) {
  SetTextColor(dc, colour);
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

// Built again on every click; the command numbers are what ApplyEditorCommand receives.
PopupMenu StepMenu() {
  PopupMenu menu, input, keys, chars, delays;
  input.Add(20, "代码(&D)");
  input.Add(21, "价格(&J)");
  input.Add(22, "数量(&S)");
  input.AddSeparator();
  input.Add(23, "界限(&X)");
  input.Add(kEditClick, "单击(&C)");
  // Entries with a null text become separators in the keys submenu.
  const struct {
    int command;
    const char* text;
  } keyItems[] = {{40, "&Enter"}, {41, "E&sc"}, {42, "&Tab"}, {46, "&Del"}, {47, "&Back"}, {48, "H&ome"},
                  {49, "E&nd"},   {0, nullptr}, {43, "&Ctrl"}, {44, "S&hift"}, {45, "&Alt"}, {0, nullptr},
                  {61, "↑"},      {62, "↓"},    {63, "←"},   {64, "→"},    {0, nullptr}};
  for (const auto& item : keyItems) {
    if (item.text) {
      keys.Add(item.command, item.text);
    } else {
      keys.AddSeparator();
    }
  }
  char text[16];
  for (int f = 1; f <= 12; ++f) {
    // F1 to F9 get a digit mnemonic; F10 to F12 have none, since one character cannot tell them
    // apart.
    std::snprintf(text, sizeof text, f <= 9 ? "F&%d" : "F%d", f);
    keys.Add(kEditF1 + f - 1, text);
  }
  for (int d = 0; d <= 9; ++d) {
    std::snprintf(text, sizeof text, "&%c", '0' + d);
    chars.Add(kEditDigit0 + d, text);
  }
  chars.AddSeparator();
  for (int l = 0; l < 26; ++l) {
    std::snprintf(text, sizeof text, "&%c", 'A' + l);
    chars.Add(kEditLetterA + l, text);
  }
  // The labels map in order to kEditDelayFirst and the seven commands after it.
  const char* const delayTexts[] = {"&100ms", "&200ms", "&300ms", "&400ms", "&500ms", "&700ms", "&900ms", "12&00ms"};
  for (int i = 0; i < 8; ++i) delays.Add(kEditDelayFirst + i, delayTexts[i]);
  menu.AddSub(std::move(input), "输入(&S)");
  menu.AddSub(std::move(keys), "键盘(&J)");
  menu.AddSub(std::move(chars), "字符(&Z)");
  menu.AddSub(std::move(delays), "延时(&Y)");
  menu.AddSeparator();
  menu.Add(kEditInsert, "插入(&I)");
  menu.Add(kEditDelete, "删除(&D)");
  return menu;
}

}  // namespace

// Every row has the same fixed height.
void CTradeListBox::OnAttached() { SendMessageA(Hwnd(), LB_SETITEMHEIGHT, 0, kRowHeight); }

void CTradeListBox::SetScript(TradeScript* script) {
  script_ = script;
  Refresh();
}

void CTradeListBox::Refresh() {
  // Only the count is given to the list box; the texts come from the script when each row is
  // drawn.
  SetItemCount(script_ ? static_cast<int>(script_->size()) : 0);
  InvalidateRect(Hwnd(), nullptr, TRUE);
}

int CTradeListBox::Selected() const {
  const LRESULT sel = SendMessageA(Hwnd(), LB_GETCURSEL, 0, 0);
  return sel == LB_ERR ? -1 : static_cast<int>(sel);
}

LRESULT CTradeListBox::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ERASEBKGND: {
      RECT r;
      GetClientRect(Hwnd(), &r);
      FillSolid(reinterpret_cast<HDC>(wParam), r, kListBackground);
      return TRUE;
    }
    case WM_LBUTTONDOWN: {
      // The list box's own click handling runs first; SelectAt then sets the selection again.
      const LRESULT result = Default(msg, wParam, lParam);
      OnLeftButton({static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
      return result;
    }
    default:
      return CListBoxEx::WindowProc(msg, wParam, lParam);
  }
}

int CTradeListBox::SelectAt(POINT client) {
  if (!script_) return -1;
  const int count = static_cast<int>(script_->size());
  const LRESULT hit = SendMessageA(Hwnd(), LB_ITEMFROMPOINT, 0, MAKELPARAM(client.x, client.y));
  // A nonzero high word means the point lies below the last item; an empty script counts as
  // outside too.
  const bool outside = HIWORD(hit) != 0 || count == 0;
  int row = outside ? -1 : static_cast<int>(LOWORD(hit));
  if (outside) {
    // The list is refreshed so the new row exists before it is selected.
    row = AddTrailingEmptyStep(*script_);
    Refresh();
  }
  SendMessageA(Hwnd(), LB_SETCURSEL, static_cast<WPARAM>(row), 0);
  return row;
}

void CTradeListBox::OnLeftButton(POINT client) {
  const int row = SelectAt(client);
  if (row < 0) return;
  RECT r{};
  SendMessageA(Hwnd(), LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
  // The menu opens at the row's right edge, three pixels above its top.
  POINT at{r.right, r.top - 3};
  ClientToScreen(Hwnd(), &at);
  PopupMenu menu = StepMenu();
  if (!menu) return;
  // TPM_RETURNCMD returns the chosen command instead of posting it; 0 means the menu was
  // dismissed.
  const int command = menu.Track(Hwnd(), at, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD);
  if (command != 0) RunCommand(command);
}

void CTradeListBox::RunCommand(int command) {
  const int row = Selected();
  // Guards against a selection left over from before the script changed.
  if (!script_ || row < 0 || row >= static_cast<int>(script_->size())) return;
  if (command == kEditClick) {
    TradeStep& step = (*script_)[static_cast<std::size_t>(row)];
    std::string answer;
    // A cancelled or missing coordinate prompt leaves the step as it was, but the list is still
    // refreshed.
    if (askCoordinates && askCoordinates(ClickPromptStart(step), answer)) ApplyClickAnswer(step, answer);
  } else if (!ApplyEditorCommand(*script_, row, command)) {
    return;
  }
  const int count = static_cast<int>(script_->size());
  Refresh();
  // The same row is selected again, or the last row when the script got shorter: deleting row 3 of
  // 4 leaves 3 steps and selects row 2.
  if (count > 0) SendMessageA(Hwnd(), LB_SETCURSEL, static_cast<WPARAM>(row < count ? row : count - 1), 0);
}

void CTradeListBox::DrawItem(const DRAWITEMSTRUCT& item) {
  // itemID -1 comes for an empty list's focus drawing.
  if (item.itemID == static_cast<UINT>(-1) || !script_ || item.itemID >= script_->size()) return;
  HDC dc = item.hDC;
  const RECT& r = item.rcItem;
  const RowText row = RowTextOf(static_cast<int>(item.itemID), (*script_)[item.itemID]);
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  {
    // The block ends before the fills, so the pen is deselected and freed first.
    gdi::Pen pen = gdi::MakePen(PS_SOLID, 1, kLineColour);
    gdi::SelectGuard keep(dc, pen);
    MoveToEx(dc, r.left, r.bottom - 1, nullptr);
    LineTo(dc, r.right, r.bottom - 1);
  }
  // Both fills stop one pixel short of the bottom so the separator line stays visible.
  FillSolid(dc, {r.left, r.top, r.left + kNumberWidth, r.bottom - 1}, kNumberBackground);
  FillSolid(dc, {r.left + kNumberWidth, r.top, r.right, r.bottom - 1},
            (item.itemState & ODS_SELECTED) ? kSelectedBackground : kListBackground);
  Text(dc, row.number, {r.left, r.top, r.left + kNumberWidth, r.bottom - 1}, kNumberColour);
  const COLORREF colour = TextColour(row.colour);
  Text(dc, row.kind, {r.left + kKindLeft, r.top, r.left + kValueLeft - 1, r.bottom - 1}, colour);
  Text(dc, row.value, {r.left + kValueLeft, r.top, r.right, r.bottom - 1}, colour);
  SetBkMode(dc, oldMode);
}

}  // namespace kv
