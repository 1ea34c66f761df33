// The station's parts on their own: push frame packing, sessions, the accounts file, hints and the
// command line.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "StationHarness.h"
#include "market/RecordCodec.h"
#include "net/CommFile.h"
#include "feed/HqClient.h"
#include "platform/Platform.h"
#include "server/Accounts.h"
#include "server/LoginServer.h"
#include "server/Options.h"
#include "server/PushFrames.h"
#include "server/Sessions.h"
#include "support/TempDir.h"

namespace kv::stationtest {
namespace {

// Reads one datagram the way the push link does: the record, then whatever follows in the frame.
class OneDatagram : public CommLink {
 public:
  // Holds one datagram's bytes, so a CMsgStream can be fed exactly what a push link would receive.
  explicit OneDatagram(const std::string& d) : d_(d) {}
  // Reports every byte as sent, so any write through the stream succeeds without going anywhere.
  int Send(const void*, int len) override { return len; }
  // Hands over the whole datagram on the first call and returns -1 on any later call, or when the
  // buffer is smaller than the datagram. A reader that wants bytes beyond one frame therefore
  // meets end of input instead of the next frame.
  int Receive(void* buffer, int capacity) override {
    if (done_ || d_.size() > static_cast<std::size_t>(capacity)) return -1;
    std::memcpy(buffer, d_.data(), d_.size());
    done_ = true;
    return static_cast<int>(d_.size());
  }

