/*
 * Tests the parameter set on its own. Clamp brings each field into range in a fixed order, and
 * some lower bounds depend on fields already clamped. Reset restores the defaults. Save and Load
 * move the MA, MACD, KDJ and BOLL groups through a [COMMON] section. Load reads each group on its
 * own, skips MA, MACD and KDJ when their field count is wrong, and clamps after reading. It
 * returns false and clamps nothing when the file or the section is absent. The last test drives
 * the process-wide set through the free functions.
 */
#include <gtest/gtest.h>

#include <string>

#include "analysis/IndicatorParams.h"
#include "PrintParams.h"
#include "support/TempDir.h"

namespace kv {

namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// Captureless lambdas convert to this function pointer, so each table row can state its change
// inline against the defaults.
IndicatorParams With(void (*edit)(IndicatorParams&)) {
  IndicatorParams p;
  edit(p);
  return p;
}

TEST(IndicatorParams, ClampWorksInOrderEachBoundSeeingTheFieldsClampedBeforeIt) {
  struct Case {
    const char* what;
    IndicatorParams in, out;
  };
  // The outputs imply these bounds: ma1 1..100, ma2 ma1+1..110, ma3 ma2+1..120, SHORT 2..110, LONG
  // SHORT+1..120, MID 2..100, KDJ N 3..120, M1 and M2 1..60, BOLL 5..90. Worked: MA 0,115,110
  // gives ma1 1, ma2 capped at 110, then ma3 raised to 111.
  const Case cases[] = {
      {"defaults stay", IndicatorParams(), IndicatorParams()},
      {"M2 = 5 with M1 = 10", With([](IndicatorParams& p) { p.ma1 = 10; p.ma2 = 5; }),
       With([](IndicatorParams& p) { p.ma1 = 10; p.ma2 = 11; })},
      {"MA 200,0,0: ma1 capped first, the others follow it", With([](IndicatorParams& p) { p.ma1 = 200; p.ma2 = 0; p.ma3 = 0; }),
       With([](IndicatorParams& p) { p.ma1 = 100; p.ma2 = 101; p.ma3 = 102; })},
      {"MA 0,115,110", With([](IndicatorParams& p) { p.ma1 = 0; p.ma2 = 115; p.ma3 = 110; }),
       With([](IndicatorParams& p) { p.ma1 = 1; p.ma2 = 110; p.ma3 = 111; })},
      {"MA 5,15,500", With([](IndicatorParams& p) { p.ma3 = 500; }), With([](IndicatorParams& p) { p.ma3 = 120; })},
      {"SHORT 30 LONG 20", With([](IndicatorParams& p) { p.macdShort = 30; p.macdLong = 20; }),
       With([](IndicatorParams& p) { p.macdShort = 30; p.macdLong = 31; })},
      {"SHORT -3", With([](IndicatorParams& p) { p.macdShort = -3; }), With([](IndicatorParams& p) { p.macdShort = 2; })},
      {"SHORT 115 LONG 115: LONG measured against the capped SHORT",
       With([](IndicatorParams& p) { p.macdShort = 115; p.macdLong = 115; }),
       With([](IndicatorParams& p) { p.macdShort = 110; p.macdLong = 115; })},
      {"SHORT 119.5 LONG 119", With([](IndicatorParams& p) { p.macdShort = 119.5f; p.macdLong = 119; }),
       With([](IndicatorParams& p) { p.macdShort = 110; p.macdLong = 119; })},
      {"LONG 200", With([](IndicatorParams& p) { p.macdLong = 200; }), With([](IndicatorParams& p) { p.macdLong = 120; })},
      {"MID 1 and 101", With([](IndicatorParams& p) { p.macdMid = 1; }), With([](IndicatorParams& p) { p.macdMid = 2; })},
      {"MID 101", With([](IndicatorParams& p) { p.macdMid = 101; }), With([](IndicatorParams& p) { p.macdMid = 100; })},
      {"KDJ 2,0.5,61", With([](IndicatorParams& p) { p.kdjN = 2; p.kdjM1 = 0.5f; p.kdjM2 = 61; }),
       With([](IndicatorParams& p) { p.kdjN = 3; p.kdjM1 = 1; p.kdjM2 = 60; })},
      {"KDJ 121,70,0", With([](IndicatorParams& p) { p.kdjN = 121; p.kdjM1 = 70; p.kdjM2 = 0; }),
       With([](IndicatorParams& p) { p.kdjN = 120; p.kdjM1 = 60; p.kdjM2 = 1; })},
      {"BOLL 4", With([](IndicatorParams& p) { p.bollN = 4; }), With([](IndicatorParams& p) { p.bollN = 5; })},
      {"BOLL 91", With([](IndicatorParams& p) { p.bollN = 91; }), With([](IndicatorParams& p) { p.bollN = 90; })},
  };
  for (const Case& c : cases) {
    IndicatorParams p = c.in;
    p.Clamp();
    EXPECT_EQ(p, c.out) << c.what;
  }
}

TEST(IndicatorParams, ResetPutsTheDefaultsBack) {
  IndicatorParams p = With([](IndicatorParams& q) { q.ma1 = 50; q.macdMid = 3; q.bollN = 60; });
  p.Reset();
  EXPECT_EQ(p, IndicatorParams());
  // The literals pin the defaults themselves, which comparing against a default-constructed set
  // alone would not.
  EXPECT_EQ(p.ma1, 5);
  EXPECT_EQ(p.ma3, 30);
  EXPECT_EQ(p.macdLong, 26.0f);
  EXPECT_EQ(p.kdjN, 9);
  EXPECT_EQ(p.bollN, 20);
}

TEST(IndicatorParams, SavingWritesTheFourKeysFromScratch) {
  TempDir dir;
  const std::string path = dir.File("ini\\indicate.cfg");
  WriteBytes(path, "; old comment\r\n[COMMON]\r\nMA = 1,2,3\r\nOTHER = 1");
  IndicatorParams p;
  ASSERT_TRUE(p.Save(path, nullptr));
  // The file is rewritten whole, so the old comment and OTHER are gone. Lines end in CRLF, and
  // whole-valued floats such as 26.0f print as "26".
  EXPECT_EQ(ReadBytes(path), "[COMMON]\r\nMA = 5,15,30\r\nMACD = 12,26,9\r\nKDJ = 9,3,3\r\nBOLL = 20\r\n");

  IndicatorParams q = With([](IndicatorParams& x) {
    x.ma1 = 7; x.ma2 = 21; x.ma3 = 99; x.macdShort = 6; x.macdLong = 40; x.macdMid = 5;
    x.kdjN = 14; x.kdjM1 = 4; x.kdjM2 = 2; x.bollN = 33;
  });
  ASSERT_TRUE(q.Save(dir.File("new\\folder\\indicate.cfg"), nullptr));  // missing folders are made
  IndicatorParams back;
  // Every value of q is in range, so Load's clamp leaves it as saved and the round trip compares
  // equal.
  ASSERT_TRUE(back.Load(dir.File("new\\folder\\indicate.cfg")));
  EXPECT_EQ(back, q);
}

TEST(IndicatorParams, LoadingReadsEachGroupOnItsOwn) {
  struct Case {
    const char* file;
    IndicatorParams expected;
  };
  // Traces: "5,,15,30" counts four fields and keeps the defaults. Lowercase section and key still
  // match. "3a,-15,+30" reads 3, -15 and 30, and the clamp lifts -15 to 4. 99999999999 saturates,
  // is capped at 100, and pushes ma2 and ma3 to 101 and 102. "KDJ = 9,3" keeps its defaults, while
  // "BOLL = 30,40" yields 30.
  const Case cases[] = {
      {"[COMMON]\nMA = 5,15\nBOLL = 20\n", IndicatorParams()},
      {"[COMMON]\nMA = 5,,15,30\n", IndicatorParams()},
      {"[COMMON]\nMA = 7, 20 ,40\nMACD = 8,30,6\nKDJ = 12,4,5\nBOLL = 25\n",
       With([](IndicatorParams& p) {
         p.ma1 = 7; p.ma2 = 20; p.ma3 = 40; p.macdShort = 8; p.macdLong = 30; p.macdMid = 6;
         p.kdjN = 12; p.kdjM1 = 4; p.kdjM2 = 5; p.bollN = 25;
       })},
      {"[common]\nma=6,16,31\n", With([](IndicatorParams& p) { p.ma1 = 6; p.ma2 = 16; p.ma3 = 31; })},
      {"[COMMON]\nMA = x,15,30\nMACD = abc,26,9\n", With([](IndicatorParams& p) { p.ma1 = 1; p.macdShort = 2; })},
      {"[COMMON]\nMACD = 30,20,9\n", With([](IndicatorParams& p) { p.macdShort = 30; p.macdLong = 31; })},
      {"[COMMON]\nMACD = 12,12.00000001,9\n",  // equal in single precision: LONG becomes SHORT + 1
       With([](IndicatorParams& p) { p.macdLong = 13; })},
      {"[COMMON]\nMACD = 12.5,26.7e0,nan\n", With([](IndicatorParams& p) { p.macdShort = 12.5f; p.macdLong = 26.7f; p.macdMid = 2; })},
      // Only plain decimal forms: hexadecimal, infinity and out-of-range forms read as 0.
      {"[COMMON]\nMACD = 0x10,inf,1e999\n", With([](IndicatorParams& p) { p.macdShort = 2; p.macdLong = 3; p.macdMid = 2; })},
      // Beyond the single-precision range: held at its ends, then clamped.
      {"[COMMON]\nKDJ = 9,1e39,-1e39\n", With([](IndicatorParams& p) { p.kdjM1 = 60; p.kdjM2 = 1; })},
      {"[COMMON]\nKDJ = 9,3\nBOLL = 30,40\n", With([](IndicatorParams& p) { p.bollN = 30; })},
      {"[COMMON]\nBOLL =\n", IndicatorParams()},
      {"[COMMON]\nMA = 99999999999,15,30\n", With([](IndicatorParams& p) { p.ma1 = 100; p.ma2 = 101; p.ma3 = 102; })},
      {"[COMMON]\nMA = 3a,-15,+30\n", With([](IndicatorParams& p) { p.ma1 = 3; p.ma2 = 4; p.ma3 = 30; })},
  };
  TempDir dir;
  for (const Case& c : cases) {
    const std::string path = dir.File("indicate.cfg");
    WriteBytes(path, c.file);
    IndicatorParams p;
    // Load returns true whenever the section is found, even if no group in it could be read.
    EXPECT_TRUE(p.Load(path)) << c.file;
    EXPECT_EQ(p, c.expected) << c.file;
  }
}

TEST(IndicatorParams, AGroupWithTheWrongFieldCountKeepsItsCurrentValues) {
  TempDir dir;
  // MA with two fields and MACD with four are ignored while KDJ with three is read, so one bad
  // group does not stop the others.
  WriteBytes(dir.File("indicate.cfg"), "[COMMON]\r\nMA = 5,15\r\nMACD = 1,2,3,4\r\nKDJ = 20,5,5\r\n");
  IndicatorParams p = With([](IndicatorParams& x) { x.ma1 = 8; x.ma2 = 18; x.ma3 = 28; x.macdShort = 9; });
  ASSERT_TRUE(p.Load(dir.File("indicate.cfg")));
  EXPECT_EQ(p.ma1, 8);
  EXPECT_EQ(p.ma2, 18);
  EXPECT_EQ(p.ma3, 28);
  EXPECT_EQ(p.macdShort, 9.0f);
  EXPECT_EQ(p.kdjN, 20);
}

TEST(IndicatorParams, NoFileOrNoSectionLeavesEverythingUnclamped) {
  TempDir dir;
  WriteBytes(dir.File("other.cfg"), "[OTHER]\nMA = 7,20,40\n");
  for (const std::string& path : {dir.File("missing.cfg"), dir.File("other.cfg")}) {
    // Both values are out of range. Seeing them unchanged shows that Load returns before clamping.
    IndicatorParams p = With([](IndicatorParams& x) { x.ma1 = 500; x.bollN = 1; });
    EXPECT_FALSE(p.Load(path)) << path;
    EXPECT_EQ(p.ma1, 500) << path;
    EXPECT_EQ(p.bollN, 1) << path;
  }
}

TEST(IndicatorParams, ProcessWideSet) {
  TempDir dir;
  WriteBytes(dir.File("indicate.cfg"), "[COMMON]\nBOLL = 1\n");
  // BOLL = 1 is clamped to 5 on load, and later ma1 0 is raised to 1. The saved text shows both.
  LoadIndicatorParams(dir.File("indicate.cfg"));
  EXPECT_EQ(TheIndicatorParams().bollN, 5);
  TheIndicatorParams().ma1 = 0;
  ClampIndicatorParams();
  EXPECT_EQ(TheIndicatorParams().ma1, 1);
  SaveIndicatorParams(dir.File("saved.cfg"), nullptr);
  EXPECT_EQ(ReadBytes(dir.File("saved.cfg")), "[COMMON]\r\nMA = 1,15,30\r\nMACD = 12,26,9\r\nKDJ = 9,3,3\r\nBOLL = 5\r\n");
  // Restores the shared set so later tests start from the defaults.
  ResetIndicatorParams();
  EXPECT_EQ(TheIndicatorParams(), IndicatorParams());
}

}  // namespace
}  // namespace kv
