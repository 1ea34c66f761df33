/*
 * Builds and runs the whole station. Open starts the pieces in order: libsodium, the protocol
 * override, accounts, hints, market, sessions, the login server, then each station's push and data
 * servers, the login listener, the control port and finally the market thread. MarketLoop ticks at
 * a fixed cadence, hands each tick's datagrams to every push server and counts ticks under
 * tickMutex_ for WaitTicks. Execute parses control command lines into calls on the market, login
 * server and push servers. Stop tears down in the reverse order, with push servers last.
 */
#include "server/StationService.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <sstream>

#include "base/StrList.h"
#include "net/ClientVersion.h"
#include "net/ServerFields.h"
#include "platform/Platform.h"
#include "server/ControlServer.h"
#include "server/PushFrames.h"
#include "server/TextCodec.h"
#include "server/Wire.h"
#include "sim/SimClock.h"

namespace kv::station {

namespace {

const char* const kStationNames[kMaxStations] = {"岚翎模拟主站一", "岚翎模拟主站二", "岚翎模拟主站三",
                                                 "岚翎模拟主站四", "岚翎模拟主站五", "岚翎模拟主站六",
                                                 "岚翎模拟主站七", "岚翎模拟主站八"};

const char* const kBuiltinHints[] = {
    "提示：F1一键买入，F2一键卖出，请先在交易设置中录制券商下单程序的操作脚本。",
    "提示：预警可以组合价格、涨跌幅、涨速、成交量和技术指标，满足条件时可自动买卖。",
    "提示：请选择负荷较小的行情主站登陆，行情推送更及时。",
};

constexpr char kDefaultBulletin[] = "欢迎使用岚翎权证！本服务的行情由模拟器生成，仅供演示与测试。";
constexpr char kNotice[] = "模拟行情仅供演示与测试，不构成任何投资建议。";
constexpr std::size_t kMaxHintsFile = 1024 * 1024;

// Splits on any whitespace; a blank line gives an empty vector, which Execute answers with the
// empty-command error.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

// The rest of the line after the first word.
std::string RestOf(const std::string& line) {
  const std::size_t a = line.find_first_not_of(" \t");
  if (a == std::string::npos) return std::string();
  // For "bulletin  Hello world" this returns "Hello world". A line with only one word returns
  // empty.
  const std::size_t b = line.find_first_of(" \t", a);
  if (b == std::string::npos) return std::string();
  const std::size_t c = line.find_first_not_of(" \t", b);
  return c == std::string::npos ? std::string() : line.substr(c);
}

// out is written only when the word parses within lo..hi, so a caller's default survives a failed
// or skipped parse.
bool WordToInt(const std::string& w, int lo, int hi, int& out) {
  long long v = 0;
  if (!ParseDecimal(w, FieldRule(lo, hi), v)) return false;
  out = static_cast<int>(v);
  return true;
}

}  // namespace

std::unique_ptr<StationService> StationService::Start(const StationOptions& options, StationLog& log,
                                                      std::string* error) {
  // On failure Stop(false) tears down whatever Open had started. The destructor's later Stop call
  // then does nothing, because stopped_ is already set.
  std::unique_ptr<StationService> s(new StationService(options, log));
  if (!s->Open(error)) {
    s->Stop(false);
    return nullptr;
  }
  return s;
}

StationService::StationService(const StationOptions& options, StationLog& log)
    : options_(options), log_(log), proto_(ProtocolConstants::Builtin()) {}

StationService::~StationService() { Stop(false); }

bool StationService::Open(std::string* error) {
  // Runs first because the session secrets drawn in SessionTable need libsodium.
  if (!StartCrypto()) {
    if (error) *error = "libsodium cannot start";
    return false;
  }
  const StationOptions& o = options_;
  if (!o.protocolFile.empty()) {
    std::vector<std::string> refused;
    if (!ProtocolConstants::LoadOverride(o.protocolFile, proto_, &refused)) {
      if (error) *error = "cannot read the protocol file " + o.protocolFile;
      return false;
    }
    // A protocol file that reads but has rejected values is fatal, and every rejected name is
    // listed in the error.
    if (!refused.empty()) {
      std::string names;
      for (const std::string& r : refused) names += " " + r;
      if (error) *error = "the protocol file " + o.protocolFile + " has bad values for:" + names;
      return false;
    }
  }
  publicHost_ = !o.publicHost.empty() ? o.publicHost : (o.host.empty() || o.host == "0.0.0.0") ? "127.0.0.1" : o.host;

  accounts_ = std::make_unique<AccountBook>(o.hashCost);
  if (!accounts_->Load(o.accountsFile, error)) return false;
  // An empty account book is only logged; the service still starts.
  if (accounts_->Size() == 0)
    log_.Line("accounts: " + o.accountsFile + " holds no account; add one with --add-account NAME DISPLAY");

  std::vector<std::string> hints;
  if (!o.hintsFile.empty()) {
    std::string bytes;
    if (!platform::ReadWholeFile(o.hintsFile, bytes, kMaxHintsFile)) {
      if (error) *error = "cannot read the hints file " + o.hintsFile;
      return false;
    }
    // The read is capped at kMaxHintsFile (1 MiB); each text line becomes one hint.
    hints = SplitTextLines(bytes);
  } else {
    hints.assign(std::begin(kBuiltinHints), std::end(kBuiltinHints));
  }

  market_ = MarketFeed::Create(o.market, error);
  if (!market_) return false;
  sessions_ = std::make_unique<SessionTable>();

  LoginConfig lc;
  lc.versionText = o.versionText.empty() ? kClientVersionText : o.versionText;
  std::string base = o.webBase;
  if (base.back() != '/') base += '/';
  // In the order of wire::Handshake::WebPage: the home page first, the notice third, the bulletin last.
  for (const char* page : {"", "help.html", "notice.html", "register.html", "forum.html", "bulletin.html"})
    lc.webPages.push_back(base + page);
  lc.supportMail = o.supportMail;
  lc.loginKeepAliveSec = o.keepAliveSec;
  lc.pushKeepAliveSec = o.keepAliveSec;
  lc.silenceLimitSec = o.silenceLimitSec;
  lc.maxLoad = o.maxLoad;
  lc.titles = {"岚翎权证 - 用户登陆", "岚翎权证 - 选择行情主站", "岚翎权证"};  // wire::Handshake::Title
  lc.notice = kNotice;
  lc.hints = hints;
  lc.bulletin = o.bulletin.empty() ? kDefaultBulletin : o.bulletin;
  TcpServer::Limits limits;
  limits.maxPerAddress = o.maxPerAddress;
  limits.frameMs = o.frameMs;
  lc.limits = limits;
  // Without an explicit loginIdleMs, the idle limit is three keep-alives but at least 600 s. With
  // keepAliveSec 60 it is max(180, 600) = 600 s, or 600000 ms; with 300 it is 900000 ms.
  lc.idleMs = o.loginIdleMs > 0 ? o.loginIdleMs : std::max(3 * o.keepAliveSec, 600) * 1000;

  LoginServer::Hooks hooks;
  // Both hooks call back into this object, so they rely on stations_ already being filled when
  // logins arrive.
  hooks.stations = [this] { return Listings(); };
  hooks.sessionsEnded = [this](const std::vector<EndedSession>& ended) { EndSessions(ended); };
  login_ = std::make_unique<LoginServer>(lc, proto_, *accounts_, *sessions_, market_->Catalogue(), market_->Codes(),
                                         hooks, log_);

  for (int k = 0; k < o.stations; ++k) {
    auto st = std::make_unique<QuoteStation>();
    st->name = kStationNames[k];
    PushConfig pc;
    pc.station = k;
    pc.maxClients = o.maxLoad;
    pc.linkTestMs = o.linkTestSec * 1000;
    // A client is dropped one keep-alive after the silence limit. With silenceLimitSec 180 and
    // keepAliveSec 60 this gives 240000 ms.
    pc.expireMs = (o.silenceLimitSec + o.keepAliveSec) * 1000;
    pc.statsMs = o.statsSec * 1000;
    // Every station's fault draws are seeded with the market seed.
    pc.seed = o.market.sim.seed;
    st->push = std::make_unique<PushServer>(pc, proto_, *sessions_, log_);
    st->data = std::make_unique<DataServer>(k, proto_, *market_, *sessions_, limits, o.dataIdleMs, log_);
    const platform::SocketHandle pushSocket = BindSocket(o.host, StationPort(o.pushPort, k), true, error);
    if (pushSocket == platform::kInvalidSocket) return false;
    // The push server starts before the data server because the data server's Start takes the push
    // port.
    if (!st->push->Start(pushSocket, error)) return false;
    const platform::SocketHandle dataSocket = BindSocket(o.host, StationPort(o.dataPort, k), false, error);
    if (dataSocket == platform::kInvalidSocket) return false;
    if (!st->data->Start(dataSocket, st->push->Port(), error)) return false;
    stations_.push_back(std::move(st));
  }

  // The login server starts last: its logins list the stations and may send their clients away.
  const platform::SocketHandle loginSocket = BindSocket(o.host, o.loginPort, false, error);
  if (loginSocket == platform::kInvalidSocket) return false;
  if (!login_->Start(loginSocket, error)) return false;

  if (o.controlPort >= 0) {
    control_ = std::make_unique<ControlServer>([this](const std::string& line) { return Execute(line); }, log_);
    if (!control_->Start(o.controlPort, error)) return false;
  }

  // Unpushable codes are only logged; they do not stop the start.
  const std::vector<std::string> unpushable = market_->UnpushableCodes();
  for (const std::string& code : unpushable)
    log_.Line("market: " + code + " shares its warrant number with a later day list; its quotes are not pushed");

  std::string days;
  for (const std::string& d : market_->DayTexts()) days += " " + d;
  log_.Printf("market: seed %llu, %zu warrants, %zu day lists, days%s, speed %g, clock %s",
              static_cast<unsigned long long>(o.market.sim.seed), market_->Catalogue().size(), market_->Codes().size(),
              days.c_str(), o.market.speed,
              sim::FormatTimeOfDay(static_cast<int>(market_->ClockSecond())).c_str());
  log_.Printf("login server on %s:%d, %zu accounts", o.host.c_str(), login_->Port(), accounts_->Size());
  for (std::size_t k = 0; k < stations_.size(); ++k)
    log_.Printf("station %zu: data port %d, push port %d (UDP), listed as %s", k + 1, stations_[k]->data->Port(),
                stations_[k]->push->Port(), publicHost_.c_str());
  if (control_) log_.Printf("control port 127.0.0.1:%d", control_->Port());

  // Started only after every server is up, so the first tick has push servers to deliver to.
  marketThread_ = std::thread([this] { MarketLoop(); });
  return true;
}

void StationService::Stop(bool farewell) {
  // Only the first call proceeds, whether it comes from Stop, Start's failure path or the
  // destructor.
  if (stopped_.exchange(true)) return;
  if (farewell) {
    int sent = 0;
    // A code of 0 for the login number means every client of every station.
    for (auto& st : stations_) sent += st->push->Kick(wire::PushSentAway::kStationClosed, 0);
    if (sent > 0) log_.Printf("sent %d clients away: the station closes", sent);
  }
  // Push servers stop only after the market thread is joined, because that thread calls Deliver
  // and Housekeeping on them until it exits.
  if (control_) control_->Stop();
  if (login_) login_->Stop();
  for (auto& st : stations_) st->data->Stop();
  {
    std::lock_guard<std::mutex> lock(tickMutex_);
    // Set under tickMutex_ so that the wait predicates in MarketLoop and WaitTicks cannot miss it
    // between their check and their wait.
    stopping_ = true;
  }
  tickChanged_.notify_all();
  if (marketThread_.joinable()) marketThread_.join();
  for (auto& st : stations_) st->push->Stop();
}

void StationService::MarketLoop() {
  using Clock = std::chrono::steady_clock;
  const auto interval = std::chrono::milliseconds(options_.pushIntervalMs);
  auto next = Clock::now() + interval;
  bool closedSeen = false;
  auto closedAt = Clock::now();
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(tickMutex_);
      // wait_until returns the predicate's value: true means stopping, and false means the
      // deadline passed.
      if (tickChanged_.wait_until(lock, next, [this] { return stopping_; })) return;
    }
    // Deadlines step from the previous deadline, not from now, so work time does not stretch the
    // cadence. With 500 ms, ticks aim at 500, 1000, 1500 ms. After a 5 s stall, the next deadline
    // resets to now + 500 ms instead of firing ten overdue ticks.
    next += interval;
    const auto now = Clock::now();
    if (next < now) next = now + interval;  // fell behind (a paused process): no burst of ticks

