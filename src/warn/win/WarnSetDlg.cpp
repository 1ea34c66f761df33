/*
 * Runs the warning settings dialog: a black owner-drawn list of the warnings (CWarnItemBox) beside
 * a form for the warning shown. The tables below tie each control id to a WarnForm member, so
 * ReadForm and WriteForm are the only places where controls and form meet. The rules for defaults,
 * exclusive pairs and enabling come from RefreshForm and EnablesOf. current_ is the position shown
 * (-1 for none) and active_ is the pairs' state from the last refresh. Moving to another warning,
 * adding, importing, exporting, picking a colour and closing each apply the form into the warning
 * shown first.
 */
#include "warn/win/WarnSetDlg.h"

#include <commdlg.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <vector>

#include "base/Number.h"
#include "dialogs/warn.h"

namespace kv {

namespace {

// The dialog's background, the warning list's black with the dark grey of its selected item, and
// the text colours OnCtlColor gives to the buy, sell and blue groups.
constexpr COLORREF kBackground = RGB(255, 220, 220);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kSelectedFill = RGB(64, 64, 64);
constexpr COLORREF kBuyRed = RGB(255, 0, 0);
constexpr COLORREF kSellGreen = RGB(0, 255, 0);
constexpr COLORREF kLightGreen = RGB(128, 255, 128);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// The dialog manager turns Enter into a command of the default button id. The dialog names this
// id, which no control has, so Enter never closes it; in the name box it applies.
constexpr int kEnterId = 0x7E02;

// These buttons get the standard bitmaps and are attached to buttons_ in this order; the array's
// length sets how many buttons_ entries are used.
constexpr int kButtonIds[] = {IDC_WARNSET_ADD,   IDC_WARNSET_DELETE, IDC_WARNSET_IMPORT, IDC_WARNSET_EXPORT,
                              IDC_WARNSET_APPLY, IDC_WARNSET_REVERT, IDCANCEL};

// Which control holds which value of the form.
struct CheckControl {
  int id;
  bool WarnForm::*member;
};
// Check boxes are read as BST_CHECKED and written checked or unchecked. Chart mark and
// buy-then-strategy are plain flags here, like the row boxes.
constexpr CheckControl kChecks[] = {
    {IDC_WARNSET_IN_USE, &WarnForm::inUse},       {IDC_WARNSET_RANK, &WarnForm::rankOn},
    {IDC_WARNSET_CHANGE, &WarnForm::changeOn},    {IDC_WARNSET_SPEED, &WarnForm::speedOn},
    {IDC_WARNSET_VOLSPEED, &WarnForm::volSpeedOn}, {IDC_WARNSET_LINE, &WarnForm::lineOn},
    {IDC_WARNSET_VOLLINE, &WarnForm::volLineOn},  {IDC_WARNSET_EXTREME, &WarnForm::extremeOn},
    {IDC_WARNSET_MACD, &WarnForm::macdOn},        {IDC_WARNSET_KDJ, &WarnForm::kdjOn},
    {IDC_WARNSET_BOLL, &WarnForm::bollOn},        {IDC_WARNSET_CHART_MARK, &WarnForm::chartMark},
    {IDC_WARNSET_SPEAKER, &WarnForm::speakerOn},  {IDC_WARNSET_WAV, &WarnForm::wavOn},
    {IDC_WARNSET_BUY, &WarnForm::buyOn},          {IDC_WARNSET_BUY_STRATEGY, &WarnForm::buyThenStrategy},
    {IDC_WARNSET_SELL, &WarnForm::sellOn},
};

struct ChoiceControl {
  int id;
  int WarnForm::*member;
};
// Choice boxes whose selection index is the form's value in both directions, -1 meaning no
// selection.
constexpr ChoiceControl kChoices[] = {
    {IDC_WARNSET_RANK_KIND, &WarnForm::rankKind},         {IDC_WARNSET_CHANGE_MODE, &WarnForm::changeMode},
    {IDC_WARNSET_SPEED_MODE, &WarnForm::speedMode},       {IDC_WARNSET_SPEED_REF, &WarnForm::speedRef},
    {IDC_WARNSET_VOLSPEED_MODE, &WarnForm::volSpeedMode}, {IDC_WARNSET_VOLSPEED_REF, &WarnForm::volSpeedRef},
    {IDC_WARNSET_LINE_A, &WarnForm::lineA},               {IDC_WARNSET_LINE_MODE, &WarnForm::lineMode},
    {IDC_WARNSET_LINE_B, &WarnForm::lineB},               {IDC_WARNSET_VOLLINE_A, &WarnForm::volLineA},
    {IDC_WARNSET_VOLLINE_MODE, &WarnForm::volLineMode},   {IDC_WARNSET_VOLLINE_B, &WarnForm::volLineB},
    {IDC_WARNSET_EXTREME_WINDOW, &WarnForm::extremeWindow}, {IDC_WARNSET_EXTREME_MODE, &WarnForm::extremeMode},
    {IDC_WARNSET_MACD_MODE, &WarnForm::macdMode},         {IDC_WARNSET_MACD_DIF, &WarnForm::difFilter},
    {IDC_WARNSET_MACD_DEA, &WarnForm::deaFilter},         {IDC_WARNSET_KDJ_K, &WarnForm::kMode},
    {IDC_WARNSET_KDJ_D, &WarnForm::dMode},                {IDC_WARNSET_KDJ_J, &WarnForm::jMode},
    {IDC_WARNSET_BOLL_U, &WarnForm::upperTrend},          {IDC_WARNSET_BOLL_B, &WarnForm::midTrend},
    {IDC_WARNSET_BOLL_L, &WarnForm::lowerTrend},          {IDC_WARNSET_BOLL_ZONE, &WarnForm::priceZone},
    {IDC_WARNSET_SPEAKER_REPEAT, &WarnForm::speakerRepeat}, {IDC_WARNSET_BUY_UNIT, &WarnForm::buyUnit},
};

struct TextControl {
  int id;
  std::string WarnForm::*member;
};
// Edits and editable choice boxes whose text is the form's string as typed; numbers are parsed
// only when ApplyForm reads the form.
constexpr TextControl kTexts[] = {
    {IDC_WARNSET_NAME, &WarnForm::name},
    {IDC_WARNSET_RANK_FROM, &WarnForm::rankFrom},
    {IDC_WARNSET_RANK_TO, &WarnForm::rankTo},
    {IDC_WARNSET_CHANGE_VALUE, &WarnForm::changeValue},
    {IDC_WARNSET_SPEED_VALUE, &WarnForm::speedValue},
    {IDC_WARNSET_VOLSPEED_VALUE, &WarnForm::volSpeedValue},
    {IDC_WARNSET_KDJ_K_VALUE, &WarnForm::kValue},
    {IDC_WARNSET_KDJ_D_VALUE, &WarnForm::dValue},
    {IDC_WARNSET_KDJ_J_VALUE, &WarnForm::jValue},
    {IDC_WARNSET_SPEAKER_HZ, &WarnForm::speakerHz},
    {IDC_WARNSET_WAV_PATH, &WarnForm::wavPath},
    {IDC_WARNSET_BUY_QUANTITY, &WarnForm::buyQuantity},
    {IDC_WARNSET_BUY_MINUTES, &WarnForm::rebuyMinutes},
    {IDC_WARNSET_SELL_PERCENT, &WarnForm::sellPercent},
};

// The fixed items of the choice boxes; the average-period ones are filled from the parameters.
struct ChoiceItems {
  int id;
  std::vector<const char*> items;
};
// Items are added in this order, so an index in the form is a position in these lists: for example
// index 4 of the J choice is "J金叉". The change, speed, volume-speed and sell boxes are also read
// as text, so their items are suggestions. The extreme line's single item is selected by WriteForm
// only while that row is ticked.
const ChoiceItems kFixedItems[] = {
    {IDC_WARNSET_RANK_KIND, {"涨幅领先", "成交领先", "综合领先"}},
    {IDC_WARNSET_CHANGE_MODE, {"小于", "大于", "上穿", "下穿"}},
    {IDC_WARNSET_CHANGE_VALUE, {"8.0", "5.0", "2.0", "0.0", "-2.0", "-5.0", "-8.0"}},
    {IDC_WARNSET_SPEED_MODE, {"低于", "高于"}},
    {IDC_WARNSET_SPEED_VALUE, {"0.2", "0.4", "0.6", "0.8", "1.0", "1.2"}},
    {IDC_WARNSET_VOLSPEED_MODE, {"低于", "高于"}},
    {IDC_WARNSET_VOLSPEED_REF, {"15分均量", "30分均量"}},
    {IDC_WARNSET_VOLSPEED_VALUE, {"30", "40", "50", "70", "90", "110"}},
    {IDC_WARNSET_LINE_MODE, {"上穿", "下穿", "高于", "低于"}},
    {IDC_WARNSET_VOLLINE_A, {"5分均量", "15分均量"}},
    {IDC_WARNSET_VOLLINE_MODE, {"上穿", "下穿", "高于", "低于"}},
    {IDC_WARNSET_VOLLINE_B, {"15分均量", "30分均量"}},
    {IDC_WARNSET_EXTREME_LINE, {"分时线"}},
    {IDC_WARNSET_EXTREME_WINDOW, {"5分钟内", "15分钟内", "30分钟内", "60分钟内", "就在今日", "较之昨日"}},
    {IDC_WARNSET_EXTREME_MODE, {"创新高", "创新低"}},
    {IDC_WARNSET_MACD_MODE, {"DIF上穿DEA", "DIF下穿DEA", "DIF大于DEA", "DIF小于DEA"}},
    {IDC_WARNSET_MACD_DIF, {"DIF任意", "DIF＞零", "DIF＜零", "DIF上升", "DIF下降"}},
    {IDC_WARNSET_MACD_DEA, {"DEA任意", "DEA＞零", "DEA＜零", "DEA上升", "DEA下降"}},
    {IDC_WARNSET_KDJ_K, {"K＞", "K＜"}},
    {IDC_WARNSET_KDJ_D, {"D大于", "D小于", "D上穿", "D下穿"}},
    {IDC_WARNSET_KDJ_J, {"J大于", "J小于", "J上穿", "J下穿", "J金叉", "J死叉"}},
    {IDC_WARNSET_BOLL_U, {"U任意", "U上升", "U下降"}},
    {IDC_WARNSET_BOLL_B, {"B任意", "B上升", "B下降"}},
    {IDC_WARNSET_BOLL_L, {"L任意", "L上升", "L下降"}},
    {IDC_WARNSET_BOLL_ZONE, {"任意", "U以上", "U-B间", "B-L间", "L以下"}},
    {IDC_WARNSET_SPEAKER_REPEAT, {"1次", "2次", "3次", "4次", "5次"}},
    {IDC_WARNSET_BUY_UNIT, {"股", "元"}},
    {IDC_WARNSET_SELL_PERCENT, {"20", "40", "60", "80", "100"}},
};

// The controls of each condition row and action, enabled and disabled together.
constexpr int kRankControls[] = {IDC_WARNSET_RANK_KIND, IDC_WARNSET_RANK_FROM, IDC_WARNSET_RANK_TO};
constexpr int kChangeControls[] = {IDC_WARNSET_CHANGE_MODE, IDC_WARNSET_CHANGE_VALUE};
constexpr int kSpeedControls[] = {IDC_WARNSET_SPEED_MODE, IDC_WARNSET_SPEED_REF, IDC_WARNSET_SPEED_VALUE};
constexpr int kVolSpeedControls[] = {IDC_WARNSET_VOLSPEED_MODE, IDC_WARNSET_VOLSPEED_REF, IDC_WARNSET_VOLSPEED_VALUE};
constexpr int kLineControls[] = {IDC_WARNSET_LINE_A, IDC_WARNSET_LINE_MODE, IDC_WARNSET_LINE_B};
constexpr int kVolLineControls[] = {IDC_WARNSET_VOLLINE_A, IDC_WARNSET_VOLLINE_MODE, IDC_WARNSET_VOLLINE_B};
constexpr int kExtremeControls[] = {IDC_WARNSET_EXTREME_LINE, IDC_WARNSET_EXTREME_WINDOW, IDC_WARNSET_EXTREME_MODE};
constexpr int kMacdControls[] = {IDC_WARNSET_MACD_MODE, IDC_WARNSET_MACD_DIF, IDC_WARNSET_MACD_DEA};
// The J value edit is left out of the KDJ group because ShowEnables enables it on its own flag.
constexpr int kKdjControls[] = {IDC_WARNSET_KDJ_K, IDC_WARNSET_KDJ_K_VALUE, IDC_WARNSET_KDJ_D,
                                IDC_WARNSET_KDJ_D_VALUE, IDC_WARNSET_KDJ_J};
constexpr int kBollControls[] = {IDC_WARNSET_BOLL_U, IDC_WARNSET_BOLL_B, IDC_WARNSET_BOLL_L, IDC_WARNSET_BOLL_ZONE};
// The buy group also covers its label, note and strategy box, so they follow the buy tick
// together.
constexpr int kBuyControls[] = {IDC_WARNSET_BUY_QUANTITY, IDC_WARNSET_BUY_UNIT, IDC_WARNSET_BUY_MINUTES,
                                IDC_WARNSET_BUY_LABEL, IDC_WARNSET_BUY_NOTE, IDC_WARNSET_BUY_STRATEGY};
constexpr int kSellControls[] = {IDC_WARNSET_SELL_PERCENT, IDC_WARNSET_SELL_LABEL};
constexpr int kSpeakerControls[] = {IDC_WARNSET_SPEAKER_HZ, IDC_WARNSET_SPEAKER_REPEAT};
constexpr int kWavControls[] = {IDC_WARNSET_WAV_PATH, IDC_WARNSET_BROWSE};
// Enabled only when EnablesOf gives conditionBoxes, at positions from kSystemCount on. For system
// warnings the condition ticks cannot be changed, while a ticked row's controls still follow its
// tick.
constexpr int kConditionBoxes[] = {IDC_WARNSET_RANK,    IDC_WARNSET_CHANGE,  IDC_WARNSET_SPEED, IDC_WARNSET_VOLSPEED,
                                   IDC_WARNSET_LINE,    IDC_WARNSET_VOLLINE, IDC_WARNSET_EXTREME, IDC_WARNSET_MACD,
                                   IDC_WARNSET_KDJ,     IDC_WARNSET_BOLL};
// Clicks on these refresh the form.
constexpr int kRefreshingBoxes[] = {IDC_WARNSET_RANK,    IDC_WARNSET_CHANGE,  IDC_WARNSET_SPEED,   IDC_WARNSET_VOLSPEED,
                                    IDC_WARNSET_LINE,    IDC_WARNSET_VOLLINE, IDC_WARNSET_EXTREME, IDC_WARNSET_MACD,
                                    IDC_WARNSET_KDJ,     IDC_WARNSET_BOLL,    IDC_WARNSET_SPEAKER, IDC_WARNSET_WAV,
                                    IDC_WARNSET_BUY,     IDC_WARNSET_SELL};
// Drawn in red by OnCtlColor, including the buy check box itself.
constexpr int kBuyRedControls[] = {IDC_WARNSET_BUY,         IDC_WARNSET_BUY_QUANTITY, IDC_WARNSET_BUY_LABEL,
                                   IDC_WARNSET_BUY_MINUTES, IDC_WARNSET_BUY_STRATEGY, IDC_WARNSET_BUY_UNIT,
                                   IDC_WARNSET_BUY_NOTE};
// Blue text for the in-use box and the help texts.
constexpr int kBlueControls[] = {IDC_WARNSET_IN_USE, IDC_WARNSET_HELP1, IDC_WARNSET_HELP2, IDC_WARNSET_HELP3};

template <std::size_t N>
bool Contains(const int (&ids)[N], int id) {
  // A linear search, used for both the refreshing boxes and the colour groups.
  return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

// "text|pattern|" as the common dialogs want it: pairs separated and ended by NUL bytes.
std::string FilterOf(const std::string& bars) {
  // Each bar becomes a NUL and one more NUL is appended. For example, "X(*.x)|*.x|" becomes the
  // text, NUL, the pattern, NUL and NUL, the double-NUL end the file dialogs read.
  std::string out = bars;
  for (char& c : out)
    if (c == '|') c = '\0';
  out.push_back('\0');
  return out;
}

gdi::Font ItemFont(bool struck) {
  LOGFONTA lf{};
  // A negative height asks for a 12-pixel character height rather than a cell height. The GB2312
  // charset suits the Chinese face named below.
  lf.lfHeight = -12;
  lf.lfWeight = FW_NORMAL;
  // The struck-through variant is the one DrawItem uses for warnings not in use.
  lf.lfStrikeOut = struck ? TRUE : FALSE;
  lf.lfCharSet = GB2312_CHARSET;
  lstrcpynA(lf.lfFaceName, "宋体", LF_FACESIZE);
  return gdi::MakeFont(lf);
}

}  // namespace

// ---- CWarnItemBox -------------------------------------------------------------------------------

void CWarnItemBox::OnAttached() {
  font_ = ItemFont(false);
  struckFont_ = ItemFont(true);
  // Every item gets the same fixed height.
  SendMessageA(Hwnd(), LB_SETITEMHEIGHT, 0, kItemHeight);
}

LRESULT CWarnItemBox::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_ERASEBKGND) {
    RECT rc;
    GetClientRect(Hwnd(), &rc);
    gdi::Brush black = gdi::MakeSolidBrush(kBlack);
    // The whole client area is painted black; items then paint over their own rectangles.
    FillRect(reinterpret_cast<HDC>(wParam), &rc, black.Get());
    return TRUE;
  }
  return CListBoxEx::WindowProc(msg, wParam, lParam);
}

