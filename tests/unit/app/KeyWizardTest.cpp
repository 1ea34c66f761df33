#include "app/KeyWizard.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

TEST(KeyWizard, AbbreviationsTakeThePinyinInitialsAndTheLetters) {
  const struct {
    const char* name;
    const char* abbreviation;
  } cases[] = {
      {"石化CWB1", "SHCWB1"},
      {"中兴ZXC1", "ZXZXC1"},
      {"盛华SHC1", "SHSHC1"},
      {"安平APP2", "APAPP2"},     // the first initial (安 B0B2 lies in A)
      {"鹏", "P"},                // 鹏 C5F4: P begins at C5BE, right after O
      {"座", "Z"},                // 座 D7F9, the last character of the pinyin-ordered level
      {"啊", "A"},                // 啊 B0A1, the first one
      {"岚山LSC1", "SLSC1"},      // 岚 lies in the level ordered by radical: no initial
      {"abc-1 x", "ABC1X"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(NameAbbreviation(c.name), c.abbreviation) << c.name;
  // A lead byte at the very end is not read past.
  EXPECT_EQ(NameAbbreviation(std::string("A\xCA", 2)), "A");
}

std::vector<WizardCandidate> Rows() {
  return {
      {"sh580019", "石化CWB1"}, {"sz031006", "中兴ZXC1"}, {"sh580010", "马钢CWB1"},
      {"sz030002", "五粮YGC1"}, {"sh580991", "盛华SHP1"}, {"sz038003", "华侨CTP2"},
  };
}

std::vector<std::string> Codes(const std::vector<WizardEntry>& entries) {
  std::vector<std::string> out;
  for (const WizardEntry& e : entries) out.push_back(e.code);
  return out;
}

TEST(KeyWizard, DigitsMatchTheLastTwoDigitsAndLettersTheAbbreviation) {
  const struct {
    const char* text;
    std::vector<std::string> codes;
  } cases[] = {
      {"1", {"sh580019", "sh580010", "sh580991"}},
      {"19", {"sh580019"}},
      {"191", {}},         // only the last two digits are looked at
      {"58", {}},          // the code's head is not
      {"0", {"sz031006", "sh580010", "sz030002", "sz038003"}},
      {"SH", {"sh580019", "sh580991"}},
      {"ZX", {"sz031006"}},
      {"CWB", {"sh580019", "sh580010"}},
      {"HQ", {"sz038003"}},
      {"K", {}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Codes(MatchWizard(c.text, Rows())), c.codes) << c.text;
  const std::vector<WizardEntry> one = MatchWizard("06", Rows());
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].text, "031006 中兴ZXC1");
}

TEST(KeyWizard, TypingOnTheMainWindowSortsItsCharacters) {
  const struct {
    int ch;
    TypedAction action;
    char out;
  } cases[] = {
      {'7', TypedAction::kWizard, '7'}, {'z', TypedAction::kWizard, 'Z'}, {'Q', TypedAction::kWizard, 'Q'},
      {'\b', TypedAction::kWizard, '\b'}, {'+', TypedAction::kZoomIn, '+'}, {'=', TypedAction::kZoomIn, '='},
      {'-', TypedAction::kZoomOut, '-'}, {'_', TypedAction::kZoomOut, '_'}, {' ', TypedAction::kNone, 0},
      {'\r', TypedAction::kNone, 0},    {0x1B, TypedAction::kNone, 0},     {0xCA, TypedAction::kNone, 0},
  };
  for (const auto& c : cases) {
    const TypedKey k = MainTypedKey(c.ch);
    EXPECT_EQ(k.action, c.action) << c.ch;
    if (c.action != TypedAction::kNone) {
      EXPECT_EQ(k.ch, c.out) << c.ch;
    }
  }
}

// The wizard as the main window keeps it: its text, whether it shows, and what it last did.
struct Wizard {
  std::string text;
  bool shown = false;
  std::vector<WizardEntry> entries;
  std::vector<std::string> taken;
  int tips = 0;

  WizardStep Type(char ch) {
    const WizardStep s = TypeIntoWizard(text, shown, ch, Rows());
    EXPECT_FALSE(s.show && shown) << "shown twice";
    text = s.text;
    if (s.show) shown = true;
    if (s.hide) shown = false;
    if (s.refill) entries = s.entries;
    if (s.take) taken.push_back(*s.take);
    if (s.tip) ++tips;
    return s;
  }
};

TEST(KeyWizard, OneMatchIsTakenAtOnceAndAThirdDigitEmptiesTheList) {
  Wizard w;
  WizardStep s = w.Type('1');
  EXPECT_TRUE(s.show);
  EXPECT_EQ(w.text, "1");
  EXPECT_EQ(w.entries.size(), 3u);
  s = w.Type('9');
  EXPECT_EQ(w.taken, std::vector<std::string>{"sh580019"});
  EXPECT_FALSE(w.shown) << "taken: the wizard hides";

  // Typing again starts afresh; a third digit leaves the list empty, still shown.
  w.Type('1');
  EXPECT_EQ(w.text, "1") << "the old text was cleared";
  w.Type('0');  // "10" is only one warrant: taken
  EXPECT_EQ(w.taken.back(), "sh580010");
  w.Type('9');
  w.Type('9');  // "99": none
  EXPECT_TRUE(w.shown);
  EXPECT_TRUE(w.entries.empty());
  w.Type('1');
  EXPECT_EQ(w.text, "991");
  EXPECT_TRUE(w.entries.empty());
  EXPECT_TRUE(w.shown);
  EXPECT_EQ(w.taken.size(), 2u);
}

TEST(KeyWizard, BackspaceShortensTheTextAndHidesItWhenEmpty) {
  Wizard w;
  w.Type('C');
  w.Type('W');
  EXPECT_EQ(Codes(w.entries), (std::vector<std::string>{"sh580019", "sh580010"}));
  w.Type('X');
  EXPECT_TRUE(w.entries.empty());
  w.Type('\b');
  EXPECT_EQ(w.text, "CW");
  EXPECT_EQ(w.entries.size(), 2u) << "the list is refilled for the shorter text";
  w.Type('\b');
  w.Type('\b');
  EXPECT_FALSE(w.shown);
  EXPECT_TRUE(w.text.empty());

  // Backspace on a hidden wizard does nothing at all.
  const WizardStep s = w.Type('\b');
  EXPECT_FALSE(s.show || s.hide || s.refill || s.take || s.tip);
  EXPECT_TRUE(w.taken.empty());
}

TEST(KeyWizard, TheFirstDigitsOfEveryCodeBringTheTip) {
  Wizard w;
  w.Type('5');
  w.Type('8');
  EXPECT_EQ(w.tips, 1);
  EXPECT_FALSE(w.shown);
  w.Type('0');
  w.Type('3');  // "03": sz038003 ends in 03, the only one: taken rather than the tip
  EXPECT_EQ(w.tips, 1);
  EXPECT_EQ(w.taken, std::vector<std::string>{"sz038003"});
  // A letter typed first picks at once when it names one warrant: nothing comes up.
  const WizardStep s = w.Type('Z');
  EXPECT_FALSE(s.show);
  EXPECT_EQ(w.taken.back(), "sz031006");
}

}  // namespace
}  // namespace kv
