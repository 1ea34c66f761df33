/*
 * Runs the login side of the station: each accepted connection gets its own Serve loop, which
 * reads requests until the peer goes away, a handler asks to close, or too many requests are
 * refused. Handle dispatches by message kind. The version check switches the connection's stream
 * constants, and a handshake must succeed before a login is allowed. A login must give the
 * connection a session ticket before the code list or hints are served. Per-connection progress
 * lives in a ConnState on the Serve stack, while the update offer, the bulletin and the
 * quick-refusal counters are shared across threads behind mutex_.
 */
#include "server/LoginServer.h"

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <random>

#include "base/Number.h"
#include "base/StrList.h"
#include "market/Catalogue.h"
#include "net/ClientVersion.h"
#include "server/TextCodec.h"
#include "server/Wire.h"

namespace kv::station {

namespace {

using wire::AccountLogin;
using wire::CodeList;
using wire::Handshake;
using wire::HintExchange;
using wire::VersionCheck;

constexpr char kVersionRefusedText[] = "版本校验失败，请重新下载安装岚翎权证！";
constexpr char kUpdateOfferedText[] = "岚翎权证已发布新版本，是否现在升级？";
constexpr char kUpdateRequiredText[] = "岚翎权证已发布新版本，必须升级后才能继续使用！";
constexpr char kAfterUpdateText[] = "升级未能完成，请从网站下载安装最新版本的岚翎权证！";
constexpr char kTokenRefusedText[] = "客户端验证失败，请使用正式发布的岚翎权证！";
constexpr char kAccountTextBad[] = "登陆帐户格式不正确，请重新输入！";
constexpr char kLoginWrongText[] = "登陆帐户或密码错误，请重新输入！";
constexpr char kLoginLockedText[] = "登陆失败次数过多，请五分钟后再试！";
constexpr char kLoginFailedText[] = "服务器暂时无法验证登陆，请稍后再试！";
constexpr char kLoginBusyText[] = "登陆请求过于频繁，请稍后再试！";
constexpr char kHandshakeFirstText[] = "请先连接服务器取得运行时数据！";
constexpr char kLoginFirstText[] = "请先登陆岚翎帐户！";
constexpr char kUnknownRequestText[] = "服务器不支持该请求！";
constexpr char kCatalogueFailedText[] = "服务器读取权证数据失败！";

constexpr int kMaxStrikes = 8;        // requests refused on one connection before it is dropped
constexpr int kMaxLoginTries = 5;     // failed logins on one connection before it is dropped

// Strips only spaces, not tabs or other whitespace: "  ab " gives "ab", and a string of nothing
// but spaces gives an empty string, which callers treat as no line.
std::string Trim(const std::string& s) {
  const std::size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return std::string();
  const std::size_t b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}

// Puts sep only between parts, so {"a","b"} with "," gives "a,b" and an empty vector gives an
// empty string.
std::string Join(const std::vector<std::string>& parts, const std::string& sep) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += sep;
    out += parts[i];
  }
  return out;
}

// One station of the login reply. No part is empty and none holds the separator, so that the
// client's split gives the four parts back in their places.
std::string StationEntryField(const StationListing& s) {
  CStrList parts;
  parts.Resize(AccountLogin::kStationParts);
  parts.Set(AccountLogin::kStationLoad, std::to_string(s.load));
  parts.Set(AccountLogin::kStationName, s.name);
  parts.Set(AccountLogin::kStationAddress, s.address);
  parts.Set(AccountLogin::kStationPort, std::to_string(s.port));
  return parts.Join(std::string(1, wire::kListSeparator));
}

// Zeroes the bytes in place through libsodium, so the clearing is not optimised away; the length
// stays the same and only the content becomes NUL bytes.
void Wipe(std::string& s) {
  if (!s.empty()) sodium_memzero(&s[0], s.size());
}