void CWarnItemBox::DrawItem(const DRAWITEMSTRUCT& item) {
  HDC dc = item.hDC;
  const RECT& rc = item.rcItem;
  const int i = static_cast<int>(item.itemID);
  const bool selected = (item.itemState & ODS_SELECTED) != 0;
  // Fill and frame come before the range check, so even the no-item call (itemID -1) repaints its
  // rectangle.
  gdi::Brush fill = gdi::MakeSolidBrush(selected ? kSelectedFill : kBlack);
  FillRect(dc, &rc, fill.Get());
  if (selected) {
    gdi::Brush white = gdi::MakeSolidBrush(kWhite);
    FrameRect(dc, &rc, white.Get());
  }
  if (item.itemID == static_cast<UINT>(-1) || i < 0 || i >= list_.Count()) return;
  const WarnDef& d = list_.At(i);
  // System warnings are shown with a leading "#".
  const std::string text = (d.IsSystem() ? "#" : "") + d.name;
  gdi::SelectGuard font(dc, d.inUse ? font_ : struckFont_);
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  // Only the low 24 bits of the stored colour are used, as an RGB value.
  const COLORREF oldColour = SetTextColor(dc, static_cast<COLORREF>(d.colour & 0x00FFFFFFu));
  RECT cell = {rc.left + 4, rc.top + 1, rc.right - 2, rc.bottom};
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &cell,
            DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_END_ELLIPSIS | DT_NOPREFIX);
  // When both flags are set the buy mark is shown. The mark is right-aligned in the same cell,
  // over the name's row.
  const char* mark = d.autoBuy ? "[买]" : d.autoSell ? "[卖]" : nullptr;
  if (mark) {
    SetTextColor(dc, d.autoBuy ? kBuyRed : kSellGreen);
    DrawTextA(dc, mark, -1, &cell, DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
  }
  SetTextColor(dc, oldColour);
  SetBkMode(dc, oldMode);
}