    const MarketTick tick = market_->Advance();
    // The datagrams are built once per tick and shared by every station.
    const std::vector<std::string> datagrams = BuildQuoteDatagrams(tick, proto_);
    for (auto& st : stations_) {
      st->push->Deliver(datagrams, tick.records);
      st->push->Housekeeping();
    }

    const bool closed = market_->TodayClosed();
    // Edge detection: the closing is logged and closedAt is set only on the first closed tick.
    if (closed && !closedSeen) {
      closedAt = now;
      log_.Line("market: " + tick.date + " closed");
    }
    closedSeen = closed;
    // With autoNewDaySec 60, the first tick at least 60 s after closing starts a new day; 0 turns
    // this off. Resetting closedSeen lets the next closing be logged again.
    if (closed && options_.autoNewDaySec > 0 && now - closedAt >= std::chrono::seconds(options_.autoNewDaySec)) {
      NewDay(options_.spreadMs);
      closedSeen = false;
    }

    {
      std::lock_guard<std::mutex> lock(tickMutex_);
      // Counted only after the tick was delivered, so a WaitTicks that returns true means those
      // ticks' pushes happened.
      ++ticks_;
    }
    tickChanged_.notify_all();
  }
}

bool StationService::WaitTicks(int n) {
  std::unique_lock<std::mutex> lock(tickMutex_);
  // The target is relative to the count at call time. With n = 0 it returns at once, true unless
  // the service is stopping.
  const std::uint64_t target = ticks_ + static_cast<std::uint64_t>(n);
  tickChanged_.wait(lock, [&] { return stopping_ || ticks_ >= target; });
  return !stopping_;
}