// One generator per thread, so connection threads draw connection constants without a lock; its
// 64-bit seed joins two random_device draws, the first shifted into the high half.
std::mt19937_64& ThreadRandom() {
  thread_local std::mt19937_64 gen{(static_cast<std::uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}()};
  return gen;
}

}  // namespace

// ---- HintBoard ------------------------------------------------------------------------------------

HintBoard::HintBoard(std::vector<std::string> lines) {
  // Adds from the oldest up because Add inserts at the top: {"c","b","a"} goes in as a, b, c and
  // ends as {"c","b","a"}. Lines that Add refuses are dropped silently.
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) Add(*it);
}

bool HintBoard::Add(const std::string& line) {
  const std::string text = Trim(line);
  if (text.empty() || text.size() > kMaxLine || !IsCleanText(text)) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  // The newest line goes first; beyond kMaxLines the oldest lines, at the end, are cut off.
  lines_.insert(lines_.begin(), text);
  if (lines_.size() > kMaxLines) lines_.resize(kMaxLines);
  return true;
}

std::vector<std::string> HintBoard::NewerThan(const std::string& newest) const {
  const std::string known = Trim(newest);
  std::lock_guard<std::mutex> lock(mutex_);
  // An unknown newest also yields end(), so such a client gets every line: with {"c","b","a"},
  // newest "b" gives {"c"} and newest "z" gives all three.
  const auto at = known.empty() ? lines_.end() : std::find(lines_.begin(), lines_.end(), known);
  return std::vector<std::string>(lines_.begin(), at);
}

// ---- LoginServer ------------------------------------------------------------------------------------

struct LoginServer::ConnState {
  // Set by an accepted handshake; logins are refused until then.
  bool handshaken = false;
  std::uint32_t ticket = 0;  // the session of this connection after a login
  std::string account;
  // Refused requests on this connection; Serve drops the connection once this reaches kMaxStrikes.
  int strikes = 0;
  // Failed or quickly refused logins; the login handler returns false on the kMaxLoginTries-th
  // one.
  int loginFailures = 0;
};

// codeList_ is joined once here with commas and reused by every code-list reply.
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
      server_("login", proto, config_.limits),
      bulletin_(config_.bulletin) {
  server_.log = [this](const std::string& line) { log_.Line(line); };
}

LoginServer::~LoginServer() { Stop(); }

bool LoginServer::Start(platform::SocketHandle bound, std::string* error) {
  // Every accepted connection runs Serve; the result is whatever server_.Start returns.
  return server_.Start(bound, [this](ServerConnection& conn) { Serve(conn); }, error);
}

void LoginServer::Stop() {
  guard_.Shutdown();  // logins waiting for a password check give up at once
  server_.Stop();
}

void LoginServer::SetUpdateOffer(const UpdateOffer& offer) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Stored under mutex_ because OnVersion reads it from connection threads.
  offer_ = offer;
}

bool LoginServer::SetBulletin(const std::string& text) {
  // Validation needs no lock; a text over 1000 bytes is refused as well, and nothing changes on
  // refusal.
  if (!IsCleanText(text, "`") || text.size() > 1000) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  bulletin_ = text;
  return true;
}

std::string LoginServer::BulletinField() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Every part is non-empty: the client splits on the backquote and a run of them counts as one.
  CStrList parts;
  parts.Resize(VersionCheck::kBulletinParts);
  parts.Set(VersionCheck::kFontHeight, "-12");
  parts.Set(VersionCheck::kFontWidth, "0");
  parts.Set(VersionCheck::kFontWeight, "400");
  parts.Set(VersionCheck::kItalic, "0");
  parts.Set(VersionCheck::kUnderline, "0");
  parts.Set(VersionCheck::kFaceName, "宋体");
  parts.Set(VersionCheck::kTextColour, "8388608");  // 0x00BBGGRR: dark blue
  // An empty bulletin becomes a single space, so that the last part is not empty.
  parts.Set(VersionCheck::kBulletinText, bulletin_.empty() ? std::string(" ") : bulletin_);
  return parts.Join(std::string(1, wire::kBulletinSeparator));
}

