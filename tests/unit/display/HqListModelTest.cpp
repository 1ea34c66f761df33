/*
 * Checks HqListModel, the warrant quote list, against a QuoteMarket holding four warrants A to D,
 * their underlying stocks and a fake buy-point source. Rows come from catalogue warrants whose
 * warrant and underlying both have quotes. The tests cover each column's sort, the ticked-first
 * grouping, and the unticked codes, sort text and visibility text that survive a restart through a
 * form file. They also check where the selection goes through sorts, refreshes and clicks, the
 * cell formatting, row lookup by code or name, the docked warning pane's placement, and key and
 * wheel movement. Most tests sort or tick first and then read rows back through Order and RowOf.
 */
#include "display/HqListModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "QuoteMarket.h"
#include "storage/RecFile.h"
#include "support/TempDir.h"

namespace kv {
namespace {

using test::QuoteMarket;

// Warrants that have no entry in the map get a default BuyPoint, which the list treats as having
// no buy point.
class FakeBuyPoints : public BuyPointSource {
 public:
  BuyPoint BuyPointOf(const CHqSeries& warrant) const override {
    const auto it = points.find(warrant.code);
    return it == points.end() ? BuyPoint{} : it->second;
  }
  std::map<std::string, BuyPoint> points;
};

// Four warrants whose values put them in a different order for every column:
//
//        code      name    price change  stock  volume turnover     change5 amountRate buy point
//   A  sh580001   Zeta    1.0    +5%    -1%    500   4000000000   +0.1%   +20%       filled 0.5 (+100%)
//   B  sh580002   Alpha   3.0    -2%    +3%    100   1000         +0.4%   -50%       none
//   C  sz031003   权证C   2.0    +1%    +2%    900   2000000000   -0.2%   +90%       filled 2.5 (-20%)
//   D  sh580004   Beta    0.5    +10%    0%    300   5000         +0.3%   +30%       ordered 0.4 (+25%)
//
// Every warrant was issued 10 (units of 10000), so the turnover rates are 50%, 10%, 90% and 30%.
class QuoteListTest : public ::testing::Test {
 protected:
  struct Values {
    const char* letter;
    const char* code;
    const char* name;
    const char* stock;
    float price, change, stockChange;
    int volume;
    std::uint32_t turnover;
    float change5, amountRateRatio;
  };

  // SetUp adds all four warrants before any underlying, so the unsorted rows come out A, B, C, D
  // in table order. dayHigh and dayLow are set to the price, so no cell shows a high or low fill
  // until a test moves one of them.
  void SetUp() override {
    const Values values[] = {
        {"A", "sh580001", "Zeta", "sh600001", 1.0f, 0.05f, -0.01f, 500, 4000000000u, 0.001f, 0.2f},
        {"B", "sh580002", "Alpha", "sh600002", 3.0f, -0.02f, 0.03f, 100, 1000u, 0.004f, -0.5f},
        {"C", "sz031003", "权证C", "sz000003", 2.0f, 0.01f, 0.02f, 900, 2000000000u, -0.002f, 0.9f},
        {"D", "sh580004", "Beta", "sh600004", 0.5f, 0.10f, 0.0f, 300, 5000u, 0.003f, 0.3f},
    };
    day_ = &m_.AddDay("2024-03-05");
    const double d = day_->date;
    for (const Values& v : values) {
      // Each warrant's catalogue entry names its underlying and an issue of 10. The list needs
      // this entry before it will build a row.
      m_.AddCatalogue(v.code, v.name, v.stock, 10);
      letters_[v.code] = v.letter;
      CHqSeries& w = QuoteMarket::AddSeries(*day_, v.code, v.name, 1.0f);
      CHqRecord& r = QuoteMarket::Put(w, test::Quote(d, 10, 0, 0, v.price, v.volume, v.turnover));
      r.changeRatio = v.change;
      r.change5 = v.change5;
      r.amountRateRatio = v.amountRateRatio;
      w.dayHigh = w.dayLow = v.price;
      warrants_[v.letter] = &w;
    }
    for (const Values& v : values) {
      CHqSeries& s = QuoteMarket::AddSeries(*day_, v.stock, "S", 10.0f);
      // The underlying's changeRatio is what the stock-change column shows for its warrant.
      QuoteMarket::Put(s, test::Quote(d, 10, 0, 0, 10.0f, 1000, 10000)).changeRatio = v.stockChange;
      s.dayHigh = s.dayLow = 10.0f;
    }
    // The fields are state, price and quantity. A's price of 1.0 against its buy price of 0.5
    // gives +100%, C's 2.0 against 2.5 gives -20%, and D's order gives no percentage.
    buyPoints_.points["sh580001"] = {BuyPointState::kFilled, 0.5f, 2000};
    buyPoints_.points["sz031003"] = {BuyPointState::kFilled, 2.5f, 500};
    buyPoints_.points["sh580004"] = {BuyPointState::kOrdered, 0.4f, 1000};
    list_ = std::make_unique<HqListModel>(m_.store);
    list_->SetBuyPointSource(&buyPoints_);
    // Passing false builds the rows without selecting the first one, so the selection starts at
    // -1.
    list_->RefreshRows(false);
  }