std::string StationService::NewDay(int spreadMs) {
  // Serializes the control command's NewDay with the market thread's automatic one.
  std::lock_guard<std::mutex> lock(newDayMutex_);
  const std::string date = market_->NewDay();
  CNetMsg msg = MakeReply(wire::PushNewDay::kKind, wire::kSuccess);
  msg.Set(wire::PushNewDay::kDate, date);
  msg.Set(wire::PushNewDay::kSpreadMs, std::to_string(spreadMs));
  int told = 0;
  // Sums the clients told over all stations.
  for (auto& st : stations_) told += st->push->Broadcast(msg);
  log_.Printf("market: new trading day %s announced to %d clients (spread %d ms)", date.c_str(), told, spreadMs);
  return date;
}

std::vector<StationListing> StationService::Listings() const {
  std::vector<StationListing> out;
  for (const auto& st : stations_)
    out.push_back(StationListing{st->push->Online(), st->name, publicHost_, st->data->Port()});
  return out;
}

void StationService::EndSessions(const std::vector<EndedSession>& ended) {
  for (const EndedSession& e : ended) {
    // Sessions that never made a station login carry station -1 and are skipped, as is any station
    // index outside the list.
    if (e.station < 0 || e.station >= static_cast<int>(stations_.size())) continue;
    // Logged only when a client was actually sent away.
    if (stations_[static_cast<std::size_t>(e.station)]->push->Kick(wire::PushSentAway::kLoggedInElsewhere, e.loginNumber) > 0)
      log_.Printf("login number %u: its account logged in again elsewhere", static_cast<unsigned>(e.loginNumber));
  }
}

