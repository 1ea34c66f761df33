/*
 * Serves a station's data port, with one thread per connection. Serve reads requests and
 * dispatches on their kind, keeping per-connection state in ConnState. A connection must first
 * pass an opening-data request or a station login, checked against the shared SessionTable. Day
 * data is refused until the opening request has succeeded. Refused and unknown requests add
 * strikes, and kMaxStrikes of them close the connection even when every reply was sent.
 */
#include "server/DataServer.h"

#include <random>
#include <set>

#include "feed/OpeningData.h"
#include "market/SafeNames.h"
#include "base/StrList.h"
#include "net/ServerFields.h"
#include "server/Wire.h"

namespace kv::station {

namespace {

using wire::DayData;
using wire::OpeningRequest;
using wire::StationLogin;

constexpr char kSessionUnknownText[] = "登陆信息已失效，请重新登陆岚翎权证！";
constexpr char kOpeningFirstText[] = "请先发送读取开盘数据请求！";
constexpr char kNoSuchDayText[] = "行情主站没有该交易日的数据！";
constexpr char kUnknownRequestText[] = "行情主站不支持该请求！";

// A request without a session the login server opened; any nonzero result ends the client's load.
constexpr std::uint8_t kSessionRefused = 1;

constexpr int kMaxStrikes = 8;

std::mt19937_64& ThreadRandom() {
  // Each thread owns its generator, so drawing connection values needs no lock. The seed joins two
  // random_device draws into 64 bits.
  thread_local std::mt19937_64 gen{(static_cast<std::uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}()};
  return gen;
}

}  // namespace

// Keeps the first entry for each code and drops later repeats. An entry without a time gets -1 for
// its seconds: "A 09:30:00,B,A," gives A with its parsed seconds and B with -1.
std::vector<DayRequestItem> ParseDayRequest(const std::string& text) {
  std::vector<DayRequestItem> items;
  std::set<std::string> seen;
  for (const RequestEntry& e : ParseRequestText(text)) {
    if (!seen.insert(e.code).second) continue;
    items.push_back(DayRequestItem{e.code, e.hasTime ? e.seconds : -1});
  }
  return items;
}

struct DataServer::ConnState {
  bool opened = false;  // a valid opening-data request came on this connection
  int strikes = 0;
};

DataServer::DataServer(int station, const ProtocolConstants& proto, MarketFeed& market, SessionTable& sessions,
                       TcpServer::Limits limits, int idleMs, StationLog& log)
    : station_(station),
      tag_("station " + std::to_string(station + 1) + " data"),
      proto_(proto),
      market_(market),
      sessions_(sessions),
      log_(log),
      idleMs_(idleMs),
      server_(tag_, proto, limits) {
  server_.log = [this](const std::string& line) { log_.Line(line); };
}

DataServer::~DataServer() { Stop(); }

bool DataServer::Start(platform::SocketHandle bound, int pushPort, std::string* error) {
  pushPort_ = pushPort;
  return server_.Start(bound, [this](ServerConnection& conn) { Serve(conn); }, error);
}

void DataServer::Stop() { server_.Stop(); }

void DataServer::Serve(ServerConnection& conn) {
  ConnState st;
  for (;;) {
    CNetMsg msg;
    const int rc = conn.ReadRequest(msg, idleMs_);
    // Only results below -1 end the loop. A failure whose text is empty ends it without a log
    // line.
    if (rc < -1) {
      const std::string why = ServerConnection::FailureText(rc);
      if (!why.empty()) log_.Line(tag_ + ": " + conn.PeerText() + " dropped: " + why);
      break;
    }
    bool keep = true;
    switch (msg.type) {
      case OpeningRequest::kKind:
        keep = OnOpening(conn, st, msg);
        break;
      case DayData::kKind:
        keep = OnDay(conn, st, msg);
        break;
      case StationLogin::kKind:
        keep = OnStationLogin(conn, st, msg);
        break;
      case wire::kKeepAliveKind: {
        CNetMsg reply = MakeReply(wire::kKeepAliveKind, wire::kSuccess);
        keep = conn.Reply(reply);
        break;
      }
      default: {
        ++st.strikes;
        log_.Printf("%s: %s sent unknown kind %d", tag_.c_str(), conn.PeerText().c_str(), msg.type);
        CNetMsg reply = MakeReply(msg.type, wire::kNotTaken, kUnknownRequestText);
        keep = conn.Reply(reply);
      }
    }
    // A failed reply or the eighth strike closes the connection.
    if (!keep || st.strikes >= kMaxStrikes) break;
  }
}

bool DataServer::OnOpening(ServerConnection& conn, ConnState& st, CNetMsg& msg) {
  if (!sessions_.CheckDataLogin(msg.Get(OpeningRequest::kDisplayName), msg.Get(OpeningRequest::kLoginValue))) {
    ++st.strikes;
    log_.Line(tag_ + ": " + conn.PeerText() + " opening-data request without a valid login");
    CNetMsg reply = MakeReply(OpeningRequest::kKind, kSessionRefused, kSessionUnknownText);
    return conn.Reply(reply);
  }
  st.opened = true;
  conn.MarkEstablished();
  conn.MarkMember();
  const std::vector<std::string> days = market_.DayTexts();
  std::string dayField;
  // The days are joined by the list separator, with none before the first and none after the last.
  for (std::size_t i = 0; i < days.size(); ++i) dayField += (i ? std::string(1, wire::kListSeparator) : "") + days[i];
  CNetMsg reply = MakeReply(OpeningRequest::kKind, wire::kSuccess);
  reply.Set(OpeningRequest::kDays, dayField);
  std::uint8_t c[5];
  reply.Set(OpeningRequest::kConnectionValues, DrawConnectionConstants(ThreadRandom(), c));
  if (!conn.Reply(reply)) return false;
  // The stream takes the new values only after the reply carrying them has been sent, so that
  // reply itself still goes out under the old ones.
  conn.Stream().SetConnectionConstants(c[0], c[1], c[2], c[3], c[4]);
  log_.Line(tag_ + ": " + conn.PeerText() + " opening data, days " + dayField);
  return true;
}

bool DataServer::OnDay(ServerConnection& conn, ConnState& st, CNetMsg& msg) {
  if (!st.opened) {
    ++st.strikes;
    CNetMsg reply = MakeReply(DayData::kKind, wire::kNotTaken, kOpeningFirstText);
    return conn.Reply(reply);
  }
  const std::string date = msg.Get(DayData::kDate);
  const std::vector<DayRequestItem> items = ParseDayRequest(msg.Get(DayData::kCodes));
  std::vector<DayPiece> pieces;
  // A date that fails the text check is treated like an unknown day, without asking the market.
  const DayState state = IsValidDateText(date) ? market_.EncodeDay(date, items, pieces) : DayState::kUnknown;
  if (state == DayState::kUnknown) {
    log_.Line(tag_ + ": " + conn.PeerText() + " asked for unknown day " + Printable(date));
    CNetMsg reply = MakeReply(DayData::kKind, DayData::kDayOpen, kNoSuchDayText);
    return conn.Reply(reply);
  }

  // One frame: for each code a record with its code and count followed by its data, then the end.
  CMsgStream& stream = conn.Stream();
  bool first = true;
  std::size_t whole = 0, bytes = 0;
  for (DayPiece& piece : pieces) {
    CNetMsg head = MakeReply(DayData::kKind, DayData::kMoreData);
    head.Resize(DayData::kCount);
    head.Set(DayData::kCode, piece.code);
    head.Set(DayData::kCount, std::to_string(piece.count));
    // first is true only for the first record. When pieces is empty, the end message below is sent
    // with first still true.
    if (stream.SendMsg(head, false, first) != 0) return false;
    first = false;
    // The raw bytes go straight to the stream's writer after their head record, not as a message
    // field.
    if (!piece.bytes.empty() && !stream.Writer().WriteBytes(piece.bytes.data(), piece.bytes.size())) return false;
    if (piece.count < 0) ++whole;
    bytes += piece.bytes.size();
    // Frees each piece's buffer once it is written, so a long request does not hold every encoded
    // piece until the end.
    std::string().swap(piece.bytes);
  }
  CNetMsg end = MakeReply(DayData::kKind, state == DayState::kClosed ? DayData::kDayClosed : DayData::kDayOpen);
  // The end message's state tells the client whether the day is closed.
  if (stream.SendMsg(end, true, first) != 0) return false;
  log_.Printf("%s: %s day %s: %zu codes (%zu whole day lists), %zu bytes%s", tag_.c_str(), conn.PeerText().c_str(),
              date.c_str(), pieces.size(), whole, bytes, state == DayState::kClosed ? ", closed" : "");
  return true;
}

bool DataServer::OnStationLogin(ServerConnection& conn, ConnState& st, CNetMsg& msg) {
  long long ticket = 0, number = 0;
  // The ticket must fit 32 bits and the login number 16 bits before the casts below. The session
  // table then checks them against this station and the peer's address.
  const bool ok = ParseDecimal(msg.Get(StationLogin::kSessionTicket), FieldRule(0, 0xFFFFFFFFll), ticket) &&
                  ParseDecimal(msg.Get(StationLogin::kLoginNumber), FieldRule(0, 65535), number) &&
                  sessions_.StationLogin(static_cast<std::uint32_t>(ticket), static_cast<std::uint16_t>(number),
                                         station_, conn.Peer().addr);
  if (!ok) {
    ++st.strikes;
    log_.Line(tag_ + ": " + conn.PeerText() + " station login refused");
    CNetMsg reply = MakeReply(StationLogin::kKind, kSessionRefused, kSessionUnknownText);
    return conn.Reply(reply);
  }
  // Unlike the opening request, this does not set st.opened, so day data on this connection is
  // still refused.
  conn.MarkEstablished();
  conn.MarkMember();
  CNetMsg reply = MakeReply(StationLogin::kKind, wire::kSuccess);
  reply.Resize(StationLogin::kPushPort);
  reply.Set(StationLogin::kPushPort, std::to_string(pushPort_));
  log_.Printf("%s: login number %u (%s) logged in, push port %d", tag_.c_str(), static_cast<unsigned>(number),
              sessions_.AccountOf(static_cast<std::uint16_t>(number)).c_str(), pushPort_);
  return conn.Reply(reply);
}

}  // namespace kv::station
