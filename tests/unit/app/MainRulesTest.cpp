/*
 * Tests the main window's rules that need no window. Function keys step the choice boxes, and keys
 * and tray mouse events map to actions. The system, switches and tray menus are built here, along
 * with the layout of the chart and side column. Each chart check box is tied to its ChartOptions
 * field, and saved choices, zoom and ratios are restored. The tests also cover the shortcut text,
 * which clicks propose a buy, and which selections move the trade panel. Menus are compared
 * through Lines, which flattens a MenuItem tree into indented text, so a whole menu can be checked
 * with one equality. Most tests are tables of cases, each run through one function and labelled by
 * its text.
 */
#include "app/MainRules.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace kv {
namespace {

TEST(MainRules, FunctionKeysStepTheChoiceBoxes) {
  struct Case {
    const char* what;
    ChoiceKey key;
    int current;
    int expected;
  } cases[] = {
      {"F6 on the last overlay wraps to the first", ChoiceKey::kF6, 4, 0},
      {"F6 steps on", ChoiceKey::kF6, 0, 1},
      {"F7 on BOLL selects MACD, not the first item", ChoiceKey::kF7, 3, 1},
      {"F7 on the first indicator steps on", ChoiceKey::kF7, 0, 1},
      {"F8 on the last period wraps", ChoiceKey::kF8, 3, 0},
      {"F9 on the last trend selects the first", ChoiceKey::kF9, 5, 0},
      {"F9 with nothing selected takes the first", ChoiceKey::kF9, -1, 0},
      {"Ctrl+Up on the first trend does nothing", ChoiceKey::kCtrlUp, 0, 0},
      {"Ctrl+Up steps back", ChoiceKey::kCtrlUp, 3, 2},
      {"Ctrl+Down on the last trend does nothing", ChoiceKey::kCtrlDown, 5, 5},
      {"Ctrl+Down steps on", ChoiceKey::kCtrlDown, 2, 3},
  };
  for (const Case& c : cases) {
    // The item count comes from the box the key steps, so wrap and stop points follow the real
    // lists. By the cases, F6 ends at 4, F8 ends at 3, and F9 and the Ctrl keys end at 5.
    const int count = static_cast<int>(ChoiceItems(ChoiceOfKey(c.key)).size());
    // F7 from BOLL at 3 lands on MACD at 1 rather than 0. F9 from -1 starts at 0. Ctrl+Up and
    // Ctrl+Down stop at the ends instead of wrapping.
    EXPECT_EQ(NextChoice(c.key, c.current, count), c.expected) << c.what;
  }
  // The defaults are checked through their labels: ChoiceDefault is used as an index into
  // ChoiceItems.
  EXPECT_EQ(ChoiceItems(MainChoice::kIndicator)[static_cast<std::size_t>(ChoiceDefault(MainChoice::kIndicator))],
            "MACD");
  EXPECT_EQ(ChoiceItems(MainChoice::kTrend)[static_cast<std::size_t>(ChoiceDefault(MainChoice::kTrend))], "一日走势");
  // PeriodSeconds reads the number in a period label, and a label with no digits gives 0.
  EXPECT_EQ(PeriodSeconds("120秒"), 120);
  EXPECT_EQ(PeriodSeconds("秒"), 0);
  EXPECT_TRUE(ZoomEnabled(0));
  EXPECT_FALSE(ZoomEnabled(2));
}

TEST(MainRules, KeyMapTakesTheMainWindowsKeysWithTheirModifiers) {
  using A = MainKeyAction;
  struct Case {
    const char* what;
    int key;
    unsigned modifiers;
    A action;
    ChoiceKey choice;  // looked at for kStepChoice
    RowKey row;        // looked at for kMoveRow
  } cases[] = {
      {"Enter", kKeyReturn, kModNone, A::kToggleCandles, {}, {}},
      {"F5", kKeyF5, kModNone, A::kToggleCandles, {}, {}},
      {"Ctrl+F5: modifiers of a plain key do not matter", kKeyF5, kModCtrl, A::kToggleCandles, {}, {}},
      {"Esc", kKeyEscape, kModNone, A::kToggleQuoteList, {}, {}},
      {"F6", kKeyF6, kModNone, A::kStepChoice, ChoiceKey::kF6, {}},
      {"F7", kKeyF7, kModShift, A::kStepChoice, ChoiceKey::kF7, {}},
      {"F8", kKeyF8, kModNone, A::kStepChoice, ChoiceKey::kF8, {}},
      {"F9", kKeyF9, kModNone, A::kStepChoice, ChoiceKey::kF9, {}},
      {"F1", kKeyF1, kModNone, A::kOneKeyBuy, {}, {}},
      {"F2", kKeyF2, kModNone, A::kOneKeySell, {}, {}},
      {"F10", kKeyF10, kModNone, A::kWarrantInfo, {}, {}},
      {"F11", kKeyF11, kModNone, A::kWarnSettings, {}, {}},
      {"F12", kKeyF12, kModNone, A::kTradeSettings, {}, {}},
      {"Left", kKeyLeft, kModNone, A::kChart, {}, {}},
      {"Ctrl+Right", kKeyRight, kModCtrl, A::kChart, {}, {}},
      {"PgUp", kKeyPageUp, kModNone, A::kMoveRow, {}, RowKey::kPageUp},
      {"PgDn", kKeyPageDown, kModNone, A::kMoveRow, {}, RowKey::kPageDown},
      {"Home", kKeyHome, kModNone, A::kMoveRow, {}, RowKey::kHome},
      {"End", kKeyEnd, kModNone, A::kMoveRow, {}, RowKey::kEnd},
      {"Up", kKeyUp, kModNone, A::kMoveRow, {}, RowKey::kUp},
      {"Down", kKeyDown, kModNone, A::kMoveRow, {}, RowKey::kDown},
      {"Ctrl+Up", kKeyUp, kModCtrl, A::kStepChoice, ChoiceKey::kCtrlUp, {}},
      {"Ctrl+Down", kKeyDown, kModCtrl, A::kStepChoice, ChoiceKey::kCtrlDown, {}},
      {"Ctrl+Shift+Up: Ctrl wins", kKeyUp, kModCtrl | kModShift, A::kStepChoice, ChoiceKey::kCtrlUp, {}},
      {"Shift+Up", kKeyUp, kModShift, A::kChart, {}, {}},
      {"Shift+Down", kKeyDown, kModShift, A::kChart, {}, {}},
      {"a letter", 'A', kModNone, A::kNone, {}, {}},
      {"Tab", 0x09, kModNone, A::kNone, {}, {}},
      {"F3", 0x72, kModNone, A::kNone, {}, {}},
  };
  for (const Case& c : cases) {
    // Called without the wizard flag. Among these cases, modifiers change the result only for Up
    // and Down: Ctrl makes them step the trend choice even with Shift added, and Shift alone gives
    // the chart. Keys not listed, such as a letter, Tab and F3, give kNone.
    const KeyBinding b = MainKeyOf(c.key, c.modifiers);
    EXPECT_EQ(b.action, c.action) << c.what;
    // Choice and row are compared only for the actions that use them, since the other cases leave
    // them value-initialised.
    if (c.action == A::kStepChoice) {
      EXPECT_EQ(b.choice, c.choice) << c.what;
    }
    if (c.action == A::kMoveRow) {
      EXPECT_EQ(b.row, c.row) << c.what;
    }
  }
}

TEST(MainRules, TheKeyboardWizardTakesItsKeysWhileItShows) {
  using A = MainKeyAction;
  struct Case {
    const char* what;
    int key;
    unsigned modifiers;
    bool wizardShown;
    A action;
    RowKey row;  // looked at for kWizardList and kMoveRow
  } cases[] = {
      {"Enter takes the selection", kKeyReturn, kModNone, true, A::kWizardTake, {}},
      {"Enter without the wizard flips the candles", kKeyReturn, kModNone, false, A::kToggleCandles, {}},
      {"F5 flips the candles even while the wizard shows", kKeyF5, kModNone, true, A::kToggleCandles, {}},
      {"Esc hides the wizard", kKeyEscape, kModNone, true, A::kWizardHide, {}},
      {"Esc without the wizard is the quote list's", kKeyEscape, kModNone, false, A::kToggleQuoteList, {}},
      {"Up moves in the wizard's list", kKeyUp, kModNone, true, A::kWizardList, RowKey::kUp},
      {"Ctrl+Down moves in the wizard's list too", kKeyDown, kModCtrl, true, A::kWizardList, RowKey::kDown},
      {"Down without the wizard moves the quote list", kKeyDown, kModNone, false, A::kMoveRow, RowKey::kDown},
      {"PgDn still moves the quote list", kKeyPageDown, kModNone, true, A::kMoveRow, RowKey::kPageDown},
  };
  for (const Case& c : cases) {
    // While the wizard shows, it takes Enter, Esc and Up/Down, the last even with Ctrl. F5 and the
    // page keys keep their usual actions.
    const KeyBinding b = MainKeyOf(c.key, c.modifiers, c.wizardShown);
    EXPECT_EQ(b.action, c.action) << c.what;
    if (c.action == A::kWizardList || c.action == A::kMoveRow) {
      EXPECT_EQ(b.row, c.row) << c.what;
    }
  }
}

TEST(MainRules, TheTrayIconAnswersItsOwnMouseEvents) {
  const struct {
    const char* what;
    unsigned id;
    unsigned mouse;
    TrayAction action;
  } cases[] = {
      {"right button released: the menu", kTrayIconId, 0x0205, TrayAction::kMenu},
      {"left button pressed: the main window", kTrayIconId, 0x0201, TrayAction::kShowMain},
      {"right button pressed", kTrayIconId, 0x0204, TrayAction::kNone},
      {"left button released", kTrayIconId, 0x0202, TrayAction::kNone},
      {"mouse move", kTrayIconId, 0x0200, TrayAction::kNone},
      {"another icon", kTrayIconId + 1, 0x0205, TrayAction::kNone},
  };
  // Only the icon's own id counts, so the same mouse code for another id gives kNone. Of the mouse
  // codes, only those for right-button release and left-button press act.
  for (const auto& c : cases) EXPECT_EQ(TrayActionOf(c.id, c.mouse), c.action) << c.what;
  EXPECT_EQ(kTrayMessage, 0x400u + 10);
}

// A menu as one line per item: "-" for a separator, "text command" for a command with " grey",
// " checked" or " default" after it, "text {" ... "}" around a sub-menu.
std::vector<std::string> Lines(const std::vector<MenuItem>& items) {
  // An item with sub-items prints as its text plus " {", followed by its sub-items' lines indented
  // two spaces, and then "}". For example, 画线&Z with command 32846 under 工具 becomes "  画线&Z
  // 32846".
  std::vector<std::string> out;
  for (const MenuItem& m : items) {
    if (!m.items.empty()) {
      out.push_back(m.text + " {");
      for (const std::string& line : Lines(m.items)) out.push_back("  " + line);
      out.push_back("}");
    } else if (m.command == 0) {
      out.push_back("-");
    } else {
      // Flags follow the number in the fixed order grey, checked, default, so the expected lines
      // must list them in that order.
      out.push_back(m.text + " " + std::to_string(m.command) + (m.enabled ? "" : " grey") +
                    (m.checked ? " checked" : "") + (m.isDefault ? " default" : ""));
    }
  }
  return out;
}

TEST(MainRules, TheSystemMenuOffersWhatTheHandshakeNamed) {
  // With all four offers on, only 操盘 under 窗口 is grey, and the cases below show that it is tied to
  // none of the offers.
  MenuOffers all;
  all.helpPage = all.homePage = all.servicePage = all.mail = true;
  const std::vector<std::string> expected = {
      "使用说明(&F) 32779",     "重新登陆(&L) 32840",  "-",
      "热键设置(&S) 32785",      "预警设置F1&1 32822", "交易设置F1&2 32825",
      "-",
      "工具(&T) {",             "  画线&Z 32846",       "  -",
      "  清除线&C 32847",       "}",
      "窗口(&W) {",             "  行情&1 32818",       "  预警&2 32843",
      "  明细&3 32844",         "  指标&6 32845",       "  操盘&8 32782 grey",
      "  -",                    "  升级历史(&U) 32778", "}",
      "帮助(&H) {",             "  在线帮助(&H) 32779", "  岚翎主页(&P) 32794",
      "  快捷键(&S) 32810",     "  -",                  "  客服中心(&K) 32811",
      "  发邮件反馈(&M) 32795", "  -",                  "  关于(&A)... 32775",
      "}",
      "-",                      "退出(&X) 32774",
  };
  EXPECT_EQ(Lines(SystemMenu(all)), expected);

  // Each offer greys its own items only; the help page's two items go together.
  const struct {
    const char* what;
    // A pointer to member lets each case turn off one offer in a copy of all.
    bool MenuOffers::*offer;
    std::vector<std::string> grey;
  } cases[] = {
      {"help page", &MenuOffers::helpPage, {"使用说明(&F) 32779 grey", "  在线帮助(&H) 32779 grey"}},
      {"home page", &MenuOffers::homePage, {"  岚翎主页(&P) 32794 grey"}},
      {"service page", &MenuOffers::servicePage, {"  客服中心(&K) 32811 grey"}},
      {"mail", &MenuOffers::mail, {"  发邮件反馈(&M) 32795 grey"}},
  };
  // A line that differs from the full menu at the same position is collected. Both a wrongly
  // greyed item and a missing grey then show up in the list. The size check comes first, or the
  // positions would not line up.
  for (const auto& c : cases) {
    MenuOffers offers = all;
    offers.*c.offer = false;
    std::vector<std::string> greyed;
    const std::vector<std::string> lines = Lines(SystemMenu(offers));
    ASSERT_EQ(lines.size(), expected.size()) << c.what;
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i] != expected[i]) greyed.push_back(lines[i]);
    EXPECT_EQ(greyed, c.grey) << c.what;
  }
}