int StationService::LoginPort() const { return login_ ? login_->Port() : 0; }
int StationService::ControlPort() const { return control_ ? control_->Port() : 0; }
int StationService::DataPort(int station) const { return stations_[static_cast<std::size_t>(station)]->data->Port(); }
int StationService::PushPort(int station) const { return stations_[static_cast<std::size_t>(station)]->push->Port(); }

std::string StationService::PortsLine() const {
  std::string line = "ports login=" + std::to_string(LoginPort());
  if (control_) line += " control=" + std::to_string(ControlPort());
  for (std::size_t k = 0; k < stations_.size(); ++k)
    line += " station" + std::to_string(k + 1) + "=" + std::to_string(DataPort(static_cast<int>(k))) + "/" +
            std::to_string(PushPort(static_cast<int>(k)));
  return line;
}

// With an empty arg every push server is selected. Otherwise arg is a 1-based station: "2" picks
// stations_[1], and "0" or a number above the station count is refused.
bool StationService::SelectStations(const std::string& arg, std::vector<PushServer*>& out) const {
  out.clear();
  if (arg.empty()) {
    for (const auto& st : stations_) out.push_back(st->push.get());
    return true;
  }
  int k = 0;
  if (!WordToInt(arg, 1, static_cast<int>(stations_.size()), k)) return false;
  out.push_back(stations_[static_cast<std::size_t>(k - 1)]->push.get());
  return true;
}

