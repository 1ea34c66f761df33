/*
 * Keeps two separate tables under two mutexes. One holds failure counts per (account, address)
 * pair, with expiry and a bounded size. The other holds per-address turn state for password
 * checks. BeginCheck waits on a condition variable until NextSource picks its address and a slot
 * is free, and EndCheck or Shutdown wake the waiters to look again.
 */
#include "server/LoginGuard.h"

#include <algorithm>

namespace kv::station {

namespace {

// Raises every limit to at least 1, so a zero from the configuration cannot make every check wait
// forever or lock after no failures.
LoginGuard::Limits Sane(LoginGuard::Limits l) {
  l.lockFailures = std::max(l.lockFailures, 1);
  l.maxTracked = std::max<std::size_t>(l.maxTracked, 1);
  l.concurrentChecks = std::max(l.concurrentChecks, 1);
  l.queuedPerSource = std::max(l.queuedPerSource, 1);
  return l;
}

}  // namespace

LoginGuard::LoginGuard(Limits limits) : limits_(Sane(limits)) {}

bool LoginGuard::Locked(const std::string& account, std::uint32_t source) {
  std::lock_guard<std::mutex> lock(failuresMutex_);
  const auto it = failures_.find({account, source});
  if (it == failures_.end()) return false;
  // An expired entry is removed here, so a lock ends once the window has passed since the first
  // counted failure.
  if (Clock::now() - it->second.since > limits_.window) {
    failures_.erase(it);
    return false;
  }
  return it->second.count >= limits_.lockFailures;
}

void LoginGuard::NoteFailure(const std::string& account, std::uint32_t source) {
  std::lock_guard<std::mutex> lock(failuresMutex_);
  const auto now = Clock::now();
  const auto key = std::make_pair(account, source);
  // Cleanup runs only when a new pair arrives and the table is full. Expired entries go first,
  // then the oldest by first failure.
  if (failures_.size() >= limits_.maxTracked && failures_.count(key) == 0) {
    for (auto it = failures_.begin(); it != failures_.end();)
      it = now - it->second.since > limits_.window ? failures_.erase(it) : std::next(it);
    // Still full of fresh entries (a flood of names): the oldest make room, so that a guesser's
    // latest failures are always counted.
    while (failures_.size() >= limits_.maxTracked) {
      auto oldest = failures_.begin();
      for (auto it = failures_.begin(); it != failures_.end(); ++it)
        if (it->second.since < oldest->second.since) oldest = it;
      failures_.erase(oldest);
    }
  }
  Failures& f = failures_[key];
  // A new entry starts with count 0, and an expired one restarts. With a 5-minute window, a
  // failure 6 minutes after the first counts as 1 again.
  if (f.count == 0 || now - f.since > limits_.window) {
    f.count = 0;
    f.since = now;
  }
  ++f.count;
}

void LoginGuard::ClearFailures(const std::string& account, std::uint32_t source) {
  std::lock_guard<std::mutex> lock(failuresMutex_);
  failures_.erase({account, source});
}

bool LoginGuard::NextSource(std::uint32_t& out) const {
  if (running_ >= limits_.concurrentChecks) return false;
  const Source* best = nullptr;
  for (const auto& entry : sources_) {
    const Source& s = entry.second;
    if (s.waiting == 0 || s.running > 0) continue;
    // Never-served addresses have lastTurn 0 and go first, in arrival order. Others go by the
    // oldest turn: if A was served at turn 3 and B at turn 5, A is next. Addresses with a check
    // running are skipped.
    if (!best || s.lastTurn < best->lastTurn || (s.lastTurn == best->lastTurn && s.arrival < best->arrival)) {
      best = &s;
      out = entry.first;
    }
  }
  return best != nullptr;
}

bool LoginGuard::BeginCheck(std::uint32_t source) {
  std::unique_lock<std::mutex> lock(turnMutex_);
  if (shutdown_) return false;
  const auto inserted = sources_.try_emplace(source);
  Source& s = inserted.first->second;
  if (inserted.second) s.arrival = ++arrivals_;
  if (s.waiting >= limits_.queuedPerSource) return false;  // a fresh entry never gets here
  ++s.waiting;
  turnChanged_.wait(lock, [&] {
    std::uint32_t next = 0;
    return shutdown_ || (NextSource(next) && next == source);
  });
  --s.waiting;  // s stays in the table while it has a check waiting or running
  if (shutdown_) {
    if (s.waiting == 0 && s.running == 0) sources_.erase(source);
    turnChanged_.notify_all();
    return false;
  }
  ++s.running;
  ++running_;
  s.lastTurn = ++turns_;
  turnChanged_.notify_all();  // another address may take a slot still free
  return true;
}

void LoginGuard::EndCheck(std::uint32_t source) {
  {
    std::lock_guard<std::mutex> lock(turnMutex_);
    const auto it = sources_.find(source);
    if (it != sources_.end()) {
      --it->second.running;
      if (it->second.waiting == 0 && it->second.running == 0) sources_.erase(it);
    }
    --running_;
  }
  turnChanged_.notify_all();
}

void LoginGuard::Shutdown() {
  {
    std::lock_guard<std::mutex> lock(turnMutex_);
    shutdown_ = true;
  }
  turnChanged_.notify_all();
}

}  // namespace kv::station
