/*
 * Checks the one-line quote header that HeaderLine builds for a security, and PriceText, which
 * formats its price. Each case builds a series in a QuoteMarket day with one earlier record and
 * one current record. It then checks each item's x position, text and colour. Items run in this
 * order: the name, the price, an optional arrow, the change text and the turnover. The later tests
 * cover the composite index, a current position that is not the newest record, a series with no
 * records, and a zero previous close.
 */
#include "display/HeaderLine.h"

#include <gtest/gtest.h>

#include "QuoteMarket.h"

namespace kv {
namespace {

using test::QuoteMarket;

// The expected texts show three decimals for warrants and the special kind and two for stocks and
// indexes. The result is then cut to six characters, and a trailing dot is dropped. For example,
// 10234.56 prints as "10234.56", is cut to "10234.", and ends as "10234".
TEST(PriceText, DecimalsByKindCutToSixCharacters) {
  struct Case {
    double price;
    int kind;
    const char* text;
  } cases[] = {
      {1.2346, kKindWarrant, "1.235"},
      {0.5, kKindSpecial, "0.500"},
      {12.5, kKindWarrant, "12.500"},
      {123.456, kKindWarrant, "123.45"},  // "123.456" cut to six characters
      {1234.5, kKindComposite, "1234.5"},
      {12.346, kKindStock, "12.35"},
      {3051.27, kKindIndex, "3051.2"},
      {10234.56, kKindIndex, "10234"},   // "10234." loses its dot
      {0, kKindStock, "0.00"},
  };
  for (const Case& c : cases) EXPECT_EQ(PriceText(c.price, c.kind), c.text) << c.price << " kind " << c.kind;
}

// One security with a previous record, so the arrow's rule shows.
struct LineCase {
  const char* code;
  float prevClose;
  float before, price;  // previous and current record's price
  float change;         // current changeRatio
  std::uint32_t turnover;
  // expected
  int priceX, arrowX;   // arrowX -1: no arrow
  int changeX, turnoverX;
  const char* priceText;
  const char* changeText;
  // The expected turnover texts are 100 times the stored turnover: 900 gives "90000", 50000 gives
  // "500万" (5,000,000) and 123456789 gives "123.46亿".
  const char* turnoverText;
  Colour colour;
  Arrow arrow;
};

class HeaderLineTest : public ::testing::Test {
 protected:
  // Puts two records 30 seconds apart, so the second is both the current and the newest. The
  // change ratio is written into the returned record, because the header reads it rather than
  // working it out from the previous close.
  CHqSeries& Make(const LineCase& c) {
    CHqSeries& s = QuoteMarket::AddSeries(*day_, c.code, "名称", c.prevClose);
    QuoteMarket::Put(s, test::Quote(day_->date, 10, 0, 0, c.before, 10, 1));
    CHqRecord& r = QuoteMarket::Put(s, test::Quote(day_->date, 10, 0, 30, c.price, 20, c.turnover));
    r.changeRatio = c.change;
    return s;
  }
  QuoteMarket m_;
  // This relies on m_ being declared before day_, so the market exists when AddDay runs in the
  // member initialiser.
  CHqData* day_ = &m_.AddDay("2024-03-05");
};

TEST_F(HeaderLineTest, ItemsByKind) {
  const LineCase cases[] = {
      // Shanghai index: +54, +46, +89, two decimals of the difference.
      {"sh000001", 3000.0f, 3000.0f, 3030.5f, 0.010166f, 123456789u,  //
       54, 100, 105, 189, "3030.5", "1.02%(30.50)", "123.46亿", kUpColour, Arrow::kUp},
      // Shenzhen index falling.
      {"sz399001", 10000.0f, 9990.0f, 9900.0f, -0.01f, 50000u,  //
       54, 100, 105, 189, "9900.0", "1.00%(-100.00)", "500万", kDownColour, Arrow::kDown},
      // Stock: +60, +42, +85, two decimals.
      {"sh600001", 10.0f, 10.2f, 10.2f, 0.02f, 900u,  //
       60, -1, 107, 187, "10.20", "2.00%(0.20)", "90000", kUpColour, Arrow::kNone},
      // Warrant: three decimals of the difference.
      {"sh580001", 1.0f, 1.1f, 0.95f, -0.05f, 1000u,  //
       60, 102, 107, 187, "0.950", "5.00%(-0.050)", "10万", kDownColour, Arrow::kDown},
      // Warrant of the special list: the warrant's rules.
      {"sz038003", 2.0f, 2.0f, 2.0f, 0.0f, 0u,  //
       60, -1, 107, 187, "2.000", "0.00%(0.000)", "0", kFlatColour, Arrow::kNone},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.code);
    const std::vector<HeaderItem> items = HeaderLine(Make(c));
    // The arrow item is present only when the current price differs from the previous record's
    // price. Without it there are four items, and the change and turnover move up one index, which
    // is what next tracks.
    ASSERT_EQ(items.size(), c.arrowX < 0 ? 4u : 5u);
    EXPECT_EQ(items[0].x, 0);
    EXPECT_EQ(items[0].text, "名称");
    EXPECT_EQ(items[0].colour, kLightGrey);
    EXPECT_EQ(items[1].x, c.priceX);
    EXPECT_EQ(items[1].text, c.priceText);
    EXPECT_EQ(items[1].colour, c.colour);
    std::size_t next = 2;
    if (c.arrowX >= 0) {
      EXPECT_EQ(items[2].x, c.arrowX);
      // The arrow item carries no text; it draws only its arrow, in the colour ArrowColour gives.
      EXPECT_TRUE(items[2].text.empty());
      EXPECT_EQ(items[2].arrow, c.arrow);
      EXPECT_EQ(items[2].colour, ArrowColour(c.arrow));
      next = 3;
    }
    EXPECT_EQ(items[next].x, c.changeX);
    EXPECT_EQ(items[next].text, c.changeText);
    EXPECT_EQ(items[next].colour, c.colour);
    EXPECT_EQ(items[next + 1].x, c.turnoverX);
    EXPECT_EQ(items[next + 1].text, c.turnoverText);
    EXPECT_EQ(items[next + 1].colour, kYellow);
  }
}

TEST_F(HeaderLineTest, CompositeIndexSpacesLikeAnIndexButPrintsLikeAWarrant) {
  // The series belongs to no day, which shows that HeaderLine needs only the series and its own
  // records.
  auto s = std::make_unique<CHqSeries>();
  s->kind = kKindComposite;
  s->name = "权证综指";
  s->prevClose = 1000.0f;
  QuoteMarket::Put(*s, test::Quote(day_->date, 10, 0, 0, 1000.0f, 1, 1));
  QuoteMarket::Put(*s, test::Quote(day_->date, 10, 0, 30, 1001.25f, 1, 1)).changeRatio = 0.0013f;
  const std::vector<HeaderItem> items = HeaderLine(*s);
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[1].x, 54);
  EXPECT_EQ(items[1].text, "1001.2");
  EXPECT_EQ(items[2].x, 100);
  EXPECT_EQ(items[3].text, "0.13%(1.250)");
  EXPECT_EQ(items[4].x, 189);
}