void LoginServer::Serve(ServerConnection& conn) {
  ConnState st;
  for (;;) {
    CNetMsg msg;
    // Waits at most idleMs for the next request.
    const int rc = conn.ReadRequest(msg, config_.idleMs);
    if (rc < -1) {  // nothing more can be read
      const std::string why = ServerConnection::FailureText(rc);
      // An empty failure text means nothing worth logging, so the drop is silent.
      if (!why.empty()) log_.Line("login: " + conn.PeerText() + " dropped: " + why);
      break;
    }
    if (!Handle(conn, st, msg)) break;
    // Checked after the handler has replied, so the eighth refused request is still answered
    // before the drop.
    if (st.strikes >= kMaxStrikes) {
      log_.Line("login: " + conn.PeerText() + " dropped after repeated refused requests");
      break;
    }
  }
}

bool LoginServer::Handle(ServerConnection& conn, ConnState& st, CNetMsg& msg) {
  switch (msg.type) {
    case VersionCheck::kKind:
      return OnVersion(conn, msg);
    case Handshake::kKind:
      return OnHandshake(conn, st, msg);
    case AccountLogin::kKind:
      return OnLogin(conn, st, msg);
    case CodeList::kKind:
      return OnCodes(conn, st);
    case HintExchange::kKind:
      return OnHints(conn, st, msg);
    case wire::kKeepAliveKind: {
      CNetMsg reply = MakeReply(wire::kKeepAliveKind, wire::kSuccess);
      return conn.Reply(reply);
    }
    default: {
      // Unknown kinds are answered with their own kind echoed back and counted as a strike, rather
      // than closing at once.
      ++st.strikes;
      log_.Printf("login: %s sent unknown kind %d", conn.PeerText().c_str(), msg.type);
      CNetMsg reply = MakeReply(msg.type, wire::kNotTaken, kUnknownRequestText);
      return conn.Reply(reply);
    }
  }
}

bool LoginServer::OnVersion(ServerConnection& conn, CNetMsg& msg) {
  const std::string version = msg.Get(VersionCheck::kVersionText);
  long long check = 0;
  // Genuine means four things hold. The mutex name matches, and the version text is 1 to 32 bytes.
  // The check number parses as a decimal within the 32-bit unsigned range. That number equals
  // VersionCheckNumber of the version text.
  const bool genuine = msg.Get(VersionCheck::kClientMutex) == wire::kClientMutexName && !version.empty() &&
                       version.size() <= 32 &&
                       ParseDecimal(msg.Get(VersionCheck::kCheckNumber), FieldRule(0, 0xFFFFFFFFll), check) &&
                       check == VersionCheckNumber(version);
  if (!genuine) {
    log_.Line("login: " + conn.PeerText() + " version check refused (" + Printable(version) + ")");
    CNetMsg reply = MakeReply(VersionCheck::kKind, wire::kNotTaken, kVersionRefusedText);
    conn.Reply(reply);
    return false;  // not this client: nothing it sends next can be trusted
  }

  UpdateOffer offer;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The offer is copied so that the reply is built without holding mutex_.
    offer = offer_;
  }
  // An offer applies only to clients not already on its version: with a kUpdateRequired offer for
  // "2.1", a client sending "2.0" gets kUpdateRequired and one sending "2.1" gets kCurrent; an
  // offer whose level is kCurrent gives every client kCurrent.
  const int result = offer.level != VersionCheck::kCurrent && version != offer.version ? offer.level
                                                                                       : VersionCheck::kCurrent;
  CNetMsg reply = MakeReply(VersionCheck::kKind, static_cast<std::uint8_t>(result));
  reply.Set(VersionCheck::kOfferText, kUpdateOfferedText);
  reply.Set(VersionCheck::kRequiredText, kUpdateRequiredText);
  reply.Set(VersionCheck::kBulletin, BulletinField());
  // The update window's five texts and its number (the files to download).
  const std::string target = offer.version.empty() ? config_.versionText : offer.version;
  CStrList window;
  window.AddSeveral({"新版本 " + target, "安装包 2.6MB", "发布日期 以网站公告为准", "修正若干问题并提高稳定性",
                     "升级前请先退出交易软件"});
  window.Set(VersionCheck::kWindowNumber, "3");
  reply.Set(VersionCheck::kUpdateWindow, window.Join(std::string(1, wire::kListSeparator)));
  reply.Set(VersionCheck::kWindowDelay, "3000");
  reply.Set(VersionCheck::kAfterUpdateText, kAfterUpdateText);
  // DrawConnectionConstants fills these five bytes and returns their text for the reply.
  std::uint8_t c[5];
  reply.Set(VersionCheck::kConnectionValues, DrawConnectionConstants(ThreadRandom(), c));
  // If the reply cannot be sent, the constants are not switched and the connection ends.
  if (!conn.Reply(reply)) return false;
  // The client switches with its next frame; so do we, both ways.
  conn.Stream().SetConnectionConstants(c[0], c[1], c[2], c[3], c[4]);
  log_.Printf("login: %s version %s, update %d", conn.PeerText().c_str(), Printable(version).c_str(), result);
  return true;
}

