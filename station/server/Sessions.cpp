#include "server/Sessions.h"

#include <cstdio>

namespace kv::station {

SessionTable::SessionTable(std::uint64_t seed, std::size_t maxSessions)
    : maxSessions_(maxSessions < 1 ? 1 : maxSessions), random_(seed ^ 0x9E3779B97F4A7C15ull) {
  // Tickets and login values must not be guessable across runs: mix in real randomness.
  std::random_device device;
  random_.seed(seed ^ (static_cast<std::uint64_t>(device()) << 32 | device()));
}

Session SessionTable::Open(const std::string& account, const std::string& display,
                           std::vector<EndedSession>* ended) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = byTicket_.begin(); it != byTicket_.end();) {
    if (it->second.account == account) {
      if (ended && it->second.loginNumber != 0) ended->push_back({it->second.loginNumber, it->second.station});
      it = byTicket_.erase(it);
    } else {
      ++it;
    }
  }
  while (byTicket_.size() >= maxSessions_) {
    auto oldest = byTicket_.begin();
    for (auto it = byTicket_.begin(); it != byTicket_.end(); ++it)
      if (it->second.lastUse < oldest->second.lastUse) oldest = it;
    byTicket_.erase(oldest);
  }

  Session s;
  s.account = account;
  s.display = display;
  do {
    s.ticket = static_cast<std::uint32_t>(random_() % 2000000000u) + 1;
  } while (byTicket_.count(s.ticket));
  // 1000.00000 to 9999.99999: five decimals that survive the client's "%.5lf" unchanged.
  const unsigned long long v = 100000000ull + random_() % 900000000ull;
  char value[32];
  std::snprintf(value, sizeof value, "%llu.%05llu", v / 100000, v % 100000);
  s.loginValue = value;
  Touch(s);
  byTicket_[s.ticket] = s;
  return s;
}

std::map<std::uint32_t, Session>::iterator SessionTable::FindByNumber(std::uint16_t loginNumber) {
  if (loginNumber == 0) return byTicket_.end();
  for (auto it = byTicket_.begin(); it != byTicket_.end(); ++it)
    if (it->second.loginNumber == loginNumber) return it;
  return byTicket_.end();
}

std::uint16_t SessionTable::AssignLoginNumber(std::uint32_t ticket) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = byTicket_.find(ticket);
  if (it == byTicket_.end()) return 0;
  Touch(it->second);
  if (it->second.loginNumber != 0) return it->second.loginNumber;
  // The table holds fewer sessions than there are numbers, so a free one is always found.
  for (int tries = 0; tries < 65535; ++tries) {
    const std::uint16_t n = nextNumber_;
    nextNumber_ = static_cast<std::uint16_t>(nextNumber_ == 65535 ? 1 : nextNumber_ + 1);
    if (FindByNumber(n) == byTicket_.end()) {
      it->second.loginNumber = n;
      return n;
    }
  }
  return 0;
}

bool SessionTable::CheckDataLogin(const std::string& display, const std::string& loginValue) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& entry : byTicket_) {
    Session& s = entry.second;
    if (s.loginValue == loginValue && s.display == display) {
      Touch(s);
      return true;
    }
  }
  return false;
}

bool SessionTable::StationLogin(std::uint32_t ticket, std::uint16_t loginNumber, int station) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = byTicket_.find(ticket);
  if (it == byTicket_.end() || loginNumber == 0 || it->second.loginNumber != loginNumber) return false;
  it->second.station = station;
  Touch(it->second);
  return true;
}

bool SessionTable::AcceptsNotice(std::uint16_t loginNumber, int station) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = FindByNumber(loginNumber);
  if (it == byTicket_.end() || it->second.station != station) return false;
  Touch(it->second);
  return true;
}

std::string SessionTable::AccountOf(std::uint16_t loginNumber) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& entry : byTicket_)
    if (entry.second.loginNumber == loginNumber && loginNumber != 0) return entry.second.account;
  return std::string();
}

std::size_t SessionTable::Size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return byTicket_.size();
}

}  // namespace kv::station
