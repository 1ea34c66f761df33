// The opening-data load against a small data-port peer on loopback that speaks the station's side
// of the exchange with the same message connection the client uses.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <thread>

#include "market/TradingClock.h"
#include "feed/DayFile.h"
#include "feed/OpeningData.h"
#include "market/RecordCodec.h"
#include "net/MsgSocket.h"
#include "net/NetMsg.h"
#include "platform/Platform.h"
#include "platform/Random.h"
#include "Samples.h"
#include "support/TempDir.h"
#include "unit/net/StallRescue.h"

namespace kv {
namespace {

using test::SampleSeries;

// Accepts one connection and runs a script on it, as the station's data port would.
class DataPortPeer {
 public:
  using Script = std::function<void(CMsgSocket&)>;

  // Binds a loopback listening socket and reads its bound endpoint back to learn the port. A
  // thread then accepts one connection, wraps it as a CMsgSocket and runs the script on it.
  explicit DataPortPeer(Script script) {
    listen_ = platform::SocketCreate(false);
    platform::Endpoint local;
    EXPECT_TRUE(platform::ResolveHost("127.0.0.1", local.addr));
    EXPECT_TRUE(platform::SocketBind(listen_, local));
    EXPECT_TRUE(platform::SocketListen(listen_, 1));
    EXPECT_TRUE(platform::SocketLocalEndpoint(listen_, local));
    // The endpoint holds the port in network order; Port() hands it out in host order for Connect.
    port_ = platform::NetToHost16(local.port);
    // The script is captured by value, so the thread does not depend on the constructor argument
    // outliving the call.
    thread_ = std::thread([this, script] {
      // Bounded, so that a client that never comes cannot hang the test.
      if (platform::SocketWaitReadable(listen_, 10000) <= 0) return;
      platform::Endpoint peer;
      const platform::SocketHandle s = platform::SocketAccept(listen_, &peer);
      // If the accept fails, the script never runs, and the test sees only the client's failure.
      if (s == platform::kInvalidSocket) return;
      CMsgSocket station;
      if (!station.Attach(s, false, peer)) return;
      script(station);
      // Closing once the script returns lets the client see the end of the stream.
      station.Close();
    });
  }
  // Joins before closing the listening socket, because the thread may still be waiting on that
  // socket for up to 10 s.
  ~DataPortPeer() {
    Join();
    platform::SocketClose(listen_);
  }
  // Tests call this after closing their side, so that whatever the script recorded is complete
  // before they read it. The destructor's later call then finds the thread not joinable.
  void Join() {
    if (thread_.joinable()) thread_.join();
  }
  int Port() const { return port_; }

 private:
  platform::SocketHandle listen_ = platform::kInvalidSocket;
  int port_ = 0;
  std::thread thread_;
};

// Records what the load shows.
class RecordingProgress : public ProgressSink {
 public:
  // Every call is kept in order, so tests can check the first range, a given text or how often the
  // display was hidden.
  void SetText(const std::string& text) override { texts.push_back(text); }
  void SetRange(int n) override { ranges.push_back(n); }
  void SetPos(int pos) override { positions.push_back(pos); }
  void Hide() override { ++hidden; }
  std::vector<std::string> texts;
  std::vector<int> ranges, positions;
  int hidden = 0;
};

// The station's side of one day's request: what to send for it.
struct DayReply {
  std::vector<std::unique_ptr<CHqSeries>> whole;  // sent as whole day lists (count -1)
  struct Records {
    std::string code;
    std::vector<std::unique_ptr<CHqRecord>> records;
  };
  std::vector<Records> records;  // sent as count n and the records
  // Result byte of the message that ends the day's frame. The first test sends 2 for the day whose
  // folder then gets the close marker, and 1 for the other day.
  int result = 1;
};

// Sends the whole day lists first, then each batch of records after its count message, and then a
// type-3 message carrying reply.result that ends the frame. Only the first message gets true as
// SendMsg's third argument, and only the last one flushes. Returns false at the first failed send
// or write.
bool SendDay(CMsgSocket& station, DayReply& reply) {
  bool first = true;
  auto send = [&](CNetMsg& m, bool flush) {
    const bool ok = station.SendMsg(m, flush, first) == 0;
    first = false;
    return ok;
  };
  for (auto& s : reply.whole) {
    CNetMsg m(3);
    m.result = 0;
    m.AddSeveral({s->code, "", "-1"});
    // The day list's bytes follow its header message directly on the writer, without a message of
    // their own.
    if (!send(m, false) || !WriteDayListTo(*station.Writer(), *s)) return false;
  }
  for (auto& r : reply.records) {
    CNetMsg m(3);
    m.result = 0;
    m.AddSeveral({r.code, "", std::to_string(r.records.size())});
    if (!send(m, false)) return false;
    for (auto& rec : r.records)
      if (!WriteRecord(*station.Writer(), *rec, true)) return false;
  }
  CNetMsg end(3);
  end.result = static_cast<std::uint8_t>(reply.result);
  // Only this flush pushes out everything buffered for the day, so the client receives the reply
  // as one stream.
  return send(end, true);
}

// The reply to the opening request: the days in field 1, the connection values in field 3.
bool ReplyOpening(CMsgSocket& station, const std::string& days, const std::string& constants = "") {
  CNetMsg req;
  // Gives up without replying when the receive fails (-2) or the message is not the opening
  // request (type 2).
  if (station.RecvMsg(req) == -2 || req.type != 2) return false;
  CNetMsg reply(2);
  reply.result = 0;
  // Fields 0 and 2 stay empty; the days go in field 1 as comma-separated text.
  reply.AddSeveral({"", days, "", constants});
  return station.SendMsg(reply) == 0;
}

class OpeningDataTest : public ::testing::Test {
 protected:
  // The session's display name and login value go into the opening request; the first test expects
  // them as "trader||3.25000|". The six codes include both indexes, which each loaded day is
  // expected to find.
  void SetUp() override {
    session_.appFolder = dir_.Path();
    session_.displayName = "trader";
    session_.loginValue = 3.25;
    store_.codesToLoad = {"sh000001", "sz399001", "sz031001", "sz000001", "sh580000", "sh600000"};
  }
  std::string Folder(const std::string& date) const { return DayFolder(dir_.Path(), date); }
  // Returns an empty string on success and a failure text otherwise.
  std::string Load(CMsgSocket& link) { return LoadOpeningData(store_, link, session_, progress_); }
  std::string LoadFrom(DataPortPeer& peer) {
    CMsgSocket link;
    std::string error;
    EXPECT_EQ(link.Connect("127.0.0.1", peer.Port(), kConnTcp, error), 0) << error;
    const std::string result = Load(link);
    // The client's side is closed before joining, so a script still waiting on the connection ends
    // rather than holding the join.
    link.Close();
    peer.Join();
    return result;
  }

