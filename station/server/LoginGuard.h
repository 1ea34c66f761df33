// What the login server allows before a password is checked.
//
// Failures lock an account for a source address only: result 3 (wire::AccountLogin::kRefused) after
// lockFailures failures of one account from one address within the window. Counting per account
// alone would let anyone who knows an account name lock its trader out from anywhere.
//
// Password checks are slow on purpose (Argon2id) and few run at once, so a stranger sending login
// after login could make every other client wait its turn behind them. Checks are therefore taken
// in turns per source address: one check of an address runs at a time, the next address in line
// is the one served longest ago, and an address with queuedPerSource checks already waiting is
// refused at once, without a check. A flooding address gets its own turns and no more; the other
// addresses keep their speed.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace kv::station {

class LoginGuard {
 public:
  using Clock = std::chrono::steady_clock;

  struct Limits {
    int lockFailures = 5;
    Clock::duration window = std::chrono::minutes(5);
    std::size_t maxTracked = 10000;  // (account, address) pairs kept; the oldest go first
    int concurrentChecks = 2;
    int queuedPerSource = 4;
  };

  LoginGuard() : LoginGuard(Limits{}) {}
  explicit LoginGuard(Limits limits);

  // True when the account has had lockFailures failures from this address within the window.
  bool Locked(const std::string& account, std::uint32_t source);
  void NoteFailure(const std::string& account, std::uint32_t source);
  void ClearFailures(const std::string& account, std::uint32_t source);

  // Waits for this address's turn to run one password check; false at once when the address
  // already has its share waiting, or when the guard is shut down. Every true is followed by
  // EndCheck.
  bool BeginCheck(std::uint32_t source);
  void EndCheck(std::uint32_t source);
  // Wakes every waiting check with false; later BeginChecks fail at once.
  void Shutdown();

 private:
  struct Failures {
    int count = 0;
    Clock::time_point since;
  };
  struct Source {
    int running = 0;
    int waiting = 0;
    std::uint64_t lastTurn = 0;  // 0: not served since it came
    std::uint64_t arrival = 0;   // order of coming, for sources never served
  };

  // The address whose waiting check goes next, or false when none may start now. Under turnMutex_.
  bool NextSource(std::uint32_t& out) const;

  const Limits limits_;

  std::mutex failuresMutex_;
  std::map<std::pair<std::string, std::uint32_t>, Failures> failures_;

  std::mutex turnMutex_;
  std::condition_variable turnChanged_;
  std::map<std::uint32_t, Source> sources_;
  int running_ = 0;
  std::uint64_t turns_ = 0;
  std::uint64_t arrivals_ = 0;
  bool shutdown_ = false;
};

}  // namespace kv::station