// ---- CWarnSetDlg: opening ------------------------------------------------------------------------

CWarnSetDlg::CWarnSetDlg(WarnDefList& list, std::string settingsPath, int ma1, int ma2, int ma3, AlarmPlayer& player,
                         HWND parent)
    : CSkinDialog(IDD_WARNSET, parent, kBackground),
      list_(list),
      settingsPath_(std::move(settingsPath)),
      ma_{ma1, ma2, ma3},
      player_(player),
      messages_(&Messages()),
      items_(list),
      black_(gdi::MakeSolidBrush(kBlack)) {}

BOOL CWarnSetDlg::OnInitDialog() {
  for (std::size_t i = 0; i < std::size(kButtonIds); ++i) {
    buttons_[i].Attach(Hwnd(), kButtonIds[i]);
    buttons_[i].LoadStandardBitmaps(Instance());
  }
  items_.Attach(Hwnd(), IDC_WARNSET_LIST);
  FillChoices();
  // The in-use box starts checked; Show below rewrites it from the warning shown, or from the
  // empty form.
  SetCheck(IDC_WARNSET_IN_USE, BST_CHECKED);
  RegisterLinkLabel(IDC_WARNSET_HELP_LINK, kBlue);
  // The position edit is kept between openings with a default of 0. OnCancel writes the last
  // position into it and SaveForm follows, and it is read back after LoadForm.
  RegisterPersistedControl(IDC_WARNSET_POSITION, 0);
  LoadForm(false);

  items_.SetItemCount(list_.Count());
  int position = -1;
  if (list_.Count() > 0) {
    // A stored position outside the list falls back to the first warning; an empty list keeps -1.
    position = DecimalPrefix(GetItemText(IDC_WARNSET_POSITION));
    if (position < 0 || position >= list_.Count()) position = 0;
  }
  // With -1, LB_SETCURSEL clears the selection, so an empty list shows the empty form.
  SendMessageA(items_.Hwnd(), LB_SETCURSEL, static_cast<WPARAM>(position), 0);
  Show(position);
  return TRUE;
}

