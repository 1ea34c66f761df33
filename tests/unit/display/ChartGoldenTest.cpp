// One whole picture per mode, compared primitive by primitive with the text form kept beside this
// file in golden/: a small fixed market (two days, one warrant, its stock, the three market
// series) drawn at 800 x 600, each mode with other switches on, so that every layer shows up in
// one of them. On a difference the first differing lines are printed with their neighbours.
//
// After an intended change of the picture, write the files again and look at the diff:
//   KV_REGENERATE_GOLDEN=1 build/native/tests/unit_display --gtest_filter='ChartGolden*'
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ChartMarket.h"
#include "display/ChartModel.h"

namespace kv {
namespace {

// The build gives the folder: __FILE__ is relative to the checkout, which a test need not run in.
std::string GoldenDir() { return KV_GOLDEN_DIR; }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

// The first difference with three lines of context, as a reader wants it.
std::string FirstDifference(const std::vector<std::string>& want, const std::vector<std::string>& got) {
  std::size_t i = 0;
  while (i < want.size() && i < got.size() && want[i] == got[i]) ++i;
  std::ostringstream out;
  out << "first difference at line " << i + 1 << " (golden " << want.size() << " lines, picture " << got.size()
      << " lines)\n";
  const std::size_t from = i >= 3 ? i - 3 : 0;
  for (std::size_t j = from; j < i; ++j) out << "  " << want[j] << "\n";
  for (std::size_t j = i; j < std::min(i + 4, want.size()); ++j) out << "- " << want[j] << "\n";
  for (std::size_t j = i; j < std::min(i + 4, got.size()); ++j) out << "+ " << got[j] << "\n";
  return out.str();
}

struct GoldenCase {
  const char* name;
  int mode;
  void (*setUp)(ChartOptions&);
};

const GoldenCase kCases[] = {
    {"chart_mode0", kModePractical, [](ChartOptions& o) { o.zoom = 3; }},
    {"chart_mode1", kModeHalfDay,
     [](ChartOptions& o) {
       o.candles = true;
       o.overlay = 1;
       o.showMa1 = true;
     }},
    {"chart_mode2", kModeOneDay,
     [](ChartOptions& o) {
       o.colourLine = true;
       o.macdOverlay = true;
       o.indicator = kIndicatorKdj;
       o.crosshair = true;
     }},
    {"chart_mode3", kModeOneAndHalfDays,
     [](ChartOptions& o) {
       o.indicator = kIndicatorBoll;
       o.overlay = 4;
       o.threeDayCandles = true;
       o.period = 60;
     }},
    {"chart_mode4", kModeTwoDays,
     [](ChartOptions& o) {
       o.showIndexSz = o.showStock = true;
       o.currentOverlay = 3;
       o.showPane2 = false;
       o.period = 90;
     }},
    {"chart_mode5", kModeThreeDays,
     [](ChartOptions& o) {
       o.candles = true;
       o.period = 120;
       o.pane4Ratio = 0.3;
       o.showAvgLine = false;
     }},
};

TEST(ChartGolden, EveryModeDrawsItsPicture) {
  test::ChartMarket m;
  test::TwoDays(m);
  ChartSource source;
  source.store = &m.store;
  source.warrantCode = test::kChartWarrant;
  source.buyPoint = BuyPoint{BuyPointState::kOrdered, 1.2f, 2000, 4500};
  IndicatorParams params;
  source.params = &params;
  const bool regenerate = std::getenv("KV_REGENERATE_GOLDEN") != nullptr;
  for (const GoldenCase& c : kCases) {
    SCOPED_TRACE(c.name);
    ChartOptions o;
    o.mode = c.mode;
    c.setUp(o);
    ApplyPaneSwitches(o);
    ChartModel model;
    const std::string text = model.Build(source, o, 800, 600).ToText();
    const std::string path = GoldenDir() + c.name + ".txt";
    if (regenerate) {
      std::ofstream out(path, std::ios::binary);
      out << text;
      ASSERT_TRUE(out.good()) << path;
      continue;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in.good()) << "missing " << path << " (KV_REGENERATE_GOLDEN=1 writes it)";
    std::ostringstream want;
    want << in.rdbuf();
    const std::vector<std::string> wantLines = Lines(want.str());
    const std::vector<std::string> gotLines = Lines(text);
    if (wantLines != gotLines) ADD_FAILURE() << FirstDifference(wantLines, gotLines);
  }
}

}  // namespace
}  // namespace kv
