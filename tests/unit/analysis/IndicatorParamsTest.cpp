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
  EXPECT_EQ(p.ma1, 5);
  EXPECT_EQ(p.ma3, 30);
  EXPECT_EQ(p.macdLong, 26.0f);
  EXPECT_EQ(p.kdjN, 9);
  EXPECT_EQ(p.bollN, 20);
}

}  // namespace
}  // namespace kv