bool LoginServer::OnHandshake(ServerConnection& conn, ConnState& st, CNetMsg& msg) {
  // A wrong token is a strike, not a drop: the reply is sent and the connection stays open, still
  // without a handshake.
  if (msg.Get(Handshake::kClientToken) != proto_.clientToken) {
    ++st.strikes;
    log_.Line("login: " + conn.PeerText() + " handshake with a wrong client token");
    CNetMsg reply = MakeReply(Handshake::kKind, Handshake::kTokenRefused, kTokenRefusedText);
    return conn.Reply(reply);
  }
  st.handshaken = true;
  conn.MarkEstablished();
  const std::string list(1, wire::kListSeparator);
  CNetMsg reply = MakeReply(Handshake::kKind, Handshake::kAccepted);
  reply.Set(Handshake::kWebPages, Join(config_.webPages, list));
  reply.Set(Handshake::kMailAddress, config_.supportMail);
  reply.Set(Handshake::kAnswerToken, proto_.answerToken);
  reply.Set(Handshake::kLoginKeepAlive, std::to_string(config_.loginKeepAliveSec));
  reply.Set(Handshake::kPushKeepAlive, std::to_string(config_.pushKeepAliveSec));
  reply.Set(Handshake::kPushSilenceLimit, std::to_string(config_.silenceLimitSec));
  reply.Set(Handshake::kTitles, Join(config_.titles, list));
  reply.Set(Handshake::kLoginNotice, config_.notice);
  reply.Set(Handshake::kAccountLengthText, "登陆帐户应为4到12个字符，请重新输入！");
  reply.Set(Handshake::kPasswordLengthText, "登陆密码应为4到16个字符，请重新输入！");
  return conn.Reply(reply);
}

void LoginServer::NoteQuickRefusal(QuickRefusal why) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Every refusal is counted even when no line is written; the counts build up until the next
  // line.
  ++quickRefusals_[static_cast<int>(why)];
  const auto now = std::chrono::steady_clock::now();
  if (now - lastRefusalLog_ < std::chrono::seconds(1)) return;
  const int* n = quickRefusals_;
  log_.Printf("login: %d logins refused without a password check: %d malformed, %d of a locked account and "
              "address, %d while their address had its share of checks waiting",
              n[0] + n[1] + n[2], n[0], n[1], n[2]);
  // Reset after each line, so every line reports only the refusals since the previous one: 3
  // malformed and 1 busy log as 4 in all, then go back to zero.
  for (int& count : quickRefusals_) count = 0;
  lastRefusalLog_ = now;
}