  test::TempDir dir_;
  OpeningSession session_;
  MarketStore store_;
  RecordingProgress progress_;
};

// "N" plus the code from its fifth character on; for example, "sz031001" gives "N1001".
std::string NameOf(const std::string& code) { return "N" + code.substr(4); }

TEST_F(OpeningDataTest, WholeDayListsForEveryDay) {
  std::vector<std::string> requests;
  std::string opening;
  DataPortPeer peer([&](CMsgSocket& station) {
    CNetMsg req;
    if (station.RecvMsg(req) == -2) return;
    // Joins the request's four fields so that the test can compare them in one string.
    opening = req.Get(0) + "|" + req.Get(1) + "|" + req.Get(2) + "|" + req.Get(3);
    CNetMsg reply(2);
    reply.result = 0;
    reply.AddSeveral({"", "2024-03-04,2024-03-05", "", ""});
    station.SendMsg(reply);
    for (const char* date : {"2024-03-04", "2024-03-05"}) {
      CNetMsg day;
      if (station.RecvMsg(day) == -2 || day.type != 3 || day.Get(0) != date) return;
      // Field 2 of a day request is the code text; field 0 is the date.
      requests.push_back(day.Get(2));
      DayReply r;
      CStrList codes;
      codes.Split(day.Get(2), ',');
      // Every requested code gets a whole day list of six sample records.
      for (int i = 0; i < codes.Count(); ++i) r.whole.push_back(SampleSeries(codes.Get(i), NameOf(codes.Get(i)), date, 6));
      r.result = std::string(date) == "2024-03-05" ? 2 : 1;
      SendDay(station, r);
    }
  });
  ASSERT_EQ(LoadFrom(peer), "");

  // The login value arrives with five decimals, and the empty fields stand between the bars.
  EXPECT_EQ(opening, "trader||3.25000|");
  // With no day files, no entry carries a time. Every code, the last included, is followed by a
  // comma.
  const std::string all = "sh000001,sz399001,sz031001,sz000001,sh580000,sh600000,";
  EXPECT_EQ(requests, (std::vector<std::string>{all, all}));
  ASSERT_EQ(store_.days.size(), 2u);
  // Days are kept newest first, and the newest becomes the shown and bound day.
  EXPECT_EQ(store_.days[0]->dateText, "2024-03-05");
  EXPECT_EQ(store_.days[1]->dateText, "2024-03-04");
  EXPECT_EQ(store_.dayOnShow, store_.days[0].get());
  EXPECT_EQ(store_.boundDay, store_.days[0].get());
  EXPECT_EQ(store_.daysToLoad, (std::vector<std::string>{"2024-03-04", "2024-03-05"}));
  // Loading sets the trading clock to the newest day's date.
  EXPECT_EQ(TheTradingClock().Date(), store_.days[0]->date);
  for (const auto& table : store_.days) {
    ASSERT_EQ(table->series.size(), 6u);
    EXPECT_NE(table->shanghaiIndex, nullptr);
    EXPECT_NE(table->shenzhenIndex, nullptr);
    ASSERT_NE(table->composite, nullptr);  // computed while loading
    for (const auto& s : table->series) {
      EXPECT_EQ(s->records.size(), 6u) << s->code;
      EXPECT_EQ(s->currentPos, 5) << s->code;
      // The stored path is folder + code + "_" + name without an extension; the file on disk adds
      // ".hq".
      EXPECT_EQ(s->filePath, Folder(table->dateText) + s->code + "_" + s->name);
      EXPECT_TRUE(platform::FileExists(s->filePath + ".hq")) << s->filePath;
    }
  }
  // Only the day the station reported closed gets the marker.
  EXPECT_TRUE(HasCloseMarker(Folder("2024-03-05")));
  EXPECT_FALSE(HasCloseMarker(Folder("2024-03-04")));

  EXPECT_EQ(progress_.ranges.front(), 4);
  EXPECT_EQ(progress_.texts.front(), "加载 2024-03-04 权证数据 ...");
  EXPECT_NE(std::find(progress_.texts.begin(), progress_.texts.end(), "下载 2024-03-05 权证 N1001 ..."),
            progress_.texts.end());
}

TEST_F(OpeningDataTest, FilesFirstThenOnlyWhatIsMissing) {
  const std::string date = "2024-03-05";
  // Day files from an earlier run: a warrant with 4 records, a stock of another day, an index.
  ASSERT_TRUE(WriteDayList(*SampleSeries("sz031001", "N1001", date, 4, Folder(date)), false));
  ASSERT_TRUE(WriteDayList(*SampleSeries("sz000001", "N0001", "2024-03-04", 4, Folder(date)), false));
  ASSERT_TRUE(WriteDayList(*SampleSeries("sh000001", "N0001", date, 2, Folder(date)), false));

  std::string request;
  DataPortPeer peer([&](CMsgSocket& station) {
    if (!ReplyOpening(station, date)) return;
    CNetMsg day;
    if (station.RecvMsg(day) == -2) return;
    request = day.Get(2);
    DayReply r;
    auto more = [&](const std::string& code, int first, int n) {
      DayReply::Records recs{code, {}};
      // Slot records numbered from first: the warrant's four file records get slots 4 and 5 added,
      // for 6 in all.
      for (int i = 0; i < n; ++i) recs.records.push_back(test::SlotRecord(test::DayOf(date), first + i, true));
      r.records.push_back(std::move(recs));
    };
    more("sz031001", 4, 2);
    more("sz031999", 0, 3);  // a code the client has no day list for
    more("sz000001", 0, 1);  // after it: the stream must still be in step
    // A count of 0 is a valid message that adds nothing.
    more("sh000001", 2, 0);
    r.whole.push_back(SampleSeries("sz399001", "N9001", date, 3));
    r.whole.push_back(SampleSeries("sh580000", "N0000", date, 3));
    r.whole.push_back(SampleSeries("sh600000", "N0000", date, 3));
    r.result = 1;
    SendDay(station, r);
  });
  ASSERT_EQ(LoadFrom(peer), "");

  // Codes with usable files carry the time of their last record. By these strings the sample
  // records are 30 s apart: 2 records end at 09:30:40, 3 at 09:31:10 and 4 at 09:31:40.
  EXPECT_EQ(request, "sh000001 09:30:40,sz399001,sz031001 09:31:40,sz000001,sh580000,sh600000,");
  ASSERT_EQ(store_.days.size(), 1u);
  CHqData& t = *store_.days[0];
  EXPECT_EQ(t.series.size(), 6u);
  CHqSeries* w = t.FindByCode("sz031001");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->records.size(), 6u);
  EXPECT_EQ(w->currentPos, 5);
  CHqSeries* stock = t.FindByCode("sz000001");
  ASSERT_NE(stock, nullptr);
  EXPECT_EQ(stock->records.size(), 1u);
  // The unknown code's three records are read past and dropped, and no day list is made for it.
  EXPECT_EQ(t.FindByCode("sz031999"), nullptr);
  EXPECT_FALSE(HasCloseMarker(Folder(date)));  // result 1: the day is not closed

