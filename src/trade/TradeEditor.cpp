#include "trade/TradeEditor.h"

#include <cstdio>
#include <vector>

namespace kv {

namespace {

// Whole non-negative numbers of at most four digits; false for anything else.
bool ReadCoordinate(const std::string& field, int& out) {
  if (field.empty() || field.size() > 4) return false;
  int v = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  out = v;
  return true;
}

std::vector<std::string> Fields(const std::string& text, char separator) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : text) {
    if (c == separator) {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else if (c != ' ' || separator == ' ') {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

}  // namespace

TradeStep StepOfCommand(int command) {
  if (command >= kEditInputFirst && command <= kEditInputFirst + 3) return {StepKind::kInput, command - kEditInputFirst};
  if (command >= kEditDelayFirst && command < kEditDelayFirst + 8)
    return {StepKind::kDelay, kOfferedDelays[command - kEditDelayFirst]};
  if (command >= kEditF1 && command <= kEditF1 + 11) return {StepKind::kKey, command + 41};
  if (command >= kEditDigit0 && command <= kEditDigit0 + 9) return {StepKind::kChar, '0' + command - kEditDigit0};
  if (command >= kEditLetterA && command <= kEditLetterA + 25) return {StepKind::kChar, 'A' + command - kEditLetterA};
  switch (command) {
    case kEditEnter: return {StepKind::kKey, kVkEnter};
    case kEditEsc: return {StepKind::kKey, kVkEsc};
    case kEditTab: return {StepKind::kKey, kVkTab};
    case kEditDel: return {StepKind::kKey, kVkDel};
    case kEditBack: return {StepKind::kKey, kVkBack};
    case kEditHome: return {StepKind::kKey, 36};
    case kEditEnd: return {StepKind::kKey, 35};
    case kEditCtrl: return {StepKind::kKey, kVkCtrl};
    case kEditShift: return {StepKind::kKey, kVkShift};
    case kEditAlt: return {StepKind::kKey, kVkAlt};
    case kEditUp: return {StepKind::kKey, 38};
    case kEditDown: return {StepKind::kKey, 40};
    case kEditLeft: return {StepKind::kKey, 37};
    case kEditRight: return {StepKind::kKey, 39};
    default: return {};
  }
}

bool ApplyEditorCommand(TradeScript& script, int row, int command) {
  if (row < 0 || row >= static_cast<int>(script.size())) return false;
  const auto at = script.begin() + row;
  if (command == kEditInsert) {
    script.insert(at, TradeStep{});
    return true;
  }
  if (command == kEditDelete) {
    script.erase(at);
    return true;
  }
  const TradeStep step = StepOfCommand(command);
  if (step.kind == StepKind::kEmpty) return false;
  *at = step;
  return true;
}

int AddTrailingEmptyStep(TradeScript& script) {
  if (script.empty() || script.back().kind != StepKind::kEmpty) script.push_back(TradeStep{});
  return static_cast<int>(script.size()) - 1;
}

std::string ClickPromptStart(const TradeStep& step) {
  if (step.kind != StepKind::kClick) return {};
  return std::to_string(ClickX(step.value)) + " " + std::to_string(ClickY(step.value));
}

bool ApplyClickAnswer(TradeStep& step, const std::string& answer) {
  const std::vector<std::string> fields =
      answer.find(',') != std::string::npos ? Fields(answer, ',') : Fields(answer, ' ');
  int x = 0, y = 0;
  if (fields.size() < 2 || !ReadCoordinate(fields[0], x) || !ReadCoordinate(fields[1], y)) return false;
  step = {StepKind::kClick, ClickValue(x, y)};
  return true;
}

RowText RowTextOf(int index, const TradeStep& step) {
  RowText row;
  char number[32];
  std::snprintf(number, sizeof number, " 第%2d步", index + 1);
  row.number = number;
  switch (step.kind) {
    case StepKind::kEmpty:
      break;
    case StepKind::kKey:
      row.kind = " 键盘";
      row.value = KeyName(step.value);
      row.colour = RowColour::kKey;
      break;
    case StepKind::kChar:
      row.kind = " 字符";
      row.value = std::string(1, static_cast<char>(step.value));
      row.colour = RowColour::kKey;
      break;
    case StepKind::kDelay:
      row.kind = " 延迟";
      row.value = std::to_string(step.value) + "ms";
      row.colour = RowColour::kDelay;
      break;
    case StepKind::kInput: {
      static const char* const names[] = {"代码", "价格", "数量", "界限"};
      row.kind = " 输入";
      row.value = step.value >= 0 && step.value <= 3 ? names[step.value] : "";
      row.colour = step.value == kInputBoundary ? RowColour::kBoundary : RowColour::kInput;
      break;
    }
    case StepKind::kClick:
      row.kind = " 单击";
      row.value = std::to_string(ClickX(step.value)) + "," + std::to_string(ClickY(step.value));
      row.colour = RowColour::kClick;
      break;
  }
  return row;
}

}  // namespace kv
