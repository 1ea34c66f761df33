/*
 * Checks the text form of trade-script steps and the files that hold the buy and sell scripts.
 * ParseStep and StepText must round-trip every step the editor can make, and refuse everything
 * else with a reason. ReadTradeSettings turns a sectioned file into TradeSettings plus one message
 * per refused line, and hands back the caller's current settings when the whole file fails.
 * WriteTradeSettings writes the same layout back. The presets are checked for their shape and for
 * a few known first steps.
 */
#include "trade/TradeScript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TempDir.h"

namespace kv {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// Each case is written with StepText and read back with ParseStep, so both directions are held to
// the same text and the same step.
TEST(TradeStepText, EveryKindReadsBackAsWritten) {
  const struct {
    TradeStep step;
    const char* text;
  } cases[] = {
      {{StepKind::kKey, 13}, "key 13"},        {{StepKind::kKey, 123}, "key 123"},
      {{StepKind::kChar, 49}, "char 49"},      {{StepKind::kChar, 90}, "char 90"},
      {{StepKind::kDelay, 0}, "delay 0"},      {{StepKind::kDelay, 5000}, "delay 5000"},
      {{StepKind::kInput, 0}, "input 0"},      {{StepKind::kInput, 3}, "input 3"},
      {{StepKind::kClick, 410234}, "click 410234"}, {{StepKind::kClick, 99999999}, "click 99999999"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StepText(c.step), c.text);
    const StepRead read = ParseStep(c.text);
    EXPECT_TRUE(read.ok) << c.text << ": " << read.reason;
    EXPECT_EQ(read.step, c.step) << c.text;
  }
  // An empty step has no text at all, not even its kind word.
  EXPECT_EQ(StepText({StepKind::kEmpty, 0}), "");
  // A click's number packs both coordinates: 410234 gives x 234 (410234 mod 10000) and y 41
  // (410234 / 10000), which is why "click 100000000" below means y 10000 and is refused.
  EXPECT_EQ(ClickX(410234), 234);
  EXPECT_EQ(ClickY(410234), 41);
}

// Only what the editor offers is taken from a file: a shared file must not drive the desktop or
// freeze the window thread.
TEST(TradeStepText, RefusesWhatTheEditorCannotMake) {
  // Each entry breaks a different rule: a key code outside the offered set, a lower-case letter or
  // a space as a character, a delay outside 0 to 5000, an input slot outside 0 to 3, a negative or
  // too-large click, letters after the number, no number, a number too long to hold, an unknown or
  // miscased word, or no space after the word.
  const char* const refused[] = {
      "key 91",          // the Windows key
      "key 0",           "key 65",           "key 124",
      "char 97",         // a lower-case letter
      "char 32",         "delay 600000",      // ten minutes
      "delay 5001",      "delay -1",          "input 4",   "input -1",
      "click 100000000", // y 10000
      "click -5",        "key 13abc",         "key ",      "delay 99999999999",
      "press 13",        "Key 13",            "key13",     "",
  };
  for (const char* text : refused) {
    const StepRead read = ParseStep(text);
    EXPECT_FALSE(read.ok) << text;
    // A refusal with an empty reason fails here as well, not only a wrong ok.
    EXPECT_FALSE(read.reason.empty()) << text;
  }
  // Blanks after the number are accepted, unlike letters after it as in "key 13abc".
  EXPECT_TRUE(ParseStep("key 46  ").ok);
}

TEST(TradeStepText, OfferedKeysHaveNames) {
  EXPECT_EQ(KeyName(116), "F5");
  EXPECT_EQ(KeyName(kVkDel), "Del");
  EXPECT_EQ(KeyName(37), "←");
  EXPECT_EQ(KeyName(91), "");
  // Over all 256 key codes, IsOfferedKey is true exactly for the codes that KeyName can name.
  for (int vk = 0; vk < 256; ++vk) EXPECT_EQ(IsOfferedKey(vk), !KeyName(vk).empty()) << vk;
}

class TradeFileTest : public ::testing::Test {
 protected:
  // The body is written as raw bytes, so the CRLF line ends and the blank separator lines are
  // exactly as given.
  std::string Write(const std::string& name, const std::string& body) {
    WriteBytes(dir_.File(name), body);
    return dir_.File(name);
  }
  // The temp folder is the base path. current is what a failed read must hand back unchanged.
  SettingsRead Read(const std::string& path, const TradeSettings& current = {}) {
    return ReadTradeSettings(path, dir_.Path(), current);
  }
  TempDir dir_;
};

TEST_F(TradeFileTest, RefusedLinesAreNamedAndTheRestLoads) {
  const std::string path = Write("a.trd",
                                 "[SOFT]\r\nTITLE = 网上交易\r\nAFTER = 1\r\n\r\n[BUY]\r\nSTEP_1 = key 112\r\n"
                                 "STEP_2 = press 13\r\nSTEP_3 = key 91\r\nSTEP_4 = delay 600000\r\nSTEP_5 = input 0\r\n"
                                 "STEP_7 = key 13\r\n\r\n[SEL]\r\nSTEP_1 = click 410234\r\n");
  const SettingsRead read = Read(path);
  ASSERT_TRUE(read.ok);
  EXPECT_EQ(read.settings.title, "网上交易");
  EXPECT_TRUE(read.settings.runAfter);
  // SOFT has no RETURN line, which reads as false.
  EXPECT_FALSE(read.settings.returnToMain);
  // The gap after STEP_5 ends the script.
  EXPECT_EQ(read.settings.buy, (TradeScript{{StepKind::kKey, 112}, {StepKind::kInput, 0}}));
  EXPECT_EQ(read.settings.sell, (TradeScript{{StepKind::kClick, 410234}}));
  // Three messages, not four: STEP_7 lies past the missing STEP_6, so it is neither loaded nor
  // reported.
  ASSERT_EQ(read.messages.size(), 3u);
  EXPECT_NE(read.messages[0].find("STEP_2 = press 13"), std::string::npos);
  EXPECT_NE(read.messages[1].find("STEP_3 = key 91"), std::string::npos);
  EXPECT_NE(read.messages[2].find("STEP_4 = delay 600000"), std::string::npos);
}

TEST_F(TradeFileTest, AFileThatFailsChangesNothing) {
  TradeSettings current;
  current.title = "旧标题";
  current.buy = {{StepKind::kKey, 112}};
  current.sell = {{StepKind::kKey, 113}};
  std::string tooLong = "[SOFT]\r\nTITLE = 新标题\r\n[BUY]\r\nSTEP_1 = key 13\r\n[SEL]\r\n";
  // SEL gets kMaxScriptSteps + 1 steps, one over the limit. The whole file fails even though SOFT
  // and BUY are well formed, so the title must stay 旧标题.
  for (int n = 1; n <= kMaxScriptSteps + 1; ++n) tooLong += "STEP_" + std::to_string(n) + " = key 13\r\n";
  // A missing file must fail like the over-long one: ok false, settings equal to current, at least
  // one message.
  for (const std::string& path : {Write("long.trd", tooLong), dir_.File("missing.trd")}) {
    const SettingsRead read = Read(path, current);
    EXPECT_FALSE(read.ok) << path;
    EXPECT_EQ(read.settings, current) << path;
    EXPECT_FALSE(read.messages.empty());
  }
  // Exactly kMaxScriptSteps steps load, so the limit itself is allowed.
  std::string most = "[BUY]\r\n";
  for (int n = 1; n <= kMaxScriptSteps; ++n) most += "STEP_" + std::to_string(n) + " = key 13\r\n";
  const SettingsRead read = Read(Write("most.trd", most), current);
  ASSERT_TRUE(read.ok);
  EXPECT_EQ(read.settings.buy.size(), static_cast<std::size_t>(kMaxScriptSteps));
}

TEST_F(TradeFileTest, MissingSectionsKeepTheScripts) {
  TradeSettings current;
  current.title = "旧";
  current.runAfter = true;
  current.buy = {{StepKind::kKey, 112}};
  current.sell = {{StepKind::kKey, 113}};
  // Each case gives the body, the expected buy and sell scripts, the title and runAfter.
  const struct {
    const char* body;
    TradeScript buy, sell;
    const char* title;
    bool after;
  } cases[] = {
      // SOFT and SEL without BUY: title and options change, neither script does.
      {"[SOFT]\r\nTITLE = 新\r\nRETURN = 1\r\n[SEL]\r\nSTEP_1 = key 27\r\n", current.buy, current.sell, "新", false},
      // BUY without SEL: the sell script stays.
      {"[SOFT]\r\nTITLE = 新\r\n[BUY]\r\nSTEP_1 = key 27\r\n", {{StepKind::kKey, 27}}, current.sell, "新", false},
      // No SOFT: title and options go to their defaults.
      {"[BUY]\r\nSTEP_1 = key 27\r\n[SEL]\r\n", {{StepKind::kKey, 27}}, {}, "", false},
  };
  // In the third case the [SEL] header is present but empty. That clears the sell script, whereas
  // an absent BUY in the first case keeps both scripts.
  for (const auto& c : cases) {
    const SettingsRead read = Read(Write("m.trd", c.body), current);
    ASSERT_TRUE(read.ok) << c.body;
    EXPECT_EQ(read.settings.buy, c.buy) << c.body;
    EXPECT_EQ(read.settings.sell, c.sell) << c.body;
    EXPECT_EQ(read.settings.title, c.title) << c.body;
    EXPECT_EQ(read.settings.runAfter, c.after) << c.body;
  }
}

TEST_F(TradeFileTest, WrittenLayoutAndRoundTripOfAPreset) {
  TradeSettings s;
  s.title = "网上交易";
  s.returnToMain = true;
  // Empty steps are dropped on write and the kept ones are renumbered from STEP_1. The click,
  // second in memory, is written as STEP_1, and a sell holding only an empty step writes a bare
  // [SEL] header.
  s.buy = {{StepKind::kEmpty, 0}, {StepKind::kClick, 410234}, {StepKind::kEmpty, 0}, {StepKind::kInput, 3}};
  s.sell = {{StepKind::kEmpty, 0}};
  // kTradeConfigPath lands under the base folder as ini\trade.cfg, as the read-back shows.
  ASSERT_TRUE(WriteTradeSettings(kTradeConfigPath, dir_.Path(), s, nullptr));
  EXPECT_EQ(ReadBytes(dir_.File("ini\\trade.cfg")),
            "[SOFT]\r\nTITLE = 网上交易\r\nRETURN = 1\r\nAFTER = 0\r\n\r\n[BUY]\r\nSTEP_1 = click 410234\r\n"
            "STEP_2 = input 3\r\n\r\n[SEL]\r\n");

  const TradePreset* zhaoshang = nullptr;
  for (const TradePreset& p : TradePresets())
    if (std::string(p.label) == "招商证券") zhaoshang = &p;
  ASSERT_NE(zhaoshang, nullptr);
  TradeSettings applied;
  applied.returnToMain = true;
  // Applying 招商证券 turns runAfter on and returnToMain off, overriding the true set just before.
  ApplyPreset(*zhaoshang, applied);
  EXPECT_TRUE(applied.runAfter);
  EXPECT_FALSE(applied.returnToMain);
  ASSERT_TRUE(WriteTradeSettings("x.trd", dir_.Path(), applied, nullptr));
  const SettingsRead read = Read(dir_.File("x.trd"));
  ASSERT_TRUE(read.ok);
  // A preset written and read back gives equal settings and no messages, so each of its steps
  // survives its own text form.
  EXPECT_TRUE(read.messages.empty());
  EXPECT_EQ(read.settings, applied);
}

TEST(TradePresets, EveryPresetIsValidAndEndsWithTheConfirmation) {
  // The five steps every preset's buy and sell scripts must end with.
  const TradeScript tail = {{StepKind::kInput, 3}, {StepKind::kDelay, 400}, {StepKind::kKey, 13},
                            {StepKind::kDelay, 700}, {StepKind::kKey, 13}};
  // Exactly 13 presets.
  ASSERT_EQ(TradePresets().size(), 13u);
  for (const TradePreset& p : TradePresets()) {
    for (const TradeScript* script : {&p.buy, &p.sell}) {
      // Each script must be longer than the tail, leaving at least one step of its own before it.
      ASSERT_GT(script->size(), tail.size()) << p.label;
      // Compares the last tail.size() steps of the script with the tail.
      EXPECT_TRUE(std::equal(tail.begin(), tail.end(), script->end() - tail.size())) << p.label;
      for (const TradeStep& s : *script) EXPECT_TRUE(IsValidStep(s) && s.kind != StepKind::kEmpty) << p.label;
    }
    EXPECT_NE(p.buy, p.sell) << p.label;
  }
  const struct {
    const char* label;
    const char* title;
    const char* firstBuy;
    const char* firstSell;
    std::size_t buySteps;
  } spots[] = {
      {"普通下单", "网上交易", "key 112", "key 113", 14},
      {"核新2下单", "股票交易系统", "key 113", "key 112", 18},
      {"易发下单", "易发网上交易", "key 113", "key 114", 17},
      {"招商证券", "招商证券全能版", "click 410234", "click 410268", 15},
      {"山西证券", "山西证券网上交易系统", "char 49", "char 49", 21},
      {"神网Ｅ通", "神网E通", "key 119", "key 118", 16},
  };
  for (const auto& s : spots) {
    const TradePreset* found = nullptr;
    for (const TradePreset& p : TradePresets())
      if (std::string(p.label) == s.label) found = &p;
    ASSERT_NE(found, nullptr) << s.label;
    EXPECT_STREQ(found->title, s.title);
    EXPECT_EQ(StepText(found->buy.front()), s.firstBuy) << s.label;
    EXPECT_EQ(StepText(found->sell.front()), s.firstSell) << s.label;
    EXPECT_EQ(found->buy.size(), s.buySteps) << s.label;
  }
}

}  // namespace
}  // namespace kv