  // The changed day lists were written back.
  CHqData again;
  ASSERT_TRUE(again.SetDate(date));
  // Reading the folder again shows the merged six records, so the changed list was written.
  CHqSeries* reread = LoadDayListFromFolder(again, Folder(date), "sz031001", nullptr);
  ASSERT_NE(reread, nullptr);
  EXPECT_EQ(reread->records.size(), 6u);
  // The second progress text names the warrant read from its file, not downloaded.
  EXPECT_EQ(progress_.texts[1], "加载 2024-03-05 权证 N1001 ...");
}

TEST_F(OpeningDataTest, FailuresEndWithTheirText) {
  struct Case {
    const char* what;
    DataPortPeer::Script script;
    const char* text;
    std::size_t tables;
  };
  const std::string date = "2024-03-05";
  const Case cases[] = {
      {"no reply to the opening request", [](CMsgSocket& s) { CNetMsg m; s.RecvMsg(m); },
       kOpeningRecvFailedText, 0},
      {"refused opening request",
       [](CMsgSocket& s) {
         CNetMsg m;
         s.RecvMsg(m);
         CNetMsg reply(2);
         s.SendMsg(reply);  // result 255
       },
       kOpeningRecvFailedText, 0},
      {"empty list of days", [](CMsgSocket& s) { ReplyOpening(s, ""); }, kOpeningDataFailedText, 0},
      {"no real date in the list", [](CMsgSocket& s) { ReplyOpening(s, "..\\..\\x,2024-02-30"); },
       kOpeningDataFailedText, 0},
      {"receive failure after the day request",
       [&](CMsgSocket& s) {
         if (!ReplyOpening(s, date)) return;
         CNetMsg m;
         s.RecvMsg(m);
       },
       kOpeningDataFailedText, 1},
      {"a count that is no number",
       [&](CMsgSocket& s) {
         if (!ReplyOpening(s, date)) return;
         CNetMsg m;
         s.RecvMsg(m);
         CNetMsg bad(3);
         bad.result = 0;
         bad.AddSeveral({"sz031001", "", "many"});
         s.SendMsg(bad);
       },
       kOpeningDataFailedText, 1},
      {"a whole day list cut short",
       [&](CMsgSocket& s) {
         if (!ReplyOpening(s, date)) return;
         CNetMsg m;
         s.RecvMsg(m);
         CNetMsg whole(3);
         whole.result = 0;
         whole.AddSeveral({"sz031001", "", "-1"});
         s.SendMsg(whole, false, true);
         // Only the first 16 bytes of a day list, and then the connection closes: the list is
         // incomplete.
         s.Writer()->WriteBytes("KVEX_HQ_v2.1\0\0\0\0", 16);
         s.Flush();
       },
       kOpeningDataFailedText, 1},
      {"a whole day list cut inside its records",
       [&](CMsgSocket& s) {
         if (!ReplyOpening(s, date)) return;
         CNetMsg m;
         s.RecvMsg(m);
         MemoryWriter list;
         WriteDayListTo(list, *SampleSeries("sz031001", "N1001", date, 4));
         CNetMsg whole(3);
         whole.result = 0;
         whole.AddSeveral({"sz031001", "", "-1"});
         s.SendMsg(whole, false, true);
         // All but the last 5 bytes of a four-record list.
         s.Writer()->WriteBytes(list.Data().data(), list.Data().size() - 5);
         s.Flush();
       },
       kOpeningDataFailedText, 1},
  };
  for (const auto& c : cases) {
    MarketStore store;
    store.codesToLoad = {"sz031001"};
    DataPortPeer peer(c.script);
    CMsgSocket link;
    std::string error;
    ASSERT_EQ(link.Connect("127.0.0.1", peer.Port(), kConnTcp, error), 0) << error;
    EXPECT_EQ(LoadOpeningData(store, link, session_, progress_), c.text) << c.what;
    link.Close();
    peer.Join();
    // Whatever fails, no series is kept and no day file is written.
    EXPECT_EQ(store.days.size(), c.tables) << c.what;
    EXPECT_EQ(store.dayOnShow, nullptr) << c.what;
    for (const auto& table : store.days) EXPECT_TRUE(table->series.empty()) << c.what;
    EXPECT_TRUE(platform::ListFiles(Folder(date), "*.hq").empty()) << c.what;
  }
  // Nothing but real day folders was ever made.
  for (const auto& folder : platform::ListFolders(dir_.Path() + "db")) EXPECT_EQ(folder, date);

  // A connection that is not open fails the send.
  CMsgSocket closed;
  // A socket that was never connected makes the first send fail, giving the send-failure text.
  EXPECT_EQ(LoadOpeningData(store_, closed, session_, progress_), kOpeningSendFailedText);
}

TEST_F(OpeningDataTest, AStationNameNeverLeavesTheDayFolder) {
  const std::string date = "2024-03-05";
  store_.codesToLoad = {"sz031001", "sz031002"};
  DataPortPeer peer([&](CMsgSocket& station) {
    if (!ReplyOpening(station, date)) return;
    CNetMsg day;
    if (station.RecvMsg(day) == -2) return;
    DayReply r;
    // Names with path separators and parent steps, as a station could send them.
    r.whole.push_back(SampleSeries("sz031001", "..\\..\\x", date, 3));
    r.whole.push_back(SampleSeries("sz031002", "a/b", date, 3));
    SendDay(station, r);
  });
  ASSERT_EQ(LoadFrom(peer), "");
  // The data are kept in memory, never written under such a name.
  ASSERT_EQ(store_.days.size(), 1u);
  CHqSeries* s = store_.days[0]->FindByCode("sz031001");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->records.size(), 3u);
  EXPECT_EQ(s->name, "..\\..\\x");
  // With such a name the path stays empty, so the list stays in memory only.
  EXPECT_TRUE(s->filePath.empty());
  EXPECT_TRUE(platform::ListFiles(dir_.Path(), "*").empty());
  EXPECT_TRUE(platform::ListFiles(dir_.Path() + "db", "*").empty());
  EXPECT_TRUE(platform::ListFiles(Folder(date), "*").empty());
}