 private:
  std::string d_;
  // Set after the one delivery, so the datagram is never read twice.
  bool done_ = false;
};

// Builds one push item whose record has volume number*10, turnover number*100 and `levels` order
// levels per side. The first side steps down 0.001 per level from the price and the second steps
// up. Example: number 3, levels 2, price 1.0 gives volume 30, turnover 300, first side 0.999/100
// and 0.998/101, second side 1.001/200 and 1.002/201.
station::PushItem MakeItem(int number, int levels, float price) {
  CHqRecord r;
  r.time = 0.5;  // 12:00:00 on day 0
  r.price = price;
  r.volume = number * 10;
  r.turnover = static_cast<std::uint32_t>(number * 100);
  std::vector<OrderLevel> first, second;
  for (int k = 0; k < levels; ++k) {
    first.push_back(OrderLevel{price - 0.001f * (k + 1), static_cast<std::uint32_t>(100 + k)});
    second.push_back(OrderLevel{price + 0.001f * (k + 1), static_cast<std::uint32_t>(200 + k)});
  }
  r.SetLevels(first, second);
  MemoryWriter w;
  // Stores the record already encoded, so the test can compare bytes after the datagram round
  // trip.
  WriteRecord(w, r, true);
  return station::PushItem{number, w.Data()};
}

TEST(StationParts, QuoteFramesFitOneDatagramWithEachSecurityOncePerFrame) {
  station::MarketTick tick;
  // Every frame must carry this date back unchanged as field 0.
  tick.date = "2026-12-10";
  // Three rounds: the first with 300 securities of 15 levels a side (135 bytes each), the later
  // ones shorter; numbers spread over the whole key range.
  for (int round = 0; round < 3; ++round) {
    tick.rounds.emplace_back();
    // The rounds hold 300, 150 and 100 items. Numbers run 0, 217, … up to 299*217 = 64883. The
    // same numbers recur in later rounds, and round 2 has no levels.
    for (int i = 0; i < 300 / (round + 1); ++i)
      tick.rounds.back().push_back(MakeItem(i * 217, round == 2 ? 0 : 15, 1.0f + 0.01f * round));
  }
  // 550 records in all. Demanding more than ten datagrams makes sure the packing really splits
  // across frames.
  const std::vector<std::string> datagrams = station::BuildQuoteDatagrams(tick, ProtocolConstants::Builtin());
  ASSERT_GT(datagrams.size(), 10u);

  std::vector<std::pair<int, std::string>> got;  // (number, record bytes) in arrival order
  for (const std::string& d : datagrams) {
    // Each datagram must stay within kMaxDatagram, the bound the packing works to.
    ASSERT_LE(d.size(), station::kMaxDatagram);
    OneDatagram link(d);
    CMsgStream stream(link, ProtocolConstants::Builtin());
    CNetMsg msg;
    ASSERT_EQ(stream.RecvMsg(msg, true), 0);
    ASSERT_EQ(msg.type, kPushQuotes);
    EXPECT_EQ(msg.Get(0), tick.date);
    const std::string& keys = msg.Get(1);
    // Field 1 holds two key bytes per security, in the same order as the records that follow the
    // fields, and contains no zero byte.
    ASSERT_EQ(keys.size() % 2, 0u);
    EXPECT_EQ(keys.find('\0'), std::string::npos);
    std::set<int> inFrame;
    for (std::size_t i = 0; i < keys.size(); i += 2) {
      // inFrame resets per datagram, so a number may appear again in a later frame but never twice
      // inside one.
      const int number = WarrantNumberOfKey(static_cast<std::uint8_t>(keys[i]), static_cast<std::uint8_t>(keys[i + 1]));
      EXPECT_TRUE(inFrame.insert(number).second) << "security " << number << " twice in one frame";
      CHqRecord r;
      // Records follow the message fields in the stream. Each is re-encoded so the comparison with
      // the original bytes is exact.
      ASSERT_EQ(ReadRecord(stream.Reader(), 0, r), RecordRead::kOk);
      MemoryWriter again;
      WriteRecord(again, r, true);
      got.emplace_back(number, again.Data());
    }
    // An empty buffer after the loop shows the frame held exactly as many records as keys.
    EXPECT_EQ(stream.Reader().Buffered(), 0u) << "nothing after the last record";
  }
  std::vector<std::pair<int, std::string>> want;
  for (const auto& round : tick.rounds)
    for (const station::PushItem& item : round) want.emplace_back(item.keyNumber, item.record);
  // want is the rounds concatenated in order, so frames must keep item order within and across
  // rounds.
  EXPECT_EQ(got, want) << "every record once, rounds in order";
}

TEST(StationParts, SessionsEndOnRelogin) {
  ASSERT_TRUE(station::StartCrypto());
  // The table holds at most three sessions, as the eviction at the end shows.
  station::SessionTable table(3);
  std::uint32_t here = 0, elsewhere = 0;
  // Two loopback addresses stand for two different sources.
  ASSERT_TRUE(platform::ResolveHost("127.0.0.1", here) && platform::ResolveHost("127.0.0.2", elsewhere));
  std::vector<station::EndedSession> ended;
  const station::Session a = table.Open("alice01", "A", &ended);
  const station::Session b = table.Open("bob00001", "B", &ended);
  EXPECT_TRUE(ended.empty());
  EXPECT_NE(a.ticket, b.ticket);
  EXPECT_NE(a.loginValue, b.loginValue);
  EXPECT_EQ(a.loginValue.size(), 10u) << a.loginValue;  // NNNN.NNNNN

  // Repeating the call for the same ticket returns the same number. An unknown ticket such as
  // 12345 gets 0.
  const std::uint16_t na = table.AssignLoginNumber(a.ticket);
  EXPECT_NE(na, 0);
  EXPECT_EQ(table.AssignLoginNumber(a.ticket), na) << "one number per session";
  EXPECT_EQ(table.AssignLoginNumber(12345), 0);
  EXPECT_TRUE(table.CheckDataLogin("A", a.loginValue));
  EXPECT_FALSE(table.CheckDataLogin("B", a.loginValue));
  // A station login needs the login number assigned to that ticket, so na+1 is refused.
  EXPECT_FALSE(table.StationLogin(a.ticket, static_cast<std::uint16_t>(na + 1), 0, here));
  EXPECT_FALSE(table.AcceptsNotice(na, 0, here)) << "not before the station login";
  EXPECT_TRUE(table.StationLogin(a.ticket, na, 0, here));
  // Notices are accepted only for the matching login number, the station index (0) and the address
  // given at the station login.
  EXPECT_TRUE(table.AcceptsNotice(na, 0, here));
  EXPECT_FALSE(table.AcceptsNotice(na, 1, here));
  EXPECT_FALSE(table.AcceptsNotice(na, 0, elsewhere)) << "only from the station login's address";

  // Opening the same account again ends the old session. The ending is reported in `ended` with
  // its login number and station, and the old login value stops working.
  const station::Session a2 = table.Open("alice01", "A", &ended);
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0].loginNumber, na);
  EXPECT_EQ(ended[0].station, 0);
  EXPECT_FALSE(table.AcceptsNotice(na, 0, here));
  EXPECT_FALSE(table.CheckDataLogin("A", a.loginValue));
  EXPECT_TRUE(table.CheckDataLogin("A", a2.loginValue));

