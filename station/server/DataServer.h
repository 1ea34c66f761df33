// A quote station's data port: the opening-data request (kind 2) with the days and the
// connection's own values, the day data (kind 3) and the station login (kind 4) that gives the
// push port. One client per thread.
#pragma once

#include <cstdint>
#include <string>

#include "net/ProtocolConstants.h"
#include "server/Log.h"
#include "server/MarketFeed.h"
#include "server/Sessions.h"
#include "server/TcpServer.h"

namespace kv::station {

enum : std::uint8_t {
  kDataOpening = 2,
  kDataDay = 3,
  kDataStationLogin = 4,
};

// Results of the last message of a day's data.
enum : std::uint8_t {
  kDayOpen = 1,    // the day goes on; more data later
  kDayClosed = 2,  // the day is over; the client marks it closed
};

class DataServer {
 public:
  DataServer(int station, const ProtocolConstants& proto, MarketFeed& market,
             SessionTable& sessions, StationLog& log);
  ~DataServer();

  bool Start(platform::SocketHandle bound, int pushPort, std::string* error);
  void Stop();
  int Port() const { return server_.Port(); }

 private:
  struct ConnState;
  void Serve(ServerConnection& conn);
  bool OnOpening(ServerConnection& conn, ConnState& st, CNetMsg& msg);
  bool OnDay(ServerConnection& conn, ConnState& st, CNetMsg& msg);
  bool OnStationLogin(ServerConnection& conn, ConnState& st, CNetMsg& msg);

  const int station_;
  const std::string tag_;  // "station N data" for log lines
  const ProtocolConstants proto_;
  MarketFeed& market_;
  SessionTable& sessions_;
  StationLog& log_;
  TcpServer server_;
  int pushPort_ = 0;
};

// The codes of a kind-3 request text ("code HH:MM:SS," or "code,"), in order, each once; malformed
// entries are left out.
std::vector<DayRequestItem> ParseDayRequest(const std::string& text);

}  // namespace kv::station
