#include "app/NoticeQueue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kv {
namespace {

Notice Box(const std::string& text) { return Notice{Notice::Kind::kMessage, text}; }
Notice Missing() { return Notice{Notice::Kind::kMissingProgram, ""}; }

std::string Name(const Notice& n) {
  if (n.kind == Notice::Kind::kMissingProgram) return "missing";
  if (n.kind == Notice::Kind::kClose) return "close";
  return n.text;
}

// Nothing is shown while the cycle or an order runs; once free, everything queued is shown in
// order, one box at a time, with a second not-found notice dropped while one waits or is on show.
TEST(NoticeQueue, ShownOnlyWhenFreeInOrderOneAtATime) {
  int wakes = 0;
  NoticeQueue queue([&] { ++wakes; });
  std::vector<std::string> shown;
  const auto show = [&](const Notice& n) { shown.push_back(Name(n)); };

  queue.Add(Box("save failed"));
  queue.Add(Missing());
  queue.Add(Missing());
  EXPECT_EQ(wakes, 2);
  queue.ShowWhenFree(true, show);
  EXPECT_TRUE(shown.empty());
  queue.WakeIfWaiting();
  EXPECT_EQ(wakes, 3);

  int nested = 0;
  queue.ShowWhenFree(false, [&](const Notice& n) {
    shown.push_back(Name(n));
    if (n.kind != Notice::Kind::kMissingProgram) return;
    // The box's own message loop: another notice, and the window asked to show the queue again.
    queue.Add(Missing());
    queue.Add(Box("conflict"));
    queue.ShowWhenFree(false, [&](const Notice&) { ++nested; });
  });
  EXPECT_EQ(nested, 0);
  EXPECT_EQ(shown, (std::vector<std::string>{"save failed", "missing", "conflict"}));
  EXPECT_TRUE(queue.Empty());
  queue.WakeIfWaiting();
  EXPECT_EQ(wakes, 4);  // only the conflict's own

  queue.Add(Missing());
  queue.ShowWhenFree(false, show);
  EXPECT_EQ(shown.back(), "missing");
}

// A close asked during an order waits for it, after what the order had to say, and once.
TEST(NoticeQueue, ACloseWaitsForTheOrderAndComesAfterItsNotices) {
  NoticeQueue queue(nullptr);
  std::vector<std::string> shown;
  const auto show = [&](const Notice& n) { shown.push_back(Name(n)); };

  queue.Add(Box("order failed"));
  queue.Add(Notice{Notice::Kind::kClose, ""});
  queue.Add(Notice{Notice::Kind::kClose, ""});
  queue.ShowWhenFree(true, show);
  EXPECT_TRUE(shown.empty());
  queue.ShowWhenFree(false, show);
  EXPECT_EQ(shown, (std::vector<std::string>{"order failed", "close"}));
}

}  // namespace
}  // namespace kv
