// What the main window has to tell the user in a box, kept until it may be shown. A box runs a
// message loop of its own: shown while the update cycle, an engine or an order is under way, it
// would let the next push of quotes run the engines, and an automatic order start, in the middle of
// them. So whatever must be said from there is queued, and the window shows the queue once the
// cycle has returned and no order is under way: the window posts itself a message on every notice
// added, and again when it becomes free.
#pragma once

#include <deque>
#include <functional>
#include <string>

namespace kv {

struct Notice {
  enum class Kind {
    kMessage,           // an OK box
    kMissingProgram,    // the not-found notice of the broker's program
    kSettingsQuestion,  // a Yes/No box whose Yes opens the trade settings
    // The window's close, asked while an order or a cycle was under way: destroying the window
    // then would pull the store and the order's hosts from under the code that runs the box's
    // message loop. It comes after every notice queued before it, so the order's outcome is seen.
    kClose,
  };
  Kind kind = Kind::kMessage;
  std::string text;  // not used by kMissingProgram
};

class NoticeQueue {
 public:
  // wake: asks the window to call ShowWhenFree soon (it posts itself a message).
  explicit NoticeQueue(std::function<void()> wake) : wake_(std::move(wake)) {}

  // Queues a notice. A not-found notice while one is queued or on show is dropped: one box says
  // it; so is a close while one waits.
  void Add(Notice notice);
  bool Empty() const { return queue_.empty(); }
  // Wakes the window again when something waits (the cycle or the order that held it is over).
  void WakeIfWaiting();

  // Shows every queued notice in order, the ones added while a box is open too; nothing while
  // busy (a cycle or an order under way) or when called again from a box's message loop.
  void ShowWhenFree(bool busy, const std::function<void(const Notice&)>& show);

 private:
  std::function<void()> wake_;
  std::deque<Notice> queue_;
  bool showing_ = false;
  bool missingOnShow_ = false;
};

}  // namespace kv
