/*
 * Tests OrderGate, which wraps an OrderEntry, refuses an order started while another is still
 * inside it, and reports every finished order to a callback. Also tests NoticeOf, which turns a
 * failed outcome into an optional box text and a settings question. NestingEntry stands in for the
 * wrapped entry. It counts how deeply its Enter calls nest and can run a callback from inside one,
 * as a message loop could.
 */
#include "trade/OrderGate.h"

#include "trade/Trading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace kv {
namespace {

// An order entry whose orders can start another one from the middle, as a question box or a push
// of quotes handled in its message loop would.
class NestingEntry : public OrderEntry {
 public:
  // Records the depth and the price as text, then runs during at most once. during is moved out
  // before the call, so a nested Enter that reached this entry would not start it again.
  OrderOutcome Enter(const OrderRequest& request) override {
    ++depth;
    maxDepth = std::max(maxDepth, depth);
    entered.push_back(OrderPriceText(request.price));
    if (during) {
      auto inner = std::move(during);
      inner();
    }
    --depth;
    OrderOutcome done;
    done.result = OrderResult::kDone;
    done.book = true;
    return done;
  }
  std::function<void()> during;
  std::vector<std::string> entered;
  int depth = 0;
  int maxDepth = 0;
};

// Builds a request that carries only a price and the automatic flag; no warrant is set, since
// NestingEntry never reads one.
OrderRequest Priced(const char* price, bool automatic = false) {
  OrderRequest r;
  r.price = static_cast<float>(std::strtod(price, nullptr));
  r.automatic = automatic;
  return r;
}

TEST(OrderGate, AnOrderStartedDuringAnotherIsRefusedAndTheGateOpensAfter) {
  NestingEntry entry;
  std::vector<std::string> finished;  // price, failure, and whether the gate was open then
  // The callback needs the gate's Busy state, but the gate does not exist until the lambda is
  // passed to it. The lambda therefore reads the gate through g, which is set right after
  // construction.
  OrderGate* g = nullptr;
  OrderGate gate(entry, [&](const OrderRequest& r, const OrderOutcome& o) {
    finished.push_back(OrderPriceText(r.price) + " " + std::to_string(static_cast<int>(o.failure)) + (g->Busy() ? " busy" : " open"));
  });
  g = &gate;
  OrderOutcome inner;
  entry.during = [&] {
    EXPECT_TRUE(gate.Busy());
    // Started from inside the outer order; the gate must answer kBusy without calling the entry.
    inner = gate.Enter(Priced("2.0", true));
  };
  const OrderOutcome outer = gate.Enter(Priced("1.0"));
  EXPECT_TRUE(outer.book);
  EXPECT_EQ(inner.result, OrderResult::kFailed);
  EXPECT_EQ(inner.failure, OrderFailure::kBusy);
  EXPECT_FALSE(inner.book);
  EXPECT_EQ(inner.message, kOrderInProgressText);
  EXPECT_EQ(entry.entered, std::vector<std::string>{"1.000"});
  EXPECT_EQ(entry.maxDepth, 1);
  // The refused order is reported first, while the outer one still holds the gate. The outer one
  // is reported after the gate has opened, with failure value 0.
  EXPECT_EQ(finished, (std::vector<std::string>{"2.000 " + std::to_string(static_cast<int>(OrderFailure::kBusy)) + " busy",
                                                "1.000 0 open"}));
  EXPECT_FALSE(gate.Busy());
  // Once the outer order is done, the gate lets the next one through to the entry.
  EXPECT_TRUE(gate.Enter(Priced("3.0")).book);
  EXPECT_EQ(entry.entered, (std::vector<std::string>{"1.000", "3.000"}));
}

// One box at most per failure, the settings question only where the settings can be the cause.
TEST(OrderGate, WhatAFailureSays) {
  // Each row gives a failure, whether the order was automatic, whether NoticeOf should give box
  // text and whether it should ask about the settings. In these rows an automatic order gets a box
  // only for a conflict and is never asked about the settings.
  const struct {
    OrderFailure failure;
    bool automatic;
    bool box;
    bool askSettings;
  } cases[] = {
      {OrderFailure::kNone, false, false, false},
      {OrderFailure::kNotConfirmed, false, false, false},
      {OrderFailure::kNoWindow, false, false, false},  // the not-found notice alone
      {OrderFailure::kNoWindow, true, false, false},
      {OrderFailure::kConflict, false, true, true},
      {OrderFailure::kConflict, true, true, false},
      {OrderFailure::kNoSettings, false, true, true},
      {OrderFailure::kNoSettings, true, false, false},
      {OrderFailure::kNothingToRun, false, true, true},
      {OrderFailure::kClickElsewhere, false, true, true},
      {OrderFailure::kClickElsewhere, true, false, false},
      {OrderFailure::kFocusLost, false, true, false},  // another program's doing, not the settings'
      {OrderFailure::kFocusLost, true, false, false},
      {OrderFailure::kNotInFront, false, true, false},
      {OrderFailure::kWindowGone, false, true, false},
      {OrderFailure::kInvalidOrder, false, true, false},
      {OrderFailure::kBusy, false, true, false},
      {OrderFailure::kBusy, true, false, false},  // the warning window says it
  };
  for (const auto& c : cases) {
    OrderOutcome o;
    // Only the not-found failure carries the kNoWindow result; every other failure is kFailed.
    o.result = c.failure == OrderFailure::kNoWindow ? OrderResult::kNoWindow : OrderResult::kFailed;
    o.failure = c.failure;
    o.message = "reason";
    const OrderNotice n = NoticeOf(o, c.automatic);
    const int which = static_cast<int>(c.failure);
    EXPECT_EQ(!n.text.empty(), c.box) << which << " automatic " << c.automatic;
    // When a box is shown, its text is the outcome's message unchanged.
    if (c.box) {
      EXPECT_EQ(n.text, "reason") << which;
    }
    EXPECT_EQ(n.askSettings, c.askSettings) << which << " automatic " << c.automatic;
  }
}

}  // namespace
}  // namespace kv