TEST_F(OpeningDataTest, ALongCodeListIsSplitOverSeveralRequests) {
  const std::string date = "2024-03-05";
  store_.codesToLoad.clear();
  for (int i = 0; i < 400; ++i) {
    char code[16];
    // Codes sz030000 to sz030399.
    std::snprintf(code, sizeof code, "sz03%04d", i);
    store_.codesToLoad.push_back(code);
    // Half of them have files, so their entries carry a time.
    if (i % 2 == 0) {
      // Even-numbered codes get a two-record file, so their entries carry 09:30:40.
      ASSERT_TRUE(WriteDayList(*SampleSeries(code, "W", date, 2, Folder(date)), false));
    }
  }
  std::vector<std::string> requests;
  DataPortPeer peer([&](CMsgSocket& station) {
    if (!ReplyOpening(station, date)) return;
    for (;;) {
      CNetMsg day;
      if (station.RecvMsg(day) == -2) return;  // the client is done and has closed
      if (day.type != 3 || day.Get(0) != date) return;
      requests.push_back(day.Get(2));
      DayReply r;
      // An empty reply is just the end message with result 1.
      SendDay(station, r);
    }
  });
  ASSERT_EQ(LoadFrom(peer), "");
  ASSERT_GE(requests.size(), 2u);
  std::string joined;
  for (const auto& text : requests) {
    // Each request is at most kMaxRequestText long and ends on an entry's comma, so no entry is
    // split between requests.
    EXPECT_LE(text.size(), kMaxRequestText);
    EXPECT_EQ(text.back(), ',');
    joined += text;
  }
  std::string expected;
  for (int i = 0; i < 400; ++i) {
    char entry[32];
    std::snprintf(entry, sizeof entry, i % 2 == 0 ? "sz03%04d 09:30:40," : "sz03%04d,", i);
    expected += entry;
  }
  // Joined in order, the requests hold all 400 entries exactly once.
  EXPECT_EQ(joined, expected);
}