void CWarnSetDlg::FillChoices() {
  auto fill = [this](int id, const std::vector<std::string>& texts) {
    HWND box = Item(id);
    // Each box is reset first, so its items are exactly the texts given, in order.
    SendMessageA(box, CB_RESETCONTENT, 0, 0);
    for (const std::string& t : texts) SendMessageA(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
  };
  for (const ChoiceItems& c : kFixedItems) fill(c.id, std::vector<std::string>(c.items.begin(), c.items.end()));
  // The average-period texts come from the three ma values given at construction.
  const WarnChoiceTexts texts = WarnChoicesFor(ma_[0], ma_[1], ma_[2]);
  fill(IDC_WARNSET_SPEED_REF, texts.speedRefs);
  fill(IDC_WARNSET_LINE_A, texts.lineA);
  fill(IDC_WARNSET_LINE_B, texts.lineB);
}

// ---- The form and the controls -----------------------------------------------------------------

WarnForm CWarnSetDlg::ReadForm() const {
  WarnForm f;
  for (const CheckControl& c : kChecks) f.*c.member = GetCheck(c.id) == BST_CHECKED;
  for (const ChoiceControl& c : kChoices) f.*c.member = GetComboSel(c.id);
  for (const TextControl& c : kTexts) f.*c.member = GetItemText(c.id);
  // The colour is not held by any control; it lives in colour_ and passes through the form from
  // here.
  f.colour = colour_;
  return f;
}

void CWarnSetDlg::WriteForm(const WarnForm& f) {
  for (const CheckControl& c : kChecks) SetCheck(c.id, f.*c.member ? BST_CHECKED : BST_UNCHECKED);
  for (const ChoiceControl& c : kChoices) SetComboSel(c.id, f.*c.member);
  // Setting an edit's text replaces its contents and selection, so an edit whose text is already
  // equal is left alone.
  for (const TextControl& c : kTexts)
    if (GetItemText(c.id) != f.*c.member) SetItemText(c.id, f.*c.member);
  // The new-extreme row's line has one choice, shown while the row is ticked.
  SetComboSel(IDC_WARNSET_EXTREME_LINE, f.extremeOn ? 0 : -1);
  colour_ = f.colour;
  // The swatch is repainted; OnCtlColor gives it colour_ as its text colour.
  InvalidateRect(Item(IDC_WARNSET_COLOUR), nullptr, TRUE);
}

void CWarnSetDlg::ShowEnables(const WarnFormEnables& e) {
  auto enable = [this](const auto& ids, bool on) {
    for (int id : ids) EnableWindow(Item(id), on ? TRUE : FALSE);
  };
  enable(kConditionBoxes, e.conditionBoxes);
  enable(kRankControls, e.rank);
  enable(kChangeControls, e.change);
  enable(kSpeedControls, e.speed);
  enable(kVolSpeedControls, e.volSpeed);
  enable(kLineControls, e.line);
  enable(kVolLineControls, e.volLine);
  enable(kExtremeControls, e.extreme);
  enable(kMacdControls, e.macd);
  enable(kKdjControls, e.kdj);
  // The J value follows only KDJ being ticked with a J choice that takes a value, not the KDJ
  // group's flag.
  EnableWindow(Item(IDC_WARNSET_KDJ_J_VALUE), e.jValue ? TRUE : FALSE);
  enable(kBollControls, e.boll);
  enable(kBuyControls, e.buy);
  enable(kSellControls, e.sell);
  enable(kSpeakerControls, e.speaker);
  enable(kWavControls, e.wav);
  // Listen is enabled when either sound, speaker or WAV, is ticked.
  EnableWindow(Item(IDC_WARNSET_LISTEN), e.listen ? TRUE : FALSE);
}

void CWarnSetDlg::Refresh() {
  WarnForm f = ReadForm();
  char folder[MAX_PATH] = {};
  // GetWindowsDirectoryA returns 0 on failure, or a size of MAX_PATH or more when the buffer is
  // short. Either case falls back to "C:\\Windows" for the default WAV path.
  const UINT n = GetWindowsDirectoryA(folder, MAX_PATH);
  // active_ takes the pairs' new state, so the next refresh knows which of each pair was on before
  // the latest click.
  active_ = RefreshForm(f, active_, n > 0 && n < MAX_PATH ? std::string(folder, n) : std::string("C:\\Windows"));
  WriteForm(f);
  // Enables depend on current_, so the condition boxes stay disabled while a system warning is
  // shown.
  ShowEnables(EnablesOf(f, current_));
}

void CWarnSetDlg::Apply(int position) {
  // This does nothing when no warning is shown (current_ -1), so callers apply without checking
  // first.
  if (position < 0 || position >= list_.Count()) return;
  WarnDef& d = list_.At(position);
  ApplyForm(ReadForm(), d);
  // The list's Normalise runs after the form is read. The list is then redrawn, so name, colour,
  // struck font and buy or sell marks follow the edit.
  list_.Normalise(d);
  items_.Redraw();
}

void CWarnSetDlg::Show(int position) {
  // A position outside the list shows the empty form, with current_ -1.
  current_ = position >= 0 && position < list_.Count() ? position : -1;
  SetItemText(IDC_WARNSET_POSITION, std::to_string(current_));
  // A warning shown anew has no pair that was on before it.
  active_ = WarnFormActive();
  WriteForm(current_ >= 0 ? FormOf(list_.At(current_)) : EmptyForm());
  // Refresh reads the controls back, so the defaults and enables come from what WriteForm has just
  // written.
  Refresh();
}

void CWarnSetDlg::SyncList(int select) {
  items_.SetItemCount(list_.Count());
  // With select -1 the list's selection is cleared.
  SendMessageA(items_.Hwnd(), LB_SETCURSEL, static_cast<WPARAM>(select), 0);
  items_.Redraw();
}

// ---- Commands -----------------------------------------------------------------------------------

INT_PTR CWarnSetDlg::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == DM_GETDEFID) {
    // The high word DC_HASDEFID marks kEnterId as a valid default id.
    SetMsgResult(MAKELONG(kEnterId, DC_HASDEFID));
    return TRUE;
  }
  return CSkinDialog::HandleMessage(msg, wParam, lParam);
}

