#include "app/KeyWizard.h"

namespace kv {

namespace {

// The first level of GB2312 (0xB0A1 to 0xD7F9) is ordered by pinyin: each initial starts at one of
// these codes and runs to the next one. No character begins with I, U or V.
struct InitialStart {
  unsigned code;
  char initial;
};
constexpr InitialStart kInitials[] = {
    {0xB0A1, 'A'}, {0xB0C5, 'B'}, {0xB2C1, 'C'}, {0xB4EE, 'D'}, {0xB6EA, 'E'}, {0xB7A2, 'F'},
    {0xB8C1, 'G'}, {0xB9FE, 'H'}, {0xBBF7, 'J'}, {0xBFA6, 'K'}, {0xC0AC, 'L'}, {0xC2E8, 'M'},
    {0xC4C3, 'N'}, {0xC5B6, 'O'}, {0xC5BE, 'P'}, {0xC6DA, 'Q'}, {0xC8BB, 'R'}, {0xC8F6, 'S'},
    {0xCBFA, 'T'}, {0xCDDA, 'W'}, {0xCEF4, 'X'}, {0xD1B9, 'Y'}, {0xD4D1, 'Z'},
};
constexpr unsigned kFirstLevelEnd = 0xD7F9;

// The initial of a first-level character, 0 for any other double-byte character.
char InitialOf(unsigned code) {
  if (code < kInitials[0].code || code > kFirstLevelEnd) return 0;
  char initial = 0;
  for (const InitialStart& s : kInitials) {
    if (code < s.code) break;
    initial = s.initial;
  }
  return initial;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }

// Digits of the code that the wizard compares: from the seventh character on.
constexpr std::size_t kCodeTail = 6;
// The market prefix ("sh", "sz") that the list leaves out.
constexpr std::size_t kMarketPrefix = 2;

bool IsWarrantHead(const std::string& text) { return text == "58" || text == "03"; }

}  // namespace

const char kWizardTip[] =
    "岚翎权证温馨提示：\r\n\r\n权证操作，分秒必争。\r\n"
    "为了让您节约品种切换时间，岚翎权证支持双字符精灵，您只需输入权证代码尾数即可完成切换。如：\r\n"
    "输入“19”或“sh”，即可切换至“石化CWB1(580019)”\r\n"
    "输入“06”或“zx”，即可切换至“中兴ZXC1(031006)”\r\n"
    "按“ESC”或菜单上的“行情1”，可调出权证行情列表，行情列表可拖动到屏幕四边隐藏起来。";

std::string NameAbbreviation(const std::string& name) {
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto b = static_cast<unsigned char>(name[i]);
    if (b >= 0x81 && i + 1 < name.size()) {
      const auto trail = static_cast<unsigned char>(name[i + 1]);
      if (const char initial = InitialOf(b * 256u + trail)) out += initial;
      ++i;
    } else if (IsDigit(static_cast<char>(b)) || IsUpper(static_cast<char>(b))) {
      out += static_cast<char>(b);
    } else if (b >= 'a' && b <= 'z') {
      out += static_cast<char>(b - 'a' + 'A');
    }
  }
  return out;
}

std::vector<WizardEntry> MatchWizard(const std::string& text, const std::vector<WizardCandidate>& rows) {
  std::vector<WizardEntry> out;
  if (text.empty()) return out;
  const bool byCode = IsDigit(text[0]);
  for (const WizardCandidate& row : rows) {
    const std::string where =
        byCode ? (row.code.size() > kCodeTail ? row.code.substr(kCodeTail) : std::string()) : NameAbbreviation(row.name);
    if (where.find(text) == std::string::npos) continue;
    const std::string shown = row.code.size() > kMarketPrefix ? row.code.substr(kMarketPrefix) : row.code;
    out.push_back({row.code, shown + " " + row.name});
  }
  return out;
}

TypedKey MainTypedKey(int ch) {
  if (ch < 0 || ch > 0x7F) return {};
  const char c = static_cast<char>(ch);
  if (c == kBackspace || IsDigit(c) || IsUpper(c)) return {TypedAction::kWizard, c};
  if (c >= 'a' && c <= 'z') return {TypedAction::kWizard, static_cast<char>(c - 'a' + 'A')};
  if (c == '+' || c == '=') return {TypedAction::kZoomIn, c};
  if (c == '-' || c == '_') return {TypedAction::kZoomOut, c};
  return {};
}

WizardStep TypeIntoWizard(const std::string& text, bool shown, char ch, const std::vector<WizardCandidate>& rows) {
  WizardStep step;
  step.text = shown ? text : std::string();
  if (ch == kBackspace) {
    if (!shown) return step;
    if (!step.text.empty()) step.text.pop_back();
    if (step.text.empty()) {
      step.hide = true;
      return step;
    }
  } else {
    step.show = !shown;
    step.text += ch;
  }

  step.refill = true;
  step.entries = MatchWizard(step.text, rows);
  if (step.entries.size() == 1) {
    step.take = step.entries.front().code;
    step.hide = true;
  } else if (IsWarrantHead(step.text)) {
    step.tip = true;
    step.hide = true;
  }
  // Taken or told at the first character: the wizard never comes up.
  if (step.hide) step.show = false;
  return step;
}

}  // namespace kv