TEST_F(OpeningDataTest, ConnectionValuesOfTheReplyTakeEffectFromTheNextFrame) {
  const std::string date = "2024-03-05";
  DataPortPeer peer([&](CMsgSocket& station) {
    if (!ReplyOpening(station, date, "11 22 33 44 55")) return;
    // The peer switches right after its reply, so the client must switch before its next frame for
    // the day request to be read.
    station.SetConnectionConstants(11, 22, 33, 44, 55);
    CNetMsg day;
    if (station.RecvMsg(day) == -2) return;  // fails unless the client switched as well
    DayReply r;
    r.whole.push_back(SampleSeries("sz031001", "N1001", date, 3));
    SendDay(station, r);
  });
  store_.codesToLoad = {"sz031001"};
  ASSERT_EQ(LoadFrom(peer), "");
  ASSERT_EQ(store_.days.size(), 1u);
  EXPECT_EQ(store_.days[0]->series.size(), 1u);

  // Starts from known values, so that the refused parses can be seen to leave the array as it was.
  std::uint8_t c[5] = {1, 2, 3, 4, 5};
  // Refused: empty text, four or six values, a value over 255, a letter, a minus sign and a plus
  // sign.
  for (const char* bad : {"", "1 2 3 4", "1 2 3 4 5 6", "1 2 3 4 256", "1 2 3 4 x", "1 2 3 4 -1", "1 2 3 4 +5"}) {
    EXPECT_FALSE(ParseConnectionConstants(bad, c)) << bad;
  }
  EXPECT_EQ(c[4], 5);
  // Leading, doubled and trailing spaces are accepted.
  EXPECT_TRUE(ParseConnectionConstants(" 0  255 7 8 9 ", c));
  EXPECT_EQ(c[1], 255);
}

TEST_F(OpeningDataTest, ALoadedDayIsSkippedButCarriesOn) {
  auto old = std::make_unique<CHqData>();
  ASSERT_TRUE(old->SetDate("2024-03-04"));
  old->AddSeries(SampleSeries("sz031001", "N1001", "2024-03-04", 5));
  CHqData* oldTable = old.get();
  // The store already holds 2024-03-04 with five records.
  store_.days.push_back(std::move(old));
  store_.codesToLoad = {"sz031001"};
  std::vector<std::string> dates;
  DataPortPeer peer([&](CMsgSocket& station) {
    if (!ReplyOpening(station, "2024-03-04,2024-03-05")) return;
    for (;;) {
      CNetMsg day;
      if (station.RecvMsg(day) == -2) return;
      dates.push_back(day.Get(0));
      DayReply r;
      r.whole.push_back(SampleSeries("sz031001", "N1001", day.Get(0), 3));
      SendDay(station, r);
    }
  });
  ASSERT_EQ(LoadFrom(peer), "");
  // Only the day not yet loaded is requested; loading carries on past the one it skips.
  EXPECT_EQ(dates, std::vector<std::string>{"2024-03-05"});
  ASSERT_EQ(store_.days.size(), 2u);
  // The old table is the same object, and it still has its five records, not the station's three.
  EXPECT_EQ(store_.days[1].get(), oldTable);
  EXPECT_EQ(oldTable->series[0]->records.size(), 5u);
  EXPECT_EQ(store_.dayOnShow->dateText, "2024-03-05");
}

TEST_F(OpeningDataTest, AWholeDayListIsKeptAndWrittenOnlyWhenItArrivedWhole) {
  const std::string date = "2024-03-05";
  MemoryWriter list;
  ASSERT_TRUE(WriteDayListTo(list, *SampleSeries("sz031001", "N1001", date, 4)));
  const std::string whole = list.Data();
  // One record's bytes as this test counts them: the fixed part plus 3 * 4 bytes.
  const std::size_t recordBytes = kRecordFixedBytes + 3 * 4;
  struct Case {
    const char* what;
    std::string bytes;
    bool applied;
  };
  const Case cases[] = {
      {"whole", whole, true},
      {"cut inside the last record", whole.substr(0, whole.size() - 5), false},
      {"cut after the third record", whole.substr(0, kDayFileHeaderBytes + 3 * recordBytes), false},
      {"cut inside the header", whole.substr(0, 40), false},
  };
  for (const Case& c : cases) {
    CHqData table;
    ASSERT_TRUE(table.SetDate(date));
    CNetMsg msg(3);
    msg.AddSeveral({"sz031001", "", "-1"});
    MemoryReader in(c.bytes);
    CHqSeries* downloaded = nullptr;
    // A count of -1 reads a whole list from in. Success, the downloaded pointer and the written
    // file all go together: the list is kept only when all of it arrived.
    EXPECT_EQ(ApplyDayMessage(table, nullptr, Folder(date), msg, in, &downloaded), c.applied) << c.what;
    EXPECT_EQ(downloaded != nullptr, c.applied) << c.what;
    EXPECT_EQ(table.series.size(), c.applied ? 1u : 0u) << c.what;
    EXPECT_EQ(platform::FileExists(Folder(date) + "sz031001_N1001.hq"), c.applied) << c.what;
    if (c.applied) {
      EXPECT_EQ(table.series[0]->records.size(), 4u);
      // Removing the file lets the next case start with none.
      ASSERT_TRUE(platform::RemoveFile(Folder(date) + "sz031001_N1001.hq"));
    }
  }
}

