/*
 * Holds the main window's fixed tables and the pure rules over them. These cover the choice boxes'
 * items and defaults and how keys step them, the key map and its lookup, the system, tray and
 * switch menus, and the layout of chart, panel and time-and-sales list. They also cover the chart
 * switch controls, how choice and setting texts fill ChartOptions, and the shortcut and disconnect
 * texts. Each table is a function-local static built on first use and returned by reference, so
 * callers may keep the reference. No function here touches a window; callers turn the returned
 * values into controls and menus.
 */
#include "app/MainRules.h"

#include <algorithm>
#include <cstdio>

#include "base/Number.h"

namespace kv {

namespace {

struct ChoiceTable {
  std::vector<std::string> items;
  // The index into items that the box starts at: 2 is "一日走势" for the trend box, and 1 is "MACD"
  // for the indicator box.
  int def;
};

// kOverlayIndex, and any value outside the enum, falls through to the overlayIndex table.
const ChoiceTable& TableOf(MainChoice choice) {
  static const ChoiceTable trend{{"实用模式", "半日走势", "一日走势", "一日半势", "两日走势", "三日走势"}, 2};
  static const ChoiceTable position{{"左侧", "右侧", "全屏"}, 0};
  static const ChoiceTable period{{"30秒", "60秒", "90秒", "120秒"}, 0};
  static const ChoiceTable indicator{{"岚翎", "MACD", "KDJ", "BOLL"}, 1};
  static const ChoiceTable overlay{{"-无-", "上指", "深指", "权指", "正股"}, 0};
  static const ChoiceTable overlayIndex{{"上", "深", "权", "正"}, 0};
  switch (choice) {
    case MainChoice::kTrend:
      return trend;
    case MainChoice::kChartPosition:
      return position;
    case MainChoice::kPeriod:
      return period;
    case MainChoice::kIndicator:
      return indicator;
    case MainChoice::kOverlay:
      return overlay;
    case MainChoice::kOverlayIndex:
      break;
  }
  return overlayIndex;
}

// Pads text with blanks to width bytes (a longer text stays as it is).
std::string Padded(const std::string& text, std::size_t width) {
  std::string out = text;
  if (out.size() < width) out.append(width - out.size(), ' ');
  return out;
}

// choice and row keep KeyBinding's defaults; Step and Move fill in the one they need.
KeyBinding Bind(int key, MainKeyAction action, unsigned modifiers = kModNone) {
  KeyBinding b;
  b.key = key;
  b.modifiers = modifiers;
  b.action = action;
  return b;
}

KeyBinding Step(int key, unsigned modifiers, ChoiceKey choice) {
  KeyBinding b = Bind(key, MainKeyAction::kStepChoice, modifiers);
  b.choice = choice;
  return b;
}

KeyBinding Move(int key, RowKey row) {
  KeyBinding b = Bind(key, MainKeyAction::kMoveRow);
  b.row = row;
  return b;
}

}  // namespace

const std::vector<std::string>& ChoiceItems(MainChoice choice) { return TableOf(choice).items; }

int ChoiceDefault(MainChoice choice) { return TableOf(choice).def; }

// F9 and Ctrl+Up/Down all step the trend box.
MainChoice ChoiceOfKey(ChoiceKey key) {
  switch (key) {
    case ChoiceKey::kF6:
      return MainChoice::kOverlay;
    case ChoiceKey::kF7:
      return MainChoice::kIndicator;
    case ChoiceKey::kF8:
      return MainChoice::kPeriod;
    case ChoiceKey::kF9:
    case ChoiceKey::kCtrlUp:
    case ChoiceKey::kCtrlDown:
      break;
  }
  return MainChoice::kTrend;
}

// count <= 0 gives -1. Ctrl+Up stops at 0, and a negative current becomes 0. Ctrl+Down stops at
// count-1. F7 wraps to 1, not 0: with 4 indicators, 3 goes to 1, so "岚翎" is skipped. The other
// keys wrap to 0, so with count 4 the trend goes 3 to 0.
int NextChoice(ChoiceKey key, int current, int count) {
  if (count <= 0) return -1;
  switch (key) {
    case ChoiceKey::kCtrlUp:
      return current > 0 ? current - 1 : std::max(current, 0);
    case ChoiceKey::kCtrlDown:
      return current + 1 < count ? current + 1 : current;
    case ChoiceKey::kF7:
      if (current + 1 >= count) return count > 1 ? 1 : 0;
      return current + 1;
    case ChoiceKey::kF6:
    case ChoiceKey::kF8:
    case ChoiceKey::kF9:
      break;
  }
  return current + 1 >= count ? 0 : current + 1;
}

int PeriodSeconds(const std::string& text) {
  // A result of zero or below becomes 0, which ApplyChartChoices treats as "no period given".
  const int seconds = DecimalPrefix(text);
  return seconds > 0 ? seconds : 0;
}

const std::vector<KeyBinding>& MainKeyMap() {
  using A = MainKeyAction;
  // Order matters because MainKeyOf takes the first entry whose required modifiers are all held.
  // Ctrl+Up therefore reaches the Ctrl step before the Shift chart entry and the plain move.
  // Entries with no modifiers match any modifier state, so Alt+F6 still steps the overlay.
  static const std::vector<KeyBinding> map = {
      Bind(kKeyReturn, A::kToggleCandles),
      Bind(kKeyF5, A::kToggleCandles),
      Bind(kKeyEscape, A::kToggleQuoteList),
      Step(kKeyF6, kModNone, ChoiceKey::kF6),
      Step(kKeyF7, kModNone, ChoiceKey::kF7),
      Step(kKeyF8, kModNone, ChoiceKey::kF8),
      Step(kKeyF9, kModNone, ChoiceKey::kF9),
      Bind(kKeyF1, A::kOneKeyBuy),
      Bind(kKeyF2, A::kOneKeySell),
      Bind(kKeyF10, A::kWarrantInfo),
      Bind(kKeyF11, A::kWarnSettings),
      Bind(kKeyF12, A::kTradeSettings),
      Bind(kKeyLeft, A::kChart),
      Bind(kKeyRight, A::kChart),
      Move(kKeyPageUp, RowKey::kPageUp),
      Move(kKeyPageDown, RowKey::kPageDown),
      Move(kKeyHome, RowKey::kHome),
      Move(kKeyEnd, RowKey::kEnd),
      Step(kKeyUp, kModCtrl, ChoiceKey::kCtrlUp),
      Bind(kKeyUp, A::kChart, kModShift),
      Move(kKeyUp, RowKey::kUp),
      Step(kKeyDown, kModCtrl, ChoiceKey::kCtrlDown),
      Bind(kKeyDown, A::kChart, kModShift),
      Move(kKeyDown, RowKey::kDown),
  };
  return map;
}

KeyBinding MainKeyOf(int key, unsigned modifiers) {
  for (const KeyBinding& b : MainKeyMap())
    if (b.key == key && (modifiers & b.modifiers) == b.modifiers) return b;
  // An unbound key comes back carrying only its key code, with the default action.
  KeyBinding none;
  none.key = key;
  return none;
}

KeyBinding MainKeyOf(int key, unsigned modifiers, bool wizardShown) {
  // While the wizard is shown, Return, Escape, Up and Down go to it whatever modifiers are held,
  // and the modifiers are passed through.
  if (wizardShown) {
    switch (key) {
      case kKeyReturn:
        return Bind(key, MainKeyAction::kWizardTake, modifiers);
      case kKeyEscape:
        return Bind(key, MainKeyAction::kWizardHide, modifiers);
      case kKeyUp:
      case kKeyDown: {
        KeyBinding b = Bind(key, MainKeyAction::kWizardList, modifiers);
        b.row = key == kKeyUp ? RowKey::kUp : RowKey::kDown;
        return b;
      }
      default:
        break;
    }
  }
  return MainKeyOf(key, modifiers);
}

std::vector<MenuItem> SystemMenu(const MenuOffers& offers) {
  // A default MenuItem serves as the separator, the same as in TrayMenu.
  const MenuItem separator;
  auto item = [](int command, const char* text, bool enabled = true) {
    MenuItem m;
    m.command = command;
    m.text = text;
    m.enabled = enabled;
    return m;
  };
  // A submenu entry has no command, only text and items.
  auto sub = [](const char* text, std::vector<MenuItem> items) {
    MenuItem m;
    m.text = text;
    m.items = std::move(items);
    return m;
  };
  // Grey: the main window has no trader window to open.
  return {
      item(kCmdHelpPage, "使用说明(&F)", offers.helpPage),
      item(kCmdLogInAgain, "重新登陆(&L)"),
      separator,
      item(kCmdHotKeys, "热键设置(&S)"),
      item(kCmdWarnSettings, "预警设置F1&1"),
      item(kCmdTradeSettings, "交易设置F1&2"),
      separator,
      sub("工具(&T)", {item(kCmdDrawLine, "画线&Z"), separator, item(kCmdClearLines, "清除线&C")}),
      sub("窗口(&W)",
          {item(kCmdQuotes, "行情&1"), item(kCmdWarnings, "预警&2"), item(kCmdDetails, "明细&3"),
           item(kCmdIndicators, "指标&6"), item(kCmdTrader, "操盘&8", false), separator,
           item(kCmdUpgradeHistory, "升级历史(&U)")}),
      sub("帮助(&H)",
          {item(kCmdHelpPage, "在线帮助(&H)", offers.helpPage), item(kCmdHomePage, "岚翎主页(&P)", offers.homePage),
           item(kCmdShortcuts, "快捷键(&S)"), separator,
           item(kCmdCustomerService, "客服中心(&K)", offers.servicePage),
           item(kCmdMail, "发邮件反馈(&M)", offers.mail), separator, item(kCmdAbout, "关于(&A)...")}),
      separator,
      item(kCmdExit, "退出(&X)"),
  };
}

// Hidden panel, no current code, or a panel already showing current: no move. Otherwise only
// causes from the user's own picks and keys move it, while updates, refreshes and automatic
// selections leave the panel on panelCode.
bool PanelMovesTo(SelectionCause cause, bool panelShown, const std::string& panelCode, const std::string& current) {
  if (!panelShown || current.empty() || current == panelCode) return false;
  switch (cause) {
    case SelectionCause::kListPick:
    case SelectionCause::kRowKey:
    case SelectionCause::kPanelStep:
    case SelectionCause::kWizard:
    case SelectionCause::kWarningLine:
      return true;
    case SelectionCause::kNewestWarning:
    case SelectionCause::kFirstRow:
    case SelectionCause::kUpdate:
    case SelectionCause::kRefresh:
      return false;
  }
  return false;
}

TrayAction TrayActionOf(unsigned iconId, unsigned mouseMessage) {
  constexpr unsigned kLeftButtonDown = 0x0201;  // WM_LBUTTONDOWN
  constexpr unsigned kRightButtonUp = 0x0205;   // WM_RBUTTONUP
  // Clicks on any other tray icon are ignored.
  if (iconId != kTrayIconId) return TrayAction::kNone;
  if (mouseMessage == kRightButtonUp) return TrayAction::kMenu;
  if (mouseMessage == kLeftButtonDown) return TrayAction::kShowMain;
  return TrayAction::kNone;
}

std::vector<MenuItem> TrayMenu() {
  MenuItem main;
  main.command = kCmdRestoreMain;
  main.text = "主窗口(&M)";
  // The default item is the one a menu shows in bold; it is the same command as a left click on
  // the icon.
  main.isDefault = true;
  MenuItem again;
  again.command = kCmdLogInAgain;
  again.text = "重新登陆(&L)";
  MenuItem exit;
  exit.command = kCmdExit;
  exit.text = "退出(&X)";
  return {main, again, MenuItem{}, exit};
}

const std::vector<SwitchMenuEntry>& SwitchMenuEntries() {
  // Commands and the hidden check boxes they toggle: 三日K 1263, K线 1203, 彩色 1262, 叠加MACD
  // 1204, 窗2 1208, 窗3 1213, 窗4 1214, 策略卖出 1270, 自动 1269.
  static const std::vector<SwitchMenuEntry> entries = {
      {110, "三日Ｋ线&A", 1263}, {111, "Ｋ线模式&S", 1203}, {112, "彩色分时&F", 1262}, {113, "叠加MAC&D", 1204},
      {0, nullptr, 0},
      {114, "量能窗口&Z", 1208}, {115, "指标窗口&X", 1213}, {116, "大盘窗口&C", 1214},
      {0, nullptr, 0},
      {117, "策略卖出&W", 1270}, {118, "自动交易&Q", 1269},
  };
  return entries;
}

std::vector<MenuItem> SwitchMenu(const std::function<bool(int control)>& isOn) {
  std::vector<MenuItem> items;
  for (const SwitchMenuEntry& e : SwitchMenuEntries()) {
    MenuItem item;
    if (e.command != 0) {
      item.command = e.command;
      item.text = e.text;
      // A separator is pushed as a default MenuItem; real entries ask isOn with their control id,
      // not the menu command.
      item.enabled = SwitchAvailable(e.command);
      item.checked = isOn(e.control);
    }
    items.push_back(std::move(item));
  }
  return items;
}

int SwitchOfCommand(int command) {
  // Returning early for 0 keeps the separator entries, whose command is 0, from matching.
  if (command == 0) return 0;
  for (const SwitchMenuEntry& e : SwitchMenuEntries())
    if (e.command == command) return e.control;
  return 0;
}

MainLayout LayOutMainWindow(int chartPosition, UiSize client, int columnWidth, int rowsBottom) {
  // p is clamped, so any position outside 0 to 2 falls back to the nearer end. Example: client
  // width 1000 and column 200 with the chart on the left give columnLeft 800, a chart from 0 to
  // 800 and a panel from 800 to 1000.
  const int p = std::clamp(chartPosition, 0, 2);
  MainLayout out;
  // The panel ends 23 pixels below its last row (header and borders); the list starts 21 pixels
  // below it and runs two pixels past the client bottom, hiding its lower border.
  const int panelBottom = kTopRowHeight + rowsBottom + 23;
  // With rowsBottom 300, the panel ends at top+323 and the list starts at top+321, so the two
  // overlap by two pixels.
  const int listTop = kTopRowHeight + rowsBottom + 21;
  const int chartBottom = client.cy - 1;
  int columnLeft = 0;
  switch (p) {
    case kChartLeft:
      columnLeft = client.cx - columnWidth;
      out.chart = {0, kTopRowHeight, columnLeft, chartBottom};
      break;
    case kChartRight:
      columnLeft = 0;
      out.chart = {columnWidth, kTopRowHeight, client.cx, chartBottom};
      break;
    // In full screen the panel and list are still computed at x 0, but sideShown tells the caller
    // to hide them.
    default:
      out.chart = {0, kTopRowHeight, client.cx, chartBottom};
      out.sideShown = false;
      break;
  }
  out.panel = {columnLeft, kTopRowHeight, columnLeft + columnWidth, panelBottom};
  // Taking the maximum keeps the list's height from going negative when the client area is shorter
  // than listTop.
  out.timeSales = {columnLeft, listTop, columnLeft + columnWidth, std::max(listTop, client.cy + 2)};
  return out;
}

const std::vector<MainSwitch>& MainSwitches() {
  // 1270 appears here but not in ChartSwitchControls, so IsChartSwitch is false for it.
  static const std::vector<MainSwitch> switches = {
      {1170, "均线", 1},  {1163, "MA5", 0},     {1164, "MA15", 1},   {1165, "MA30", 1},
      {1203, "K线", 0},   {1204, "叠加MACD", 0}, {1208, "窗2", 1},   {1213, "窗3", 1},
      {1214, "窗4", 1},   {1262, "彩色", 0},    {1263, "三日K", 0}, {1171, "大盘", 1},
      {1173, "深盘", 0},  {1172, "权指", 1},    {1174, "正股", 0},  {1270, "策略卖出", 0},
  };
  return switches;
}

std::vector<int> MarketLinesToTurnOn(bool market, bool shenzhen, bool warrantIndex, bool stock) {
  // Only when all four market lines are off is one turned on: 1171, which MainSwitches names "大盘".
  if (market || shenzhen || warrantIndex || stock) return {};
  return {1171};
}

const std::vector<ChartSwitchControl>& ChartSwitchControls() {
  static const std::vector<ChartSwitchControl> controls = {
      {1170, &ChartOptions::showAvgLine},     {1163, &ChartOptions::showMa1},
      {1164, &ChartOptions::showMa2},         {1165, &ChartOptions::showMa3},
      {1203, &ChartOptions::candles},         {1204, &ChartOptions::macdOverlay},
      {1208, &ChartOptions::showPane2},       {1213, &ChartOptions::showPane3},
      {1214, &ChartOptions::showPane4},       {1262, &ChartOptions::colourLine},
      {1263, &ChartOptions::threeDayCandles}, {1171, &ChartOptions::showIndexSh},
      {1173, &ChartOptions::showIndexSz},     {1172, &ChartOptions::showIndexWarrant},
      {1174, &ChartOptions::showStock},
  };
  return controls;
}

bool IsChartSwitch(int id) {
  for (const ChartSwitchControl& c : ChartSwitchControls())
    if (c.id == id) return true;
  return false;
}

void ApplyChartChoices(ChartOptions& o, const ChartChoices& c) {
  // A negative choice leaves its field alone, and a value past the last item is cut to it: overlay
  // 7 becomes 4.
  if (c.trend >= 0) o.mode = std::min(c.trend, static_cast<int>(kModeThreeDays));
  if (const int seconds = PeriodSeconds(c.periodText)) o.period = NormalPeriod(seconds);
  if (c.indicator >= 0) o.indicator = std::min(c.indicator, static_cast<int>(kIndicatorBoll));
  if (c.overlay >= 0) o.overlay = std::min(c.overlay, 4);
  if (c.overlayIndex >= 0) o.currentOverlay = std::min(c.overlayIndex, 3);
}

void ApplyChartSettings(ChartOptions& o, const std::string& zoomText, const std::string (&ratioTexts)[3]) {
  // Unlike ApplyChartChoices, this overwrites every field, whatever the texts hold.
  o.zoom = ClampZoom(DecimalPrefix(zoomText));
  o.pane2Ratio = RealPrefix(ratioTexts[0]);
  o.pane3Ratio = RealPrefix(ratioTexts[1]);
  o.pane4Ratio = RealPrefix(ratioTexts[2]);
}

std::string ChartZoomText(const ChartOptions& o) { return std::to_string(o.zoom); }

std::string ChartRatioText(double ratio) {
  char buf[32];
  // %g keeps at most six significant digits: 0.3333333 prints as "0.333333", and 0.5 as "0.5".
  std::snprintf(buf, sizeof buf, "%g", ratio);
  return buf;
}

double ChartRatioOf(const ChartOptions& o, int pane) {
  // Pane 0 is pane2Ratio, pane 1 is pane3Ratio, and any other value is pane4Ratio.
  return pane == 0 ? o.pane2Ratio : pane == 1 ? o.pane3Ratio : o.pane4Ratio;
}

std::string ShortcutKeysText() {
  static const struct {
    const char* key;
    const char* text;
  } rows[] = {
      {"ESC", "显示/隐藏行情窗口"}, {"F1", "权证买入"},          {"F2", "权证卖出"},
      {"F5/回车", "分时线/Ｋ线"},   {"F6", "切换叠加"},          {"F7", "切换指标"},
      {"F8", "分析周期"},           {"F9", "走势切换"},          {"CTRL+Up/Down", "走势切换"},
      {"F10", "权证资料"},          {"F11", "权证预警"},         {"F12", "交易委托"},
      {"左键双击鼠标", "复盘模式切换"}, {"鼠标右键", "快速买入/卖出"}, {"鼠标滚轮", "切换权证品种"},
      {"PgUp/PgDn", "切换权证品种"}, {"Home/End", "切换权证品种"}, {"Up/Down", "放大/缩小"},
      {"Left/Right", "后退/前进"},  {"CTRL+Left/Right", "快退/快进"},
  };
  constexpr std::size_t kLine = 44;
  // The text opens with a blank line of 44 bytes. Each row then starts a new line: its key padded
  // to 15 bytes, "——" and four blanks, then its text, all padded to 44 bytes, with a longer line
  // left uncut.
  std::string out(kLine, ' ');
  for (const auto& row : rows) {
    std::string line = Padded(row.key, 15) + "——" + "    ";
    out += "\r\n" + Padded(line + row.text, kLine);
  }
  return out;
}

std::string DisconnectText(const std::string& stationName) {
  // The station name goes inside the angle brackets, and \r\n separates the lines of the message.
  return "已经很长时间未从主站<" + stationName +
         ">收到数据，可能已经断线，建议[重新登陆]！\r\n"
         "或者选择[脱机模式]，脱机模式将不会再弹出该提示，但却无法再收到开盘实时数据。\r\n"
         "如果您觉得自己的网络没有问题，或者网络已恢复正常，可以选择[暂时忽略]。";
}

}  // namespace kv
