/*
 * Tests the trade-script editor functions. A script is a vector of (kind, value) steps.
 * ApplyEditorCommand maps a menu command number onto the step at an index, or inserts or deletes a
 * step there. AddTrailingEmptyStep, ApplyClickAnswer and ClickPromptStart manage empty and click
 * steps, and RowTextOf renders a step as a row's number, kind, value and colour.
 */
#include "trade/TradeEditor.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

// From the cases: 20–23 give input 0–3; 90–99 give characters '0'–'9' (command − 42, so 90 → 48);
// 100–125 give 'A'–'Z' (command − 35, so 100 → 65); 71–82 give keys 112–123 (75 → 116, F5). The
// other commands map one by one, as listed.
TEST(TradeEditor, MenuCommandsMakeTheirSteps) {
  const struct {
    int command;
    const char* step;
  } cases[] = {
      {20, "input 0"}, {23, "input 3"},   {31, "delay 100"}, {38, "delay 1200"}, {40, "key 13"},
      {41, "key 27"},  {42, "key 9"},     {43, "key 17"},    {44, "key 16"},     {45, "key 18"},
      {46, "key 46"},  {47, "key 8"},     {48, "key 36"},    {49, "key 35"},     {61, "key 38"},
      {62, "key 40"},  {63, "key 37"},    {64, "key 39"},    {71, "key 112"},    {75, "key 116"},
      {82, "key 123"}, {90, "char 48"},   {99, "char 57"},   {100, "char 65"},   {125, "char 90"},
  };
  for (const auto& c : cases) {
    TradeScript s = {{StepKind::kEmpty, 0}};
    ASSERT_TRUE(ApplyEditorCommand(s, 0, c.command)) << c.command;
    EXPECT_EQ(StepText(s[0]), c.step) << c.command;
    EXPECT_TRUE(IsValidStep(s[0])) << c.command;
  }
  // Numbers between or outside the ranges return false and leave the step as it was.
  for (int none : {0, 11, 24, 26, 30, 39, 50, 83, 126}) {
    TradeScript s = {{StepKind::kKey, 13}};
    EXPECT_FALSE(ApplyEditorCommand(s, 0, none)) << none;
    EXPECT_EQ(StepText(s[0]), "key 13");
  }
  // With one step, index 1 is past the end and −1 is negative; both are refused.
  TradeScript s = {{StepKind::kKey, 13}};
  EXPECT_FALSE(ApplyEditorCommand(s, 1, 40));
  EXPECT_FALSE(ApplyEditorCommand(s, -1, 40));
}

TEST(TradeEditor, InsertDeleteAndTheTrailingEmptyStep) {
  TradeScript s;
  // The return value is the index of the trailing empty step. When the last step is already empty,
  // the same index comes back and nothing is added.
  EXPECT_EQ(AddTrailingEmptyStep(s), 0);
  EXPECT_EQ(AddTrailingEmptyStep(s), 0);  // a second click below the rows adds nothing
  ASSERT_EQ(s.size(), 1u);
  ApplyEditorCommand(s, 0, 75);  // F5
  EXPECT_EQ(RowTextOf(0, s[0]).kind, " 键盘");
  EXPECT_EQ(RowTextOf(0, s[0]).value, "F5");
  for (int i = 0; i < 4; ++i) s.push_back({StepKind::kChar, '1' + i});
  // Deleting index 2 removes '2' and moves the later steps up. Row numbers are 1-based, so index 3
  // shows as step 4.
  ASSERT_TRUE(ApplyEditorCommand(s, 2, kEditDelete));
  EXPECT_EQ(s, (TradeScript{{StepKind::kKey, 116}, {StepKind::kChar, '1'}, {StepKind::kChar, '3'}, {StepKind::kChar, '4'}}));
  EXPECT_EQ(RowTextOf(3, s[3]).number, " 第 4步");
  // Insert puts an empty step at the index and pushes the rest down.
  ASSERT_TRUE(ApplyEditorCommand(s, 1, kEditInsert));
  EXPECT_EQ(s[1].kind, StepKind::kEmpty);
  EXPECT_EQ(s.size(), 5u);
}

// A click packs y × 10000 + x: "234,41" becomes 41 × 10000 + 234 = 410234. Comma or blank both
// separate, surrounding blanks are allowed, and each coordinate must be 0–9999.
TEST(TradeEditor, ClickAnswers) {
  const struct {
    const char* answer;
    bool taken;
    int value;
  } cases[] = {
      {"234,41", true, 410234}, {"234 41", true, 410234}, {" 234 , 41 ", true, 410234}, {"0 0", true, 0},
      {"9999,9999", true, 99999999},
      // Left as they were: nothing, one number, a coordinate out of range, not a number.
      {"", false, 0}, {"234", false, 0}, {"10000 5", false, 0}, {"-1 5", false, 0}, {"a b", false, 0},
  };
  for (const auto& c : cases) {
    TradeStep step{StepKind::kKey, 13};
    EXPECT_EQ(ApplyClickAnswer(step, c.answer), c.taken) << c.answer;
    if (c.taken) {
      EXPECT_EQ(step, (TradeStep{StepKind::kClick, c.value})) << c.answer;
    } else {
      EXPECT_EQ(step, (TradeStep{StepKind::kKey, 13})) << c.answer;
    }
  }
  // The prompt for an existing click starts with its coordinates, blank-separated; any other kind
  // starts empty.
  EXPECT_EQ(ClickPromptStart({StepKind::kClick, 410234}), "234 41");
  EXPECT_EQ(ClickPromptStart({StepKind::kKey, 13}), "");
}

// Key 91 has no name, so its value is empty. Input 3 takes the boundary colour while input 1 takes
// the input colour.
TEST(TradeEditor, RowTexts) {
  const struct {
    TradeStep step;
    const char* kind;
    const char* value;
    RowColour colour;
  } cases[] = {
      {{StepKind::kKey, 13}, " 键盘", "Enter", RowColour::kKey},
      {{StepKind::kKey, 91}, " 键盘", "", RowColour::kKey},
      {{StepKind::kChar, 'R'}, " 字符", "R", RowColour::kKey},
      {{StepKind::kDelay, 700}, " 延迟", "700ms", RowColour::kDelay},
      {{StepKind::kInput, 1}, " 输入", "价格", RowColour::kInput},
      {{StepKind::kInput, 3}, " 输入", "界限", RowColour::kBoundary},
      {{StepKind::kClick, 410234}, " 单击", "234,41", RowColour::kClick},
      {{StepKind::kEmpty, 0}, "", "", RowColour::kNone},
  };
  for (const auto& c : cases) {
    const RowText row = RowTextOf(0, c.step);
    EXPECT_EQ(row.number, " 第 1步");
    EXPECT_EQ(row.kind, c.kind);
    EXPECT_EQ(row.value, c.value);
    EXPECT_EQ(row.colour, c.colour);
  }
}

}  // namespace
}  // namespace kv
