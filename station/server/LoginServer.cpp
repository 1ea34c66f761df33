#include "server/LoginServer.h"

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <random>

#include "market/Catalogue.h"
#include "net/ClientVersion.h"
#include "server/TextCodec.h"
#include "server/Wire.h"

namespace kv::station {

namespace {

constexpr char kMutexName[] = "kvex client mutex";

constexpr char kVersionRefusedText[] = "版本校验失败，请重新下载安装岚翎权证！";
constexpr char kUpdateOfferedText[] = "岚翎权证已发布新版本，是否现在升级？";
constexpr char kUpdateRequiredText[] = "岚翎权证已发布新版本，必须升级后才能继续使用！";
constexpr char kAfterUpdateText[] = "升级未能完成，请从网站下载安装最新版本的岚翎权证！";
constexpr char kTokenRefusedText[] = "客户端验证失败，请使用正式发布的岚翎权证！";
constexpr char kAccountTextBad[] = "登陆帐户格式不正确，请重新输入！";
constexpr char kLoginWrongText[] = "登陆帐户或密码错误，请重新输入！";
constexpr char kLoginLockedText[] = "登陆失败次数过多，请五分钟后再试！";
constexpr char kLoginFailedText[] = "服务器暂时无法验证登陆，请稍后再试！";
constexpr char kHandshakeFirstText[] = "请先连接服务器取得运行时数据！";
constexpr char kLoginFirstText[] = "请先登陆岚翎帐户！";
constexpr char kUnknownRequestText[] = "服务器不支持该请求！";
constexpr char kCatalogueFailedText[] = "服务器读取权证数据失败！";

constexpr int kMaxStrikes = 8;        // requests refused on one connection before it is dropped
constexpr int kMaxLoginTries = 5;     // failed logins on one connection before it is dropped
constexpr int kAccountFailures = 5;   // failures of one account within the window lock it
constexpr auto kFailureWindow = std::chrono::minutes(5);
constexpr std::size_t kMaxFailureEntries = 10000;

std::string Trim(const std::string& s) {
  const std::size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return std::string();
  const std::size_t b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}

std::string Join(const std::vector<std::string>& parts, const std::string& sep) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += sep;
    out += parts[i];
  }
  return out;
}

void Wipe(std::string& s) {
  if (!s.empty()) sodium_memzero(&s[0], s.size());
}

std::mt19937_64& ThreadRandom() {
  thread_local std::mt19937_64 gen{(static_cast<std::uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}()};
  return gen;
}

}  // namespace

// ---- HintBoard ------------------------------------------------------------------------------------

HintBoard::HintBoard(std::vector<std::string> lines) {
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) Add(*it);
}

bool HintBoard::Add(const std::string& line) {
  const std::string text = Trim(line);
  if (text.empty() || text.size() > kMaxLine || !IsCleanText(text)) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  lines_.insert(lines_.begin(), text);
  if (lines_.size() > kMaxLines) lines_.resize(kMaxLines);
  return true;
}

std::vector<std::string> HintBoard::NewerThan(const std::string& newest) const {
  const std::string known = Trim(newest);
  std::lock_guard<std::mutex> lock(mutex_);
  const auto at = known.empty() ? lines_.end() : std::find(lines_.begin(), lines_.end(), known);
  return std::vector<std::string>(lines_.begin(), at);
}

// ---- LoginServer ------------------------------------------------------------------------------------

struct LoginServer::ConnState {
  bool handshaken = false;
  std::uint32_t ticket = 0;  // the session of this connection after a login
  std::string account;
  int strikes = 0;
  int loginFailures = 0;
};

LoginServer::LoginServer(LoginConfig config, const ProtocolConstants& proto, AccountBook& accounts,
                         SessionTable& sessions, const std::vector<WarrantInfo>& catalogue,
                         const std::vector<std::string>& codes, Hooks hooks, StationLog& log)
    : config_(std::move(config)),
      proto_(proto),
      accounts_(accounts),
      sessions_(sessions),
      catalogue_(catalogue),
      codeList_(Join(codes, ",")),
      hooks_(std::move(hooks)),
      log_(log),
      hints_(config_.hints),
      server_("login", proto, TcpServer::Limits{}),
      bulletin_(config_.bulletin) {
  server_.log = [this](const std::string& line) { log_.Line(line); };
}

