// The whole service in one object: the market and its thread, the login server, the quote
// stations (data port and push port each) and the control commands. main() runs one; the
// integration tests and the benchmark start one in-process on free ports.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/ProtocolConstants.h"
#include "server/Accounts.h"
#include "server/DataServer.h"
#include "server/LoginServer.h"
#include "server/Log.h"
#include "server/MarketFeed.h"
#include "server/Options.h"
#include "server/PushServer.h"
#include "server/Sessions.h"

namespace kv::station {

class ControlServer;

class StationService {
 public:
  // Loads the accounts and hints, builds the market and starts every server and the market thread.
  // Null with *error when any of that fails.
  static std::unique_ptr<StationService> Start(const StationOptions& options, StationLog& log, std::string* error);
  ~StationService();
  StationService(const StationService&) = delete;
  StationService& operator=(const StationService&) = delete;

  // Stops everything; with farewell every online client is first sent away with the notice code
  // wire::PushSentAway::kStationClosed.
  void Stop(bool farewell);

  // Runs one control command; the answer line (ASCII).
  std::string Execute(const std::string& line);
  // Set by the quit command.
  bool QuitRequested() const { return quit_.load(); }

  int LoginPort() const;
  int ControlPort() const;
  int Stations() const { return static_cast<int>(stations_.size()); }
  int DataPort(int station) const;
  int PushPort(int station) const;
  // "ports login=... control=... station1=DATA/PUSH ...": what a script reads to find the ports.
  std::string PortsLine() const;

  // Files today as history, starts the next day and announces it to every online client.
  std::string NewDay(int spreadMs);
  // Waits until the market thread has completed n more ticks (each advances the market and
  // pushes what it made); false when the service stopped first.
  bool WaitTicks(int n);

  MarketFeed& Market() { return *market_; }
  PushServer& Push(int station) { return *stations_[static_cast<std::size_t>(station)]->push; }
  SessionTable& Sessions() { return *sessions_; }
  LoginServer& Login() { return *login_; }
  const ProtocolConstants& Protocol() const { return proto_; }

 private:
  struct QuoteStation {
    std::string name;  // GBK
    std::unique_ptr<DataServer> data;
    std::unique_ptr<PushServer> push;
  };

  StationService(const StationOptions& options, StationLog& log);
  bool Open(std::string* error);
  void MarketLoop();
  std::vector<StationListing> Listings() const;
  void EndSessions(const std::vector<EndedSession>& ended);
  // Stations a command names: the one given (1-based) or all.
  bool SelectStations(const std::string& arg, std::vector<PushServer*>& out) const;

  const StationOptions options_;
  StationLog& log_;
  ProtocolConstants proto_;  // set once in Open, before any server starts
  std::string publicHost_;

  std::unique_ptr<AccountBook> accounts_;
  std::unique_ptr<SessionTable> sessions_;
  std::unique_ptr<MarketFeed> market_;
  std::unique_ptr<LoginServer> login_;
  std::vector<std::unique_ptr<QuoteStation>> stations_;
  std::unique_ptr<ControlServer> control_;

  std::thread marketThread_;
  std::mutex tickMutex_;
  std::condition_variable tickChanged_;
  std::uint64_t ticks_ = 0;
  bool stopping_ = false;
  std::atomic<bool> quit_{false};
  std::atomic<bool> stopped_{false};
  std::mutex newDayMutex_;
};

}  // namespace kv::station