bool CWarnSetDlg::OnCommand(int id, int code, HWND control) {
  if (id == kEnterId) {
    OnEnter();
    return true;
  }
  if (id == IDC_WARNSET_LIST) {
    // Other list notifications are swallowed.
    if (code == LBN_SELCHANGE) OnSelChange();
    return true;
  }
  // The J choice decides whether J takes a value, so changing it refreshes the form like a row's
  // check box does.
  if (id == IDC_WARNSET_KDJ_J && code == CBN_SELCHANGE) {
    Refresh();
    return true;
  }
  if (id == IDC_WARNSET_COLOUR && (code == STN_CLICKED || code == STN_DBLCLK)) {
    OnColour();
    return true;
  }
  // Everything below handles button clicks only.
  if (code != BN_CLICKED) return false;
  // Refreshing boxes are handled before the switch. The in-use box is not one of them, so it goes
  // to the switch.
  if (Contains(kRefreshingBoxes, id)) {
    Refresh();
    return true;
  }
  switch (id) {
    case IDC_WARNSET_IN_USE:
      // Applying at once lets the list redraw the warning struck through or plain as soon as the
      // box is clicked.
      Apply(current_);
      return true;
    case IDC_WARNSET_APPLY:
      Apply(current_);
      return true;
    case IDC_WARNSET_REVERT:
      Show(current_);
      return true;
    case IDC_WARNSET_ADD:
      OnAdd();
      return true;
    case IDC_WARNSET_DELETE:
      OnDelete();
      return true;
    case IDC_WARNSET_IMPORT:
      OnImport();
      return true;
    case IDC_WARNSET_EXPORT:
      OnExport();
      return true;
    case IDC_WARNSET_LISTEN:
      OnListen();
      return true;
    case IDC_WARNSET_BROWSE:
      OnBrowse();
      return true;
    default:
      return CSkinDialog::OnCommand(id, code, control);
  }
}