TEST(OpeningRequest, TheCountOfAMessageIsADecimalOfMinusOneOrMore) {
  struct Case {
    const char* count;
    bool applied;
  };
  // Only "0" is accepted. Below -1, empty, trailing text, a leading space, hexadecimal and
  // 2147483648 (past the int range) are refused.
  const Case cases[] = {{"0", true},   {"-2", false}, {"", false},  {"1x", false},
                        {" 0", false}, {"0x10", false}, {"2147483648", false}};
  for (const Case& c : cases) {
    CHqData table;
    ASSERT_TRUE(table.SetDate("2024-03-05"));
    CNetMsg msg(3);
    msg.AddSeveral({"sz031001", "", c.count});
    MemoryReader in{std::string()};
    EXPECT_EQ(ApplyDayMessage(table, nullptr, "", msg, in, nullptr), c.applied) << c.count;
  }
}

// A count that no day list can have is refused before anything is read, so that a station cannot
// hold the load with a count it will never fill.
TEST(OpeningRequest, ACountNoDayListCanHaveIsRefusedUnread) {
  const std::string date = "2024-03-05";
  MemoryWriter one;
  ASSERT_TRUE(WriteDayListTo(one, *SampleSeries("sz031001", "N1001", date, 1)));
  // A one-record list split into its header and its single record.
  const std::string header = one.Data().substr(0, kDayFileHeaderBytes);
  const std::string record = one.Data().substr(kDayFileHeaderBytes);
  std::string records;
  // The stream holds kMaxDayRecords + 1 records, enough for every case.
  for (std::uint32_t i = 0; i <= kMaxDayRecords; ++i) records += record;  // one more than may come
  // Overwrites the header's last four bytes with n in host byte order; these tests treat them as
  // the list's record count.
  auto withCount = [&](std::uint32_t n) {
    std::string b = header;
    std::memcpy(&b[kDayFileHeaderBytes - 4], &n, 4);
    return b;
  };
  const std::size_t most = kMaxDayRecords * record.size();
  struct Case {
    const char* what;
    std::string count;   // of the message
    std::string stream;  // what follows it
    bool applied;
    std::size_t read;    // bytes taken from the stream
  };
  // An over-limit header count is refused after only the header is read. An over-limit message
  // count is refused with nothing read.
  const Case cases[] = {
      {"whole day list of the most records", "-1", withCount(kMaxDayRecords) + records, true,
       kDayFileHeaderBytes + most},
      {"whole day list of one more", "-1", withCount(kMaxDayRecords + 1) + records, false, kDayFileHeaderBytes},
      {"whole day list of 0x7fffffff", "-1", withCount(0x7fffffff) + records, false, kDayFileHeaderBytes},
      {"the most records", std::to_string(kMaxDayRecords), records, true, most},
      {"one more record", std::to_string(kMaxDayRecords + 1), records, false, 0},
      {"0x7fffffff records", "2147483647", records, false, 0},
  };
  for (const Case& c : cases) {
    CHqData table;
    ASSERT_TRUE(table.SetDate(date));
    CNetMsg msg(3);
    msg.AddSeveral({"sz031001", "", c.count});
    MemoryReader in(c.stream);
    EXPECT_EQ(ApplyDayMessage(table, nullptr, "", msg, in, nullptr), c.applied) << c.what;
    // Bytes taken are the stream's size minus what the reader still holds.
    EXPECT_EQ(c.stream.size() - in.Remaining(), c.read) << c.what;
  }
}

TEST(OpeningRequest, TheStationReadsWhatTheClientWrites) {
  auto withRecords = SampleSeries("sz031001", "N1001", "2024-03-05", 3);
  auto empty = SampleSeries("sz031002", "N1002", "2024-03-05", 0);
  RequestBuilder builder;
  builder.Add("sz031001", withRecords.get());
  builder.Add("sz031002", empty.get());
  // A code without a day list gets no time; neither does the empty list at 1038.
  builder.Add("sz031003", nullptr);
  builder.Add("..\\x", nullptr);  // never asked for
  ASSERT_EQ(builder.Texts().size(), 1u);
  // Entries appear in the order added, and the path-like code is left out.
  EXPECT_EQ(builder.Texts()[0], "sz031001 09:31:10,sz031002,sz031003,");
  const auto entries = ParseRequestText(builder.Texts()[0]);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].code, "sz031001");
  EXPECT_TRUE(entries[0].hasTime);
  EXPECT_EQ(entries[0].seconds, 9 * 3600 + 31 * 60 + 10);
  EXPECT_FALSE(entries[1].hasTime);
  EXPECT_EQ(entries[2].code, "sz031003");
  // Malformed entries are left out.
  EXPECT_TRUE(ParseRequestText("x,sz031001 -1:00:00,sz031001 24:00:00,sz031001 9:30:00,,").empty());
}

