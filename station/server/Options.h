// The station's command line.
#pragma once

#include <string>

#include "server/Accounts.h"
#include "server/MarketFeed.h"

namespace kv::station {

constexpr int kMaxStations = 8;

struct StationOptions {
  std::string host = "127.0.0.1";  // address the servers listen on
  std::string publicHost;          // address the station list gives; empty: host (127.0.0.1 for 0.0.0.0)
  int loginPort = 7381;            // 0: a free port, reported at start
  int dataPort = 7382;             // of station 1; station k adds 2(k - 1); 0: free ports
  int pushPort = 7383;             // likewise
  int controlPort = -1;            // loopback control port; -1 none, 0 a free port
  int stations = 2;

  std::string accountsFile = "kvex-accounts.txt";
  std::string hintsFile;           // GBK text, newest hint first; empty: the built-in hints
  std::string protocolFile;        // the clients' ini\protocol.cfg overrides; empty: built-in values

  MarketOptions market;
  int pushIntervalMs = 1000;       // one quote batch per interval
  int linkTestSec = 10;
  int keepAliveSec = 60;           // the clients' keep-alive interval (login connection and push link)
  int silenceLimitSec = 180;       // the clients' silence limit on the push link
  int spreadMs = 3000;             // spread time of a new trading day
  int autoNewDaySec = 0;           // real seconds after the close until the next day; 0: on command
  int maxLoad = 500;               // online clients a station takes, and the load the client accepts
  int statsSec = 10;               // push figures in the log every so often

  // What one peer may hold of a TCP port (login server and data ports alike).
  int maxPerAddress = 16;          // connections of one address at once, per port
  int loginIdleMs = 0;             // idle wait on the login connection; 0: three keep-alive
                                   // intervals, at least 10 minutes
  int dataIdleMs = 300000;         // idle wait on a data connection
  int frameMs = 30000;             // a request frame arrives whole within this; a send waits this

  std::string versionText;         // current client version; empty: kvcore's own
  std::string bulletin;            // GBK
  std::string webBase = "https://www.example.com/kvex/";
  std::string supportMail = "support@example.com";

  HashCost hashCost = HashCost::kInteractive;  // not an option: tests and benchmarks lower it

  bool help = false;
  bool addAccount = false;
  std::string addName;
  std::string addDisplay;          // GBK
};

extern const char kStationUsage[];

// Empty on success, else what is wrong (for the user).
std::string ParseOptions(int argc, const char* const* argv, StationOptions& out);

// The ports of station index k (0-based) from the first station's; 0 stays 0.
int StationPort(int firstPort, int k);

}  // namespace kv::station