TEST(MainRules, TheSwitchesMenuShowsAndTogglesEachSwitch) {
  // K线 (1203) and 窗3 (1213) on.
  const std::vector<MenuItem> menu = SwitchMenu([](int control) { return control == 1203 || control == 1213; });
  EXPECT_EQ(Lines(menu), (std::vector<std::string>{
                             "三日Ｋ线&A 110", "Ｋ线模式&S 111 checked", "彩色分时&F 112", "叠加MAC&D 113", "-",
                             "量能窗口&Z 114", "指标窗口&X 115 checked", "大盘窗口&C 116", "-",
                             "策略卖出&W 117", "自动交易&Q 118"}));
  const struct {
    int command;
    int control;
  } commands[] = {{110, 1263}, {111, 1203}, {116, 1214}, {117, 1270}, {118, 1269}, {0, 0}, {109, 0}, {kCmdExit, 0}};
  // Commands 110 to 118 map to the control ids they toggle. 0, 109 and the exit command give 0.
  for (const auto& c : commands) EXPECT_EQ(SwitchOfCommand(c.command), c.control) << c.command;
}

TEST(MainRules, TheTrayMenuLeadsWithTheMainWindow) {
  // Re-login and exit use the same command numbers as in the system menu.
  EXPECT_EQ(Lines(TrayMenu()), (std::vector<std::string>{"主窗口(&M) 32786 default", "重新登陆(&L) 32840", "-",
                                                         "退出(&X) 32774"}));
}

