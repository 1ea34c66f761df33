// The logins the station knows. A login (wire::AccountLogin) opens a session with two secrets of
// its own: the ticket (wire::AccountLogin::kSessionTicket) and the login value
// (wire::AccountLogin::kLoginValue, a real number); the hint exchange gives it a login number. The
// quote stations accept the opening-data request only with the display name and login value of a
// session, the station login only with a ticket and login number that belong together, and push
// notices only for login numbers that logged in to that station, and only from the address that
// made that station login.
//
// Why the address: the client keeps its login number in 16 bits and sends it in the clear in every
// notice, so the number alone cannot be a secret (a stranger could try all 65535). It is drawn at
// random anyway, so that one client's number tells nothing of another's.
// A second login of the same account ends the first session: its push clients are sent away.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace kv::station {

struct Session {
  std::string account;
  std::string display;        // GBK
  std::uint32_t ticket = 0;   // wire::AccountLogin::kSessionTicket
  std::string loginValue;     // wire::AccountLogin::kLoginValue, "%.5f" form
  std::uint16_t loginNumber = 0;  // 0 until the hint exchange
  int station = -1;           // the quote station of the station login, -1 before it
  std::uint32_t stationAddress = 0;  // the address (network order) the station login came from
  std::chrono::steady_clock::time_point lastUse;
};

// A session that a newer login of its account replaced.
struct EndedSession {
  std::uint16_t loginNumber = 0;
  int station = -1;
};

class SessionTable {
 public:
  // maxSessions bounds the table; when full, the least recently used session is dropped. The
  // secrets come from libsodium's generator: StartCrypto must have succeeded.
  explicit SessionTable(std::size_t maxSessions = 4096);

  // Opens a session for the account; the account's earlier sessions end and are returned.
  Session Open(const std::string& account, const std::string& display, std::vector<EndedSession>* ended);
  // The session's login number, given on first call; 0 for an unknown ticket.
  std::uint16_t AssignLoginNumber(std::uint32_t ticket);
  // True when a session has this display name and login value.
  bool CheckDataLogin(const std::string& display, const std::string& loginValue);
  // True when the ticket and login number belong to one session; it is then bound to station and
  // to the address the station login came from.
  bool StationLogin(std::uint32_t ticket, std::uint16_t loginNumber, int station, std::uint32_t address);
  // True when the login number belongs to a session bound to station and from is its address.
  bool AcceptsNotice(std::uint16_t loginNumber, int station, std::uint32_t from);
  // The account name of a login number, for log lines; empty when unknown.
  std::string AccountOf(std::uint16_t loginNumber) const;
  std::size_t Size() const;

 private:
  std::map<std::uint32_t, Session>::const_iterator FindByNumber(std::uint16_t loginNumber) const;
  std::map<std::uint32_t, Session>::iterator Erase(std::map<std::uint32_t, Session>::iterator it);
  void Touch(Session& s) { s.lastUse = std::chrono::steady_clock::now(); }

  const std::size_t maxSessions_;
  mutable std::mutex mutex_;
  std::map<std::uint32_t, Session> byTicket_;
  std::map<std::uint16_t, std::uint32_t> byNumber_;  // login number to ticket
};

}  // namespace kv::station