TEST_F(HeaderLineTest, TheArrowFollowsTheCurrentRecordNotTheNewest) {
  CHqSeries& s = QuoteMarket::AddSeries(*day_, "sh580001", "W", 1.0f);
  QuoteMarket::Put(s, test::Quote(day_->date, 10, 0, 0, 1.0f, 1, 1));
  QuoteMarket::Put(s, test::Quote(day_->date, 10, 0, 30, 1.2f, 1, 1));
  QuoteMarket::Put(s, test::Quote(day_->date, 10, 1, 0, 1.1f, 1, 1));
  // Position 1 holds 1.2 and position 0 holds 1.0, so the arrow points up. The newest record (1.1)
  // would point it down.
  ASSERT_TRUE(s.SetCurrentPos(1));
  std::vector<HeaderItem> items = HeaderLine(s);
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[1].text, "1.200");
  EXPECT_EQ(items[2].arrow, Arrow::kUp);

  // The first record has nothing to compare with.
  ASSERT_TRUE(s.SetCurrentPos(0));
  items = HeaderLine(s);
  // At position 0 there is no earlier record, so no arrow item appears, even though newer records
  // exist.
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[1].text, "1.000");
}

TEST_F(HeaderLineTest, NameOnlyWithoutARecordAndNoDifferenceWithoutAPreviousClose) {
  CHqSeries& empty = QuoteMarket::AddSeries(*day_, "sh580002", "空", 1.0f);
  const std::vector<HeaderItem> items = HeaderLine(empty);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].text, "空");

  // With a previous close of 0 the difference shows as 0.000 rather than 1.5 minus zero, and the
  // percentage reads 0.00%.
  CHqSeries& s = QuoteMarket::AddSeries(*day_, "sh580003", "新", 0.0f);
  QuoteMarket::Put(s, test::Quote(day_->date, 10, 0, 0, 1.5f, 1, 1));
  const std::vector<HeaderItem> line = HeaderLine(s);
  ASSERT_EQ(line.size(), 4u);
  EXPECT_EQ(line[2].text, "0.00%(0.000)");
}

}  // namespace
}  // namespace kv