TEST(MainRules, TheChartPositionPlacesTheSideColumn) {
  // The client area is 1000 by 700, the side column is 194 wide, and rows is the panel's row
  // height in pixels.
  const UiSize client{1000, 700};
  const int column = 194;
  const int rows = kPanelRows * kPanelRowHeight;

  const MainLayout left = LayOutMainWindow(kChartLeft, client, column, rows);
  // In the left position the chart runs from x 0 to 1000 - 194 = 806, from y 20 down to 699.
  EXPECT_EQ(left.chart, (Rect{0, 20, 806, 699}));
  // The panel is 23 pixels taller than its rows. Time and sales starts at rows + 21, 2 pixels
  // above the panel's bottom, and runs to 702.
  EXPECT_EQ(left.panel, (Rect{806, 20, 1000, 20 + rows + 23}));
  EXPECT_EQ(left.timeSales, (Rect{806, 20 + rows + 21, 1000, 702}));
  EXPECT_TRUE(left.sideShown);

  const MainLayout right = LayOutMainWindow(kChartRight, client, column, rows);
  // The right position mirrors this: the chart starts at the column width, 194, and the side
  // column moves to x 0.
  EXPECT_EQ(right.chart, (Rect{194, 20, 1000, 699}));
  EXPECT_EQ(right.panel.left, 0);
  EXPECT_EQ(right.timeSales.left, 0);

  const MainLayout full = LayOutMainWindow(kChartFull, client, column, rows);
  EXPECT_EQ(full.chart, (Rect{0, 20, 1000, 699}));
  EXPECT_FALSE(full.sideShown);

  // Positions above 2 fall back to full screen, and negative ones to the left layout.
  EXPECT_EQ(LayOutMainWindow(7, client, column, rows).chart, full.chart) << "positions beyond 2 are full screen";
  EXPECT_EQ(LayOutMainWindow(-1, client, column, rows).chart, left.chart);
}

