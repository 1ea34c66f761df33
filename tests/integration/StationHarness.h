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

#include "market/HqData.h"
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

  bool ConnectLogin();
  int VersionCheck(CNetMsg& reply, const std::string& version);
  int Handshake(CNetMsg& reply, const std::string& token);
  // On result 0 the login values are kept (display name, real number, field 5, station list).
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

  CMsgSocket login;
  CMsgSocket data;
  MarketStore store;
  std::string appFolder;
  std::string display;
  double loginValue = 0;
  std::string field5;
  int maxLoad = 0;
  std::vector<Listing> stations;
  int station = -1;
  std::uint16_t loginNumber = 0;
  int pushPort = 0;

 private:
  StationRig& rig_;
};

// The push link as the client runs it, without the window: notices out, pushed messages in.
class PushLink {
 public:
  PushLink(int port, std::uint16_t loginNumber);
  bool Open() const { return ok_; }
  bool Notice(int mode);
  // One message: its receive result, or -3 when nothing came within timeoutMs.
  int Receive(CNetMsg& msg, int timeoutMs);
  // The records of a kind-100 message just received, merged into the store's day on show; the
  // number merged, or -1 when the message is for another day or a record could not be read.
  int MergeQuotes(const CNetMsg& msg, MarketStore& store);

  CMsgSocket socket;

 private:
  std::uint16_t loginNumber_;
  bool ok_ = false;
};

// Compares a client's day table with the station's day of the same date: every day list of the
// station is there with the station's slot records (times, prices, volumes, turnovers, levels).
void ExpectDayMatches(const CHqData& client, const CHqData& station);
// Every day of the station against the store.
void ExpectStoreMatchesStation(const MarketStore& store, station::StationService& service);

}  // namespace kv::stationtest