HBRUSH CWarnSetDlg::OnCtlColor(HDC dc, HWND control, UINT msg) {
  HBRUSH brush = CSkinDialog::OnCtlColor(dc, control, msg);
  const int id = GetDlgCtrlID(control);
  // The warning list gets the black brush. All other controls keep the base class brush and only
  // their text colour changes.
  if (id == IDC_WARNSET_LIST) return black_.Get();
  if (id == IDC_WARNSET_COLOUR) {
    SetTextColor(dc, colour_ & 0x00FFFFFFu);
  } else if (Contains(kBuyRedControls, id)) {
    SetTextColor(dc, kBuyRed);
  } else if (id == IDC_WARNSET_SELL || id == IDC_WARNSET_SELL_LABEL) {
    SetTextColor(dc, kLightGreen);
  } else if (Contains(kBlueControls, id)) {
    SetTextColor(dc, kBlue);
  }
  return brush;
}

void CWarnSetDlg::OnSelChange() {
  // LB_GETCURSEL gives LB_ERR (-1) when nothing is selected, and Show(-1) then shows the empty
  // form.
  const int position = static_cast<int>(SendMessageA(items_.Hwnd(), LB_GETCURSEL, 0, 0));
  if (position == current_) return;
  // The old warning takes the form's edits before Show overwrites the controls; the other order
  // would lose them.
  Apply(current_);
  Show(position);
}