TEST(MainRules, MarketPaneKeepsAtLeastOneLine) {
  // With every flag off, 1171 (showIndexSh in the table below) is returned to be turned on. With
  // the second or the fourth flag on, nothing is returned.
  EXPECT_EQ(MarketLinesToTurnOn(false, false, false, false), std::vector<int>{1171});
  EXPECT_TRUE(MarketLinesToTurnOn(false, true, false, false).empty());
  EXPECT_TRUE(MarketLinesToTurnOn(false, false, false, true).empty());
}

// Every saved switch of the chart reaches its option, and the defaults of the saved switches are
// the chart's own defaults.
TEST(MainRules, ChartSwitchesCarryTheirOptions) {
  // Collects the ids of all of the main window's saved switches.
  std::set<int> saved;
  for (const MainSwitch& s : MainSwitches()) saved.insert(s.id);
  const ChartOptions defaults;
  // Each chart switch must be saved and recognised by IsChartSwitch, its saved default must equal
  // the ChartOptions default, and its field must flip on a fresh object.
  for (const ChartSwitchControl& c : ChartSwitchControls()) {
    EXPECT_TRUE(saved.count(c.id)) << c.id;
    EXPECT_TRUE(IsChartSwitch(c.id));
    for (const MainSwitch& s : MainSwitches()) {
      if (s.id == c.id) {
        EXPECT_EQ(defaults.*c.field, s.defaultOn != 0) << s.id;
      }
    }
    ChartOptions o;
    // Flipping the field through the member pointer and comparing it with the defaults shows that
    // the pointer writes a value that reads back changed.
    o.*c.field = !(o.*c.field);
    EXPECT_NE(o.*c.field, defaults.*c.field);
  }
  EXPECT_FALSE(IsChartSwitch(1270));  // strategy sell is no chart switch
  EXPECT_FALSE(IsChartSwitch(1269));
}

