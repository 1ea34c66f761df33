#include "app/MainRules.h"

#include <gtest/gtest.h>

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
    const int count = static_cast<int>(ChoiceItems(ChoiceOfKey(c.key)).size());
    EXPECT_EQ(NextChoice(c.key, c.current, count), c.expected) << c.what;
  }
  EXPECT_EQ(ChoiceItems(MainChoice::kIndicator)[static_cast<std::size_t>(ChoiceDefault(MainChoice::kIndicator))],
            "MACD");
  EXPECT_EQ(ChoiceItems(MainChoice::kTrend)[static_cast<std::size_t>(ChoiceDefault(MainChoice::kTrend))], "一日走势");
  EXPECT_EQ(PeriodSeconds("120秒"), 120);
  EXPECT_EQ(PeriodSeconds("秒"), 0);
  EXPECT_TRUE(ZoomEnabled(0));
  EXPECT_FALSE(ZoomEnabled(2));
}

TEST(MainRules, KeysMoveThroughTheQuoteListWithinItsEnds) {
  struct Case {
    const char* what;
    RowKey key;
    int selected;
    int count;
    int expected;
  } cases[] = {
      {"PgUp on the first row does nothing", RowKey::kPageUp, 0, 10, -1},
      {"PgUp moves one row up", RowKey::kPageUp, 5, 10, 4},
      {"PgDn on the last row does nothing", RowKey::kPageDown, 9, 10, -1},
      {"Down moves one row", RowKey::kDown, 3, 10, 4},
      {"wheel up", RowKey::kWheelUp, 3, 10, 2},
      {"wheel down on the last row", RowKey::kWheelDown, 9, 10, -1},
      {"End on an empty list does nothing", RowKey::kEnd, -1, 0, -1},
      {"Home on an empty list does nothing", RowKey::kHome, -1, 0, -1},
      {"End selects the last row", RowKey::kEnd, 2, 10, 9},
      {"Home selects the first row", RowKey::kHome, 7, 10, 0},
      {"Down with nothing selected takes the first", RowKey::kDown, -1, 10, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(RowAfterKey(c.key, c.selected, c.count), c.expected) << c.what;
}

TEST(MainRules, TheChartPositionPlacesTheSideColumn) {
  const UiSize client{1000, 700};
  const int column = 194;
  const int rows = kPanelRows * kPanelRowHeight;

  const MainLayout left = LayOutMainWindow(kChartLeft, client, column, rows);
  EXPECT_EQ(left.chart, (UiRect{0, 20, 806, 699}));
  EXPECT_EQ(left.panel, (UiRect{806, 20, 1000, 20 + rows + 23}));
  EXPECT_EQ(left.timeSales, (UiRect{806, 20 + rows + 21, 1000, 702}));
  EXPECT_TRUE(left.sideShown);

  const MainLayout right = LayOutMainWindow(kChartRight, client, column, rows);
  EXPECT_EQ(right.chart, (UiRect{194, 20, 1000, 699}));
  EXPECT_EQ(right.panel.left, 0);
  EXPECT_EQ(right.timeSales.left, 0);

  const MainLayout full = LayOutMainWindow(kChartFull, client, column, rows);
  EXPECT_EQ(full.chart, (UiRect{0, 20, 1000, 699}));
  EXPECT_FALSE(full.sideShown);

  EXPECT_EQ(LayOutMainWindow(7, client, column, rows).chart, full.chart) << "positions beyond 2 are full screen";
  EXPECT_EQ(LayOutMainWindow(-1, client, column, rows).chart, left.chart);
}

TEST(MainRules, MarketPaneKeepsAtLeastOneLine) {
  EXPECT_EQ(MarketLinesToTurnOn(false, false, false, false), std::vector<int>{1171});
  EXPECT_TRUE(MarketLinesToTurnOn(false, true, false, false).empty());
  EXPECT_TRUE(MarketLinesToTurnOn(false, false, false, true).empty());
}

TEST(MainRules, ShortcutBoxIsTwentyOneLinesOfFortyFourBytes) {
  const std::string text = ShortcutKeysText();
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = text.find("\r\n", from);
    lines.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) break;
    from = at + 2;
  }
  ASSERT_EQ(lines.size(), 21u);
  for (const std::string& line : lines) EXPECT_EQ(line.size(), 44u) << line;
  EXPECT_EQ(lines[0], std::string(44, ' '));
  EXPECT_EQ(lines[1], "ESC            ——    显示/隐藏行情窗口    ");
  EXPECT_EQ(lines[4], "F5/回车        ——    分时线/Ｋ线          ");
  EXPECT_EQ(lines[20], "CTRL+Left/Right——    快退/快进            ");
  EXPECT_NE(text.substr(text.size() - 2), "\r\n");
}

TEST(MainRules, DisconnectTextNamesTheStationAsItStands) {
  const std::string text = DisconnectText("主站%s%n");
  EXPECT_NE(text.find("已经很长时间未从主站<主站%s%n>收到数据"), std::string::npos);
  EXPECT_NE(text.find("[暂时忽略]。"), std::string::npos);
}

}  // namespace
}  // namespace kv