  // The rows as letters, top to bottom.
  std::string Order() const {
    std::string s;
    // letters_.at throws for a code that is not one of A to D, so Order suits only rows that come
    // from the fixture.
    for (int i = 0; i < list_->RowCount(); ++i) s += letters_.at(list_->Row(i).warrant->code);
    return s;
  }
  // Returns -1 when no row holds the letter. RowOf is called again after every sort, because
  // sorting moves the rows.
  int RowOf(const std::string& letter) const {
    for (int i = 0; i < list_->RowCount(); ++i)
      if (letters_.at(list_->Row(i).warrant->code) == letter) return i;
    return -1;
  }

  QuoteMarket m_;
  CHqData* day_ = nullptr;
  std::map<std::string, std::string> letters_;
  std::map<std::string, CHqSeries*> warrants_;
  FakeBuyPoints buyPoints_;
  std::unique_ptr<HqListModel> list_;
};

TEST_F(QuoteListTest, RowsFollowTheTableUntilASortIsSet) {
  EXPECT_EQ(list_->SortColumn(), -1);
  EXPECT_EQ(Order(), "ABCD");
  EXPECT_EQ(list_->Selected(), -1);
}

TEST_F(QuoteListTest, EveryColumnSortsBothWaysWithAndWithoutTickedFirst) {
  struct Case {
    int column;
    std::string descending;  // the rows when all are ticked
  };
  const Case cases[] = {
      {HqListModel::kColCode, "DBAC"},          // 580004 580002 580001 031003 (without the prefix)
      {HqListModel::kColName, "CADB"},          // byte-wise: GBK bytes above every ASCII letter
      {HqListModel::kColPrice, "BCAD"},
      {HqListModel::kColChange, "DACB"},
      {HqListModel::kColStockChange, "BCDA"},
      {HqListModel::kColTurnoverRate, "CADB"},
      {HqListModel::kColTurnover, "ACDB"},      // unsigned: 4000000000 is the largest
      {HqListModel::kColSpeed, "BDAC"},
      {HqListModel::kColVolumeSpeed, "CDAB"},
      {HqListModel::kColPosition, "ADCB"},      // without a buy point: last
  };
  for (const Case& c : cases) {
    for (bool tickedFirst : {false, true}) {
      for (bool descending : {true, false}) {
        // All keys in a column differ, so the ascending order is the descending string reversed.
        std::string expected = descending ? c.descending : std::string(c.descending.rbegin(), c.descending.rend());
        list_->options.tickedFirst = tickedFirst;
        // A is unticked only in the ticked-first passes and ticked again in the others, so each
        // pass starts with every row ticked except where the case wants A out.
        list_->SetWatched(RowOf("A"), !tickedFirst);
        // Under ticked-first the unticked A goes last in both directions. The sort applies within
        // the ticked group only.
        if (tickedFirst) {  // A is unticked: it goes behind every ticked row
          expected.erase(expected.find('A'), 1);
          expected += "A";
        }
        list_->SetSort(c.column, descending);
        list_->SortRows();
        EXPECT_EQ(Order(), expected) << HqListModel::ColumnAt(c.column).title << (descending ? " descending" : " ascending")
                                     << (tickedFirst ? ", ticked first" : "");
      }
    }
  }
}

TEST_F(QuoteListTest, TheTickColumnSortsUntickedFirstWhenAscending) {
  list_->SetWatched(RowOf("C"), false);
  // With the tick column ascending the unticked row sorts first; descending puts it last.
  list_->SetSort(HqListModel::kColWatch, false);
  list_->SortRows();
  EXPECT_EQ(Order().substr(0, 1), "C");
  list_->SetSort(HqListModel::kColWatch, true);
  list_->SortRows();
  EXPECT_EQ(Order().substr(3), "C");
}

TEST_F(QuoteListTest, EqualKeysKeepTheOrderOfTheExchangeSort) {
  // A and B at the same price, C above: the exchange sort swaps C with A first, which leaves B
  // in front of A (a stable sort would give C A B).
  for (const char* l : {"A", "B"}) warrants_[l]->LastRecord()->price = 1.0f;
  warrants_["C"]->LastRecord()->price = 2.0f;
  warrants_["D"]->LastRecord()->price = 0.1f;
  list_->SetSort(HqListModel::kColPrice, true);
  list_->SortRows();
  EXPECT_EQ(Order(), "CBAD");
}

TEST_F(QuoteListTest, TheSortTextSavesColumnAndDirection) {
  // The sort text is empty while no sort column is set.
  EXPECT_EQ(list_->SortText(), "");
  // Clicking a new column sorts it descending; clicking the same column again flips the direction.
  // An ascending sort is saved as the column title with a leading "-".
  list_->ClickColumn(HqListModel::kColChange);
  EXPECT_EQ(list_->SortText(), "涨幅");
  EXPECT_TRUE(list_->Descending());
  list_->ClickColumn(HqListModel::kColChange);
  EXPECT_EQ(list_->SortText(), "-涨幅");
  // The ascending change order is B (-2%), C (+1%), A (+5%), D (+10%).
  EXPECT_EQ(Order(), "BCAD");  // ascending by change
  list_->ClickColumn(HqListModel::kColPrice);  // another column starts descending
  EXPECT_EQ(list_->SortText(), "价格");

  struct Case {
    std::string text;
    int column;
    bool descending;
  };
  const Case cases[] = {
      {"-涨幅", HqListModel::kColChange, false},
      {"涨幅", HqListModel::kColChange, true},
      {"持仓/盈亏", HqListModel::kColPosition, true},
      {"-警", HqListModel::kColWatch, false},
      {"nothing", HqListModel::kColCode, true},  // no such title: by code
      {"", HqListModel::kColCode, true},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh model, so nothing carries over from the clicks above. An
    // unknown or empty text falls back to code, descending.
    HqListModel restarted(m_.store);
    restarted.SetSortText(c.text);
    EXPECT_EQ(restarted.SortColumn(), c.column) << c.text;
    EXPECT_EQ(restarted.Descending(), c.descending) << c.text;
  }
}

TEST_F(QuoteListTest, AClickOnAPriceColumnSelectsTheFirstRowWhenFollowing) {
  list_->SelectRow(RowOf("C"));
  list_->options.followFirstRow = true;
  // By code (column 1) the selection stays.
  EXPECT_FALSE(list_->ClickColumn(HqListModel::kColCode));
  EXPECT_EQ(list_->SelectedRow()->warrant->code, "sz031003");
  // By change (column 4) the first row is selected: D.
  EXPECT_TRUE(list_->ClickColumn(HqListModel::kColChange));
  EXPECT_EQ(list_->Selected(), 0);
  EXPECT_EQ(list_->CurrentCode(), "sh580004");
  // Without the option the selection stays with its warrant.
  list_->options.followFirstRow = false;
  list_->SelectRow(RowOf("B"));
  // The price sort puts B first. The selection moves to row 0 with its warrant, so the warrant
  // stays the same and the call returns false.
  EXPECT_FALSE(list_->ClickColumn(HqListModel::kColPrice));
  EXPECT_EQ(Order(), "BCAD");
  EXPECT_EQ(list_->Selected(), 0);
  EXPECT_EQ(list_->SelectedRow()->warrant->code, "sh580002");
}

TEST_F(QuoteListTest, VisibilityString) {
  // There is one entry per column: the title, then 1 for shown or 0 for hidden, then a space.
  const std::string all = "警1 代码1 简称1 价格1 涨幅1 正股涨1 换手1 成交额1 涨速1 量速1 持仓/盈亏1 ";
  EXPECT_EQ(list_->VisibilityText(), all);

  struct Case {
    std::string text;
    std::vector<int> hidden;
  };
  const Case cases[] = {
      {"警1 代码0 简称1 价格1 涨幅1 正股涨1 换手1 成交额1 涨速1 量速1 持仓/盈亏1 ", {1}},
      {"代码0", {1}},  // what is not mentioned is shown
      {"涨速0 持仓/盈亏0 ", {8, 10}},
      {"正股涨0 ", {5}},  // not "涨幅"
      {"警0代码0简称", {0, 1}},
      {"", {}},
      {"代码", {}},  // nothing after the title
  };
  for (const Case& c : cases) {
    // Each call starts again from all columns shown. That is why the "" case shows every column
    // even though the case before it hid two.
    list_->SetVisibilityText(c.text);
    for (int col = 0; col < HqListModel::kColumnCount; ++col) {
      const bool hidden = std::find(c.hidden.begin(), c.hidden.end(), col) != c.hidden.end();
      EXPECT_EQ(list_->ColumnShown(col), !hidden) << c.text << " column " << col;
      // A hidden column reports a width of 0; a shown column reports the width its column
      // definition gives.
      EXPECT_EQ(list_->ColumnWidth(col), hidden ? 0 : HqListModel::ColumnAt(col).width) << c.text;
    }
  }
  list_->SetVisibilityText("代码0");
  // A partial text is written back in full, with every column listed.
  EXPECT_EQ(list_->VisibilityText(), "警1 代码0 简称1 价格1 涨幅1 正股涨1 换手1 成交额1 涨速1 量速1 持仓/盈亏1 ");
}

TEST_F(QuoteListTest, TicksAndTheSortSurviveARestartThroughTheForm) {
  // B starts ticked, so the toggle unticks it. The two clicks on change leave the sort ascending,
  // which is saved as "-涨幅".
  list_->ToggleWatched(RowOf("B"));
  list_->SetWatched(RowOf("D"), false);
  list_->ClickColumn(HqListModel::kColChange);
  list_->ClickColumn(HqListModel::kColChange);
  list_->SetColumnShown(HqListModel::kColTurnoverRate, false);
  // Each unticked code is followed by a comma, in row order.
  EXPECT_EQ(list_->UntickedCodes(), "sh580002,sh580004,");

  // Closing the window writes the texts into its hidden edits, which its form keeps.
  test::TempDir dir;
  const std::string form = dir.File("ini\\195.frm");
  {
    RecFile f(nullptr, dir.Path());
    f.SelectSection("CtrlData", true);
    f.SetString("Edit" + std::to_string(HqListModel::kUntickedEditId), list_->UntickedCodes());
    f.SetString("Edit" + std::to_string(HqListModel::kSortEditId), list_->SortText());
    f.SetString("Edit" + std::to_string(HqListModel::kVisibilityEditId), list_->VisibilityText());
    // Save and Open report success as 1.
    ASSERT_EQ(f.Save(form), 1);
  }

  RecFile f(nullptr, dir.Path());
  ASSERT_EQ(f.Open(form), 1);
  ASSERT_EQ(f.SelectSection("CtrlData"), 1);
  HqListModel restarted(m_.store);
  // The keys read back here must match the edit ids written above for the values to arrive.
  restarted.SetUntickedCodes(f.GetString("Edit1325", ""));
  restarted.SetSortText(f.GetString("Edit1327", ""));
  restarted.SetVisibilityText(f.GetString("Edit1324", ""));
  // The ticks and the sort are given before the rows exist and are applied when RefreshRows builds
  // them.
  restarted.RefreshRows(false);

  std::string unticked;
  for (int i = 0; i < restarted.RowCount(); ++i)
    if (!restarted.Row(i).watched) unticked += letters_[restarted.Row(i).warrant->code];
  EXPECT_EQ(unticked, "BD");
  EXPECT_EQ(restarted.SortText(), "-涨幅");
  EXPECT_FALSE(restarted.ColumnShown(HqListModel::kColTurnoverRate));
  EXPECT_EQ(restarted.UntickedCodes(), "sh580002,sh580004,");
}

TEST_F(QuoteListTest, ATickGivenBeforeItsWarrantHasARowIsKept) {
  // sh580099 has not traded today (no row): unticking another warrant must not forget it.
  list_->SetUntickedCodes("sh580099, sh580002,,");
  EXPECT_EQ(list_->UntickedCodes(), "sh580099,sh580002,");
  EXPECT_EQ(list_->Row(RowOf("B")).watched, 0);  // applied to the rows there are
  list_->ToggleWatched(RowOf("A"));
  // The codes are rebuilt from the rows in row order (A, then B), and codes without a row are
  // appended after them.
  EXPECT_EQ(list_->UntickedCodes(), "sh580001,sh580002,sh580099,");
  list_->ToggleWatched(RowOf("B"));
  EXPECT_EQ(list_->UntickedCodes(), "sh580001,sh580099,");

  // When it starts trading its row comes unticked.
  m_.AddCatalogue("sh580099", "Late", "sh600099", 10);
  CHqSeries& w = QuoteMarket::AddSeries(*day_, "sh580099", "Late", 1.0f);
  QuoteMarket::Put(w, test::Quote(day_->date, 10, 0, 0, 1.0f, 10, 10));
  CHqSeries& s = QuoteMarket::AddSeries(*day_, "sh600099", "S", 1.0f);
  QuoteMarket::Put(s, test::Quote(day_->date, 10, 0, 0, 1.0f, 10, 10));
  list_->RefreshRows(false);
  ASSERT_EQ(list_->RowCount(), 5);
  // The new row is appended at the end because no sort is set, and it picks up the stored tick.
  EXPECT_EQ(list_->Row(4).watched, 0);
}

TEST_F(QuoteListTest, MenuTicksRebuildTheCodesAndRefreshWhenTickedFirst) {
  list_->options.tickedFirst = true;
  list_->SetSort(HqListModel::kColPrice, true);
  list_->SortRows();
  // Inverting unticks every row. The codes follow the price order B, C, A, D.
  list_->InvertWatched();
  EXPECT_EQ(list_->UntickedCodes(), "sh580002,sz031003,sh580001,sh580004,");
  list_->SetWatched(RowOf("A"), true);  // A jumps in front of the unticked rows
  // A is the only ticked row, so it comes first; the others keep the price order B, C, D.
  EXPECT_EQ(Order(), "ABCD");
  // The border marks the boundary between the last ticked row and the first unticked one.
  EXPECT_TRUE(list_->BorderBelow(0));
  EXPECT_FALSE(list_->BorderBelow(1));
  list_->WatchAll();
  EXPECT_EQ(list_->UntickedCodes(), "");
  // With every row ticked there is no group left, so the rows fall back to the plain price order
  // and no border remains.
  EXPECT_EQ(Order(), "BCAD");
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(list_->BorderBelow(i));
}

TEST_F(QuoteListTest, FindRowSelectsTheLowestMatchAndNeverTestsRowZero) {
  list_->SetSort(HqListModel::kColCode, false);  // C A B D
  list_->SortRows();
  ASSERT_EQ(Order(), "CABD");
  using Opt = std::optional<std::string>;
  struct Case {
    Opt code, name;
    int row;
  };
  const Case cases[] = {
      {Opt("580002"), std::nullopt, 2},
      {Opt("5800"), std::nullopt, 3},       // A, B and D match: the lowest
      {Opt("sz031003"), std::nullopt, 0},   // only row 0 matches: row 0 all the same
      {Opt("999999"), std::nullopt, 0},
      {Opt(""), std::nullopt, 0},           // an empty code part matches nothing
      {std::nullopt, Opt("Al"), 2},
      {Opt("58"), Opt("Zeta"), 1},
      {Opt("58"), Opt("权证"), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(list_->FindRow(c.code, c.name), c.row) << c.code.value_or("<none>") << " " << c.name.value_or("<none>");
    EXPECT_EQ(list_->Selected(), c.row);
  }
  bool changed = true;
  // changed is set to whether the selection moved: first to B, then staying on B.
  list_->FindRow(Opt("580002"), std::nullopt, &changed);
  EXPECT_TRUE(changed);
  list_->FindRow(Opt("580002"), std::nullopt, &changed);
  EXPECT_FALSE(changed);
  EXPECT_EQ(list_->CurrentCode(), "sh580002");

  HqListModel empty(m_.store);
  // A model with no rows returns -1.
  EXPECT_EQ(empty.FindRow(Opt("580002"), std::nullopt), -1);
}

TEST_F(QuoteListTest, AWarningLineFindsItsWarrantOrNothing) {
  list_->SetSort(HqListModel::kColCode, false);  // C A B D
  list_->SortRows();
  ASSERT_EQ(Order(), "CABD");
  struct Case {
    const char* code;
    const char* name;
    int row;
  } cases[] = {
      {"sz031003", "", 0},        // row 0 is a row like any other
      {"sh580004", "Zeta", 3},    // the code decides; the name is not looked at
      {"sh580099", "", -1},       // a warrant the list does not hold
      {"580002", "", -1},         // only the whole code names a warrant
      {"", "权证", 0},            // an older line without a code: by its name
      {"", "eta", 3},             // Zeta and Beta: the lowest
      {"", "Gamma", -1},
      {"", "", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(list_->RowOfWarning(c.code, c.name), c.row) << c.code << "/" << c.name;
  HqListModel empty(m_.store);
  EXPECT_EQ(empty.RowOfWarning("sh580001", ""), -1);
}

TEST_F(QuoteListTest, OnlyUntickedWarrantsAreLeftOutOfTheWarnings) {
  // Watched is false only for a code that appears whole in the unticked list, whether or not that
  // code has a row.
  list_->SetUntickedCodes("sh580099,");
  list_->SetWatched(RowOf("B"), false);
  EXPECT_FALSE(list_->Watched("sh580002"));
  EXPECT_FALSE(list_->Watched("sh580099")) << "a warrant unticked before it has a row";
  EXPECT_TRUE(list_->Watched("sh580001"));
  EXPECT_TRUE(list_->Watched("sh58000")) << "a part of an unticked code is no unticked code";
}

TEST(QuoteListPlaces, TheDockedWarningWindowTakesTheRightSide) {
  struct Case {
    int client;
    bool docked;
    int pane;
    int listWidth, paneLeft, paneWidth;
  } cases[] = {
      {600, false, 150, 600, 600, 0},
      {600, true, 150, 450, 450, 150},
      {600, true, 50, 465, 465, 135},   // never narrower than 135
      {600, true, 400, 404, 404, 196},  // nor wider than 196
      {100, true, 150, 0, 0, 100},      // a narrow window: the list gives way, nothing beyond the window
      {-5, true, 150, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const HqListPlaces p = PlaceListAndWarnings(c.client, c.docked, c.pane);
    EXPECT_EQ(p.listWidth, c.listWidth) << c.client << " " << c.pane;
    EXPECT_EQ(p.paneLeft, c.paneLeft) << c.client << " " << c.pane;
    EXPECT_EQ(p.paneWidth, c.paneWidth) << c.client << " " << c.pane;
  }
}

TEST_F(QuoteListTest, RowsComeWhenWarrantAndUnderlyingHaveQuotes) {
  m_.AddCatalogue("sh580005", "New", "sh600005", 10);
  CHqSeries& w = QuoteMarket::AddSeries(*day_, "sh580005", "New", 1.0f);
  CHqSeries& s = QuoteMarket::AddSeries(*day_, "sh600005", "S", 1.0f);
  // Not in the catalogue: never a row.
  QuoteMarket::Put(QuoteMarket::AddSeries(*day_, "sh580777", "Odd", 1.0f), test::Quote(day_->date, 10, 0, 0, 1, 1, 1));

  // A row needs a catalogue entry, a quote for the warrant and a quote for its underlying.
  // sh580777 has quotes but no catalogue entry.
  list_->RefreshRows(false);
  EXPECT_EQ(list_->RowCount(), 4);  // the new warrant has no quote yet
  QuoteMarket::Put(w, test::Quote(day_->date, 10, 0, 0, 1.0f, 10, 10));
  list_->RefreshRows(false);
  EXPECT_EQ(list_->RowCount(), 4);  // its underlying has none yet
  QuoteMarket::Put(s, test::Quote(day_->date, 10, 0, 0, 1.0f, 10, 10));
  list_->RefreshRows(false);
  ASSERT_EQ(list_->RowCount(), 5);
  EXPECT_EQ(list_->Row(4).list, &w);
  EXPECT_EQ(list_->Row(4).stock, &s);
  // A second refresh adds no duplicate row.
  list_->RefreshRows(false);
  EXPECT_EQ(list_->RowCount(), 5);
}

TEST_F(QuoteListTest, TheSelectionFollowsItsWarrantThroughASort) {
  list_->SetSort(HqListModel::kColPrice, true);
  list_->RefreshRows(false);
  ASSERT_EQ(Order(), "BCAD");
  EXPECT_TRUE(list_->SelectRow(RowOf("A")));
  // SelectRow returns true only when the selection actually changes.
  EXPECT_FALSE(list_->SelectRow(RowOf("A")));
  warrants_["A"]->LastRecord()->price = 9.0f;
  // Refreshing re-sorts by price, A now at 9.0 moves to the top, and the selection follows it to
  // row 0. The call returns false because the selected warrant did not change.
  EXPECT_FALSE(list_->RefreshRows(false));
  EXPECT_EQ(Order(), "ABCD");
  EXPECT_EQ(list_->Selected(), 0);
  // Selecting the first row is a change only when another warrant was selected.
  EXPECT_FALSE(list_->RefreshRows(true));
  warrants_["B"]->LastRecord()->price = 10.0f;
  // Passing true selects the first row. It returns true here because B has overtaken A at the top.
  EXPECT_TRUE(list_->RefreshRows(true));
  EXPECT_EQ(list_->CurrentCode(), "sh580002");
}

TEST_F(QuoteListTest, RebindPointsRowsAtTheNewDayAndKeepsWhatItLacks) {
  QuoteMarket other;
  CHqData& next = other.AddDay("2024-03-06");
  CHqSeries& a = QuoteMarket::AddSeries(next, "sh580001", "Zeta", 1.0f);
  CHqSeries& sa = QuoteMarket::AddSeries(next, "sh600001", "S", 1.0f);
  // Rows whose codes exist in the new day point at that day's series. B has none there, so it
  // keeps its old series.
  list_->Rebind(next);
  EXPECT_EQ(list_->Row(RowOf("A")).list, &a);
  EXPECT_EQ(list_->Row(RowOf("A")).stock, &sa);
  EXPECT_EQ(list_->Row(RowOf("B")).list, warrants_["B"]);
  // A row whose list has no quote in the new day shows nothing rather than failing.
  EXPECT_EQ(list_->Cell(RowOf("A"), HqListModel::kColPrice).text, "");
}

TEST_F(QuoteListTest, CellsCarryTextsColoursArrowsAndMarks) {
  // A had a record before this one: lower price, same speed, higher volume speed.
  CHqSeries& a = *warrants_["A"];
  auto before = test::Quote(day_->date, 9, 59, 30, 0.9f, 400, 100);
  before->change5 = 0.001f;
  before->amountRateRatio = 0.25f;
  // A now has an earlier record at 0.9 with the same speed and a higher volume speed. With
  // currentPos 1 the price arrow points up and the volume-speed arrow points down, while the equal
  // speeds give no arrow. The low of 0.9 puts A at its high above its low, and updated gives the
  // frame.
  a.records.insert(a.records.begin(), std::move(before));
  a.currentPos = 1;
  a.dayLow = 0.9f;
  a.updated = true;
  warrants_["C"]->dayHigh = 2.2f;
  // A speed this far negative shows as empty text in the flat colour, the fixture's way of saying
  // the speed is not known yet.
  warrants_["B"]->LastRecord()->change5 = -100000.0f;

  const int A = RowOf("A"), B = RowOf("B"), C = RowOf("C"), D = RowOf("D");
  struct Case {
    int row, column;
    std::string text;
    Colour colour;
    Arrow arrow;
  };
  const Case cases[] = {
      {A, HqListModel::kColCode, "580001", kUpColour, Arrow::kNone},
      {A, HqListModel::kColName, "Zeta", kUpColour, Arrow::kNone},
      {A, HqListModel::kColPrice, "1.000", kUpColour, Arrow::kUp},
      {A, HqListModel::kColChange, "+5.00%", kUpColour, Arrow::kNone},
      {A, HqListModel::kColStockChange, "-1.00%", kDownColour, Arrow::kNone},
      {A, HqListModel::kColTurnoverRate, "50%", kLightGrey, Arrow::kNone},
      {A, HqListModel::kColTurnover, "4000.00亿", kYellow, Arrow::kNone},
      {A, HqListModel::kColSpeed, "+0.10%", kUpColour, Arrow::kNone},
      {A, HqListModel::kColVolumeSpeed, "+20%", kUpColour, Arrow::kDown},
      {A, HqListModel::kColPosition, "+100.00%", kUpColour, Arrow::kNone},
      {B, HqListModel::kColCode, "580002", kDownColour, Arrow::kNone},
      {B, HqListModel::kColPrice, "3.000", kDownColour, Arrow::kNone},  // no record before
      {B, HqListModel::kColTurnover, "10万", kYellow, Arrow::kNone},
      {B, HqListModel::kColSpeed, "", kFlatColour, Arrow::kNone},  // not known yet
      {B, HqListModel::kColVolumeSpeed, "-50%", kDownColour, Arrow::kNone},
      {B, HqListModel::kColPosition, "", kFlatColour, Arrow::kNone},
      {C, HqListModel::kColSpeed, "-0.20%", kDownColour, Arrow::kNone},
      {C, HqListModel::kColPosition, "-20.00%", kDownColour, Arrow::kNone},
      {D, HqListModel::kColStockChange, "+0.00%", kFlatColour, Arrow::kNone},
      {D, HqListModel::kColPosition, "", kFlatColour, Arrow::kNone},  // ordered: quantity only
  };
  for (const Case& c : cases) {
    const QuoteCell cell = list_->Cell(c.row, c.column);
    const std::string what = std::to_string(c.row) + "/" + HqListModel::ColumnAt(c.column).title;
    EXPECT_EQ(cell.text, c.text) << what;
    EXPECT_EQ(cell.colour, c.colour) << what;
    EXPECT_EQ(cell.arrow, c.arrow) << what;
  }

  EXPECT_TRUE(list_->Cell(A, HqListModel::kColWatch).checkBox);
  EXPECT_TRUE(list_->Cell(A, HqListModel::kColWatch).checked);
  // The lot counts are the quantity divided by 100: 2000 gives "20手" and 1000 gives "10手". Yellow
  // marks a filled buy point and grey an ordered one.
  EXPECT_EQ(list_->Cell(A, HqListModel::kColPosition).leftText, "20手");
  EXPECT_EQ(list_->Cell(A, HqListModel::kColPosition).leftColour, kYellow);
  EXPECT_EQ(list_->Cell(D, HqListModel::kColPosition).leftText, "10手");
  EXPECT_EQ(list_->Cell(D, HqListModel::kColPosition).leftColour, kLightGrey);

  // A at its day's high (above the low) and just updated; C at its low; D's high is its low.
  EXPECT_EQ(list_->Cell(A, HqListModel::kColChange).fill, kHighFill);
  EXPECT_EQ(list_->Cell(A, HqListModel::kColChange).frame, kUpColour);
  EXPECT_EQ(list_->Cell(C, HqListModel::kColChange).fill, kLowFill);
  // Only the updated A gets a frame. C sits at its low of 2.0 under a high of 2.2, and D's equal
  // high and low give no fill.
  EXPECT_EQ(list_->Cell(C, HqListModel::kColChange).frame, std::nullopt);
  EXPECT_EQ(list_->Cell(D, HqListModel::kColChange).fill, std::nullopt);
}

TEST(QuoteListFormats, PercentAndYuan) {
  struct Percent {
    double value;
    int decimals;
    std::string text;
    Colour colour;
  };
  // A sign is always printed, and -0.0 prints as "+0.00%". The colour is read from the printed
  // text, not the value: 0.00004 rounds to "+0.00%" and shows flat, while -0.00001 prints "-0.00%"
  // and shows down.
  const Percent percents[] = {
      {0.05, 2, "+5.00%", kUpColour},    {0.0, 2, "+0.00%", kFlatColour},
      {-0.0, 2, "+0.00%", kFlatColour},  {0.00004, 2, "+0.00%", kFlatColour},
      {-0.00001, 2, "-0.00%", kDownColour},  // the printed text decides the colour
      {-0.5, 0, "-50%", kDownColour},    {0.006, 0, "+1%", kUpColour},
  };
  for (const Percent& p : percents) {
    EXPECT_EQ(PercentText(p.value, p.decimals), p.text) << p.value;
    EXPECT_EQ(PercentColour(PercentText(p.value, p.decimals)), p.colour) << p.value;
  }
  struct Yuan {
    double value;
    std::string text;
  };
  // Below 100000 the amount prints as a plain integer. From 10万 up to below 1亿 it prints in whole
  // 万 (99990000 gives "9999万"). From 1亿 up it prints in 亿 with two decimals (123456789 gives
  // "1.23亿").
  const Yuan yuans[] = {{0, "0"},          {99999, "99999"},         {100000, "10万"},
                        {123456789, "1.23亿"}, {99990000, "9999万"}, {100000000, "1.00亿"}};
  for (const Yuan& y : yuans) EXPECT_EQ(YuanText(y.value), y.text) << y.value;
}

TEST_F(QuoteListTest, OnlyAWarrantWithABuyPointOffersThePositionsCommands) {
  EXPECT_FALSE(list_->SelectedHasBuyPoint()) << "nothing selected";
  // A filled buy point (A) and an ordered one (D) both count; B has none.
  for (const auto& [letter, has] : std::vector<std::pair<std::string, bool>>{{"A", true}, {"B", false}, {"D", true}}) {
    list_->SelectRow(RowOf(letter));
    EXPECT_EQ(list_->SelectedHasBuyPoint(), has) << letter;
  }
}

TEST_F(QuoteListTest, HeaderShowsTheSortDirection) {
  // Only the sort column gets a header fill, and its colour shows the direction.
  EXPECT_EQ(list_->HeaderFill(HqListModel::kColChange), std::nullopt);
  list_->ClickColumn(HqListModel::kColChange);
  EXPECT_EQ(list_->HeaderFill(HqListModel::kColChange), kHeaderDescending);
  EXPECT_EQ(list_->HeaderFill(HqListModel::kColPrice), std::nullopt);
  list_->ClickColumn(HqListModel::kColChange);
  EXPECT_EQ(list_->HeaderFill(HqListModel::kColChange), kHeaderAscending);
}

// ---- Moving through the list --------------------------------------------------------------------

TEST(HqListKeys, KeysMoveThroughTheListWithinItsEnds) {
  // RowAfterKey returns the row to select, or -1 when the key changes nothing: at an end, or on an
  // empty list. PgUp and PgDn move a single row, the same as the arrow keys and the wheel.
  struct Case {
    const char* what;
    RowKey key;
    int selected;
    int count;
    int expected;
  } cases[] = {
      {"PgUp on the first row does nothing", RowKey::kPageUp, 0, 10, -1},
      {"PgUp moves one row up", RowKey::kPageUp, 5, 10, 4},
      {"PgDn on the last row does nothing", RowKey::kPageDown, 9, 10, -1},
      {"Down moves one row", RowKey::kDown, 3, 10, 4},
      {"wheel up", RowKey::kWheelUp, 3, 10, 2},
      {"wheel down on the last row", RowKey::kWheelDown, 9, 10, -1},
      {"End on an empty list does nothing", RowKey::kEnd, -1, 0, -1},
      {"Home on an empty list does nothing", RowKey::kHome, -1, 0, -1},
      {"End selects the last row", RowKey::kEnd, 2, 10, 9},
      {"Home selects the first row", RowKey::kHome, 7, 10, 0},
      {"Down with nothing selected takes the first", RowKey::kDown, -1, 10, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(RowAfterKey(c.key, c.selected, c.count), c.expected) << c.what;
}

TEST(HqListKeys, TheWheelMovesOneRowPerTurn) {
  // Any positive delta is one step up and any negative delta one step down, whatever its size;
  // zero gives no key.
  EXPECT_EQ(RowKeyOfWheel(120), RowKey::kWheelUp);
  EXPECT_EQ(RowKeyOfWheel(1), RowKey::kWheelUp);
  EXPECT_EQ(RowKeyOfWheel(-240), RowKey::kWheelDown);
  EXPECT_FALSE(RowKeyOfWheel(0).has_value());
}

}  // namespace
}  // namespace kv