// The chart's table of options: each hidden check box of the main window and the option it sets.
TEST(MainRules, ChartSwitchesAreThePartsCheckBoxes) {
  const struct {
    int id;
    bool ChartOptions::*field;
  } table[] = {
      {1170, &ChartOptions::showAvgLine},     {1163, &ChartOptions::showMa1},     {1164, &ChartOptions::showMa2},
      {1165, &ChartOptions::showMa3},         {1203, &ChartOptions::candles},     {1204, &ChartOptions::macdOverlay},
      {1208, &ChartOptions::showPane2},       {1213, &ChartOptions::showPane3},   {1214, &ChartOptions::showPane4},
      {1171, &ChartOptions::showIndexSh},     {1173, &ChartOptions::showIndexSz}, {1172, &ChartOptions::showIndexWarrant},
      {1174, &ChartOptions::showStock},       {1262, &ChartOptions::colourLine},  {1263, &ChartOptions::threeDayCandles},
  };
  // The size check makes an extra or missing control fail even when every listed id is found.
  ASSERT_EQ(ChartSwitchControls().size(), std::size(table));
  for (const auto& row : table) {
    const ChartSwitchControl* found = nullptr;
    for (const ChartSwitchControl& c : ChartSwitchControls())
      if (c.id == row.id) found = &c;
    ASSERT_NE(found, nullptr) << row.id;
    // Member pointers are compared with == inside EXPECT_TRUE rather than printed by EXPECT_EQ.
    EXPECT_TRUE(found->field == row.field) << row.id;
  }
}