// ---- A station that stops sending --------------------------------------------------------------

// The station stops at every stage of the load and keeps its connection open; the client gives
// up at its receive bound with the load's failure text and hangs up.
TEST_F(OpeningDataTest, AStationThatStopsSendingIsGivenUp) {
  const std::string date = "2024-03-05";
  MemoryWriter list;
  ASSERT_TRUE(WriteDayListTo(list, *SampleSeries("sz031001", "N1001", date, 10)));
  const std::string tenRecords = list.Data();
  const std::size_t recordBytes = kRecordFixedBytes + 3 * 4;
  // Sends the opening reply, reads the day request, then sends the head of a day's message.
  auto dayHead = [&](CMsgSocket& s, const char* count) {
    CNetMsg m;
    if (!ReplyOpening(s, date) || s.RecvMsg(m) == -2) return false;
    CNetMsg head(3);
    head.result = 0;
    head.AddSeveral({"sz031001", "", count});
    // The head is sent without a flush, so the bytes that follow go out with it.
    return s.SendMsg(head, false, true) == 0;
  };
  struct Case {
    const char* what;
    std::function<bool(CMsgSocket&)> sendUntilTheStall;
    const char* text;
    std::size_t lists;  // day lists loaded before the stall
  };
  const Case cases[] = {
      {"before the reply to the opening request",
       [](CMsgSocket& s) {
         CNetMsg m;
         return s.RecvMsg(m) != -2;
       },
       kOpeningRecvFailedText, 0},
      {"before the day's first message",
       [&](CMsgSocket& s) {
         CNetMsg m;
         return ReplyOpening(s, date) && s.RecvMsg(m) != -2;
       },
       kOpeningDataFailedText, 0},
      {"inside a day list's header",
       [&](CMsgSocket& s) { return dayHead(s, "-1") && s.Writer()->WriteBytes(tenRecords.data(), 40) && s.Flush(); },
       kOpeningDataFailedText, 0},
      {"after a day list's header announcing more records than come",
       [&](CMsgSocket& s) {
         // The header announces ten records, but only three follow.
         return dayHead(s, "-1") &&
                s.Writer()->WriteBytes(tenRecords.data(), kDayFileHeaderBytes + 3 * recordBytes) && s.Flush();
       },
       kOpeningDataFailedText, 0},
      {"after a count announcing more records than come",
       [&](CMsgSocket& s) {
         // A count of ten, but only two records follow.
         return dayHead(s, "10") &&
                s.Writer()->WriteBytes(tenRecords.data() + kDayFileHeaderBytes, 2 * recordBytes) && s.Flush();
       },
       kOpeningDataFailedText, 0},
      {"before the next count of the frame",
       [&](CMsgSocket& s) {
         // The whole list arrives, but the frame's end never does. One list is loaded even though
         // the load fails.
         return dayHead(s, "-1") && s.Writer()->WriteBytes(tenRecords.data(), tenRecords.size()) && s.Flush();
       },
       kOpeningDataFailedText, 1},
  };
  for (const Case& c : cases) {
    MarketStore store;
    store.codesToLoad = {"sz031001"};
    bool hungUp = false;
    DataPortPeer peer([&](CMsgSocket& s) {
      if (c.sendUntilTheStall(s)) hungUp = test::AwaitHangUp(s);
    });
    CMsgSocket link;
    // 150 ms as the first receive limit keeps each stalled case short.
    link.SetReceiveLimits(150, 0);
    std::string error;
    ASSERT_EQ(link.Connect("127.0.0.1", peer.Port(), kConnTcp, error), 0) << error;
    EXPECT_EQ(LoadOpeningData(store, link, session_, progress_), c.text) << c.what;
    link.Close();
    peer.Join();
    EXPECT_TRUE(hungUp) << c.what << ": the client waited until the station gave up";
    // A failed load leaves no day shown.
    EXPECT_EQ(store.dayOnShow, nullptr) << c.what;
    std::size_t lists = 0;
    for (const auto& table : store.days) lists += table->series.size();
    EXPECT_EQ(lists, c.lists) << c.what;
  }
}

// ---- Opening a new day ---------------------------------------------------------------------

class RecordingHooks : public NewDayHooks {
 public:
  void ClearLiveLists() override { ++cleared; }
  void Wait(int ms) override { waits.push_back(ms); }
  int cleared = 0;
  std::vector<int> waits;
};

