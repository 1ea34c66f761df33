// The quote station's push connection: a message connection over UDP to the station's push port.
// The client announces itself on it (online notice, repeated as keep-alive, offline notice), and
// the station pushes quote updates, the start of a new trading day and notices that send the
// client away.
//
// Threads: the receive thread only receives and decodes. It waits on the socket, takes every
// datagram already queued there, and hands the messages of that burst to a PushSink in one go,
// each decoded into a self-contained HqPush; the window thread takes them from there and
// merges it into the store (UpdateCycle), so no reader of the day lists ever meets a merge half
// done. Notices and the link check run on the window thread; the two threads share only the
// socket (the receive side is the receive thread's, the send side the window thread's) and the
// notice mode.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "market/HqData.h"
#include "base/ByteStream.h"
#include "net/MsgSocket.h"
#include "net/NetMsg.h"
#include "net/ServerFields.h"

namespace kv {

// Message kinds of the push port, by the names the client uses (net/ServerFields.h sets them).
enum : std::uint8_t {
  kPushSentAway = wire::PushSentAway::kKind,
  kPushNewDay = wire::PushNewDay::kKind,
  kPushQuotes = wire::PushQuotes::kKind,
  kPushNotice = wire::PushNotice::kKind,
  kPushLinkTest = wire::PushLinkTest::kKind,
};

// One record as the station pushed it: the number its key names and the decoded record.
struct PushedRecord {
  std::uint16_t number = 0;  // 0 to 65024, matched against CHqSeries::warrantNumber
  std::unique_ptr<CHqRecord> record;
};

// One decoded station message, complete before it leaves the receive thread.
struct HqPush {
  enum class Kind {
    kQuotes,     // day + records, in key order
    kNewDay,     // day + spreadMs
    kSentAway,   // text: the client quits with it
  };
  Kind kind = Kind::kQuotes;
  std::string day;   // "YYYY-MM-DD"
  int spreadMs = 0;
  std::string text;
  std::vector<PushedRecord> records;
  // When its datagram was taken from the socket: the start of the tick-to-screen figure.
  std::chrono::steady_clock::time_point arrived{};
};

// Where the receive thread hands its decoded messages, in the order they arrived.
class PushSink {
 public:
  virtual ~PushSink() = default;
  // Called on the receive thread with the messages of one burst (the datagrams that were waiting
  // together), oldest first; the sink takes them over. Empty entries are skipped.
  virtual void OnPushes(std::vector<std::unique_ptr<HqPush>> burst) = 0;
  // A burst of one.
  void OnPush(std::unique_ptr<HqPush> push);
};

// A thread-safe queue between the receive thread and the window thread. The window is woken by
// the callback given at construction (the Win32 side posts 0x414 there), once per burst that
// brought something, and takes every waiting message with TryTake; messages still waiting when
// the queue goes are freed with it.
class PushQueue : public PushSink {
 public:
  explicit PushQueue(std::function<void()> wake = nullptr) : wake_(std::move(wake)) {}
  void OnPushes(std::vector<std::unique_ptr<HqPush>> burst) override;
  // The oldest waiting message, or none.
  std::unique_ptr<HqPush> TryTake();
  // The oldest message, waiting up to timeoutMs for one; none after the wait.
  std::unique_ptr<HqPush> Take(int timeoutMs);
  std::size_t Size() const;

 private:
  std::function<void()> wake_;
  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<std::unique_ptr<HqPush>> items_;
};

// The clock of the link check, in date-time days; the platform's unless a test gives its own.
class LinkClock {
 public:
  virtual ~LinkClock() = default;
  virtual double Now() const = 0;
};

// The link's keep-alive interval and silence limit until the handshake gives its own.
inline constexpr int kDefaultKeepAliveSeconds = 60;
inline constexpr int kDefaultSilenceLimitSeconds = 180;

// The mode a notice announces. The wire carries the number: 1 online, 0 offline.
enum class NoticeMode : int {
  kOffline = 0,
  kOnline = 1,
  kLastSent = -1,  // the keep-alive: the mode last sent, again
};

// Where the push link goes and what it says there, from the login data and the handshake.
struct PushLinkSetup {
  std::string host;  // the chosen station's address
  int port = 0;      // its push port, 1 to 65535
  int proxyKind = kProxyNone;
  std::string proxyHost;
  int proxyPort = 0;
  std::string proxyUser;
  std::string proxyPassword;
  std::uint16_t loginNumber = 0;  // of the hint reply, sent in every notice
  std::string stationName;        // put into the texts of a dismissal
  int keepAliveSeconds = kDefaultKeepAliveSeconds;  // of the handshake; below 1 keeps the default
  int silenceLimitSeconds = kDefaultSilenceLimitSeconds;
};

// The push link as the live session drives it: CHqClient, or a test's own. Every call comes from
// the window thread.
class PushLink {
 public:
  virtual ~PushLink() = default;
  // Connects to the station's push port and starts the receive thread. False (errorText set when
  // there is a text; the link is closed again) when either fails.
  virtual bool Open(const PushLinkSetup& setup, std::string& errorText) = 0;
  // Sends a notice without waiting for an answer. An offline notice is never sent while the mode
  // last sent is offline (nothing was announced). A failed send is not reported: the silence
  // check covers a dead link.
  virtual void SendNotice(NoticeMode mode) = 0;
  // False when nothing arrived for longer than the silence limit (whole seconds); the silence
  // clock then restarts, so the next false comes a full limit later. Sends the keep-alive when
  // its interval has passed.
  virtual bool CheckLink() = 0;
  // Ends the receive thread and closes the socket; nothing happens on a closed link.
  virtual void Close() = 0;
};

// Life, as the live session runs it: Open (proxy, login number, station name and the handshake's
// values; Connect(station address, push port, kConnUdp); StartThread(kSelectTimeoutMs)), then
// SendNotice(kOnline). CheckLink on every timer tick. At the end SendNotice(kOffline), then Close.
class CHqClient : public CMsgSocket, public PushLink {
 public:
  // The receive thread's readiness wait when Open starts it.
  static constexpr int kSelectTimeoutMs = 1500;
  // A pushed frame travels in one datagram of at most this many bytes.
  static constexpr int kMaxDatagram = 4096;
  // The most datagrams handed over as one burst: a station that never pauses still gets its
  // messages to the window in steps.
  static constexpr int kMaxBurst = 64;