TEST(MainRules, ChartChoicesAndSettings) {
  struct Case {
    ChartChoices choices;
    int mode, period, indicator, overlay, currentOverlay;
  } cases[] = {
      {{0, "30秒", 0, 0, 0}, 0, 30, 0, 0, 0},
      {{5, "120秒", 3, 4, 3}, 5, 120, 3, 4, 3},
      {{2, "90秒", 2, 1, 2}, 2, 90, 2, 1, 2},
      {{-1, "", -1, -1, -1}, 2, 30, 1, 0, 0},  // nothing selected: the options stay
  };
  // Each choice goes to its option, the period as its label's seconds. -1 or an empty label leaves
  // the fresh values: mode 2, period 30, indicator 1, overlay 0 and current overlay 0.
  for (const Case& c : cases) {
    ChartOptions o;
    ApplyChartChoices(o, c.choices);
    EXPECT_EQ(o.mode, c.mode);
    EXPECT_EQ(o.period, c.period);
    EXPECT_EQ(o.indicator, c.indicator);
    EXPECT_EQ(o.overlay, c.overlay);
    EXPECT_EQ(o.currentOverlay, c.currentOverlay);
  }

  // The saved zoom and ratios come back as they were written.
  ChartOptions o;
  // The ratios are given as text, and "nan" is not taken as a number, so it leaves 0.
  const std::string ratios[3] = {"0.3", "0.125", "nan"};
  // A zoom text of "9" reads as 7, and an empty zoom text later gives 2.
  ApplyChartSettings(o, "9", ratios);
  EXPECT_EQ(o.zoom, 7);
  EXPECT_DOUBLE_EQ(o.pane2Ratio, 0.3);
  EXPECT_DOUBLE_EQ(o.pane3Ratio, 0.125);
  EXPECT_DOUBLE_EQ(o.pane4Ratio, 0.0);  // no number: the default once the pane is drawn
  // ApplyPaneSwitches fills pane 4's zero ratio with kDefaultPane4Ratio, so it has to run after
  // ApplyChartSettings.
  ApplyPaneSwitches(o);
  EXPECT_DOUBLE_EQ(o.pane4Ratio, kDefaultPane4Ratio);
  EXPECT_EQ(ChartRatioText(ChartRatioOf(o, 0)), "0.3");
  // Index 0 is pane 2 and index 2 is pane 4, so the text shows the default ratio, written as 0.18.
  EXPECT_EQ(ChartRatioText(ChartRatioOf(o, 2)), "0.18");
  EXPECT_EQ(ChartZoomText(o), "7");
  const std::string empty[3] = {"", "", ""};
  ApplyChartSettings(o, "", empty);
  EXPECT_EQ(o.zoom, 2);
}