bool LoginServer::OnLogin(ServerConnection& conn, ConnState& st, CNetMsg& msg) {
  std::string account = msg.Get(AccountLogin::kAccount);
  std::string password = msg.Get(AccountLogin::kPassword);
  // Overwrites the request's password with NUL bytes of the same length, so only the local copy
  // holds it; that copy is wiped on every path below.
  msg.Set(AccountLogin::kPassword, std::string(password.size(), '\0'));  // the request's copy of the password
  const auto refuse = [&](std::uint8_t result, const char* text, const char* why) {
    Wipe(password);
    // The account is logged only when it is a valid name, so arbitrary client bytes never reach
    // the log.
    log_.Printf("login: %s account %s refused: %s", conn.PeerText().c_str(),
                IsValidAccountName(account) ? account.c_str() : "(not a name)", why);
    CNetMsg reply = MakeReply(AccountLogin::kKind, result, text);
    return conn.Reply(reply);
  };

  // Before a handshake a login counts as a strike but not as a failed login, and the connection
  // stays open.
  if (!st.handshaken) {
    ++st.strikes;
    return refuse(AccountLogin::kRefused, kHandshakeFirstText, "no handshake");
  }
  // Refusals that cost no password check are counted, not logged one by one: they can come fast.
  const auto refuseQuickly = [&](std::uint8_t result, const char* text, QuickRefusal why) {
    Wipe(password);
    NoteQuickRefusal(why);
    // Quick refusals count as failed logins; the fifth one ends the connection once its reply is
    // sent.
    ++st.loginFailures;
    CNetMsg reply = MakeReply(AccountLogin::kKind, result, text);
    return conn.Reply(reply) && st.loginFailures < kMaxLoginTries;
  };
  // Format checks come first and take no check slot. A malformed password gets the wrong-login
  // text, the same text a wrong password gets.
  if (!IsValidAccountName(account))
    return refuseQuickly(AccountLogin::kBadAccount, kAccountTextBad, QuickRefusal::kMalformed);
  if (!IsValidPassword(password))
    return refuseQuickly(AccountLogin::kBadPassword, kLoginWrongText, QuickRefusal::kMalformed);
  const std::uint32_t source = conn.Peer().addr;
  if (guard_.Locked(account, source))
    return refuseQuickly(AccountLogin::kRefused, kLoginLockedText, QuickRefusal::kLocked);
  // BeginCheck takes one of the address's check slots; once it succeeds, every path must call
  // EndCheck for the same address.
  if (!guard_.BeginCheck(source)) return refuseQuickly(AccountLogin::kRefused, kLoginBusyText, QuickRefusal::kBusy);
  // The address's earlier check, which this one waited for, may have been the one that locked.
  if (guard_.Locked(account, source)) {
    guard_.EndCheck(source);
    return refuseQuickly(AccountLogin::kRefused, kLoginLockedText, QuickRefusal::kLocked);
  }

  std::string display;
  const AccountBook::Check check = accounts_.Verify(account, password, &display);
  // The slot is released as soon as the check returns, before any reply is sent.
  guard_.EndCheck(source);
  Wipe(password);
  // A failed check counts against neither the guard nor this connection, and the connection stays
  // open.
  if (check == AccountBook::Check::kFailed) return refuse(AccountLogin::kRefused, kLoginFailedText, "check failed");
  if (check != AccountBook::Check::kOk) {
    // Records the failure with the guard for this account and address, which Locked consults on
    // later attempts.
    guard_.NoteFailure(account, source);
    ++st.loginFailures;
    // Which of account and password was wrong is not told.
    const bool ok = refuse(AccountLogin::kBadPassword, kLoginWrongText,
                           check == AccountBook::Check::kUnknownAccount ? "unknown account" : "wrong password");
    return ok && st.loginFailures < kMaxLoginTries;
  }
  // A success clears the guard's failures for this account and address.
  guard_.ClearFailures(account, source);
  conn.MarkMember();

  std::vector<EndedSession> ended;
  // Opening a session may end earlier sessions; these go to the sessionsEnded hook if one is set.
  const Session session = sessions_.Open(account, display, &ended);
  if (!ended.empty() && hooks_.sessionsEnded) hooks_.sessionsEnded(ended);
  // A nonzero ticket is what lets OnCodes and OnHints serve this connection.
  st.ticket = session.ticket;
  st.account = account;

  CNetMsg reply = MakeReply(AccountLogin::kKind, AccountLogin::kLoggedIn);
  // Sizing to kFirstStation makes the fixed fields exist before the station entries are set, one
  // field each from kFirstStation upward. Without a stations hook the reply ends at that point.
  reply.Resize(AccountLogin::kFirstStation);
  reply.Set(AccountLogin::kDisplayName, display);
  reply.Set(AccountLogin::kLoginValue, session.loginValue);
  reply.Set(AccountLogin::kSessionTicket, std::to_string(session.ticket));
  reply.Set(AccountLogin::kMaxStationLoad, std::to_string(config_.maxLoad));
  int field = AccountLogin::kFirstStation;
  if (hooks_.stations) {
    for (const StationListing& s : hooks_.stations()) reply.Set(field++, StationEntryField(s));
  }
  log_.Printf("login: %s account %s logged in", conn.PeerText().c_str(), account.c_str());
  return conn.Reply(reply);
}

