// Shared pieces of the station's integration tests: a station started in-process on free loopback
// ports with a few test accounts, and the client's side of start-up and of the push link, built
// from kvcore's client pieces (the message connection, the catalogue reader, the opening-data
// load, the record reader and the merge).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/Session.h"
#include "app/UpdateCycle.h"
#include "display/HqListModel.h"
#include "market/HqData.h"
#include "feed/HqClient.h"
#include "net/MsgSocket.h"
#include "net/NetMsg.h"
#include "server/StationService.h"
#include "support/TempDir.h"

namespace kv::stationtest {

struct TestAccount {
  const char* name;
  const char* display;  // GBK
  const char* password;
};
extern const TestAccount kTrader1;
extern const TestAccount kTrader2;
// Further accounts, for tests that need many logins at once (one session per account).
constexpr int kGuests = 8;
const TestAccount& Guest(int i);  // 0 to kGuests - 1

// A trading day of the simulated calendar (a Thursday) so that every run sees the same market.
constexpr const char* kRigDate = "2026-12-10";

class StationRig {
 public:
  using Tune = std::function<void(station::StationOptions&)>;
  // Starts a station with seed 11, 40 warrants, the test accounts, free ports, 2 history days
  // and the clock at 15:30 (today closed) unless tune changes it. Fails the test when it cannot start.
  explicit StationRig(const Tune& tune = {});
  ~StationRig();

  station::StationService& Service() { return *service_; }
  const std::string& Folder() const { return dir_.Path(); }
  // Every log line so far, one per line.
  std::string LogText() const;
  bool Started() const { return service_ != nullptr; }

 private:
  test::TempDir dir_;
  mutable std::mutex logMutex_;
  std::vector<std::string> lines_;
  station::StationLog log_;
  std::unique_ptr<station::StationService> service_;
};

struct Listing {
  int load = 0;
  std::string name;
  std::string address;
  int port = 0;
};

// The client's start-up against the station, one exchange per call, each returning the receive
// result with the reply left in the given record.
class StationClient {
 public:
  explicit StationClient(StationRig& rig, const std::string& appFolder);

  // From sourceAddress when set (a loopback address such as 127.0.0.2: a peer elsewhere).
  bool ConnectLogin();
  // A reply (any result but a failure) goes through the client's own reading, ApplyVersionReply,
  // which also switches the login connection to the reply's per-connection values.
  int VersionCheck(CNetMsg& reply, const std::string& version);
  // On result 0 the reply goes through ApplyHandshakeReply.
  int Handshake(CNetMsg& reply, const std::string& token);
  // On result 0 the login values are kept as the client's ApplyLoginReply reads them (display
  // name, login value, session ticket, maximum load, station list).
  int Login(const std::string& account, const std::string& password, CNetMsg& reply);
  bool ConnectStation(int index);
  // On result 0 the codes and the catalogue (read from the same frame) go into the store; false
  // in catalogueRead when the catalogue could not be read.
  int CodeList(CNetMsg& reply, bool* catalogueRead);
  // The whole opening-data load over the station data connection; its error text.
  std::string LoadOpening();
  // On result 0 the login number is kept.
  int Hints(const std::string& newest, CNetMsg& reply);
  // On result 0 the push port is kept; the station data connection is closed as the client does.
  int StationLogin(CNetMsg& reply);

  // Steps 7 to 14 with every result checked; true when all went through.
  bool StartUp(const TestAccount& account, int station = 0);

  ProtocolConstants proto = ProtocolConstants::Builtin();  // what the client's sockets speak
  std::string sourceAddress;  // the login and data connections' own address; empty: the system's choice
  CMsgSocket login;
  CMsgSocket data;
  MarketStore store;
  std::string appFolder;
  std::string display;
  double loginValue = 0;
  VersionInfo versionInfo;
  HandshakeSettings handshake;
  std::string sessionTicket;
  int maxLoad = 0;
  std::vector<Listing> stations;
  int station = -1;
  std::uint16_t loginNumber = 0;
  int pushPort = 0;

 private:
  StationRig& rig_;
};

// The client's push side as its main window runs it: the push link's receive thread decodes each
// message into a queue, and the test's thread plays the window, taking every message through the
// update cycle, which merges quotes into the client's store, opens a new day or asks to quit.
class ClientWindow {
 public:
  // After a successful StartUp of client; opener: how a new day is opened (none: ignored).
  explicit ClientWindow(StationClient& client, NewDayOpener* opener = nullptr);
  ~ClientWindow();

  // Connects to the chosen station's push port, starts the receive thread and goes online.
  bool Connect();
  // The next message the link hands over, through the update cycle; false when none came within
  // timeoutMs. kind and out tell what it was and what the window is asked to do.
  bool Next(int timeoutMs, HqPush::Kind* kind = nullptr, CycleRequests* out = nullptr);
  // Takes messages until one of this kind has gone through the cycle.
  bool NextOfKind(HqPush::Kind want, int timeoutMs, CycleRequests* out = nullptr);

  StationClient& client;
  PushQueue queue;
  CHqClient link;
  HqListModel list;
  UpdateCycle cycle;
  std::uint64_t recordsTaken = 0;  // records of the quote messages taken
};

// A socket bound to the loopback address source (the whole of 127/8 is this machine on Linux), so
// that the station sees a peer elsewhere; connected to 127.0.0.1:port for TCP, and sending to it
// for UDP. Invalid when any step fails.
platform::SocketHandle SocketFrom(const std::string& source, int port, bool datagram);
// A message connection over such a socket.
bool ConnectFrom(CMsgSocket& socket, const std::string& source, int port, bool datagram,
                 const ProtocolConstants& proto = ProtocolConstants::Builtin());

// Sends one notice from a socket of its own, as another program could.
bool SendNotice(int port, const std::string& loginNumber, const std::string& mode);

// Compares a client's day table with the station's day of the same date: every day list of the
// station is there with the station's slot records (times, prices, volumes, turnovers, levels).
void ExpectDayMatches(const CHqData& client, const CHqData& station);
// Every day of the station against the store.
void ExpectStoreMatchesStation(const MarketStore& store, station::StationService& service);

}  // namespace kv::stationtest
