// The main window's rules that are not pixels: its choice boxes and how the function keys step
// through them, its key map (whose quote list keys HqListModel.h defines), where the chart and the
// side column go for each chart position, the switches it keeps for the chart, the text of the
// shortcut-key box, and which changes of the current warrant the trade panel follows. CMainDlg
// draws and forwards; these decide.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "display/ChartModel.h"
#include "display/HqListModel.h"
#include "display/QuotePanels.h"
#include "ui/Geometry.h"

namespace kv {

// ---- Choice boxes of the top row ----------------------------------------------------------------

enum class MainChoice { kTrend, kChartPosition, kPeriod, kIndicator, kOverlay, kOverlayIndex };

// The items in order, and the item selected when nothing was saved.
const std::vector<std::string>& ChoiceItems(MainChoice choice);
int ChoiceDefault(MainChoice choice);

// Chart positions of the choice "主图".
enum ChartPosition : int { kChartLeft = 0, kChartRight = 1, kChartFull = 2 };

// A key that steps a choice box: F6 (overlay), F7 (indicator), F8 (period), F9 (trend) go to the
// next item and wrap; F7 wraps to the second item, since the first ("岚翎") is the client's own
// indicator and only chosen by hand. Ctrl+Up and Ctrl+Down step the trend without wrapping.
enum class ChoiceKey { kF6, kF7, kF8, kF9, kCtrlUp, kCtrlDown };
MainChoice ChoiceOfKey(ChoiceKey key);
// The item selected after the key; current -1 (nothing selected) counts as before the first.
int NextChoice(ChoiceKey key, int current, int count);

// "30秒" -> 30; 0 when the text names no period.
int PeriodSeconds(const std::string& text);

// The zoom buttons "＋" and "－" work only in the first trend item ("实用模式").
inline bool ZoomEnabled(int trendIndex) { return trendIndex == 0; }

// ---- Key map ------------------------------------------------------------------------------------

// Key codes as the window system hands them over (the Windows virtual-key codes).
enum KeyCode : int {
  kKeyReturn = 0x0D,
  kKeyEscape = 0x1B,
  kKeyPageUp = 0x21,
  kKeyPageDown = 0x22,
  kKeyEnd = 0x23,
  kKeyHome = 0x24,
  kKeyLeft = 0x25,
  kKeyUp = 0x26,
  kKeyRight = 0x27,
  kKeyDown = 0x28,
  kKeyF1 = 0x70,
  kKeyF2 = 0x71,
  kKeyF5 = 0x74,
  kKeyF6 = 0x75,
  kKeyF7 = 0x76,
  kKeyF8 = 0x77,
  kKeyF9 = 0x78,
  kKeyF10 = 0x79,
  kKeyF11 = 0x7A,
  kKeyF12 = 0x7B,
};

// Modifier keys held down with a key, as bits.
enum KeyModifier : unsigned { kModNone = 0, kModCtrl = 1, kModShift = 2 };

enum class MainKeyAction {
  kNone,             // not the main window's: the dialog's own key handling takes it
  kToggleCandles,    // intraday or candles: the switch "K线" flips
  kToggleQuoteList,  // hide the quote list window, or show it and bring it out of edge hiding
  kStepChoice,       // a choice box steps (KeyBinding::choice)
  kMoveRow,          // the quote list's selection moves (KeyBinding::row)
  kOneKeyBuy,
  kOneKeySell,
  kWarrantInfo,
  kWarnSettings,
  kTradeSettings,
  kChart,            // the chart's own keys: browsing (Left, Right) and zoom (Shift+Up, Shift+Down)
  kWizardTake,       // the keyboard wizard's selected warrant is located in the quote list
  kWizardHide,       // the keyboard wizard hides
  kWizardList,       // the keyboard wizard's selection moves (KeyBinding::row: kUp or kDown)
};

struct KeyBinding {
  int key = 0;
  unsigned modifiers = kModNone;  // the binding applies while at least these are held
  MainKeyAction action = MainKeyAction::kNone;
  ChoiceKey choice = ChoiceKey::kF6;  // for kStepChoice
  RowKey row = RowKey::kUp;           // for kMoveRow
};

// The main window's keys, taken before the dialog's own key handling; for one key the bindings
// with more modifiers come first.
const std::vector<KeyBinding>& MainKeyMap();
// The first binding of the key whose modifiers are all held; kNone when there is none.
KeyBinding MainKeyOf(int key, unsigned modifiers);
// The same while the keyboard wizard shows: Enter takes its selection, Esc hides it and Up and
// Down move through its list, whatever modifiers are held; every other key as above.
KeyBinding MainKeyOf(int key, unsigned modifiers, bool wizardShown);

// ---- Menus --------------------------------------------------------------------------------------

// Commands of the system menu and of the main window.
enum MainCommand : int {
  // "使用说明(&F)" at the top of the system menu and "在线帮助(&H)" in its help sub-menu are one
  // command: both open the help page.
  kCmdHelpPage = 32779,
  kCmdLogInAgain = 32840,
  kCmdHotKeys = 32785,
  kCmdWarnSettings = 32822,
  kCmdTradeSettings = 32825,
  kCmdDrawLine = 32846,
  kCmdClearLines = 32847,
  kCmdQuotes = 32818,
  kCmdWarnings = 32843,
  kCmdDetails = 32844,
  kCmdIndicators = 32845,
  kCmdTrader = 32782,
  kCmdUpgradeHistory = 32778,
  kCmdHomePage = 32794,
  kCmdShortcuts = 32810,
  kCmdCustomerService = 32811,
  kCmdMail = 32795,
  kCmdAbout = 32775,
  kCmdExit = 32774,
  kCmdShowMain = 32783,
  kCmdRestoreMain = 32786,
  kCmdNothing = 32809,
};

// One item of a pop-up menu: a sub-menu when it has items, a separator when it has neither a
// command nor items, else a command (grey when not enabled, with a check mark when checked, in
// bold as the menu's default item).
struct MenuItem {
  int command = 0;
  std::string text;
  bool enabled = true;
  bool checked = false;
  bool isDefault = false;
  std::vector<MenuItem> items;
};

// The handshake's offers that some items of the system menu need: the help, home and
// customer-service pages and the support mail address.
struct MenuOffers {
  bool helpPage = false;
  bool homePage = false;
  bool servicePage = false;
  bool mail = false;
};

// The system menu (button "▼系统菜单&F"), built each time it opens.
std::vector<MenuItem> SystemMenu(const MenuOffers& offers);

// The switches menu (button "▼常用开关&D"): each item toggles one hidden check box of the main
// window. isOn tells the state of a check box by its id.
struct SwitchMenuEntry {
  int command;
  const char* text;
  int control;  // the check box
};
const std::vector<SwitchMenuEntry>& SwitchMenuEntries();
std::vector<MenuItem> SwitchMenu(const std::function<bool(int control)>& isOn);
// The check box a switches-menu command toggles, or 0 when the command is none of them.
int SwitchOfCommand(int command);
// Every switch toggles: the chart's (110 to 116), strategy sell (117) and automatic trading (118),
// which asks for the user's agreement first.
inline bool SwitchAvailable(int command) { return command >= 110 && command <= 118; }

// ---- Trades proposed by a click -------------------------------------------------------------------

// A right click on the chart at price: a buy above the last price, a sell at or below it; the other
// way round while the trade panel posts on its own side ("挂").
inline bool ChartClickBuys(float price, float lastPrice, bool posts) {
  return posts ? price <= lastPrice : price > lastPrice;
}
// A click on a board level: a sell level proposes a buy at its price, a buy level a sell; posting
// turns both round.
inline bool BoardPickBuys(BookSideOfRow side, bool posts) { return (side == BookSideOfRow::kAsk) != posts; }

// ---- The trade panel and the current warrant ------------------------------------------------------

// Whether a shown trade panel moves to the warrant that has just become current (its price and
// quantity proposed anew): only when the user picked that warrant (in the quote list, by the keys
// or the wheel of the main window or the panel, with the keyboard wizard, or by clicking a warning
// line). The list relocating by itself (after an update or a title click, on a new day, a warning
// located for the user) leaves the panel where it is, so the order it shows never changes under
// the user; nor does a panel that already shows the warrant start anew.
bool PanelMovesTo(SelectionCause cause, bool panelShown, const std::string& panelCode, const std::string& current);

// ---- Tray icon ----------------------------------------------------------------------------------

// The main window's notification-area icon: its id and the message that brings its mouse events.
inline constexpr unsigned kTrayIconId = 1212;
inline constexpr unsigned kTrayMessage = 0x40A;  // WM_USER + 10

enum class TrayAction { kNone, kMenu, kShowMain };
// What a mouse message of the tray icon does: the right button's release opens the tray menu, the
// left button's press shows the main window (command kCmdShowMain); only the icon kTrayIconId
// counts. mouseMessage is the window message of the mouse event (WM_RBUTTONUP, ...).
TrayAction TrayActionOf(unsigned iconId, unsigned mouseMessage);
// The tray menu: the main window (default item), log in again, exit.
std::vector<MenuItem> TrayMenu();

// ---- Layout -------------------------------------------------------------------------------------

// The top row takes the first 20 pixels of the client area.
inline constexpr int kTopRowHeight = 20;
// The quote panel: four columns and 28 rows of 17 pixels.
inline constexpr int kPanelColumnWidths[4] = {34, 61, 37, 58};
inline constexpr int kPanelRows = 28;
inline constexpr int kPanelRowHeight = 17;

struct MainLayout {
  Rect chart;
  Rect panel;             // the quote panel 1002
  Rect timeSales;         // the time-and-sales list 1299 below it
  bool sideShown = true;  // false for "全屏": panel and list hidden
};

// columnWidth: the width of the quote panel; rowsBottom: the bottom of the panel's last row in
// the panel's own client coordinates. A position outside 0..2 is taken as the nearest.
MainLayout LayOutMainWindow(int chartPosition, UiSize client, int columnWidth, int rowsBottom);

// ---- Switches kept for the chart ----------------------------------------------------------------

// The hidden check boxes of the main window that carry the chart's switches, with their state when
// nothing was saved.
struct MainSwitch {
  int id;
  const char* text;
  int defaultOn;
};
const std::vector<MainSwitch>& MainSwitches();

// The four lines of the market pane (大盘 1171, 深盘 1173, 权指 1172, 正股 1174): when none of them
// is on after loading, the first one is turned on. Ids of the lines to switch on.
std::vector<int> MarketLinesToTurnOn(bool market, bool shenzhen, bool warrantIndex, bool stock);

// ---- The chart's options kept in the main window's controls -------------------------------------

// A hidden check box of the main window and the chart switch it carries.
struct ChartSwitchControl {
  int id;
  bool ChartOptions::*field;
};
const std::vector<ChartSwitchControl>& ChartSwitchControls();
bool IsChartSwitch(int id);

// The choice boxes as the chart takes them: the trend (1207) is the mode, the period's text (1205)
// its seconds, then the indicator (1210), the overlay (1212) and the market pane's series (1253).
// A choice with nothing selected (-1) leaves its option as it is.
struct ChartChoices {
  int trend = -1;
  std::string periodText;
  int indicator = -1;
  int overlay = -1;
  int overlayIndex = -1;
};
void ApplyChartChoices(ChartOptions& o, const ChartChoices& choices);

// The hidden edits that keep the chart's settings over a restart: 1201 the zoom ("%d"), 1215,
// 1218 and 1219 the shares of panes 2, 3 and 4 ("%g").
inline constexpr int kChartZoomEdit = 1201;
inline constexpr int kChartRatioEdits[3] = {1215, 1218, 1219};
// Reads them into o (a ratio that is no number reads as 0, which a switched-on pane replaces by
// its default when the chart draws).
void ApplyChartSettings(ChartOptions& o, const std::string& zoomText, const std::string (&ratioTexts)[3]);
std::string ChartZoomText(const ChartOptions& o);
std::string ChartRatioText(double ratio);
double ChartRatioOf(const ChartOptions& o, int pane);  // pane 0, 1, 2: panes 2, 3, 4

// ---- Texts --------------------------------------------------------------------------------------

// The shortcut-key box: 21 lines of exactly 44 bytes (GBK), joined by "\r\n".
std::string ShortcutKeysText();

inline constexpr char kStrategySellOn[] = "策略卖已开";
inline constexpr char kStrategySellOff[] = "策略卖已关";
inline constexpr char kAutoTradeOn[] = "全自动已开";
inline constexpr char kAutoTradeOff[] = "全自动已关";
inline constexpr char kExitQuestion[] = "您确定要退出本系统吗？";
inline constexpr char kDisconnectCaption[] = "岚翎权证断线提示";
inline constexpr char kDisconnectButtons[] = "重新登陆,脱机模式,暂时忽略";
inline constexpr char kMissingProgramText[] =
    "岚翎权证帮您交易时，没有找到你的交易软件，可能您的交易软件因为某些原因关闭了！\r\n"
    "请重新打开并登陆您的交易软件。\r\n";
inline constexpr char kMissingProgramCaption[] = "岚翎权证交易时出错";
inline constexpr char kTradeSettingsQuestion[] =
    "除非您在使用一键交易时经常出现不成交的现象，否则请慎重修改里面的设置。\r\n是否仍要修改交易设置？";
inline constexpr char kRemindCaption[] = "岚翎权证提醒您";
inline constexpr char kTrayTip[] = "岚翎权证自动交易版";
inline constexpr char kAutoTradeCancelledText[] = "自动交易功能已经取消！";
inline constexpr char kAutoTradeTermsCaption[] = "岚翎权证自动交易功能使用协议";
inline constexpr char kAutoTradeTermsText[] =
    "开启自动交易后，本系统将按照预警设置中的买入、卖出指令自动向您的交易软件下单。\r\n"
    "因自动交易或预警设置不当造成的一切损失，由您自己承担。\r\n"
    "使用本功能前，请先确认F1、F2一键交易能够正常成交。\r\n"
    "您可以用两台电脑配合使用：一台自动交易，另一台观察成交情况。\r\n\r\n"
    "您确定要开启自动交易功能吗？";

// The disconnection prompt's text for the chosen station (its name is shown as it stands).
std::string DisconnectText(const std::string& stationName);

}  // namespace kv
