/*
 * Keeps the station's sessions in two maps under one mutex: byTicket_ holds each session under its
 * ticket, and byNumber_ maps a login number back to its ticket. Open creates a session and ends
 * the account's earlier ones. AssignLoginNumber then gives it a number, StationLogin binds it to a
 * station and address, and AcceptsNotice checks push notices against that binding. Erase is the
 * only removal path, so the two maps stay in step.
 */
#include "server/Sessions.h"

#include <sodium.h>

#include <cstdio>

namespace kv::station {

// Tickets, login values and login numbers come from the system's secure generator: a client sees
// its own, and they must tell nothing about anyone else's.
SessionTable::SessionTable(std::size_t maxSessions) : maxSessions_(maxSessions < 1 ? 1 : maxSessions) {}

Session SessionTable::Open(const std::string& account, const std::string& display,
                           std::vector<EndedSession>* ended) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Every earlier session of the account is removed, but only those that already had a login
  // number are reported back, since only those can have push clients to send away.
  for (auto it = byTicket_.begin(); it != byTicket_.end();) {
    if (it->second.account == account) {
      if (ended && it->second.loginNumber != 0) ended->push_back({it->second.loginNumber, it->second.station});
      it = Erase(it);
    } else {
      ++it;
    }
  }
  // The least recently used sessions are evicted until there is room for one more. These evictions
  // are not reported in ended.
  while (byTicket_.size() >= maxSessions_) {
    auto oldest = byTicket_.begin();
    for (auto it = byTicket_.begin(); it != byTicket_.end(); ++it)
      if (it->second.lastUse < oldest->second.lastUse) oldest = it;
    Erase(oldest);
  }

  Session s;
  s.account = account;
  s.display = display;
  // Tickets are drawn from 1 to 2000000000 and redrawn while one is taken, so a ticket is never 0
  // and never shared.
  do {
    s.ticket = randombytes_uniform(2000000000u) + 1;
  } while (byTicket_.count(s.ticket));
  // 1000.00000 to 9999.99999: five decimals that survive the client's "%.5lf" unchanged.
  const unsigned long long v = 100000000ull + randombytes_uniform(900000000u);
  char value[32];
  // For example, v = 123456789 gives "1234.56789". The %05 keeps leading zeros, so v = 100000001
  // gives "1000.00001".
  std::snprintf(value, sizeof value, "%llu.%05llu", v / 100000, v % 100000);
  s.loginValue = value;
  Touch(s);
  byTicket_[s.ticket] = s;
  return s;
}

std::map<std::uint32_t, Session>::iterator SessionTable::Erase(std::map<std::uint32_t, Session>::iterator it) {
  if (it->second.loginNumber != 0) byNumber_.erase(it->second.loginNumber);
  return byTicket_.erase(it);
}

std::map<std::uint32_t, Session>::const_iterator SessionTable::FindByNumber(std::uint16_t loginNumber) const {
  const auto n = byNumber_.find(loginNumber);
  // An unknown number and a number whose ticket is gone both come back as byTicket_.end(), which
  // callers test for.
  return n == byNumber_.end() ? byTicket_.end() : byTicket_.find(n->second);
}

std::uint16_t SessionTable::AssignLoginNumber(std::uint32_t ticket) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = byTicket_.find(ticket);
  if (it == byTicket_.end()) return 0;
  Touch(it->second);
  // Repeat calls return the same number; only the first call draws one.
  if (it->second.loginNumber != 0) return it->second.loginNumber;
  // Any of 1 to 65535 (the client keeps 16 bits; 0 means none). The table holds far fewer
  // sessions than there are numbers, so a free one comes after a few draws.
  for (;;) {
    const auto n = static_cast<std::uint16_t>(1 + randombytes_uniform(65535u));
    // The emplace fails when another session already holds the number, and the loop then draws
    // again.
    if (byNumber_.emplace(n, ticket).second) {
      it->second.loginNumber = n;
      return n;
    }
  }
}

bool SessionTable::CheckDataLogin(const std::string& display, const std::string& loginValue) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& entry : byTicket_) {
    Session& s = entry.second;
    // A linear scan that accepts the first session with both values; it refreshes that session's
    // last use.
    if (s.loginValue == loginValue && s.display == display) {
      Touch(s);
      return true;
    }
  }
  return false;
}

bool SessionTable::StationLogin(std::uint32_t ticket, std::uint16_t loginNumber, int station,
                                std::uint32_t address) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = byTicket_.find(ticket);
  if (it == byTicket_.end() || loginNumber == 0 || it->second.loginNumber != loginNumber) return false;
  // A later station login overwrites the binding, so notices are then accepted only for the new
  // station and address.
  it->second.station = station;
  it->second.stationAddress = address;
  Touch(it->second);
  return true;
}

bool SessionTable::AcceptsNotice(std::uint16_t loginNumber, int station, std::uint32_t from) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = FindByNumber(loginNumber);
  if (found == byTicket_.end() || found->second.station != station || found->second.stationAddress != from)
    return false;
  // FindByNumber yields a const iterator, so the session is looked up again by its ticket to
  // update it. The key exists, so operator[] inserts nothing.
  Touch(byTicket_[found->first]);
  return true;
}

std::string SessionTable::AccountOf(std::uint16_t loginNumber) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = FindByNumber(loginNumber);
  return found == byTicket_.end() ? std::string() : found->second.account;
}

std::size_t SessionTable::Size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return byTicket_.size();
}

}  // namespace kv::station
