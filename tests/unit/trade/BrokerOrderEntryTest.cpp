/*
 * Tests BrokerOrderEntry against a FakeDesktop. Each test builds an OrderRequest and runs Enter,
 * then checks four things: the outcome, the keys that reached the fake broker window, the hook
 * calls and the tab-separated audit records written to db\orders.log in a temporary directory. The
 * fixture has one broker window in front, a seven-step buy script with a boundary before its last
 * Enter, and hooks that record questions, progress texts and not-found notices. Each Enter call
 * makes a fresh BrokerOrderEntry over the same desktop and directory. Audit records therefore pile
 * up across the calls of one test, and typed keys pile up until a test clears d_.inputs.
 */
#include "trade/BrokerOrderEntry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "FakeDesktop.h"
#include "market/HqData.h"
#include "support/TempDir.h"

namespace kv {
namespace {

using test::FakeDesktop;
using test::FakeWindow;

class OrderEntryTest : public ::testing::Test {
 protected:
  // The broker's title contains the setting's title, so the window search finds it, and its
  // process id 4321 appears in the audit record. The buy script types the code, Enter, the price,
  // Enter and the quantity, then has a boundary and a final Enter. That makes seven steps, with
  // the boundary as step 6.
  OrderEntryTest() {
    FakeWindow broker;
    broker.title = "模拟网上交易";
    broker.process = 4321;
    broker_ = d_.Add(broker);
    d_.SetForeground(broker_);
    settings_.title = "网上交易";
    settings_.buy = {{StepKind::kInput, kInputCode}, {StepKind::kKey, 13}, {StepKind::kInput, kInputPrice},
                     {StepKind::kKey, 13}, {StepKind::kInput, kInputQuantity}, {StepKind::kInput, kInputBoundary},
                     {StepKind::kKey, 13}};
    settings_.sell = {{StepKind::kKey, 113}, {StepKind::kInput, kInputCode}};
    warrant_.code = "sh580001";
    // missingProgram counts not-found notices. confirmBooking records each question and answers
    // with answer_, so a test sets the user's reply before calling Enter. now returns a fixed time
    // so that audit lines compare exactly.
    hooks_.missingProgram = [this] { ++notices_; };
    hooks_.confirmBooking = [this](const std::string& q) {
      questions_.push_back(q);
      return answer_;
    };
    hooks_.progress = [this](const std::string& text) { progress_.push_back(text); };
    hooks_.now = [] { return std::string("2026-12-14 10:00:00"); };
  }

  // Runs one order through a new entry and keeps its replay report. The price string goes through
  // strtod and then float, so "1.5" arrives as 1.5f and is typed back with three decimals, as
  // 1.500.
  OrderOutcome Enter(const std::string& price, const std::string& quantity, bool automatic = false,
                     OrderSide side = OrderSide::kBuy) {
    BrokerOrderEntry entry(settings_, d_, dir_.Path(), hooks_);
    OrderRequest r;
    r.side = side;
    r.automatic = automatic;
    r.warrant = &warrant_;
    r.price = static_cast<float>(std::strtod(price.c_str(), nullptr));
    r.quantityText = quantity;
    OrderOutcome o = entry.Enter(r);
    report_ = entry.LastReplay();
    return o;
  }
  // Splits the audit log into records at each CRLF. The file is read afresh on each call, so the
  // result holds every record written so far in this test's directory.
  std::vector<std::string> AuditLines() {
    std::vector<std::string> lines;
    const std::string all = test::ReadBytes(dir_.File("db\\orders.log"));
    std::size_t start = 0;
    while (start < all.size()) {
      const std::size_t end = all.find("\r\n", start);
      lines.push_back(all.substr(start, end - start));
      start = end + 2;
    }
    return lines;
  }
  // The keys typed, as characters ('.' for the keypad point), downs only.
  std::string Typed() const {
    std::string out;
    for (const std::string& e : d_.inputs) {
      if (e.rfind("down ", 0) != 0) continue;
      const int vk = std::stoi(e.substr(5));
      // Digit keys have the virtual-key code of their character, so '5' maps back to itself. Enter
      // (13) shows as '|' so the step boundaries stay visible, as in 580001|0.873|100.
      out += vk == kVkDecimal ? '.' : vk == 13 ? '|' : static_cast<char>(vk);
    }
    return out;
  }