LoginServer::~LoginServer() { Stop(); }

bool LoginServer::Start(platform::SocketHandle bound, std::string* error) {
  return server_.Start(bound, [this](ServerConnection& conn) { Serve(conn); }, error);
}

void LoginServer::Stop() { server_.Stop(); }

void LoginServer::SetUpdateOffer(const UpdateOffer& offer) {
  std::lock_guard<std::mutex> lock(mutex_);
  offer_ = offer;
}

bool LoginServer::SetBulletin(const std::string& text) {
  if (!IsCleanText(text, "`") || text.size() > 1000) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  bulletin_ = text;
  return true;
}

std::string LoginServer::BulletinField() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Height, width, weight, italic, underline, face, colour (0x00BBGGRR), text. Every part is
  // non-empty: the client splits on the backquote and a run of them counts as one.
  return "-12`0`400`0`0`宋体`8388608`" + (bulletin_.empty() ? std::string(" ") : bulletin_);
}

void LoginServer::Serve(ServerConnection& conn) {
  ConnState st;
  // The client keeps the connection alive only while its dialogs are open; afterwards it loads the
  // opening data (minutes on a slow machine) before its hint request comes.
  const int idleMs = std::max(3 * config_.loginKeepAliveSec, 600) * 1000;
  for (;;) {
    CNetMsg msg;
    const int rc = conn.ReadRequest(msg, idleMs);
    if (rc == -3) {
      log_.Line("login: " + conn.PeerText() + " idle, dropped");
      break;
    }
    if (rc == -2) break;  // a broken frame or a client that has gone: nothing more can be read
    if (!Handle(conn, st, msg)) break;
    if (st.strikes >= kMaxStrikes) {
      log_.Line("login: " + conn.PeerText() + " dropped after repeated refused requests");
      break;
    }
  }
}

bool LoginServer::Handle(ServerConnection& conn, ConnState& st, CNetMsg& msg) {
  switch (msg.type) {
    case kLoginVersion:
      return OnVersion(conn, st, msg);
    case kLoginHandshake:
      return OnHandshake(conn, st, msg);
    case kLoginAccount:
      return OnLogin(conn, st, msg);
    case kLoginCodes:
      return OnCodes(conn, st);
    case kLoginHints:
      return OnHints(conn, st, msg);
    case kKeepAlive: {
      CNetMsg reply = MakeReply(kKeepAlive, 0);
      return conn.Reply(reply);
    }
    default: {
      ++st.strikes;
      log_.Printf("login: %s sent unknown kind %d", conn.PeerText().c_str(), msg.type);
      CNetMsg reply = MakeReply(msg.type, 255, kUnknownRequestText);
      return conn.Reply(reply);
    }
  }
}

bool LoginServer::OnVersion(ServerConnection& conn, ConnState& st, CNetMsg& msg) {
  const std::string version = msg.Get(1);
  std::uint64_t check = 0;
  const bool genuine = msg.Get(0) == kMutexName && !version.empty() && version.size() <= 32 &&
                       ParseDecimal(msg.Get(3), 0xFFFFFFFFull, check) &&
                       check == VersionCheckNumber(version);
  if (!genuine) {
    log_.Line("login: " + conn.PeerText() + " version check refused (" + Printable(version) + ")");
    CNetMsg reply = MakeReply(kLoginVersion, 255, kVersionRefusedText);
    conn.Reply(reply);
    return false;  // not this client: nothing it sends next can be trusted
  }

  UpdateOffer offer;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    offer = offer_;
  }
  const int result = offer.level > 0 && version != offer.version ? offer.level : 0;
  CNetMsg reply = MakeReply(kLoginVersion, static_cast<std::uint8_t>(result));
  reply.Set(0, kUpdateOfferedText);
  reply.Set(1, kUpdateRequiredText);
  reply.Set(2, BulletinField());
  // The update window's five texts and its number (the files to download).
  const std::string target = offer.version.empty() ? config_.versionText : offer.version;
  reply.Set(3, "新版本 " + target + ",安装包 2.6MB,发布日期 以网站公告为准,修正若干问题并提高稳定性,升级前请先退出交易软件,3");
  reply.Set(4, "3000");
  reply.Set(5, kAfterUpdateText);
  std::uint8_t c[5];
  reply.Set(15, DrawConnectionConstants(ThreadRandom(), c));
  if (!conn.Reply(reply)) return false;
  // The client switches with its next frame; so do we, both ways.
  conn.Stream().SetConnectionConstants(c[0], c[1], c[2], c[3], c[4]);
  log_.Printf("login: %s version %s, update %d", conn.PeerText().c_str(), Printable(version).c_str(), result);
  (void)st;
  return true;
}

