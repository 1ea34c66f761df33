#include "feed/HqClient.h"

#include <cmath>
#include <cstdio>

#include "base/Number.h"
#include "market/RecordCodec.h"
#include "net/ServerFields.h"
#include "platform/DateTime.h"
#include "platform/Random.h"

namespace kv {

namespace {

constexpr double kSecondsPerDay = 86400.0;
// Date-times are reals: 180 s after a time of day may come out a hair below 180 s.
constexpr double kSecondSlack = 1e-4;


// A decimal field of a push message: the checked number rule with a sign and at most nine digits.
bool ParseDecimal(const std::string& text, int& out) {
  long long v = 0;
  if (!ParseDecimal(text, NumberRule{-999999999, 999999999, true, false, 9}, v)) return false;
  out = static_cast<int>(v);
  return true;
}

std::unique_ptr<HqPush> DecodeQuotes(const CNetMsg& msg, ByteReader& in) {
  double day = 0;
  if (!ParseDate(msg.Get(wire::PushQuotes::kDate), day)) return nullptr;  // no day table can have it
  auto push = std::make_unique<HqPush>();
  push->kind = HqPush::Kind::kQuotes;
  push->day = msg.Get(wire::PushQuotes::kDate);
  const std::string& keys = msg.Get(wire::PushQuotes::kKeys);
  // One record follows per key, in key order; an odd last byte is no key and has no record.
  for (std::size_t i = 0; i + 1 < keys.size(); i += 2) {
    auto r = std::make_unique<CHqRecord>();
    const RecordRead got = ReadRecord(in, day, *r);
    // The rest of the frame is gone: no further record can be read.
    if (got == RecordRead::kFailed) break;
    const int number = WarrantNumberOfKey(static_cast<std::uint8_t>(keys[i]), static_cast<std::uint8_t>(keys[i + 1]));
    // A record whose time names no time of day, or whose key names nothing, was read to keep
    // the stream in step and is dropped.
    if (got != RecordRead::kOk || number < 0) continue;
    push->records.push_back({static_cast<std::uint16_t>(number), std::move(r)});
  }
  if (push->records.empty()) return nullptr;
  return push;
}

}  // namespace

// ---- PushQueue ----------------------------------------------------------------------------------

void PushSink::OnPush(std::unique_ptr<HqPush> push) {
  std::vector<std::unique_ptr<HqPush>> one;
  one.push_back(std::move(push));
  OnPushes(std::move(one));
}

void PushQueue::OnPushes(std::vector<std::unique_ptr<HqPush>> burst) {
  bool added = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (std::unique_ptr<HqPush>& push : burst) {
      if (!push) continue;
      items_.push_back(std::move(push));
      added = true;
    }
  }
  if (!added) return;
  arrived_.notify_all();
  // One wake per burst: the window takes everything waiting on each wake.
  if (wake_) wake_();
}

std::unique_ptr<HqPush> PushQueue::TryTake() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (items_.empty()) return nullptr;
  std::unique_ptr<HqPush> p = std::move(items_.front());
  items_.pop_front();
  return p;
}

std::unique_ptr<HqPush> PushQueue::Take(int timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!arrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !items_.empty(); }))
    return nullptr;
  std::unique_ptr<HqPush> p = std::move(items_.front());
  items_.pop_front();
  return p;
}

std::size_t PushQueue::Size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return items_.size();
}

// ---- CHqClient ----------------------------------------------------------------------------------

CHqClient::CHqClient(PushSink& sink, const LinkClock* clock) : sink_(sink), clock_(clock) {}

// The receive thread calls into this class: it must be gone before this part is.
CHqClient::~CHqClient() { Close(); }

double CHqClient::Now() const { return clock_ ? clock_->Now() : NowDays(); }

void CHqClient::SetKeepAliveInterval(int seconds) {
  if (seconds >= 1) keepAliveSeconds_ = seconds;
}

void CHqClient::SetSilenceLimit(int seconds) {
  if (seconds >= 1) silenceLimitSeconds_ = seconds;
}

int CHqClient::Connect(const std::string& host, int port, int kind, std::string& errorText) {
  const int rc = CMsgSocket::Connect(host, port, kind, errorText);
  if (rc == 0) {
    lastKeepAlive_ = Now();
    SetLastActivity(lastKeepAlive_);
  }
  return rc;
}

bool CHqClient::Open(const PushLinkSetup& setup, std::string& errorText) {
  errorText.clear();
  if (setup.proxyKind != kProxyNone)
    SetProxy(setup.proxyKind, setup.proxyHost, setup.proxyPort, setup.proxyUser, setup.proxyPassword);
  SetLoginNumber(setup.loginNumber);
  SetStationName(setup.stationName);
  SetKeepAliveInterval(setup.keepAliveSeconds);
  SetSilenceLimit(setup.silenceLimitSeconds);
  if (Connect(setup.host, setup.port, kConnUdp, errorText) != 0) return false;
  if (!StartThread(kSelectTimeoutMs)) {
    errorText = kStartThreadFailedText;
    Close();
    return false;
  }
  return true;
}

void CHqClient::SendNotice(NoticeMode mode) {
  const NoticeMode current = noticeMode_.load();
  if (mode == NoticeMode::kLastSent) mode = current;
  if (mode == NoticeMode::kOffline && current == NoticeMode::kOffline) return;
  CNetMsg msg(kPushNotice);
  char number[16];
  std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(loginNumber_));
  msg.Resize(wire::PushNotice::kRequestFields);
  msg.Set(wire::PushNotice::kLoginNumber, number);
  msg.Set(wire::PushNotice::kMode, std::to_string(static_cast<int>(mode)));
  SendMsg(msg, true, true);
  noticeMode_.store(mode);
}

