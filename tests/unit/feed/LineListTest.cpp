/*
 * Tests the chart-line list. LineListBytes writes each catalogue entry's lines under a bracketed
 * section named by its code. ParseLineList reads such text back into the entries whose codes
 * match, and keeps only well-formed records whose two end days are not before the oldest loaded
 * day. SaveLineList and LoadLineList do the same through a file in a folder. Entries without lines
 * get no section, and parsing leaves entries without a section untouched.
 */
#include "feed/LineList.h"

#include <gtest/gtest.h>

#include "support/TempDir.h"

namespace kv {
namespace {

// Builds a line from its two ends; each end is a day text, a second of that day and a price.
ChartLine Line(const char* firstDay, int firstSecond, float firstPrice, const char* secondDay, int secondSecond,
               float secondPrice) {
  ChartLine l;
  l.firstDay = firstDay;
  l.firstSecond = firstSecond;
  l.firstPrice = firstPrice;
  l.secondDay = secondDay;
  l.secondSecond = secondSecond;
  l.secondPrice = secondPrice;
  return l;
}

// Three entries whose codes name the sections. Most tests give the middle one, "031002", no lines
// or lines that no section touches, so its treatment can be checked on its own.
std::vector<WarrantInfo> Catalogue() {
  std::vector<WarrantInfo> c(3);
  c[0].code = "580001";
  c[1].code = "031002";
  c[2].code = "580003";
  return c;
}

TEST(LineList, LinesRoundTripInDrawingOrderAndEntriesWithoutLinesHaveNoSection) {
  std::vector<WarrantInfo> c = Catalogue();
  c[0].lines = {Line("2009-03-05", 2700, 0.512f, "2009-03-06", 300, 0.53f),
                Line("2009-03-06", 0, 1.0f, "2009-03-06", 14399, 0.999f)};
  c[2].lines = {Line("2009-03-04", 10, 2.25f, "2009-03-04", 10, 2.25f)};
  // The text is expected to list lines in vector order, with prices to three decimals and a final
  // 0.000 field. Consecutive lines are separated by CRLF.
  const std::string bytes = LineListBytes(c);
  EXPECT_NE(bytes.find("[580001]"), std::string::npos);
  EXPECT_EQ(bytes.find("[031002]"), std::string::npos);
  EXPECT_NE(bytes.find("L 2009-03-05 2700 0.512 2009-03-06 300 0.530 0.000\r\n"
                       "L 2009-03-06 0 1.000 2009-03-06 14399 0.999 0.000"),
            std::string::npos)
      << bytes;

  std::vector<WarrantInfo> back = Catalogue();
  // Reads back into fresh entries, with 2009-03-04 as the oldest loaded day. All three written
  // lines end on or after that day, so all are taken.
  EXPECT_EQ(ParseLineList(bytes, "2009-03-04", back), 3);
  ASSERT_EQ(back[0].lines.size(), 2u);
  EXPECT_EQ(back[0].lines[1].secondSecond, 14399);
  EXPECT_FLOAT_EQ(back[0].lines[0].secondPrice, 0.53f);
  EXPECT_EQ(back[0].lines[0].secondDay, "2009-03-06");
  // Entry 1 had no section in the text, so it keeps the empty list it started with.
  EXPECT_TRUE(back[1].lines.empty());
  ASSERT_EQ(back[2].lines.size(), 1u);
}

TEST(LineList, OnlyWholeRecordsWithinTheLoadedDaysAreTaken) {
  struct Case {
    const char* record;
    bool taken;
  };
  // Each record is parsed alone under the [580001] header. It is taken only with exactly eight
  // fields after the "L" and with both end days on or after 2009-03-04.
  const Case cases[] = {
      {"L 2009-03-05 2700 0.512 2009-03-06 300 0.530 0.000", true},
      {"L 2009-03-04 2700 0.512 2009-03-06 300 0.530 0.000", true},   // the oldest loaded day itself
      {"L 2009-03-03 2700 0.512 2009-03-06 300 0.530 0.000", false},  // first end before every loaded day
      {"L 2009-03-05 2700 0.512 2009-03-03 300 0.530 0.000", false},  // second end likewise
      {"L 2009-03-05 2700 0.512 2009-03-06 300 0.530", false},        // seven fields
      {"L 2009-03-05 2700 0.512 2009-03-06 300 0.530 0.000 9", false},
  };
  for (const Case& k : cases) {
    std::vector<WarrantInfo> c = Catalogue();
    c[0].lines = {Line("2009-03-06", 1, 1, "2009-03-06", 2, 2)};  // replaced by the section's lines
    c[1].lines = {Line("2009-03-06", 1, 1, "2009-03-06", 2, 2)};  // no section: kept
    // The record ends the text without a trailing CRLF, so a last line without a line break is
    // still read.
    ParseLineList(std::string("[580001]\r\n") + k.record, "2009-03-04", c);
    // A present section replaces the entry's earlier line even when its one record is refused,
    // which leaves 0 lines rather than 1.
    EXPECT_EQ(c[0].lines.size(), k.taken ? 1u : 0u) << k.record;
    EXPECT_EQ(c[1].lines.size(), 1u) << k.record;
  }
}

TEST(LineList, ACodeWithoutSixDigitsWritesNoLines) {
  // Nothing to name its section by: its lines would otherwise stand before every section, or
  // under a name the reader of another entry could take for its own.
  std::vector<WarrantInfo> c(2);
  // Neither code is six digits: the first is too short and the second ends in a letter. So neither
  // entry has a name for its section, and the output is empty.
  c[0].code = "sh5800";
  c[1].code = "sh58000x";
  for (WarrantInfo& w : c) w.lines = {Line("2009-03-05", 2700, 0.512f, "2009-03-05", 3000, 0.6f)};
  EXPECT_EQ(LineListBytes(c), "");
}

TEST(LineList, SavedFileIsReadBackAndRewrittenWhenTheLastLineGoes) {
  test::TempDir dir;
  std::vector<WarrantInfo> c = Catalogue();
  std::vector<WarrantInfo> back = Catalogue();
  // With no file in the folder the load reports false and leaves the entries as they were.
  EXPECT_FALSE(LoadLineList(dir.Path(), "2009-03-04", back));  // no file yet: nothing changes

  c[1].lines = {Line("2009-03-05", 2700, 0.512f, "2009-03-05", 3000, 0.6f)};
  std::string error;
  ASSERT_TRUE(SaveLineList(dir.Path(), c, &error)) << error;
  ASSERT_TRUE(LoadLineList(dir.Path(), "2009-03-04", back));
  ASSERT_EQ(back[1].lines.size(), 1u);
  EXPECT_EQ(back[1].lines[0].secondSecond, 3000);

  // Saving after the last line is gone must still rewrite the file. A file left unchanged would
  // bring the old line back on the next load.
  c[1].lines.clear();
  ASSERT_TRUE(SaveLineList(dir.Path(), c, &error)) << error;
  std::vector<WarrantInfo> again = Catalogue();
  ASSERT_TRUE(LoadLineList(dir.Path(), "2009-03-04", again));
  // On failure the message shows the saved file's bytes.
  EXPECT_TRUE(again[1].lines.empty()) << test::ReadBytes(dir.File("db\\linelist.dat"));
}

}  // namespace
}  // namespace kv
