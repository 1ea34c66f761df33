#include "trade/TradeScript.h"

#include <cstdio>

namespace kv {

namespace {

struct KindWord {
  StepKind kind;
  const char* word;  // with the space that follows it in the text form
};

// The order in which a value's first word is tried.
constexpr KindWord kKindWords[] = {{StepKind::kKey, "key "},     {StepKind::kChar, "char "},
                                   {StepKind::kInput, "input "}, {StepKind::kClick, "click "},
                                   {StepKind::kDelay, "delay "}};

const char* WordOf(StepKind kind) {
  for (const KindWord& w : kKindWords)
    if (w.kind == kind) return w.word;
  return "";
}

// A whole decimal number with an optional minus sign and trailing blanks; false for anything else
// or more digits than an int holds safely.
bool ReadNumber(const std::string& text, int& out) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && text[i] == '-') {
    negative = true;
    ++i;
  }
  const std::size_t first = i;
  long long v = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    if (i - first >= 9) return false;
    v = v * 10 + (text[i] - '0');
    ++i;
  }
  if (i == first) return false;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i != text.size()) return false;
  out = static_cast<int>(negative ? -v : v);
  return true;
}

std::string StepKey(int n) { return "STEP_" + std::to_string(n); }

}  // namespace

bool IsOfferedKey(int vk) {
  switch (vk) {
    case kVkBack:
    case kVkTab:
    case kVkEnter:
    case kVkShift:
    case kVkCtrl:
    case kVkAlt:
    case kVkEsc:
    case 35:  // End
    case 36:  // Home
    case 37:  // arrows
    case 38:
    case 39:
    case 40:
    case kVkDel:
      return true;
    default:
      return vk >= kVkF1 && vk <= kVkF12;
  }
}