TEST_F(OpeningDataTest, NewDayWaitsItsTurnThenLoads) {
  store_.codesToLoad = {"sz031001"};
  for (std::uint32_t seed = 1; seed <= 6; ++seed) {
    MarketStore store;
    store.codesToLoad = {"sz031001"};
    const std::string date = "2024-03-0" + std::to_string(seed);
    DataPortPeer peer([&](CMsgSocket& station) {
      if (!ReplyOpening(station, date)) return;
      CNetMsg day;
      if (station.RecvMsg(day) == -2) return;
      DayReply r;
      r.whole.push_back(SampleSeries("sz031001", "N1001", date, 3));
      SendDay(station, r);
    });
    DataPortTarget target;
    target.host = "127.0.0.1";
    target.port = peer.Port();
    RecordingHooks hooks;
    RecordingProgress progress;
    // Seeding the random source makes each seed's spread, and so its waits, repeatable.
    SeedRandom(seed);
    ASSERT_EQ(OpenNewDay(store, 2000, target, session_, progress, hooks), "");
    peer.Join();
    // A spread of 2000 ms: k = random(0..1999) / 500, waiting k - 1 times 500 ms.
    const int k = progress.ranges.front();
    EXPECT_GE(k, 0);
    EXPECT_LE(k, 3);
    // For example, k = 3 gives two waits of 500 ms; k = 0 or 1 gives none.
    EXPECT_EQ(hooks.waits, std::vector<int>(static_cast<std::size_t>(k > 1 ? k - 1 : 0), 500));
    // The initialising text comes right after the waits.
    EXPECT_EQ(progress.texts[static_cast<std::size_t>(k > 1 ? k - 1 : 0)], "正在初始化开盘数据...");
    EXPECT_EQ(progress.hidden, 1);
    // A new day clears the live lists once before it loads.
    EXPECT_EQ(hooks.cleared, 1);
    ASSERT_EQ(store.days.size(), 1u);
    EXPECT_EQ(store.dayOnShow->dateText, date);
  }
}

// A station whose messages keep coming, each in time, sends a frame that does not end: the load
// ends once the messages are twice the codes asked for.
TEST_F(OpeningDataTest, AFrameThatNeverEndsIsGivenUp) {
  const std::string date = "2024-03-05";
  store_.codesToLoad = {"sz031001", "sz031002"};
  bool hungUp = false;
  DataPortPeer peer([&](CMsgSocket& s) {
    CNetMsg day;
    if (!ReplyOpening(s, date) || s.RecvMsg(day) == -2) return;
    // Sends count-0 messages every 5 ms until kRescueMs has passed. A failed send means the client
    // has closed.
    const std::uint32_t start = platform::TickMs();
    for (bool first = true; platform::TickMs() - start < static_cast<std::uint32_t>(test::kRescueMs); first = false) {
      CNetMsg none(3);
      none.result = 0;
      none.AddSeveral({"sz031001", "", "0"});
      if (s.SendMsg(none, true, first) != 0) {
        hungUp = true;
        return;
      }
      platform::SleepMs(5);
    }
  });
  CMsgSocket link;
  // Both limits are 1000 ms, far above the 5 ms between messages, so no receive bound stops the
  // load.
  link.SetReceiveLimits(1000, 1000);
  std::string error;
  ASSERT_EQ(link.Connect("127.0.0.1", peer.Port(), kConnTcp, error), 0) << error;
  EXPECT_EQ(Load(link), kOpeningDataFailedText);
  link.Close();
  peer.Join();
  EXPECT_TRUE(hungUp) << "the client read on until the station gave up";
}

// The connection of a new day takes the receive bounds of its target.
TEST_F(OpeningDataTest, NewDayFromAStationThatStopsSending) {
  const std::string date = "2024-03-05";
  bool hungUp = false;
  DataPortPeer peer([&](CMsgSocket& s) {
    CNetMsg day;
    if (ReplyOpening(s, date) && s.RecvMsg(day) != -2) hungUp = test::AwaitHangUp(s);
  });
  DataPortTarget target;
  target.host = "127.0.0.1";
  target.port = peer.Port();
  // The target's idle bound of 150 ms is what ends the stalled receive.
  target.receiveIdleMs = 150;
  RecordingHooks hooks;
  RecordingProgress progress;
  store_.codesToLoad = {"sz031001"};
  // A spread of 0 starts the load without waiting.
  EXPECT_EQ(OpenNewDay(store_, 0, target, session_, progress, hooks), kOpeningDataFailedText);
  peer.Join();
  EXPECT_TRUE(hungUp);
  EXPECT_EQ(progress.hidden, 1);
  // The connection succeeded, so the live lists were cleared before the load failed.
  EXPECT_EQ(hooks.cleared, 1);
}

TEST_F(OpeningDataTest, NewDayWithoutAStation) {
  // A port nobody listens on.
  const platform::SocketHandle s = platform::SocketCreate(false);
  platform::Endpoint local;
  ASSERT_TRUE(platform::ResolveHost("127.0.0.1", local.addr));
  ASSERT_TRUE(platform::SocketBind(s, local));
  ASSERT_TRUE(platform::SocketLocalEndpoint(s, local));
  // Binding and then closing leaves a port that nobody listens on.
  platform::SocketClose(s);

  DataPortTarget target;
  target.host = "127.0.0.1";
  target.port = platform::NetToHost16(local.port);
  RecordingHooks hooks;
  RecordingProgress progress;
  EXPECT_EQ(OpenNewDay(store_, 0, target, session_, progress, hooks), kNewDayConnectFailedText);
  EXPECT_EQ(progress.ranges, std::vector<int>{8});  // no spread: range 8, no wait
  EXPECT_TRUE(hooks.waits.empty());
  EXPECT_EQ(progress.hidden, 1);
  // The connection fails before the live lists are cleared, so they are kept, and no day is added.
  EXPECT_EQ(hooks.cleared, 0);
  EXPECT_TRUE(store_.days.empty());
}

}  // namespace
}  // namespace kv