bool CHqClient::CheckLink() {
  const double now = Now();
  if (WholeSecondsBetween(LastActivity(), now) > silenceLimitSeconds_) {
    SetLastActivity(now);
    return false;
  }
  if (WholeSecondsBetween(lastKeepAlive_, now) >= keepAliveSeconds_) {
    SendNotice(NoticeMode::kLastSent);
    lastKeepAlive_ = now;
  }
  return true;
}

int CHqClient::OnReceive(int waitResult) {
  if (waitResult <= 0) return 0;
  std::vector<std::unique_ptr<HqPush>> burst;
  const int r = ReceiveOne(burst);
  if (!burst.empty()) sink_.OnPushes(std::move(burst));
  return r;
}

void CHqClient::ThreadLoop() {
  SeedRandomFromClock();
  SetLastActivity(NowDays());
  std::vector<std::unique_ptr<HqPush>> burst;
  while (IsOpen()) {
    const int ready = WaitReadable(SelectTimeoutMs());
    wakeups_.fetch_add(1, std::memory_order_relaxed);
    // Nothing came within the wait: silence, which the link check measures from last activity.
    if (ready == 0) continue;
    int r = 0;
    if (ready > 0) {
      int taken = 0;
      do {
        r = ReceiveOne(burst);
        if (r > 0) SetLastActivity(NowDays());
      } while (r >= 0 && ++taken < kMaxBurst && WaitReadable(0) > 0);
      if (!burst.empty()) sink_.OnPushes(std::move(burst));
      burst.clear();
    }
    if (ready < 0 || r < 0) {
      if (IsOpen()) OnClose();
      break;
    }
  }
}

int CHqClient::ReceiveOne(std::vector<std::unique_ptr<HqPush>>& burst) {
  const auto arrived = std::chrono::steady_clock::now();
  CNetMsg msg;
  if (RecvMsg(msg, true) == -2) return 0;
  if (msg.type != kPushSentAway && msg.type != kPushNewDay && msg.type != kPushQuotes && msg.type != kPushLinkTest)
    return 0;
  // The records of a quote message are read from this datagram's rest only.
  std::string rest(Buffered(), '\0');
  ByteReader* reader = Reader();
  if (!rest.empty() && (!reader || !reader->ReadBytes(&rest[0], rest.size()))) rest.clear();
  MemoryReader in(std::move(rest));

  bool sentAway = false;
  std::unique_ptr<HqPush> push = Decode(msg, in, stationName_, sentAway);
  if (sentAway) noticeMode_.store(NoticeMode::kOffline);  // the station has forgotten this client: no offline notice
  if (push) {
    push->arrived = arrived;
    burst.push_back(std::move(push));
  }
  return sentAway ? -1 : 1;
}

std::unique_ptr<HqPush> CHqClient::Decode(const CNetMsg& msg, ByteReader& in, const std::string& stationName,
                                          bool& sentAway) {
  sentAway = false;
  switch (msg.type) {
    case kPushSentAway: {
      sentAway = true;
      int code = -1;
      if (!ParseDecimal(msg.Get(wire::PushSentAway::kNoticeCode), code)) return nullptr;
      std::string text = SentAwayText(code, stationName);
      if (text.empty()) return nullptr;
      auto push = std::make_unique<HqPush>();
      push->kind = HqPush::Kind::kSentAway;
      push->text = std::move(text);
      return push;
    }
    case kPushNewDay: {
      double day = 0;
      // The date names a folder of day files: anything but a real date is refused.
      if (!ParseDate(msg.Get(wire::PushNewDay::kDate), day)) return nullptr;
      auto push = std::make_unique<HqPush>();
      push->kind = HqPush::Kind::kNewDay;
      push->day = msg.Get(wire::PushNewDay::kDate);
      int spread = 0;
      push->spreadMs = ParseDecimal(msg.Get(wire::PushNewDay::kSpreadMs), spread) ? spread : 0;
      return push;
    }
    case kPushQuotes:
      return DecodeQuotes(msg, in);
    default:
      return nullptr;
  }
}

// ---- Helpers ------------------------------------------------------------------------------------

int WarrantNumberOfKey(std::uint8_t b0, std::uint8_t b1) {
  if (b0 == 0 || b1 == 0) return -1;
  return b0 * 255 + b1 - 256;
}

void KeyOfWarrantNumber(int number, std::uint8_t& b0, std::uint8_t& b1) {
  // number + 256 = b0 * 255 + b1 with both bytes 1 to 255.
  int q = (number + 256) / 255;
  int r = (number + 256) % 255;
  if (r == 0) {
    q -= 1;
    r = 255;
  }
  b0 = static_cast<std::uint8_t>(q);
  b1 = static_cast<std::uint8_t>(r);
}

long long WholeSecondsBetween(double a, double b) {
  return static_cast<long long>(std::floor((b - a) * kSecondsPerDay + kSecondSlack));
}

std::string SentAwayText(int code, const std::string& stationName) {
  const char* format = nullptr;
  switch (code) {
    case 0: format = "行情主站<%s>已关闭，请重新运行软件选择其它主站登陆！"; break;
    case 1: return "您的帐号在异地登陆，可能密码已泄露，请重新登陆软件并修改密码！";
    case 2: format = "行情主站<%s>出现故障，请重新运行软件选择其它主站登陆！"; break;
    case 3: format = "已经与行情主站<%s>失去连接，请重新运行软件选择其它主站登陆！"; break;
    default: return std::string();
  }
  // The station's name is put in as text, never read as a format.
  const std::string f = format;
  const std::size_t at = f.find("%s");
  return f.substr(0, at) + stationName + f.substr(at + 2);
}

}  // namespace kv
