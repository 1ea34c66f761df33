/*
 * Tests the list of warning lines: the blink counter, how a line is built and split back into
 * fields, which newest lines blink together, how a line leads back to its warrant, and the day
 * file. Index 0 is always the newest line, both for Add and in the saved file, while
 * AppendRestored puts lines after those already held. LineBlink drives the blinking, and WarnLines
 * exposes it through Blink() and Filled().
 */
#include "warn/WarnLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TempDir.h"
#include "unit/warn/WarnFixture.h"

namespace kv {
namespace {

// Reads from index 0 upward, newest first, so two lists compare line by line in the same order.
std::vector<std::string> All(const WarnLines& lines) {
  std::vector<std::string> out;
  for (int i = 0; i < lines.Count(); ++i) out.push_back(lines.Line(i));
  return out;
}

// Idle, the blink shows filled and asks for no redraw. After Start, each Tick asks for a redraw
// and steps the counter from 2 to 7, flipping the fill each time, then wraps to 0 with the block
// filled.
TEST(LineBlinkTest, SevenTicksThenFilled) {
  LineBlink b;
  EXPECT_TRUE(b.Filled()) << "idle: filled";
  EXPECT_FALSE(b.Tick()) << "idle: no redraw";
  b.Start();
  // counter after each tick, and whether the newest block is filled then
  const std::vector<std::pair<int, bool>> ticks = {{2, true}, {3, false}, {4, true}, {5, false},
                                                   {6, true}, {7, false}, {0, true}};
  // Start empties the newest block before the first tick.
  EXPECT_FALSE(b.Filled());
  for (const auto& [counter, filled] : ticks) {
    EXPECT_TRUE(b.Tick());
    EXPECT_EQ(b.Counter(), counter);
    EXPECT_EQ(b.Filled(), filled);
  }
  // Once back at 0, further ticks ask for nothing, so the redraw timer can keep running without
  // cost.
  EXPECT_FALSE(b.Tick()) << "stays filled until the next line";
  EXPECT_EQ(b.Counter(), 0);
}

TEST(WarnLinesTest, LineFormatAndFields) {
  auto day = test::NewDay("2024-03-05");
  CHqSeries& w = test::AddWarrant(*day, "sh580001", "招行CWB1");
  test::AddRecord(w, day->date, 1845, 1.0f);  // 10:00:45
  WarnLines lines;
  // AddFor takes the minute from the warrant's last record, 10:00. The name comes out as 招行, cut
  // to the same 4-byte limit of whole characters that the cases below exercise.
  lines.AddFor(w, "预警1", 33023);
  EXPECT_EQ(lines.Line(0), "10:00 招行 预警1 33023 sh580001");

  const struct {
    const char* what;
    std::string name, text;
    std::string line;
  } cases[] = {
      {"an ASCII name keeps whole characters within 4 bytes", "A招行", "x", "10:00 A招 x 255 sz031001"},
      {"blanks never split a field", "a b", "自动 买入", "10:00 a_b 自动_买入 255 sz031001"},
      {"an empty name keeps its place", "", "x", "10:00 - x 255 sz031001"},
  };
  for (const auto& c : cases) {
    WarnLines l;
    // The name goes through LineName before Add, the same path AddFor uses. Blanks turn into '_'
    // and an empty name into '-', so each line always splits into the same five fields.
    l.Add("10:00", LineName(c.name), c.text, 255, "sz031001");
    EXPECT_EQ(l.Line(0), c.line) << c.what;
  }

  // Fields are split at blanks: time, name, text, colour, code. count tells how many were present.
  const WarnLineFields f = WarnLines::Parse("10:00 招行 预警1 33023 sh580001");
  EXPECT_EQ(f.count, 5);
  EXPECT_EQ(f.name, "招行");
  EXPECT_EQ(f.text, "预警1");
  EXPECT_EQ(f.colour, 33023u);
  EXPECT_EQ(f.code, "sh580001");
  const WarnLineFields old = WarnLines::Parse("10:00 招行 预警1 33023");
  EXPECT_EQ(old.count, 4);
  EXPECT_EQ(old.colour, 33023u);
  EXPECT_EQ(old.code, "");
  // With no colour field, colour falls back to kWarnNoColourText and hasColour is false.
  const WarnLineFields bare = WarnLines::Parse("10:00 招行 预警1");
  EXPECT_FALSE(bare.hasColour);
  EXPECT_EQ(bare.colour, kWarnNoColourText) << "drawn in white";
}

TEST(WarnLinesTest, NewestBlockAndLocate) {
  WarnLines lines;
  lines.Add("10:00", "招行", "A", 1, "sh580001");
  lines.Add("10:01", "招行", "B", 1, "sh580002");  // the other warrant of the same stock
  lines.Add("10:01", "招行", "C", 1, "sh580001");
  lines.Add("10:01", "招行", "D", 1, "sh580001");
  // The block runs back from the newest line while the minute and the code match. C and D share
  // 10:01 and sh580001, and B, with another code, ends the block.
  EXPECT_EQ(lines.NewestBlockSize(), 2) << "two firings in one minute for one warrant blink together";
  lines.Add("10:01", "招行", "E", 1, "sh580002");
  EXPECT_EQ(lines.NewestBlockSize(), 1) << "another warrant starts a block of one line";
  EXPECT_TRUE(lines.Filled(0, 1) == lines.Blink().Filled());
  EXPECT_FALSE(lines.Filled(1, 1));

  EXPECT_EQ(lines.Locate(0).code, "sh580002");
  EXPECT_EQ(lines.Locate(1).code, "sh580001");

  WarnLines old;
  old.AppendRestored("09:45 招行 预警1 33023");
  old.AppendRestored("09:44");
  // Restored lines keep their appended order, so index 0 is the four-field line, which has no
  // code.
  EXPECT_EQ(old.Locate(0).code, "");
  EXPECT_EQ(old.Locate(0).name, "招行") << "an old line falls back to its name";
  EXPECT_EQ(old.Locate(1).name, "") << "fewer than two fields points nowhere";
  // An index past the end locates nothing.
  EXPECT_EQ(old.Locate(7).code, "");
}

TEST(WarnLinesTest, DayFileKeepsOrderAndColourWithoutBlinking) {
  test::TempDir dir;
  const std::string path = WarnListPath(dir.Path());
  WarnLines lines;
  lines.Add("10:00", "招行", "A", 255, "sh580001");
  lines.Add("10:05", "五粮", "B", 65280, "sz031001");
  ASSERT_TRUE(SaveWarnLines(path, "2024-03-05", lines));
  // The date comes first, then the lines newest first, joined by CRLF with no line break at the
  // end.
  EXPECT_EQ(test::ReadBytes(path), "2024-03-05\r\n10:05 五粮 B 65280 sz031001\r\n10:00 招行 A 255 sh580001");

  WarnLines back;
  ASSERT_TRUE(LoadWarnLines(path, "2024-03-05", back));
  EXPECT_EQ(All(back), All(lines));
  // Loading marks nothing as new, so the newest block is drawn filled at once.
  EXPECT_EQ(back.Blink().Counter(), 0) << "restored lines do not blink";
  EXPECT_TRUE(back.Filled(0, back.NewestBlockSize()));
  EXPECT_EQ(WarnLines::Parse(back.Line(1)).colour, 255u);

  WarnLines other;
  // The first line must equal the requested date. On a mismatch nothing is loaded, and a missing
  // file also returns false.
  EXPECT_FALSE(LoadWarnLines(path, "2024-03-06", other)) << "another day's file is ignored";
  EXPECT_EQ(other.Count(), 0);
  EXPECT_FALSE(LoadWarnLines(dir.File("db\\none.dat"), "2024-03-05", other));

  // Lines of an older client (four fields) and trailing blanks.
  test::WriteBytes(path, "2024-03-05\n09:31 招行 预警2 33023  \n\n09:30 招行 预警1 255\n");
  WarnLines legacy;
  ASSERT_TRUE(LoadWarnLines(path, "2024-03-05", legacy));
  // LF endings are accepted, trailing blanks are cut and empty lines are dropped. Four-field lines
  // are kept as they are.
  EXPECT_EQ(All(legacy), (std::vector<std::string>{"09:31 招行 预警2 33023", "09:30 招行 预警1 255"}));
}

}  // namespace
}  // namespace kv