bool LoginServer::OnCodes(ServerConnection& conn, ConnState& st) {
  // The code list needs both a handshake and a login; without them it is a strike and the
  // connection stays.
  if (!st.handshaken || st.ticket == 0) {
    ++st.strikes;
    CNetMsg reply = MakeReply(CodeList::kKind, wire::kNotTaken, kLoginFirstText);
    return conn.Reply(reply);
  }
  CNetMsg reply = MakeReply(CodeList::kKind, wire::kSuccess);
  reply.Resize(CodeList::kCodes);
  reply.Set(CodeList::kCodes, codeList_);
  // The catalogue follows the reply inside the same frame.
  CMsgStream& stream = conn.Stream();
  // A nonzero result from SendMsg ends the connection.
  if (stream.SendMsg(reply, false, true) != 0) return false;
  if (!WriteCatalogue(stream.Writer(), catalogue_)) {
    // Cannot happen with the simulator's catalogue; the frame is already started, so the client
    // must not read half a catalogue: end the connection.
    log_.Line(std::string("login: ") + kCatalogueFailedText);
    return false;
  }
  // Flush sends the reply and catalogue together; its result decides whether the connection stays.
  return stream.Flush();
}

bool LoginServer::OnHints(ServerConnection& conn, ConnState& st, CNetMsg& msg) {
  if (!st.handshaken || st.ticket == 0) {
    ++st.strikes;
    CNetMsg reply = MakeReply(HintExchange::kKind, wire::kNotTaken, kLoginFirstText);
    return conn.Reply(reply);
  }
  // Each hint request asks the session table for a login number for this ticket; 0 means the
  // session is gone.
  const std::uint16_t number = sessions_.AssignLoginNumber(st.ticket);
  if (number == 0) {
    // The session ended meanwhile (a newer login of the account).
    CNetMsg reply = MakeReply(HintExchange::kKind, wire::kNotTaken, kLoginFirstText);
    conn.Reply(reply);
    // Closes the connection, unlike the not-logged-in refusal above, since the ticket no longer
    // names a session.
    return false;
  }
  CNetMsg reply = MakeReply(HintExchange::kKind, wire::kSuccess);
  reply.Resize(HintExchange::kFirstHint);
  reply.Set(HintExchange::kLoginNumber, std::to_string(number));
  // Only hints newer than the client's newest are sent, one per field from kFirstHint.
  const std::vector<std::string> lines = hints_.NewerThan(msg.Get(HintExchange::kNewestHint));
  int field = HintExchange::kFirstHint;
  for (const std::string& line : lines) reply.Set(field++, line);
  log_.Printf("login: account %s chose station %s, login number %u, %zu new hints", st.account.c_str(),
              Printable(msg.Get(HintExchange::kStationName)).c_str(), static_cast<unsigned>(number), lines.size());
  return conn.Reply(reply);
}

}  // namespace kv::station