  // clock: none for the platform's clock.
  explicit CHqClient(PushSink& sink, const LinkClock* clock = nullptr);
  ~CHqClient() override;

  // From start-up: the login number of the hint reply, the chosen station's name (for the texts
  // of a dismissal), and the handshake's keep-alive interval and silence limit. A value below 1
  // second is refused and the current one kept.
  void SetLoginNumber(std::uint16_t number) { loginNumber_ = number; }
  std::uint16_t LoginNumber() const { return loginNumber_; }
  void SetStationName(const std::string& name) { stationName_ = name; }
  void SetKeepAliveInterval(int seconds);
  void SetSilenceLimit(int seconds);
  int KeepAliveInterval() const { return keepAliveSeconds_; }
  int SilenceLimit() const { return silenceLimitSeconds_; }

  // The socket's connect; on success the keep-alive clock starts now.
  int Connect(const std::string& host, int port, int kind, std::string& errorText) override;

  // PushLink. SendNotice sends kind 101 with the login number and the mode.
  bool Open(const PushLinkSetup& setup, std::string& errorText) override;
  void SendNotice(NoticeMode mode) override;
  bool CheckLink() override;
  void Close() override { CMsgSocket::Close(); }
  // The mode last sent: online or offline (also after the station sent the client away).
  NoticeMode LastNotice() const { return noticeMode_.load(); }

  // One datagram, its message handed over alone: 1 a message was handled, 0 nothing was, -1 the
  // station sent the client away (the thread ends).
  int OnReceive(int waitResult) override;
  // The loop's end changes nothing: a lost link shows as silence.
  void OnClose() override {}
  // The receive thread: waits until the socket is readable or closed, at most the select timeout
  // at a time (a wait that times out leaves last activity alone, so the link check sees the
  // silence), then takes every datagram already waiting before it hands the burst over. Close
  // shuts the socket down, which ends the wait at once; the timeout bounds it where it does not.
  void ThreadLoop() override;
  // How many times the receive thread's wait has returned: for tests and figures of how often
  // an idle link wakes.
  std::uint64_t Wakeups() const { return wakeups_.load(std::memory_order_relaxed); }

  // ---- Decoding, open for tests and fuzzing --------------------------------------------------

  // The message that one received record becomes, or none when it has no effect (link test,
  // a kind-100 message without a record, a day text that is no date, an unknown kind). in holds
  // the rest of the frame (the quote records of kind 100). sentAway is set for kind 97.
  static std::unique_ptr<HqPush> Decode(const CNetMsg& msg, ByteReader& in, const std::string& stationName,
                                        bool& sentAway);

 private:
  double Now() const;
  // Takes one datagram and adds its message, if any, to burst; the results of OnReceive.
  int ReceiveOne(std::vector<std::unique_ptr<HqPush>>& burst);

  PushSink& sink_;
  const LinkClock* clock_;
  std::uint16_t loginNumber_ = 0;
  std::string stationName_;
  int keepAliveSeconds_ = kDefaultKeepAliveSeconds;
  int silenceLimitSeconds_ = kDefaultSilenceLimitSeconds;
  double lastKeepAlive_ = 0;
  std::atomic<NoticeMode> noticeMode_{NoticeMode::kOffline};
  std::atomic<std::uint64_t> wakeups_{0};
};

// The number a 2-byte key names: b0 * 255 + b1 - 256, or -1 when a byte is 0 (no key).
int WarrantNumberOfKey(std::uint8_t b0, std::uint8_t b1);
// The two key bytes of a number 0 to 65024 (the station's side).
void KeyOfWarrantNumber(int number, std::uint8_t& b0, std::uint8_t& b1);

// Whole seconds from a to b (date-times in days), truncated.
long long WholeSecondsBetween(double a, double b);

// The text a dismissal with this notice code shows (codes 0 to 3), or empty (other codes).
std::string SentAwayText(int code, const std::string& stationName);

// The updater command lines of quitting with a message and of re-login are built by
// app/UpdaterCommands.h (MessageCommandLine, RestartCommandLine), the one place that quotes them.

}  // namespace kv