  // The table is bounded: the least recently used session goes.
  table.Open("carol001", "C", nullptr);
  // The table now holds a2, b and carol. Opening dave goes over three and evicts b, which was used
  // least recently.
  table.Open("dave0001", "D", nullptr);
  EXPECT_EQ(table.Size(), 3u);
  EXPECT_FALSE(table.CheckDataLogin("B", b.loginValue));
}

TEST(StationParts, AccountsFileKeepsHashesAndRefusesMalformedLines) {
  test::TempDir dir;
  const std::string path = dir.Path() + "accounts.txt";
  // Crypto is started before any password is hashed.
  station::StartCrypto();
  station::AccountBook book(station::HashCost::kMinimal);
  std::string error;
  ASSERT_TRUE(book.Load(path, &error)) << "a missing file is an empty book";
  EXPECT_EQ(book.Size(), 0u);
  ASSERT_TRUE(book.Put("alice01", "爱丽丝", "open-sesame", &error)) << error;
  ASSERT_TRUE(book.Put("bob00001", "Bob", "hunter22", &error)) << error;
  // Putting an existing account replaces both display name and password, as the checks of hunter22
  // and changed1 below confirm.
  ASSERT_TRUE(book.Put("bob00001", "Bobby", "changed1", &error)) << error;
  // Refused in turn: the one-letter account name, a display name containing a tab, and the
  // three-character password.
  EXPECT_FALSE(book.Put("x", "X", "password", &error));
  EXPECT_FALSE(book.Put("carol001", "tab\there", "password", &error));
  EXPECT_FALSE(book.Put("carol001", "Carol", "abc", &error));
  ASSERT_TRUE(book.Save(path, &error)) << error;
  // The saved file must contain neither password in clear text.
  const std::string text = test::ReadBytes(path);
  EXPECT_EQ(text.find("open-sesame"), std::string::npos);
  EXPECT_EQ(text.find("changed1"), std::string::npos);

  station::AccountBook loaded(station::HashCost::kMinimal);
  ASSERT_TRUE(loaded.Load(path, &error)) << error;
  EXPECT_EQ(loaded.Size(), 2u);
  std::string display;
  EXPECT_EQ(loaded.Verify("alice01", "open-sesame", &display), station::AccountBook::Check::kOk);
  EXPECT_EQ(display, "爱丽丝");
  EXPECT_EQ(loaded.Verify("bob00001", "hunter22", nullptr), station::AccountBook::Check::kWrongPassword);
  EXPECT_EQ(loaded.Verify("bob00001", "changed1", &display), station::AccountBook::Check::kOk);
  EXPECT_EQ(display, "Bobby");
  // Unlike the login reply, the book itself tells an unknown account from a wrong password.
  EXPECT_EQ(loaded.Verify("nobody01", "changed1", nullptr), station::AccountBook::Check::kUnknownAccount);

  // A line with an unhashed password makes the whole load fail, and the error text must carry
  // ":4:".
  test::WriteBytes(path, text + "mallory1\tMallory\tplaintext-password\n");
  EXPECT_FALSE(loaded.Load(path, &error));
  EXPECT_NE(error.find(":4:"), std::string::npos) << error;
  EXPECT_EQ(loaded.Size(), 2u) << "a failed load keeps the book";
}

TEST(StationParts, HintsNewerThanTheClientsNewest) {
  // Hints are given newest first.
  station::HintBoard board({"third", "second", "first"});
  // Empty or unknown input returns every hint. A known hint returns only those before it, and the
  // input is trimmed first.
  EXPECT_EQ(board.NewerThan(""), (std::vector<std::string>{"third", "second", "first"}));
  EXPECT_EQ(board.NewerThan("second"), (std::vector<std::string>{"third"}));
  EXPECT_TRUE(board.NewerThan(" third ").empty());
  EXPECT_EQ(board.NewerThan("gone").size(), 3u);
  // Added hints are trimmed and become the newest. Blank text, a control character and a
  // 401-character text are refused.
  EXPECT_TRUE(board.Add("  fourth  "));
  EXPECT_FALSE(board.Add("   "));
  EXPECT_FALSE(board.Add("bell\x07"));
  EXPECT_FALSE(board.Add(std::string(401, 'x')));
  EXPECT_EQ(board.NewerThan("third"), (std::vector<std::string>{"fourth"}));
}

