// A quote station's data port: the opening-data request with the days and the connection's own
// values, the day data and the station login that gives the push port (net/ServerFields.h). One
// client per thread.
#pragma once

#include <cstdint>
#include <string>

#include "net/ProtocolConstants.h"
#include "server/Log.h"
#include "server/MarketFeed.h"
#include "server/Sessions.h"
#include "server/TcpServer.h"

namespace kv::station {

class DataServer {
 public:
  // idleMs: the wait for a client's next request (from the connection's start until a request
  // shows a login).
  DataServer(int station, const ProtocolConstants& proto, MarketFeed& market, SessionTable& sessions,
             TcpServer::Limits limits, int idleMs, StationLog& log);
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
  const int idleMs_;
  TcpServer server_;
  int pushPort_ = 0;
};

// The codes of a day-data request text ("code HH:MM:SS," or "code,"), in order, each once; malformed
// entries are left out.
std::vector<DayRequestItem> ParseDayRequest(const std::string& text);

}  // namespace kv::station