bool IsOfferedChar(int code) { return (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z'); }

bool IsValidStep(const TradeStep& step) {
  switch (step.kind) {
    case StepKind::kEmpty:
      return true;
    case StepKind::kKey:
      return IsOfferedKey(step.value);
    case StepKind::kChar:
      return IsOfferedChar(step.value);
    case StepKind::kDelay:
      return step.value >= 0 && step.value <= kMaxDelayMs;
    case StepKind::kInput:
      return step.value >= kInputCode && step.value <= kInputBoundary;
    case StepKind::kClick:
      return step.value >= 0 && ClickX(step.value) <= kMaxClickCoordinate &&
             ClickY(step.value) <= kMaxClickCoordinate;
  }
  return false;
}

std::string StepText(const TradeStep& step) {
  if (step.kind == StepKind::kEmpty) return {};
  return WordOf(step.kind) + std::to_string(step.value);
}

StepRead ParseStep(const std::string& text) {
  StepRead read;
  for (const KindWord& w : kKindWords) {
    const std::string word = w.word;
    if (text.compare(0, word.size(), word) != 0) continue;
    int value = 0;
    if (!ReadNumber(text.substr(word.size()), value)) {
      read.reason = "数值不是整数";
      return read;
    }
    read.step = {w.kind, value};
    if (!IsValidStep(read.step)) {
      switch (w.kind) {
        case StepKind::kKey:
          read.reason = "不是可用的按键";
          break;
        case StepKind::kChar:
          read.reason = "只能是数字0-9或字母A-Z";
          break;
        case StepKind::kDelay:
          read.reason = "延迟须在0到" + std::to_string(kMaxDelayMs) + "毫秒之间";
          break;
        case StepKind::kInput:
          read.reason = "输入只能是0到3";
          break;
        default:
          read.reason = "坐标须在0到" + std::to_string(kMaxClickCoordinate) + "之间";
          break;
      }
      return read;
    }
    read.ok = true;
    return read;
  }
  read.reason = "无法识别的步骤";
  return read;
}

std::string KeyName(int vk) {
  switch (vk) {
    case kVkBack: return "Back";
    case kVkTab: return "Tab";
    case kVkEnter: return "Enter";
    case kVkShift: return "Shift";
    case kVkCtrl: return "Ctrl";
    case kVkAlt: return "Alt";
    case kVkEsc: return "Esc";
    case 35: return "End";
    case 36: return "Home";
    case 37: return "←";
    case 38: return "↑";
    case 39: return "→";
    case 40: return "↓";
    case kVkDel: return "Del";
    default:
      if (vk >= kVkF1 && vk <= kVkF12) return "F" + std::to_string(vk - kVkF1 + 1);
      return {};
  }
}

ScriptRead LoadSteps(const RecFile& file) {
  ScriptRead read;
  for (int n = 1;; ++n) {
    const std::string value = file.GetString(StepKey(n), "");
    if (value.empty()) break;
    if (n > kMaxScriptSteps) {
      read.tooLong = true;
      read.steps.clear();
      return read;
    }
    const StepRead step = ParseStep(value);
    if (step.ok) {
      read.steps.push_back(step.step);
    } else {
      read.refusals.push_back("[" + file.SectionName() + "] " + StepKey(n) + " = " + value + "：" + step.reason +
                              "，此步已略去");
    }
  }
  return read;
}

void SaveSteps(RecFile& file, const TradeScript& steps) {
  int n = 0;
  for (const TradeStep& step : steps) {
    if (step.kind == StepKind::kEmpty) continue;
    file.SetString(StepKey(++n), StepText(step));
  }
}

SettingsRead ReadTradeSettings(const std::string& path, const std::string& programFolder,
                               const TradeSettings& current) {
  SettingsRead read;
  read.settings = current;
  RecFile file(nullptr, programFolder);
  if (!file.Open(path)) {
    read.messages.push_back("无法读取交易配置文件 " + file.ResolvePath(path));
    return read;
  }
  TradeSettings next = current;
  if (file.SelectSection("SOFT")) {
    next.title = file.GetString("TITLE", "");
    next.returnToMain = file.GetBool("RETURN", 0) != 0;
    next.runAfter = file.GetBool("AFTER", 0) != 0;
  } else {
    next.title.clear();
    next.returnToMain = false;
    next.runAfter = false;
  }
  const char* const sections[] = {"BUY", "SEL"};
  TradeScript* const scripts[] = {&next.buy, &next.sell};
  for (int i = 0; i < 2; ++i) {
    if (!file.SelectSection(sections[i])) break;
    ScriptRead steps = LoadSteps(file);
    if (steps.tooLong) {
      read.messages.push_back(std::string("交易配置文件的[") + sections[i] + "]超过" +
                              std::to_string(kMaxScriptSteps) + "步，未加载：" + file.ResolvePath(path));
      return read;
    }
    for (std::string& m : steps.refusals) read.messages.push_back(std::move(m));
    *scripts[i] = std::move(steps.steps);
  }
  read.ok = true;
  read.settings = std::move(next);
  return read;
}

bool WriteTradeSettings(const std::string& path, const std::string& programFolder, const TradeSettings& settings,
                        MessageSink* sink) {
  RecFile file(sink, programFolder);
  file.SelectSection("SOFT", true);
  file.SetString("TITLE", settings.title);
  file.SetString("RETURN", settings.returnToMain ? "1" : "0");
  file.SetString("AFTER", settings.runAfter ? "1" : "0");
  file.SelectSection("BUY", true);
  SaveSteps(file, settings.buy);
  file.SelectSection("SEL", true);
  SaveSteps(file, settings.sell);
  return file.Save(path) != 0;
}

namespace {

// A script in its text form, steps separated by ", "; every preset ends with the same tail: the
// boundary, then Enter twice with pauses.
TradeScript Script(const std::string& text, bool withTail = true) {
  TradeScript steps;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(", ", start);
    if (end == std::string::npos) end = text.size();
    steps.push_back(ParseStep(text.substr(start, end - start)).step);
    start = end + 2;
  }
  if (withTail) {
    steps.push_back({StepKind::kInput, kInputBoundary});
    steps.push_back({StepKind::kDelay, 400});
    steps.push_back({StepKind::kKey, kVkEnter});
    steps.push_back({StepKind::kDelay, 700});
    steps.push_back({StepKind::kKey, kVkEnter});
  }
  return steps;
}

std::vector<TradePreset> BuildPresets() {
  const std::string hexin2 =
      "key 46, input 0, delay 300, key 13, input 1, delay 100, key 13, delay 100, input 2, key 13";
  const std::string yifaMiddle = "delay 700, input 0, delay 700, key 18, char 67, input 1, key 13, delay 100, input 2, key 18";
  const std::string shanxi =
      "delay 500, click 1530291, key 36, key 46, input 0, key 13, delay 400, input 1, key 13, delay 300, input 2, key 13";
  return {
      {"普通下单", "网上交易",
       Script("key 112, delay 400, input 0, delay 700, input 1, key 13, delay 200, input 2, key 13"),
       Script("key 113, delay 400, input 0, delay 700, input 1, key 13, delay 200, input 2, key 13")},
      {"核新下单", "股票交易系统",
       Script("key 112, delay 400, key 18, char 82, input 0, delay 300, key 13, input 1, delay 100, key 13, "
              "delay 100, input 2, key 13"),
       Script("key 113, delay 400, key 18, char 82, input 0, delay 300, key 13, input 1, delay 100, key 13, "
              "delay 100, input 2, key 13")},
      {"核新2下单", "股票交易系统", Script("key 113, key 112, delay 700, " + hexin2),
       Script("key 112, key 113, delay 700, " + hexin2)},
      {"安信证券", "安信证券网上证券", Script("key 113, key 112, delay 700, " + hexin2),
       Script("key 112, key 113, delay 700, " + hexin2)},
      {"易发下单", "易发网上交易", Script("key 113, " + yifaMiddle + ", char 66"),
       Script("key 114, " + yifaMiddle + ", char 83")},
      {"富易下单", "集中交易版", Script("key 113, " + yifaMiddle + ", char 66"),
       Script("key 114, " + yifaMiddle + ", char 83")},
      {"西南证券", "西南证券",
       Script("click 930137, click 760059, delay 500, input 0, key 13, delay 200, input 1, key 13, delay 200, "
              "input 2, key 13"),
       Script("click 930137, click 920059, delay 500, input 0, key 13, delay 200, input 1, key 13, delay 200, "
              "input 2, key 13")},
      {"招商证券", "招商证券全能版",
       Script("click 410234, delay 400, input 0, delay 700, input 1, delay 100, key 13, delay 500, input 2, key 13"),
       Script("click 410268, delay 400, input 0, delay 700, input 1, delay 100, key 13, delay 500, input 2, key 13")},
      {"光大证券", "光大证券网上交易",
       Script("click 340092, delay 700, click 1510282, key 36, key 46, input 0, key 13, delay 100, input 1, key 13, "
              "delay 100, input 2, key 13"),
       Script("click 340154, delay 700, click 1510282, key 36, key 46, input 0, key 13, delay 100, input 1, key 13, "
              "delay 100, input 2, key 13")},
      {"山西证券", "山西证券网上交易系统", Script("char 49, key 27, delay 200, char 49, " + shanxi),
       Script("char 49, key 27, delay 200, char 50, " + shanxi)},
      {"特殊下单", "通达信交易",
       Script("key 120, key 119, delay 400, input 0, key 13, delay 200, input 1, delay 100, key 13, delay 700, "
              "input 2, key 13"),
       Script("key 119, key 120, delay 400, input 0, key 13, delay 200, input 1, delay 100, key 13, delay 700, "
              "input 2, key 13")},
      {"湘财证券", "湘财圆网网上交易",
       Script("click 910136, delay 100, click 750066, delay 400, click 1510282, key 36, key 46, input 0, key 13, "
              "delay 100, input 1, key 13, key 13, delay 100, input 2, key 13"),
       Script("click 910136, delay 100, click 930066, delay 400, click 1510282, key 36, key 46, input 0, key 13, "
              "delay 100, input 1, key 13, key 13, delay 100, input 2, key 13")},
      {"神网Ｅ通", "神网E通",
       Script("key 119, key 118, delay 400, input 0, delay 700, input 1, key 13, delay 200, key 46, input 2, key 13"),
       Script("key 118, key 119, delay 400, input 0, delay 700, input 1, key 13, delay 200, key 46, input 2, key 13")},
  };
}

}  // namespace

const std::vector<TradePreset>& TradePresets() {
  static const std::vector<TradePreset> presets = BuildPresets();
  return presets;
}

void ApplyPreset(const TradePreset& preset, TradeSettings& settings) {
  settings.title = preset.title;
  settings.buy = preset.buy;
  settings.sell = preset.sell;
  settings.runAfter = true;
  settings.returnToMain = false;
}

}  // namespace kv