  test::TempDir dir_;
  FakeDesktop d_;
  WindowId broker_ = 0;
  TradeSettings settings_;
  CHqSeries warrant_;
  OrderEntryHooks hooks_;
  int notices_ = 0;
  // The reply confirmBooking gives; it stays false until a test sets it.
  bool answer_ = false;
  std::vector<std::string> questions_;
  std::vector<std::string> progress_;
  ReplayReport report_;
};

// A user order, neither automatic nor runAfter, is typed only up to the boundary step, and the
// booking question then decides book. Both replies still give kDone, and each pass writes one
// audit record.
TEST_F(OrderEntryTest, AUserOrderStopsAtTheBoundaryAndIsBookedOnlyOnYes) {
  for (bool yes : {false, true}) {
    answer_ = yes;
    // Clears the typed keys so that each pass's Typed() shows only its own order.
    d_.inputs.clear();
    const OrderOutcome o = Enter("0.873", "50");
    EXPECT_EQ(o.result, OrderResult::kDone);
    EXPECT_EQ(o.book, yes);
    // A quantity below 100 is typed as 100; nothing after the boundary is typed.
    EXPECT_EQ(Typed(), "580001|0.873|100");
  }
  // One question per pass, and the question names the code without its market prefix.
  ASSERT_EQ(questions_.size(), 2u);
  EXPECT_NE(questions_[0].find("580001"), std::string::npos);
  const std::vector<std::string> lines = AuditLines();
  ASSERT_EQ(lines.size(), 2u);
  // The record's columns are the time, side, code, price, typed quantity, window title and process
  // id. They go on with the stop step (6 of 7, the boundary), the result code, the booking
  // decision with its reason, and the message shown to the user.
  EXPECT_EQ(lines[0],
            "2026-12-14 10:00:00\t买入\t580001\t0.873\t100\t窗口“模拟网上交易”\t进程4321\t步骤6/7\t结果0\t"
            "不记录：停在确认前，用户未确认，未记录\t委托停在确认前，您未确认下单，本次交易未记录。");
  EXPECT_NE(lines[1].find("\t记录：停在确认前，用户确认已下单"), std::string::npos);
}

// When automatic is set, or settings_.runAfter for a user order, the script runs past the boundary
// to the final Enter. The order is then booked without a question.
TEST_F(OrderEntryTest, AutomaticAndAfterOrdersRunToTheEndAndAreBooked) {
  // Also logging progress into d_.calls puts the notice texts in order among the desktop's sleeps.
  hooks_.progress = [this](const std::string& text) {
    progress_.push_back(text);
    d_.calls.push_back("notice " + text);
  };
  const OrderOutcome automatic = Enter("1.5", "200", true);
  // The notice comes after the first 10 ms wait and stays 500 ms.
  ASSERT_GE(d_.calls.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(d_.calls.begin(), d_.calls.begin() + 4),
            (std::vector<std::string>{"sleep 10", "notice 自动买入200股580001，请稍等...", "sleep 500", "notice "}));
  EXPECT_EQ(automatic.result, OrderResult::kDone);
  EXPECT_TRUE(automatic.book);
  EXPECT_EQ(Typed(), "580001|1.500|200|");
  EXPECT_EQ(progress_, (std::vector<std::string>{"自动买入200股580001，请稍等...", ""}));
  // 10 ms first wait + 500 ms notice + 50 ms after raising the broker + 1 ms after each of the 7
  // steps = 567.
  EXPECT_EQ(report_.waitedMs, 500 + 10 + 50 + 7);
  settings_.runAfter = true;
  d_.inputs.clear();
  const OrderOutcome after = Enter("1.5", "200");
  EXPECT_TRUE(after.book);
  EXPECT_EQ(Typed(), "580001|1.500|200|");
  // Neither the automatic nor the runAfter order asked anything.
  EXPECT_TRUE(questions_.empty());
}

// A replay cut short is a failure, however many steps ran, and is never booked.
TEST_F(OrderEntryTest, AReplayCutShortFailsAndBooksNothing) {
  // Events 1 to 12 are the six code digits as down/up pairs, and event 14 is Enter's up. The
  // window therefore disappears during step 2, and the record names step 2 of 7 with result 1 and
  // no booking.
  settings_.runAfter = true;
  int events = 0;
  d_.onInput = [&] {
    if (++events == 14) d_.Remove(broker_);
  };
  const OrderOutcome o = Enter("0.873", "100");
  EXPECT_EQ(o.result, OrderResult::kFailed);
  EXPECT_FALSE(o.book);
  EXPECT_EQ(o.message.rfind("交易未能完成：交易软件窗口已关闭", 0), 0u) << o.message;
  EXPECT_NE(AuditLines().at(0).find("\t步骤2/7\t结果1\t不记录\t"), std::string::npos);
}

// Each case builds its own desktop so that extra windows do not carry over between cases. All
// cases share dir_, so the final count expects one audit record per case even though nothing is
// typed.
TEST_F(OrderEntryTest, FailuresBeforeTyping) {
  const struct {
    const char* what;
    std::string title;
    float price;
    std::string quantity;
    std::vector<FakeWindow> extra;
    OrderResult result;
    const char* message;
    int notices;
    OrderFailure failure;
  } cases[] = {
      {"no title", "", 1.0f, "100", {}, OrderResult::kFailed, kFirstUseText, 0, OrderFailure::kNoSettings},
      {"a title of blanks only", " \t ", 1.0f, "100", {}, OrderResult::kFailed, "请先设置[下单程序标题]！", 0,
       OrderFailure::kNoSettings},
      {"no such window", "证券", 1.0f, "100", {}, OrderResult::kNoWindow, "交易未能完成！可能是由于", 1,
       OrderFailure::kNoWindow},
      // A conflict says what it is in its own box: the not-found notice is not for it.
      {"two matching windows", "网上交易", 1.0f, "100", {FakeWindow{"模拟网上交易2"}}, OrderResult::kFailed,
       "以下软件窗口标题冲突", 0, OrderFailure::kConflict},
      {"a price that is no number", "网上交易", std::nanf(""), "100", {}, OrderResult::kFailed, "交易未能完成：代码、价格或数量无效", 0,
       OrderFailure::kInvalidOrder},
      {"an endless price", "网上交易", std::numeric_limits<float>::infinity(), "100", {}, OrderResult::kFailed, "交易未能完成：代码、价格或数量无效", 0,
       OrderFailure::kInvalidOrder},
      {"a price with a sign", "网上交易", -0.5f, "100", {}, OrderResult::kFailed, "交易未能完成：代码、价格或数量无效", 0,
       OrderFailure::kInvalidOrder},
      {"a quantity with a sign", "网上交易", 1.0f, "-100", {}, OrderResult::kFailed, "交易未能完成：代码、价格或数量无效", 0,
       OrderFailure::kInvalidOrder},
  };
  for (const auto& c : cases) {
    FakeDesktop d;
    FakeWindow broker;
    broker.title = "模拟网上交易";
    d.SetForeground(d.Add(broker));
    // Extra windows land below the broker; a second title that contains the setting makes the
    // search ambiguous.
    for (const FakeWindow& w : c.extra) d.Add(w);
    settings_.title = c.title;
    // Reset for each case; only the missing-window case calls missingProgram.
    notices_ = 0;
    BrokerOrderEntry entry(settings_, d, dir_.Path(), hooks_);
    OrderRequest r;
    r.warrant = &warrant_;
    r.price = c.price;
    r.quantityText = c.quantity;
    const OrderOutcome o = entry.Enter(r);
    EXPECT_EQ(o.result, c.result) << c.what;
    EXPECT_FALSE(o.book) << c.what;
    EXPECT_EQ(o.message.rfind(c.message, 0), 0u) << c.what << ": " << o.message;
    // Only the no-window case raises the not-found notice; a conflict reports itself through its
    // message instead.
    EXPECT_EQ(notices_, c.notices) << c.what;
    EXPECT_EQ(o.failure, c.failure) << c.what;
    EXPECT_TRUE(d.inputs.empty()) << c.what;
  }
  EXPECT_EQ(AuditLines().size(), std::size(cases));
}

// A sell script of empty steps has nothing to run, so it fails with kNotCompletedText. A
// record-only order (enter false) types nothing and needs no matching window, but a blank title
// still fails it.
TEST_F(OrderEntryTest, AnEmptyScriptAndARecordOnlyOrder) {
  settings_.sell = {{StepKind::kEmpty, 0}};
  const OrderOutcome empty = Enter("1.0", "100", false, OrderSide::kSell);
  EXPECT_EQ(empty.result, OrderResult::kFailed);
  EXPECT_EQ(empty.message, kNotCompletedText);
  EXPECT_FALSE(empty.book);

  // Recorded without typing, and so without needing the broker's window; but nothing is booked
  // while no broker program is set.
  const struct {
    const char* title;
    bool booked;
    const char* message;
  } cases[] = {{"网上交易", true, ""},
               {"证券", true, ""},
               {"", false, kFirstUseText},
               {"  ", false, kNoTitleText},
               // What is left of a line's end is no title either: the window search would find none.
               {" \r\n", false, kNoTitleText}};
  // Every case writes one record to the shared dir_, so AuditLines().back() is this case's record.
  // The record-only marker appears there only when the order is booked.
  for (const auto& c : cases) {
    settings_.title = c.title;
    BrokerOrderEntry entry(settings_, d_, dir_.Path(), hooks_);
    OrderRequest r;
    r.warrant = &warrant_;
    r.price = 1.0f;
    r.quantityText = "300";
    r.enter = false;
    const OrderOutcome recordOnly = entry.Enter(r);
    EXPECT_EQ(recordOnly.result, c.booked ? OrderResult::kDone : OrderResult::kFailed) << c.title;
    EXPECT_EQ(recordOnly.book, c.booked) << c.title;
    EXPECT_EQ(recordOnly.message, c.message) << c.title;
    EXPECT_TRUE(d_.inputs.empty()) << c.title;
    EXPECT_EQ(AuditLines().back().find("记录：只记录，未输入") != std::string::npos, c.booked) << c.title;
  }
}

// The broker never came to the front: nothing was typed, the order is not done and not booked,
// and the reason names the window that stayed in front.
TEST_F(OrderEntryTest, ABrokerThatNeverComesToTheFrontBooksNothing) {
  // A window of another process sits in front, and refuseFront makes every BringToFront fail.
  FakeWindow thief;
  thief.title = "记事本";
  thief.process = 200;
  d_.SetForeground(d_.Add(thief));
  d_.refuseFront = true;
  settings_.runAfter = true;
  // Both a user and an automatic order fail with kNotInFront. runAfter has no effect here, since
  // the failure comes before the first key.
  for (bool automatic : {false, true}) {
    const OrderOutcome o = Enter("1.5", "100", automatic);
    EXPECT_EQ(o.result, OrderResult::kFailed);
    EXPECT_EQ(o.failure, OrderFailure::kNotInFront);
    EXPECT_FALSE(o.book);
    EXPECT_NE(o.message.find("最前面的是“记事本”"), std::string::npos) << o.message;
  }
  EXPECT_TRUE(d_.inputs.empty());
  EXPECT_TRUE(questions_.empty());
}

// The client's windows that stay on top step aside for the replay only: after the order is found
// and before the first key, and back before the booking question.
TEST_F(OrderEntryTest, TheClientsTopmostWindowsStepAsideWhileTheScriptRuns) {
  // Records the hook calls and the first input of each typing stretch, so the sequence shows when
  // the client's windows step aside compared with the input and the question.
  std::vector<std::string> events;
  hooks_.clientWindowsAside = [&](bool aside) { events.push_back(aside ? "aside" : "back"); };
  hooks_.confirmBooking = [&](const std::string&) {
    events.push_back("question");
    return true;
  };
  // Adds "typing" only on the first event of a run, so a whole order reads as one entry.
  d_.onInput = [&] {
    if (events.back() != "typing") events.push_back("typing");
  };
  Enter("1.5", "100");
  EXPECT_EQ(events, (std::vector<std::string>{"aside", "typing", "back", "question"}));
  events.clear();
  // With no matching window the entry stops before the replay, so neither aside nor back is
  // reported.
  settings_.title = "证券";  // no window: nothing to step aside for
  Enter("1.5", "100");
  EXPECT_TRUE(events.empty());
}

// IsPriceText accepts one or more digits with at most one point anywhere, as in ".5" or "5.". It
// refuses signs, blanks, exponents, a second point and a lone point.
TEST(PriceText, OnlyDigitsAndOnePoint) {
  const struct {
    const char* text;
    bool ok;
  } cases[] = {{"0.873", true}, {"1", true}, {".5", true}, {"5.", true}, {"", false},   {".", false},
               {"-1.5", false}, {"-", false}, {"1.-5", false}, {"1.5-", false}, {"+1", false}, {"1.2.3", false},
               {" 1", false},   {"1e5", false}};
  for (const auto& c : cases) EXPECT_EQ(IsPriceText(c.text), c.ok) << c.text;
}

}  // namespace
}  // namespace kv