bool LoginServer::OnHandshake(ServerConnection& conn, ConnState& st, CNetMsg& msg) {
  if (msg.Get(0) != proto_.clientToken) {
    ++st.strikes;
    log_.Line("login: " + conn.PeerText() + " handshake with a wrong client token");
    CNetMsg reply = MakeReply(kLoginHandshake, 1, kTokenRefusedText);
    return conn.Reply(reply);
  }
  st.handshaken = true;
  CNetMsg reply = MakeReply(kLoginHandshake, 0);
  reply.Set(0, Join(config_.webPages, ","));
  reply.Set(2, config_.supportMail);
  reply.Set(7, proto_.answerToken);
  reply.Set(8, std::to_string(config_.loginKeepAliveSec));
  reply.Set(9, std::to_string(config_.pushKeepAliveSec));
  reply.Set(10, std::to_string(config_.silenceLimitSec));
  reply.Set(12, Join(config_.titles, ","));
  reply.Set(13, config_.notice);
  reply.Set(20, "登陆帐户应为4到12个字符，请重新输入！");
  reply.Set(21, "登陆密码应为4到16个字符，请重新输入！");
  return conn.Reply(reply);
}

bool LoginServer::MayTry(const std::string& account) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = failures_.find(account);
  if (it == failures_.end()) return true;
  if (std::chrono::steady_clock::now() - it->second.since > kFailureWindow) {
    failures_.erase(it);
    return true;
  }
  return it->second.count < kAccountFailures;
}

void LoginServer::NoteFailure(const std::string& account) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto now = std::chrono::steady_clock::now();
  if (failures_.size() >= kMaxFailureEntries) {
    for (auto it = failures_.begin(); it != failures_.end();)
      it = now - it->second.since > kFailureWindow ? failures_.erase(it) : std::next(it);
    if (failures_.size() >= kMaxFailureEntries) return;  // a flood of names: keep what we track
  }
  Failures& f = failures_[account];
  if (f.count == 0 || now - f.since > kFailureWindow) {
    f.count = 0;
    f.since = now;
  }
  ++f.count;
}

void LoginServer::ClearFailures(const std::string& account) {
  std::lock_guard<std::mutex> lock(mutex_);
  failures_.erase(account);
}