void CWarnSetDlg::OnEnter() {
  HWND name = Item(IDC_WARNSET_NAME);
  // Only Enter pressed in the name box, with a warning shown, applies.
  if (GetFocus() != name || current_ < 0) return;
  Apply(current_);
  // The name is written back as the list now holds it: trimmed by ApplyForm, and possibly changed
  // further by the list's Normalise. It is then selected whole.
  SetItemText(IDC_WARNSET_NAME, list_.At(current_).name);
  SendMessageA(name, EM_SETSEL, 0, -1);
}

// What the user has changed in the warning shown goes into it before another warning is added or
// imported, as it does when the selection moves on: edits are never lost by a button.
void CWarnSetDlg::OnAdd() {
  // At the limit nothing is applied or added; the user is told the limit.
  if (list_.Count() >= WarnDefList::kMaxWarnings) {
    Tell(WarnLimitText());
    return;
  }
  Apply(current_);
  auto def = std::make_unique<WarnDef>();
  // The new warning is built from the form as it stands, then forced in use with automatic buy and
  // sell off.
  ApplyForm(ReadForm(), *def);
  def->inUse = 1;
  def->autoBuy = 0;
  def->autoSell = 0;
  // The copy is a new warning: its name, being taken, gives way to the next free one.
  int index = -1;
  // Add reports the new warning's position through index, and that is where the list selects and
  // the form shows.
  const WarnFileResult r = list_.Add(std::move(def), &index);
  if (!r.ok) {
    Tell(r.text);
    return;
  }
  SyncList(index);
  Show(index);
  HWND name = Item(IDC_WARNSET_NAME);
  SetFocus(name);
  // The new warning's name is selected with focus, ready to be typed over.
  SendMessageA(name, EM_SETSEL, 0, -1);
}

void CWarnSetDlg::OnDelete() {
  // System warnings and positions outside the list cannot be deleted; the click does nothing.
  if (current_ < WarnDefList::kSystemCount || current_ >= list_.Count()) return;
  const int gone = current_;
  list_.Remove(gone);
  // The position before the removed one is selected and shown.
  SyncList(gone - 1);
  Show(gone - 1);
}

void CWarnSetDlg::OnImport() {
  WarnFileChoice choice;
  choice.title = "请选择要导入的岚翎预警文件";
  choice.filter = "岚翎预警文件(*.wrn)|*.wrn|";
  choice.extension = "wrn";
  const std::optional<std::string> path = ChooseFile(choice);
  // Applying comes after the file is chosen, so a cancelled file dialog changes nothing.
  if (!path) return;
  Apply(current_);
  const WarnFileResult r = list_.Import(*path);
  if (!r.ok) {
    Tell(r.text);
    return;
  }
  // The last position is selected and shown after a successful import.
  SyncList(list_.Count() - 1);
  Show(list_.Count() - 1);
}

void CWarnSetDlg::OnExport() {
  // Only user warnings can be exported; for anything else the user is told to choose one.
  if (current_ < WarnDefList::kSystemCount || current_ >= list_.Count()) {
    Tell(kWarnExportChoiceText);
    return;
  }
  WarnFileChoice choice;
  choice.save = true;
  choice.title = "导出岚翎预警<" + list_.At(current_).name + ">";
  choice.filter = "岚翎预警文件(*.wrn)|*.wrn|";
  choice.extension = "wrn";
  // The proposed file name is the warning's name with bytes that a file name cannot hold turned
  // into '_'.
  choice.fileName = ExportFileName(list_.At(current_).name);
  const std::optional<std::string> path = ChooseFile(choice);
  if (!path) return;
  // The form is applied before writing, so the file holds the edits shown in the dialog.
  Apply(current_);
  const WarnFileResult r = list_.Export(*path, current_);
  if (!r.ok) Tell(r.text);
}

