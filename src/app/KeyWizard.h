// The keyboard wizard's rules: what typing on the main window does to the wizard's text, which
// warrants of the quote list match that text (the last digits of the code, or letters of the
// name's abbreviation), and when a warrant is taken at once.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kv {

// The letter abbreviation of a warrant's short name (GBK): the initial of the pinyin of each
// Chinese character of the first level of GB2312 (the level ordered by pinyin), and every ASCII
// letter and digit upper-cased; anything else adds nothing. "石化CWB1" gives "SHCWB1".
std::string NameAbbreviation(const std::string& name);

// A warrant of the quote list, in row order.
struct WizardCandidate {
  std::string code;  // market code, "sh580019"
  std::string name;  // short name
};

// One line of the wizard's list.
struct WizardEntry {
  std::string code;  // market code, located in the quote list when the entry is taken
  std::string text;  // the code without its market prefix, a blank and the short name
};

// The entries matching text, in row order: text beginning with a digit is looked for in the code
// from its seventh character on (its last two digits), any other text in the name's
// abbreviation. Empty text matches nothing.
std::vector<WizardEntry> MatchWizard(const std::string& text, const std::vector<WizardCandidate>& rows);

// What the main window does with one typed character.
enum class TypedAction {
  kNone,     // not the wizard's: the dialog's own handling takes it
  kWizard,   // a letter, a digit or Backspace for the wizard (TypedKey::ch, letters upper-cased)
  kZoomIn,   // "+" or "=": the chart zooms in
  kZoomOut,  // "-" or "_": the chart zooms out
};
struct TypedKey {
  TypedAction action = TypedAction::kNone;
  char ch = 0;
};
inline constexpr char kBackspace = '\b';
TypedKey MainTypedKey(int ch);

// The tip shown for "58" and "03" (the first digits of every warrant code) when they do not pick
// one warrant: only the last digits or the letters are typed.
extern const char kWizardTip[];

// What one character typed into the wizard changes.
struct WizardStep {
  bool show = false;   // place it at the main window's bottom-right corner and show it, unactivated
  bool hide = false;
  std::string text;    // the input box afterwards
  bool refill = false; // the list becomes `entries`, the first one selected
  std::vector<WizardEntry> entries;
  std::optional<std::string> take;  // the code to locate in the quote list
  bool tip = false;    // show kWizardTip
};

// ch: an upper-case letter, a digit or kBackspace. Backspace on a hidden wizard does nothing.
WizardStep TypeIntoWizard(const std::string& text, bool shown, char ch, const std::vector<WizardCandidate>& rows);

}  // namespace kv
