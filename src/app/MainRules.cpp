#include "app/MainRules.h"

#include <algorithm>
#include <cstdlib>

namespace kv {

namespace {

struct ChoiceTable {
  std::vector<std::string> items;
  int def;
};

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

}  // namespace

const std::vector<std::string>& ChoiceItems(MainChoice choice) { return TableOf(choice).items; }

int ChoiceDefault(MainChoice choice) { return TableOf(choice).def; }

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
  const int seconds = std::atoi(text.c_str());
  return seconds > 0 ? seconds : 0;
}

int RowAfterKey(RowKey key, int selected, int count) {
  if (count <= 0) return -1;
  switch (key) {
    case RowKey::kHome:
      return 0;
    case RowKey::kEnd:
      return count - 1;
    case RowKey::kPageUp:
    case RowKey::kUp:
    case RowKey::kWheelUp:
      if (selected < 0) return 0;
      return selected > 0 ? selected - 1 : -1;
    case RowKey::kPageDown:
    case RowKey::kDown:
    case RowKey::kWheelDown:
      break;
  }
  if (selected < 0) return 0;
  return selected + 1 < count ? selected + 1 : -1;
}

MainLayout LayOutMainWindow(int chartPosition, UiSize client, int columnWidth, int rowsBottom) {
  const int p = std::clamp(chartPosition, 0, 2);
  MainLayout out;
  // The panel ends 23 pixels below its last row (header and borders); the list starts 21 pixels
  // below it and runs two pixels past the client bottom, hiding its lower border.
  const int panelBottom = kTopRowHeight + rowsBottom + 23;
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
    default:
      out.chart = {0, kTopRowHeight, client.cx, chartBottom};
      out.sideShown = false;
      break;
  }
  out.panel = {columnLeft, kTopRowHeight, columnLeft + columnWidth, panelBottom};
  out.timeSales = {columnLeft, listTop, columnLeft + columnWidth, std::max(listTop, client.cy + 2)};
  return out;
}

const std::vector<MainSwitch>& MainSwitches() {
  static const std::vector<MainSwitch> switches = {
      {1170, "均线", 1},  {1163, "MA5", 0},     {1164, "MA15", 1},   {1165, "MA30", 1},
      {1203, "K线", 0},   {1204, "叠加MACD", 0}, {1208, "窗2", 1},   {1213, "窗3", 1},
      {1214, "窗4", 1},   {1262, "彩色", 0},    {1263, "三日K", 0}, {1171, "大盘", 1},
      {1173, "深盘", 0},  {1172, "权指", 1},    {1174, "正股", 0},  {1270, "策略卖出", 0},
  };
  return switches;
}

std::vector<int> MarketLinesToTurnOn(bool market, bool shenzhen, bool warrantIndex, bool stock) {
  if (market || shenzhen || warrantIndex || stock) return {};
  return {1171};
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
  std::string out(kLine, ' ');
  for (const auto& row : rows) {
    std::string line = Padded(row.key, 15) + "——" + "    ";
    out += "\r\n" + Padded(line + row.text, kLine);
  }
  return out;
}

std::string DisconnectText(const std::string& stationName) {
  return "已经很长时间未从主站<" + stationName +
         ">收到数据，可能已经断线，建议[重新登陆]！\r\n"
         "或者选择[脱机模式]，脱机模式将不会再弹出该提示，但却无法再收到开盘实时数据。\r\n"
         "如果您觉得自己的网络没有问题，或者网络已恢复正常，可以选择[暂时忽略]。";
}

}  // namespace kv