void CWarnSetDlg::OnColour() {
  const std::optional<COLORREF> chosen = ChooseColour(colour_);
  if (!chosen) return;
  // Only the RGB bits are kept. The change is applied to the warning at once and the list is
  // redrawn.
  colour_ = *chosen & 0x00FFFFFFu;
  InvalidateRect(Item(IDC_WARNSET_COLOUR), nullptr, TRUE);
  Apply(current_);
  items_.Redraw();
}

void CWarnSetDlg::OnListen() {
  const int hz = DecimalPrefix(GetItemText(IDC_WARNSET_SPEAKER_HZ));
  // A frequency that parses to non-zero plays the speaker tone; otherwise the WAV path is played.
  if (hz != 0) {
    AlarmRequest tone;
    tone.frequency = static_cast<std::uint32_t>(hz);
    // The count is the repeat choice's index + 1, so no selection (-1) gives 0.
    tone.count = GetComboSel(IDC_WARNSET_SPEAKER_REPEAT) + 1;
    PlayAlarms({tone}, player_);
    return;
  }
  player_.Wav(GetItemText(IDC_WARNSET_WAV_PATH));
}

void CWarnSetDlg::OnBrowse() {
  WarnFileChoice choice;
  choice.title = "打开本地声音文件";
  choice.filter = "WAV声音格式文件(*.wav)|*.wav|";
  choice.extension = "wav";
  if (const std::optional<std::string> path = ChooseFile(choice)) SetItemText(IDC_WARNSET_WAV_PATH, *path);
}

void CWarnSetDlg::OnLinkClicked(int id) {
  // Without an onHelp handler the link does nothing.
  if (id == IDC_WARNSET_HELP_LINK && onHelp) onHelp();
}

// Closing applies the warning shown, keeps its position and writes the settings file; a file that
// could not be written is said, so a change the user made is not believed kept.
void CWarnSetDlg::OnCancel() {
  Apply(current_);
  // The position goes into the persisted edit before SaveForm, so the next opening shows the same
  // warning.
  SetItemText(IDC_WARNSET_POSITION, std::to_string(current_));
  SaveForm(false);
  const WarnFileResult r = list_.Save(settingsPath_);
  // saved_ records only whether the list's file was written, not the form's persisted values.
  saved_ = r.ok;
  if (!r.ok) Tell(r.text);
  EndDialog(IDCANCEL);
}

void CWarnSetDlg::Tell(const std::string& text) {
  // The message is shown only when messages_ is set.
  if (messages_) messages_->ShowMessage(text, kMessageCaption, MsgIcon::Warning);
}

// ---- Common dialogs -----------------------------------------------------------------------------

std::optional<std::string> CWarnSetDlg::ChooseFile(const WarnFileChoice& choice) {
  char file[MAX_PATH] = {};
  // lstrcpynA cuts the proposed name to fit MAX_PATH. The file dialog then writes the chosen path
  // into the same buffer.
  lstrcpynA(file, choice.fileName.c_str(), MAX_PATH);
  const std::string filter = FilterOf(choice.filter);
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = Hwnd();
  ofn.lpstrFilter = filter.c_str();
  ofn.lpstrFile = file;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrTitle = choice.title.c_str();
  ofn.lpstrDefExt = choice.extension.c_str();
  // OFN_NOCHANGEDIR keeps the process's current directory unchanged by the choice.
  // OFN_PATHMUSTEXIST rejects folders that do not exist.
  ofn.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST;
  if (choice.save) {
    // A save asks before overwriting a file; an open takes only files that exist.
    ofn.Flags |= OFN_OVERWRITEPROMPT;
    if (!GetSaveFileNameA(&ofn)) return std::nullopt;
  } else {
    ofn.Flags |= OFN_FILEMUSTEXIST;
    if (!GetOpenFileNameA(&ofn)) return std::nullopt;
  }
  return std::string(file);
}

std::optional<COLORREF> CWarnSetDlg::ChooseColour(COLORREF start) {
  CHOOSECOLORA cc{};
  cc.lStructSize = sizeof cc;
  cc.hwndOwner = Hwnd();
  cc.rgbResult = start;
  // customColours_ is a member, so custom colours picked in the colour dialog last as long as this
  // dialog.
  cc.lpCustColors = customColours_;
  // CC_RGBINIT starts the picker at the current colour, and CC_FULLOPEN shows the custom colour
  // part at once.
  cc.Flags = CC_RGBINIT | CC_FULLOPEN;
  if (!ChooseColorA(&cc)) return std::nullopt;
  return cc.rgbResult;
}

}  // namespace kv