std::string StationService::Execute(const std::string& line) {
  const std::vector<std::string> w = Words(line);
  if (w.empty()) return "error: empty command (help lists them)";
  const std::string& cmd = w[0];
  const std::string arg1 = w.size() > 1 ? w[1] : std::string();
  const std::string arg2 = w.size() > 2 ? w[2] : std::string();
  std::vector<PushServer*> targets;
  int n = 0;

  if (cmd == "help") return "commands: status, newday [SPREAD_MS], kick CODE [LOGIN_NUMBER], silent SECONDS [STATION], "
                            "drop PERCENT [STATION], corrupt PERCENT [STATION], update LEVEL [VERSION], "
                            "bulletin TEXT, hint TEXT, quote CODE, price CODE VALUE, pause, resume, quit";
  if (cmd == "status") {
    char buf[256];
    std::snprintf(buf, sizeof buf, "ok: day %s %s, %s, %s, %zu accounts, %zu sessions", market_->Today().c_str(),
                  sim::FormatTimeOfDay(static_cast<int>(market_->ClockSecond())).c_str(),
                  market_->TodayClosed() ? "closed" : "open", market_->Paused() ? "paused" : "running",
                  accounts_->Size(), sessions_->Size());
    std::string out = buf;
    for (std::size_t k = 0; k < stations_.size(); ++k)
      out += ", station " + std::to_string(k + 1) + ": " + std::to_string(stations_[k]->push->Online()) + " online";
    return out;
  }
  if (cmd == "newday") {
    int spread = options_.spreadMs;
    // Without an argument the configured spreadMs is used; an argument must be 0 to 600000.
    if (!arg1.empty() && !WordToInt(arg1, 0, 600000, spread)) return "error: newday [SPREAD_MS 0-600000]";
    return "ok: new day " + NewDay(spread);
  }
  if (cmd == "kick") {
    int code = 0, number = 0;
    // An omitted LOGIN_NUMBER leaves number at 0, which makes Kick send away every client; either
    // way the kick runs on every station.
    if (!WordToInt(arg1, wire::PushSentAway::kStationClosed, wire::PushSentAway::kConnectionLost, code) ||
        (!arg2.empty() && !WordToInt(arg2, 1, 65535, number)))
      return "error: kick CODE(0-3) [LOGIN_NUMBER]";
    int sent = 0;
    for (auto& st : stations_) sent += st->push->Kick(code, static_cast<std::uint16_t>(number));
    log_.Printf("control: kick code %d, %d clients sent away", code, sent);
    return "ok: " + std::to_string(sent) + " clients sent away";
  }
  if (cmd == "silent" || cmd == "drop" || cmd == "corrupt") {
    // Silent spells go up to one day (86400 s); drop and corrupt shares are percentages.
    const int hi = cmd == "silent" ? 86400 : 100;
    if (!WordToInt(arg1, 0, hi, n) || !SelectStations(arg2, targets))
      return "error: " + cmd + (cmd == "silent" ? " SECONDS" : " PERCENT(0-100)") + " [STATION]";
    for (PushServer* p : targets) {
      if (cmd == "silent") p->SetSilent(n);
      else if (cmd == "drop") p->SetDropPercent(n);
      else p->SetCorruptPercent(n);
    }
    log_.Printf("control: %s %d on %zu stations", cmd.c_str(), n, targets.size());
    return "ok: " + cmd + " " + std::to_string(n);
  }
  if (cmd == "update") {
    // An omitted VERSION stays an empty string in the offer.
    if (!WordToInt(arg1, wire::VersionCheck::kCurrent, wire::VersionCheck::kUpdateRequired, n) || arg2.size() > 32 ||
        !IsCleanText(arg2, ","))
      return "error: update LEVEL(0-2) [VERSION]";
    UpdateOffer offer;
    offer.level = n;
    offer.version = arg2;
    login_->SetUpdateOffer(offer);
    log_.Printf("control: update level %d%s%s", n, arg2.empty() ? "" : " version ", arg2.c_str());
    return "ok: update " + std::to_string(n);
  }
  if (cmd == "bulletin" || cmd == "hint") {
    std::string gbk;
    // The text is everything after the command word, inner spaces included, converted from UTF-8
    // to GBK.
    if (!Utf8ToGbk(RestOf(line), gbk)) return "error: the text is not UTF-8 that GBK can hold";
    // bulletin replaces the login server's bulletin, while hint adds one to its hints.
    const bool ok = cmd == "bulletin" ? login_->SetBulletin(gbk) : login_->Hints().Add(gbk);
    return ok ? "ok: " + cmd + " set" : "error: " + cmd + " text refused (empty, too long or control characters)";
  }
  if (cmd == "quote" || cmd == "price") {
    const bool trade = cmd == "price";
    // quote takes exactly one argument and price exactly two; extra words are refused.
    if (arg1.empty() || (trade && arg2.empty()) || w.size() > (trade ? 3u : 2u))
      return trade ? "error: price CODE VALUE" : "error: quote CODE";
    if (trade) {
      char* end = nullptr;
      const double price = std::strtod(arg2.c_str(), &end);
      // end must reach the end of the word, so "1.5x" is refused; !(price > 0) also rejects NaN.
      if (!end || *end != '\0' || !(price > 0) || price > 100000) return "error: price CODE VALUE (yuan, above 0)";
      // An empty string means the trade was taken; anything else is the refusal reason.
      const std::string refused = market_->Trade(arg1, price);
      if (!refused.empty()) return "error: " + Printable(refused);
      log_.Printf("control: %s traded at %.3f", Printable(arg1).c_str(), price);
    }
    sim::MarketSim::WarrantQuote q;
    // After a price command this reports the quote as it stands after the trade.
    if (!market_->Quote(arg1, q)) return "error: no warrant " + Printable(arg1);
    char buf[160];
    std::snprintf(buf, sizeof buf, "ok: %s last %.3f close %.3f down %.3f up %.3f", Printable(arg1).c_str(), q.last,
                  q.prevClose, q.down, q.up);
    return buf;
  }
  if (cmd == "pause") {
    market_->Pause();
    return "ok: market paused";
  }
  if (cmd == "resume") {
    market_->Resume();
    return "ok: market running";
  }
  if (cmd == "quit") {
    // Only sets the flag read by QuitRequested; nothing is stopped here.
    quit_ = true;
    return "ok: stopping";
  }
  return "error: unknown command " + Printable(cmd) + " (help lists them)";
}

}  // namespace kv::station
