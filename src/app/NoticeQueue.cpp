/*
 * Add drops duplicate not-found and close notices, then wakes the window. ShowWhenFree drains the
 * deque in order, and showing_ blocks a nested call made from a box's message loop.
 */
#include "app/NoticeQueue.h"

#include <algorithm>
#include <utility>

namespace kv {

void NoticeQueue::Add(Notice notice) {
  const Notice::Kind kind = notice.kind;
  if (kind == Notice::Kind::kMissingProgram || kind == Notice::Kind::kClose) {
    const bool queued =
        std::any_of(queue_.begin(), queue_.end(), [kind](const Notice& n) { return n.kind == kind; });
    if (queued || (kind == Notice::Kind::kMissingProgram && missingOnShow_)) return;
  }
  queue_.push_back(std::move(notice));
  if (wake_) wake_();
}

void NoticeQueue::WakeIfWaiting() {
  if (!queue_.empty() && wake_) wake_();
}

void NoticeQueue::ShowWhenFree(bool busy, const std::function<void(const Notice&)>& show) {
  if (busy || showing_) return;
  showing_ = true;
  while (!queue_.empty()) {
    const Notice next = std::move(queue_.front());
    queue_.pop_front();
    // missingOnShow_ is true only while a not-found box is open, so Add drops a second one
    // arriving from that box's loop.
    missingOnShow_ = next.kind == Notice::Kind::kMissingProgram;
    show(next);
    missingOnShow_ = false;
  }
  showing_ = false;
}

}  // namespace kv
