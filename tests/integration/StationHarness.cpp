/*
 * Runs the station integration tests' shared rig and client side. StationRig writes the test
 * accounts, starts an in-process station on loopback with system-chosen ports, and keeps its log
 * lines under a mutex so they can be printed when a test fails. StationClient performs the
 * client's start-up one exchange at a time. Each exchange stores what later ones send: Login keeps
 * the session ticket and station list, Hints the login number, StationLogin the push port.
 * ClientWindow uses those values to open the UDP push link and run pushes through the update
 * cycle. The free functions bind sockets to other loopback addresses and compare a client store
 * with the station's simulated market.
 */
#include "StationHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "analysis/Merge.h"
#include "app/ServerReplies.h"
#include "base/Number.h"
#include "feed/OpeningData.h"
#include "market/Catalogue.h"
#include "market/RecordCodec.h"
#include "net/ClientVersion.h"
#include "net/ServerFields.h"
#include "platform/DateTime.h"
#include "server/MarketFeed.h"

namespace kv::stationtest {

// Every StationRig writes these accounts into its accounts file, so any test can log in with them.
const TestAccount kTrader1{"trader01", "交易员甲", "pass1234"};
const TestAccount kTrader2{"trader_02", "交易员乙", "word5678"};

// The array is function-local static, so the returned reference stays valid; the rig's constructor
// keeps pointers to it. The index is not checked.
const TestAccount& Guest(int i) {
  static const TestAccount guests[kGuests] = {
      {"guest01", "来宾一", "guest-pw1"}, {"guest02", "来宾二", "guest-pw2"}, {"guest03", "来宾三", "guest-pw3"},
      {"guest04", "来宾四", "guest-pw4"}, {"guest05", "来宾五", "guest-pw5"}, {"guest06", "来宾六", "guest-pw6"},
      {"guest07", "来宾七", "guest-pw7"}, {"guest08", "来宾八", "guest-pw8"},
  };
  return guests[i];
}

StationRig::StationRig(const Tune& tune)
    : log_([this](const std::string& line) {
        std::lock_guard<std::mutex> lock(logMutex_);
        lines_.push_back(line);
      }) {
  station::StationOptions o;
  o.host = "127.0.0.1";
  // Port 0 lets the system choose a free port; tests read the real ports back through Service().
  o.loginPort = 0;
  o.dataPort = 0;
  o.pushPort = 0;
  o.controlPort = -1;
  o.stations = 2;
  o.accountsFile = dir_.Path() + "accounts.txt";
  o.hashCost = station::HashCost::kMinimal;
  o.market.sim.seed = 11;
  o.market.sim.historyDays = 2;
  o.market.sim.warrants = 40;
  ParseDate(kRigDate, o.market.sim.date);
  o.market.speed = 1;
  // 15 * 3600 + 30 * 60 = 55800 seconds into the day, which is 15:30.
  o.market.startSecond = 15 * 3600 + 30 * 60;
  o.pushIntervalMs = 100;
  o.linkTestSec = 60;
  o.statsSec = 3600;
  // The tune runs after every default is set, so anything it assigns wins.
  if (tune) tune(o);

  station::StartCrypto();
  // The book always hashes at minimal cost, even when tune raises o.hashCost, so the test
  // accounts' own password checks stay fast.
  station::AccountBook book(station::HashCost::kMinimal);
  std::string error;
  std::vector<const TestAccount*> accounts{&kTrader1, &kTrader2};
  for (int i = 0; i < kGuests; ++i) accounts.push_back(&Guest(i));
  // EXPECT rather than ASSERT lets construction go on after a failure; callers check Started()
  // before using Service().
  for (const TestAccount* a : accounts) EXPECT_TRUE(book.Put(a->name, a->display, a->password, &error)) << error;
  // The file is saved before Start, so the accounts are in place when the service starts.
  EXPECT_TRUE(book.Save(o.accountsFile, &error)) << error;

  service_ = station::StationService::Start(o, log_, &error);
  EXPECT_TRUE(service_) << error;
}

StationRig::~StationRig() {
  if (service_) service_->Stop(false);
  // The log is printed only when the running test already has a failure, after the service has
  // stopped.
  if (::testing::Test::HasFailure()) std::fprintf(stderr, "---- station log ----\n%s", LogText().c_str());
}

std::string StationRig::LogText() const {
  std::lock_guard<std::mutex> lock(logMutex_);
  std::string out;
  for (const std::string& line : lines_) out += line + "\n";
  return out;
}

// ---- StationClient ---------------------------------------------------------------------------------

StationClient::StationClient(StationRig& rig, const std::string& folder) : appFolder(folder), rig_(rig) {}

bool StationClient::ConnectLogin() {
  // With a source address the socket is bound there and always connects to 127.0.0.1.
  if (!sourceAddress.empty()) return ConnectFrom(login, sourceAddress, rig_.Service().LoginPort(), false, proto);
  std::string error;
  login.SetProtocol(proto);
  return login.Connect("127.0.0.1", rig_.Service().LoginPort(), kConnTcp, error) == 0;
}

int StationClient::VersionCheck(CNetMsg& msg, const std::string& version) {
  using wire::VersionCheck;
  msg = CNetMsg(VersionCheck::kKind);
  msg.Resize(VersionCheck::kRequestFields);
  msg.Set(VersionCheck::kClientMutex, wire::kClientMutexName);
  msg.Set(VersionCheck::kVersionText, version);
  msg.Set(VersionCheck::kCheckNumber, std::to_string(VersionCheckNumber(version)));
  // -2 marks a send failure, kept apart from whatever RecvMsg returns.
  if (login.SendMsg(msg) != 0) return -2;
  const int rc = login.RecvMsg(msg);
  // Any non-negative result is applied, refusals included; this can change the login connection's
  // per-connection values for later exchanges.
  if (rc >= 0) ApplyVersionReply(msg, versionInfo, &login);
  return rc;
}

int StationClient::Handshake(CNetMsg& msg, const std::string& token) {
  msg = CNetMsg(wire::Handshake::kKind);
  msg.Resize(wire::Handshake::kRequestFields);
  msg.Set(wire::Handshake::kClientToken, token);
  if (login.SendMsg(msg) != 0) return -2;
  const int rc = login.RecvMsg(msg);
  if (rc == wire::Handshake::kAccepted) ApplyHandshakeReply(msg, handshake);
  return rc;
}

int StationClient::Login(const std::string& account, const std::string& password, CNetMsg& msg) {
  using wire::AccountLogin;
  msg = CNetMsg(AccountLogin::kKind);
  msg.Resize(AccountLogin::kRequestFields);
  msg.Set(AccountLogin::kAccount, account);
  msg.Set(AccountLogin::kPassword, password);
  if (login.SendMsg(msg) != 0) return -2;
  const int rc = login.RecvMsg(msg);
  // On a refusal the stored login values are left unchanged.
  if (rc != AccountLogin::kLoggedIn) return rc;
  LoginValues values;
  ApplyLoginReply(msg, values);
  display = values.displayName;
  loginValue = values.realNumber;
  sessionTicket = std::to_string(values.sessionTicket);
  maxLoad = values.maxStationLoad;
  // The station list is replaced on each successful login, not appended to.
  stations.clear();
  for (const StationEntry& e : values.stations) stations.push_back(Listing{e.load, e.name, e.host, e.port});
  return rc;
}

bool StationClient::ConnectStation(int index) {
  if (index < 0 || index >= static_cast<int>(stations.size())) return false;
  std::string error;
  // The index is recorded before connecting, so it stays set even if the connect fails; Hints and
  // ClientWindow read it.
  station = index;
  if (!sourceAddress.empty())
    return ConnectFrom(data, sourceAddress, stations[static_cast<std::size_t>(index)].port, false, proto);
  data.SetProtocol(proto);
  return data.Connect(stations[static_cast<std::size_t>(index)].address, stations[static_cast<std::size_t>(index)].port,
                      kConnTcp, error) == 0;
}

int StationClient::CodeList(CNetMsg& msg, bool* catalogueRead) {
  msg = CNetMsg(wire::CodeList::kKind);
  msg.Resize(wire::CodeList::kRequestFields);
  // The code list goes over the login connection, not the station data connection.
  if (login.SendMsg(msg) != 0) return -2;
  const int rc = login.RecvMsg(msg);
  // Cleared before the result is checked, so any refusal or failure reports false.
  if (catalogueRead) *catalogueRead = false;
  if (rc != wire::kSuccess) return rc;
  CStrList codes;
  codes.Split(msg.Get(wire::CodeList::kCodes), wire::kListSeparator);
  store.codesToLoad.clear();
  for (int i = 0; i < codes.Count(); ++i) store.codesToLoad.push_back(codes.Get(i));
  // The catalogue is read from the reader of the frame just received; with no reader it counts as
  // unread.
  const bool read = login.Reader() && ReadCatalogue(*login.Reader(), store.catalogue);
  if (catalogueRead) *catalogueRead = read;
  return rc;
}

std::string StationClient::LoadOpening() {
  OpeningSession session;
  session.appFolder = appFolder;
  session.displayName = display;
  session.loginValue = loginValue;
  NullProgress progress;
  return LoadOpeningData(store, data, session, progress);
}

int StationClient::Hints(const std::string& newest, CNetMsg& msg) {
  using wire::HintExchange;
  msg = CNetMsg(HintExchange::kKind);
  msg.Resize(HintExchange::kRequestFields);
  // The station name is empty until ConnectStation has chosen one.
  msg.Set(HintExchange::kStationName, station >= 0 ? stations[static_cast<std::size_t>(station)].name : std::string());
  msg.Set(HintExchange::kNewestHint, newest);
  if (login.SendMsg(msg) != 0) return -2;
  const int rc = login.RecvMsg(msg);
  int number = 0;
  // The range 0 to 65535 fits uint16_t. When parsing fails, the previous login number is kept.
  if (rc == wire::kSuccess && ParseDecimal(msg.Get(HintExchange::kLoginNumber), 0, 65535, number))
    loginNumber = static_cast<std::uint16_t>(number);
  return rc;
}

int StationClient::StationLogin(CNetMsg& msg) {
  using wire::StationLogin;
  msg = CNetMsg(StationLogin::kKind);
  msg.Resize(StationLogin::kRequestFields);
  msg.Set(StationLogin::kSessionTicket, sessionTicket);
  msg.Set(StationLogin::kLoginNumber, std::to_string(loginNumber));
  if (data.SendMsg(msg) != 0) return -2;
  const int rc = data.RecvMsg(msg);
  // The data connection is closed whatever the result; a push port outside 1 to 65535 is not
  // stored.
  data.Close();
  if (rc == wire::kSuccess) ParseDecimal(msg.Get(StationLogin::kPushPort), 1, 65535, pushPort);
  return rc;
}

bool StationClient::StartUp(const TestAccount& account, int stationIndex) {
  CNetMsg msg;
  bool catalogue = false;
  // && stops at the first failed step, and the order matters: StationLogin sends the ticket from
  // Login and the number from Hints. CodeList must also report a readable catalogue.
  const bool ok = ConnectLogin() && VersionCheck(msg, kClientVersionText) == 0 &&
                  Handshake(msg, proto.clientToken) == 0 &&
                  Login(account.name, account.password, msg) == 0 && ConnectStation(stationIndex) &&
                  CodeList(msg, &catalogue) == 0 && catalogue && LoadOpening().empty() && Hints("", msg) == 0 &&
                  StationLogin(msg) == 0;
  // The login connection is closed on success and on failure alike.
  login.Close();
  return ok;
}

// ---- ClientWindow --------------------------------------------------------------------------------------

ClientWindow::ClientWindow(StationClient& c, NewDayOpener* opener)
    : client(c), link(queue), list(c.store), cycle(c.store, list, opener) {
  // The first day is selected before any push arrives.
  cycle.FillDayList();
  cycle.SelectDay(0);
}

ClientWindow::~ClientWindow() {
  // The offline notice goes out before the link closes, while it can still be sent.
  link.SendNotice(NoticeMode::kOffline);
  link.Close();
}

bool ClientWindow::Connect() {
  // Needs a successful StartUp first: station and pushPort come from it, and the link is UDP to
  // the station's address.
  if (client.station < 0) return false;
  const Listing& st = client.stations[static_cast<std::size_t>(client.station)];
  link.SetProtocol(client.proto);
  link.SetLoginNumber(client.loginNumber);
  link.SetStationName(st.name);
  std::string error;
  if (link.Connect(st.address, client.pushPort, kConnUdp, error) != 0) return false;
  if (!link.StartThread(CHqClient::kSelectTimeoutMs)) return false;
  link.SendNotice(NoticeMode::kOnline);
  return true;
}

bool ClientWindow::Next(int timeoutMs, HqPush::Kind* kind, CycleRequests* out) {
  std::unique_ptr<HqPush> p = queue.Take(timeoutMs);
  if (!p) return false;
  if (kind) *kind = p->kind;
  // Records are counted before the push is moved into the cycle.
  if (p->kind == HqPush::Kind::kQuotes) recordsTaken += p->records.size();
  const CycleRequests r = cycle.OnPush(std::move(p));
  if (out) *out = r;
  return true;
}

bool ClientWindow::NextOfKind(HqPush::Kind want, int timeoutMs, CycleRequests* out) {
  // Pushes of other kinds still go through the cycle and are then skipped. The timeout applies to
  // each take, not to the whole wait.
  for (;;) {
    HqPush::Kind kind;
    if (!Next(timeoutMs, &kind, out)) return false;
    if (kind == want) return true;
  }
}

platform::SocketHandle SocketFrom(const std::string& source, int port, bool datagram) {
  platform::Endpoint local, remote;
  if (!platform::ResolveHost(source, local.addr) || !platform::ResolveHost("127.0.0.1", remote.addr))
    return platform::kInvalidSocket;
  remote.port = platform::HostToNet16(static_cast<std::uint16_t>(port));
  // The guard closes the socket on every early return; Release hands it to the caller only when
  // every step succeeded.
  station::SocketHandleGuard s(platform::SocketCreate(datagram));
  if (s.Get() == platform::kInvalidSocket || !platform::SocketBind(s.Get(), local)) return platform::kInvalidSocket;
  // A datagram socket is left unconnected; only TCP connects here.
  if (!datagram && !platform::SocketConnect(s.Get(), remote)) return platform::kInvalidSocket;
  return s.Release();
}

bool ConnectFrom(CMsgSocket& socket, const std::string& source, int port, bool datagram,
                 const ProtocolConstants& proto) {
  station::SocketHandleGuard s(SocketFrom(source, port, datagram));
  platform::Endpoint remote;
  if (s.Get() == platform::kInvalidSocket || !platform::ResolveHost("127.0.0.1", remote.addr)) return false;
  remote.port = platform::HostToNet16(static_cast<std::uint16_t>(port));
  socket.SetProtocol(proto);
  // If Attach fails, the guard closes the socket. On success ownership passes to socket, so the
  // guard lets go.
  if (!socket.Attach(s.Get(), datagram, remote)) return false;
  s.Release();
  return true;
}

bool SendNotice(int port, const std::string& loginNumber, const std::string& mode) {
  CMsgSocket s;
  std::string error;
  // A fresh UDP socket with a system-chosen local address, apart from any client's push link.
  if (s.Connect("127.0.0.1", port, kConnUdp, error) != 0) return false;
  CNetMsg msg(wire::PushNotice::kKind);
  msg.Resize(wire::PushNotice::kRequestFields);
  msg.Set(wire::PushNotice::kLoginNumber, loginNumber);
  msg.Set(wire::PushNotice::kMode, mode);
  return s.SendMsg(msg) == 0;
}

// ---- Comparison ------------------------------------------------------------------------------------------

void ExpectDayMatches(const CHqData& client, const CHqData& station) {
  // Only the station's series are walked, so extra series on the client go unchecked.
  for (const auto& sp : station.series) {
    const CHqSeries& s = *sp;
    const CHqSeries* c = client.FindByCode(s.code);
    ASSERT_NE(c, nullptr) << station.dateText << " " << s.code;
    EXPECT_EQ(c->name, s.name) << s.code;
    EXPECT_FLOAT_EQ(c->prevClose, s.prevClose) << s.code;
    // The client is compared with the station's slot records, not with every record of the series.
    const std::vector<const CHqRecord*> slots = sim::SlotRecords(s);
    ASSERT_EQ(c->records.size(), slots.size()) << station.dateText << " " << s.code;
    for (std::size_t i = 0; i < slots.size(); ++i) {
      const CHqRecord& a = *c->records[i];
      const CHqRecord& b = *slots[i];
      ASSERT_EQ(station::SecondOfDay(a), station::SecondOfDay(b)) << s.code << " record " << i;
      ASSERT_EQ(a.price, b.price) << s.code << " record " << i;
      ASSERT_EQ(a.volume, b.volume) << s.code << " record " << i;
      ASSERT_EQ(a.turnover, b.turnover) << s.code << " record " << i;
      const bool levels = KindCarriesLevels(s.kind);
      for (int side : {kFirstSide, kSecondSide}) {
        // For kinds without levels, the client must hold zero levels on each side.
        ASSERT_EQ(a.LevelCount(side), levels ? b.LevelCount(side) : 0) << s.code << " record " << i;
        for (int k = 0; k < a.LevelCount(side); ++k)
          ASSERT_EQ(a.book.Word(side, k), b.book.Word(side, k)) << s.code << " record " << i << " level " << k;
      }
    }
  }
}

void ExpectStoreMatchesStation(const MarketStore& store, station::StationService& service) {
  // The comparison runs inside Read's callback. An ASSERT failure there returns only from the
  // lambda, which ends the remaining comparison.
  service.Market().Read([&](const sim::MarketSim& sim) {
    for (const std::string& d : sim.DayTexts()) {
      const CHqData* client = store.FindDay(d);
      ASSERT_NE(client, nullptr) << d;
      ExpectDayMatches(*client, *sim.FindDay(d));
    }
  });
}

}  // namespace kv::stationtest