bool LoginServer::OnLogin(ServerConnection& conn, ConnState& st, CNetMsg& msg) {
  std::string account = msg.Get(2);
  std::string password = msg.Get(3);
  msg.Set(3, std::string(password.size(), '\0'));  // the request's copy of the password
  const auto refuse = [&](std::uint8_t result, const char* text, const char* why) {
    Wipe(password);
    log_.Printf("login: %s account %s refused: %s", conn.PeerText().c_str(),
                IsValidAccountName(account) ? account.c_str() : "(not a name)", why);
    CNetMsg reply = MakeReply(kLoginAccount, result, text);
    return conn.Reply(reply);
  };

  if (!st.handshaken) {
    ++st.strikes;
    return refuse(kLoginRefused, kHandshakeFirstText, "no handshake");
  }
  if (!IsValidAccountName(account)) {
    ++st.loginFailures;
    const bool ok = refuse(kLoginBadAccount, kAccountTextBad, "malformed account");
    return ok && st.loginFailures < kMaxLoginTries;
  }
  if (!IsValidPassword(password)) {
    ++st.loginFailures;
    const bool ok = refuse(kLoginBadPassword, kLoginWrongText, "malformed password");
    return ok && st.loginFailures < kMaxLoginTries;
  }
  if (!MayTry(account)) return refuse(kLoginRefused, kLoginLockedText, "too many failures");

  std::string display;
  const AccountBook::Check check = accounts_.Verify(account, password, &display);
  Wipe(password);
  if (check == AccountBook::Check::kFailed) return refuse(kLoginRefused, kLoginFailedText, "check failed");
  if (check != AccountBook::Check::kOk) {
    NoteFailure(account);
    ++st.loginFailures;
    const bool ok = refuse(kLoginBadPassword, kLoginWrongText,
                           check == AccountBook::Check::kUnknownAccount ? "unknown account" : "wrong password");
    return ok && st.loginFailures < kMaxLoginTries;
  }
  ClearFailures(account);

  std::vector<EndedSession> ended;
  const Session session = sessions_.Open(account, display, &ended);
  if (!ended.empty() && hooks_.sessionsEnded) hooks_.sessionsEnded(ended);
  st.ticket = session.ticket;
  st.account = account;

  CNetMsg reply = MakeReply(kLoginAccount, 0);
  reply.Set(0, "");
  reply.Set(1, display);
  reply.Set(2, session.loginValue);
  reply.Set(5, std::to_string(session.ticket));
  reply.Set(8, std::to_string(config_.maxLoad));
  int field = 12;
  if (hooks_.stations) {
    for (const StationListing& s : hooks_.stations())
      reply.Set(field++, std::to_string(s.load) + "," + s.name + "," + s.address + "," + std::to_string(s.port));
  }
  reply.Resize(std::max(reply.Count(), 12));
  log_.Printf("login: %s account %s logged in", conn.PeerText().c_str(), account.c_str());
  return conn.Reply(reply);
}

bool LoginServer::OnCodes(ServerConnection& conn, ConnState& st) {
  if (!st.handshaken || st.ticket == 0) {
    ++st.strikes;
    CNetMsg reply = MakeReply(kLoginCodes, 255, kLoginFirstText);
    return conn.Reply(reply);
  }
  CNetMsg reply = MakeReply(kLoginCodes, 0);
  reply.AddSeveral({"", "", "", codeList_});
  // The catalogue follows the reply inside the same frame.
  CMsgStream& stream = conn.Stream();
  if (stream.SendMsg(reply, false, true) != 0) return false;
  if (!WriteCatalogue(stream.Writer(), catalogue_)) {
    // Cannot happen with the simulator's catalogue; the frame is already started, so the client
    // must not read half a catalogue: end the connection.
    log_.Line(std::string("login: ") + kCatalogueFailedText);
    return false;
  }
  return stream.Flush();
}

bool LoginServer::OnHints(ServerConnection& conn, ConnState& st, CNetMsg& msg) {
  if (!st.handshaken || st.ticket == 0) {
    ++st.strikes;
    CNetMsg reply = MakeReply(kLoginHints, 255, kLoginFirstText);
    return conn.Reply(reply);
  }
  const std::uint16_t number = sessions_.AssignLoginNumber(st.ticket);
  if (number == 0) {
    // The session ended meanwhile (a newer login of the account).
    CNetMsg reply = MakeReply(kLoginHints, 255, kLoginFirstText);
    conn.Reply(reply);
    return false;
  }
  CNetMsg reply = MakeReply(kLoginHints, 0);
  reply.AddSeveral({"", "", "", std::to_string(number)});
  const std::vector<std::string> lines = hints_.NewerThan(msg.Get(3));
  for (const std::string& line : lines) reply.Add(line);
  log_.Printf("login: account %s chose station %s, login number %u, %zu new hints", st.account.c_str(),
              Printable(msg.Get(1)).c_str(), static_cast<unsigned>(number), lines.size());
  return conn.Reply(reply);
}

}  // namespace kv::station