TEST(MainRules, ShortcutBoxIsTwentyOneLinesOfFortyFourBytes) {
  const std::string text = ShortcutKeysText();
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (;;) {
    // Splits on CRLF by hand and keeps the piece after the last separator, so a trailing CRLF
    // would show up as an extra empty line.
    const std::size_t at = text.find("\r\n", from);
    lines.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) break;
    from = at + 2;
  }
  ASSERT_EQ(lines.size(), 21u);
  // Sizes are in bytes, not characters, so lines with Chinese text carry fewer trailing blanks.
  for (const std::string& line : lines) EXPECT_EQ(line.size(), 44u) << line;
  EXPECT_EQ(lines[0], std::string(44, ' '));
  EXPECT_EQ(lines[1], "ESC            ——    显示/隐藏行情窗口    ");
  EXPECT_EQ(lines[4], "F5/回车        ——    分时线/Ｋ线          ");
  EXPECT_EQ(lines[20], "CTRL+Left/Right——    快退/快进            ");
  EXPECT_NE(text.substr(text.size() - 2), "\r\n");
}

TEST(MainRules, DisconnectTextNamesTheStationAsItStands) {
  // The station name contains printf directives and must appear exactly as given in the text.
  const std::string text = DisconnectText("主站%s%n");
  EXPECT_NE(text.find("已经很长时间未从主站<主站%s%n>收到数据"), std::string::npos);
  EXPECT_NE(text.find("[暂时忽略]。"), std::string::npos);
}

TEST(MainRules, ClicksOnTheChartAndTheBoardProposeTheirSide) {
  // With the panel not posting, only a price above the last price proposes a buy. While it posts,
  // the sides swap, so a price at or below the last price proposes a buy.
  struct Case {
    float price;
    bool posts;
    bool buys;
  };
  // The last price is 0.500.
  for (const Case& c : {Case{0.501f, false, true}, Case{0.500f, false, false}, Case{0.499f, false, false},
                        Case{0.501f, true, false}, Case{0.500f, true, true}, Case{0.499f, true, true}})
    EXPECT_EQ(ChartClickBuys(c.price, 0.500f, c.posts), c.buys) << c.price << " posts " << c.posts;
  // An ask row proposes a buy and a bid row a sell, and both are reversed when the panel posts.
  EXPECT_TRUE(BoardPickBuys(BookSideOfRow::kAsk, false));
  EXPECT_FALSE(BoardPickBuys(BookSideOfRow::kBid, false));
  EXPECT_FALSE(BoardPickBuys(BookSideOfRow::kAsk, true));
  EXPECT_TRUE(BoardPickBuys(BookSideOfRow::kBid, true));
}

TEST(MainRules, TheTradePanelMovesWithTheUsersPicksOnly) {
  using C = SelectionCause;
  struct Case {
    const char* what;
    C cause;
    bool moves;
  };
  // The user's own picks move the panel, while automatic selections such as the newest warning,
  // the first row or a refresh leave it where it is.
  const Case cases[] = {
      {"a click or key in the quote list", C::kListPick, true},
      {"PgUp/PgDn, Home/End, Up/Down or the wheel over the main window", C::kRowKey, true},
      {"PgUp/PgDn in the panel", C::kPanelStep, true},
      {"the keyboard wizard", C::kWizard, true},
      {"a click on a warning line", C::kWarningLine, true},
      {"the newest warning located by itself or with its window", C::kNewestWarning, false},
      {"the first row after a title click", C::kFirstRow, false},
      {"the first row after an update, a new day", C::kUpdate, false},
      {"the rows refreshed around the selection", C::kRefresh, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PanelMovesTo(c.cause, true, "sh580001", "sz031002"), c.moves) << c.what;
    // A hidden panel has nothing to move; a panel on the picked warrant keeps what it shows.
    EXPECT_FALSE(PanelMovesTo(c.cause, false, "sh580001", "sz031002")) << c.what;
    EXPECT_FALSE(PanelMovesTo(c.cause, true, "sz031002", "sz031002")) << c.what;
    // An empty fourth argument keeps the panel still, whatever the cause.
    EXPECT_FALSE(PanelMovesTo(c.cause, true, "sh580001", "")) << c.what;
  }
}

}  // namespace
}  // namespace kv