TEST(StationParts, CommandLine) {
  struct Case {
    std::vector<const char*> args;
    bool ok;
  } cases[] = {
      {{"--login-port", "0", "--data-port", "9000", "--push-port", "9001", "--stations", "3"}, true},
      {{"--data-port", "65534", "--stations", "2"}, false},  // station 2 would need 65536
      {{"--web-base", "https://example.org/k"}, true},
      {{"--web-base", "javascript:alert(1)"}, false},
      {{"--bulletin", "a`b"}, false},
      {{"--speed", "100000", "--start", "13:05"}, true},
      {{"--date", "2026-12-13"}, false},  // a Sunday
      {{"--history-days", "0"}, false},
      {{"--warrants", "61"}, false},
      {{"--push-interval", "10"}, false},
      {{"--control-port"}, false},
      {{"--max-per-address", "1", "--login-idle", "5", "--data-idle", "5", "--frame-time", "2"}, true},
      {{"--max-per-address", "0"}, false},
      {{"--frame-time", "0"}, false},
  };
  // Each case prepends the program name as argv[0]. An empty problem text means the options were
  // accepted.
  for (const Case& c : cases) {
    std::vector<const char*> argv{"kvex-station"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    station::StationOptions o;
    const std::string problem = station::ParseOptions(static_cast<int>(argv.size()), argv.data(), o);
    EXPECT_EQ(problem.empty(), c.ok) << c.args[0] << " " << (c.args.size() > 1 ? c.args[1] : "") << ": " << problem;
  }
  station::StationOptions o;
  const char* argv[] = {"kvex-station", "--data-port", "9000", "--push-port", "9001"};
  ASSERT_EQ(station::ParseOptions(5, argv, o), "");
  // StationPort(base, k) is base + 2*k: 9000 for station 2 gives 9004 and 9001 gives 9005. A base
  // of 0 stays 0 for every station, which is why 65534 with two stations fails: it would need
  // 65536.
  EXPECT_EQ(station::StationPort(o.dataPort, 2), 9004);
  EXPECT_EQ(station::StationPort(o.pushPort, 2), 9005);
  EXPECT_EQ(station::StationPort(0, 2), 0);
  // The same options object is parsed again. The seconds given come back as milliseconds: 7
  // becomes 7000 and 3 becomes 3000.
  const char* limits[] = {"kvex-station", "--login-idle", "7", "--frame-time", "3"};
  ASSERT_EQ(station::ParseOptions(5, limits, o), "");
  EXPECT_EQ(o.loginIdleMs, 7000);
  EXPECT_EQ(o.frameMs, 3000);
}

TEST(StationParts, ControlPortTakesCommandsOnLoopback) {
  // Control port 0 lets the system choose; ControlPort() reports the port actually bound.
  StationRig rig([](station::StationOptions& o) { o.controlPort = 0; });
  ASSERT_TRUE(rig.Started());
  CNetSocket control;
  std::string error;
  ASSERT_EQ(control.Connect("127.0.0.1", rig.Service().ControlPort(), kConnTcp, error), 0) << error;
  // The commands mix CRLF and LF endings. Three commands mean three answer lines to wait for.
  const std::string commands = "status\r\npause\nstatus\n";
  ASSERT_EQ(control.Send(commands.data(), static_cast<int>(commands.size())), static_cast<int>(commands.size()));
  std::string answers;
  char buf[512];
  // Reads until three newlines have arrived, waiting at most five seconds for each read.
  while (std::count(answers.begin(), answers.end(), '\n') < 3) {
    ASSERT_GT(control.WaitReadable(5000), 0) << answers;
    const int n = control.Receive(buf, sizeof buf);
    ASSERT_GT(n, 0);
    answers.append(buf, static_cast<std::size_t>(n));
  }
  // The first status names the rig's day. After pause, the second status contains "paused, ".
  EXPECT_EQ(answers.rfind("ok: day 2026-12-10", 0), 0u) << answers;
  EXPECT_NE(answers.find("ok: market paused\n"), std::string::npos) << answers;
  EXPECT_NE(answers.find("paused, "), std::string::npos) << answers;
  EXPECT_TRUE(rig.Service().Market().Paused());
}

}  // namespace
}  // namespace kv::stationtest
