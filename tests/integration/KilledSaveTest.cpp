// Processes killed for real: in the middle of a save, the save leaves its temporary beside the
// file, the file itself stays whole, and the next start clears the temporary; bookings and what
// automatic trading remembers survive a kill at any moment.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/Startup.h"
#include "feed/DayFile.h"
#include "platform/Platform.h"
#include "storage/FileCommit.h"
#include "storage/RecFile.h"
#include "support/TempDir.h"
#include "trade/AutoTrader.h"
#include "trade/TradeFiles.h"
#include "unit/feed/Samples.h"
#include "unit/trade/BookingRig.h"

namespace kv {
namespace {

// The entries of folder other than the file being saved.
std::vector<std::string> Others(const std::string& folder, const std::string& target) {
  std::vector<std::string> out;
  for (const std::string& name : platform::ListFiles(folder, "*"))
    if (name != target) out.push_back(name);
  return out;
}

// Runs save over and over in a child process and kills it while something besides the target
// lies in the folder. True when the kill left such a file behind.
bool KillInsideASave(const std::string& folder, const std::string& target, const std::function<void()>& save) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
      for (;;) save();
    }
    const std::uint32_t start = platform::TickMs();
    while (Others(folder, target).empty() && platform::TickMs() - start < 10000) platform::SleepMs(1);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    if (!Others(folder, target).empty()) return true;
  }
  return false;
}

TEST(KilledSave, TheNextStartRemovesTheTemporaryAndKeepsTheFile) {
  test::TempDir app;
  const std::string day = DayFolder(app.Path(), "2024-03-05");
  ASSERT_TRUE(platform::CreateFolders(app.File("ini"), nullptr));
  ASSERT_TRUE(platform::CreateFolders(day, nullptr));

  // A record file of some megabytes, and a day file written over and over.
  RecFile settings(nullptr, app.Path());
  settings.SelectSection("big", true);
  for (int i = 0; i < 40000; ++i) settings.SetRecord(-1, "record " + std::to_string(i) + std::string(90, 'x'));
  auto series = test::SampleSeries("sz031001", "A1", "2024-03-05", 400, day);
  struct Case {
    const char* what;
    std::string folder, target;
    std::function<void()> save;
  };
  const Case cases[] = {
      {"record file", app.File("ini\\"), "big.cfg", [&] { settings.Save("ini\\big.cfg"); }},
      {"day file", day, "sz031001_A1.hq", [&] { WriteDayList(*series, true); }},
  };
  for (const Case& c : cases) {
    // The file as a finished save leaves it; every save writes the same.
    c.save();
    const std::string whole = test::ReadBytes(c.folder + c.target);
    ASSERT_FALSE(whole.empty()) << c.what;
    ASSERT_TRUE(KillInsideASave(c.folder, c.target, c.save)) << c.what;
    for (const std::string& name : Others(c.folder, c.target)) {
      EXPECT_TRUE(platform::IsAtomicTempName(name)) << c.what << ": " << name;
    }
    EXPECT_EQ(test::ReadBytes(c.folder + c.target), whole) << c.what;
    // A start after the kill: everything it finds was written before it.
    std::int64_t newest = 0;
    for (const std::string& name : platform::ListFiles(c.folder, "*")) {
      std::int64_t ms = 0;
      if (platform::FileModifiedMs(c.folder + name, ms)) newest = std::max(newest, ms);
    }
    RemoveLeftoverTemporaries(app.Path(), newest + 1);
    EXPECT_TRUE(Others(c.folder, c.target).empty()) << c.what;
    EXPECT_EQ(test::ReadBytes(c.folder + c.target), whole) << c.what;
  }
}

// Runs body in a child process that reports on the pipe whose reading end goes to readEnd; body
// never returns. The child's id, or -1.
pid_t StartChild(int& readEnd, const std::function<void(int writeEnd)>& body) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    body(fds[1]);
    ::_exit(0);
  }
  ::close(fds[1]);
  readEnd = fds[0];
  return child;
}

// The market of a killed booker: one day of the rig's warrants, the same in every process that
// draws it from the seed.
struct Booker {
  explicit Booker(unsigned seed) : rng(seed) {
    store.days.push_back(test::RigDay("2009-03-05", rng, true));
    store.dayOnShow = store.days.front().get();
  }
  void Book() { test::RandomBooking(book, *store.dayOnShow, rng); }
  std::mt19937 rng;
  MarketStore store;
  TradeBook book;
};

bool SamePositions(const TradeBook& a, const TradeBook& b) {
  const auto open = [](const TradeBook& book) {
    std::vector<std::pair<std::string, Position>> out;
    for (const auto& [code, h] : book.Holdings())
      if (h.position.Open()) out.emplace_back(code, h.position);
    return out;
  };
  const auto x = open(a), y = open(b);
  if (x.size() != y.size()) return false;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const Position &p = x[i].second, &q = y[i].second;
    if (x[i].first != y[i].first || p.state != q.state || p.quantity != q.quantity || p.pending != q.pending ||
        p.buyPrice != q.buyPrice || p.pendingPrice != q.pendingPrice || p.buyTime != q.buyTime || p.strategy != q.strategy)
      return false;
  }
  return true;
}

std::size_t TradesOfDay(const TradeBook& book) {
  const auto* t = book.FindTrades("2009-03-05");
  return t ? t->size() : 0;
}

// A process booking random orders, each written as the client writes it, is killed at random
// moments. After every kill the next start finds both files whole, every booking the process had
// finished is there, the positions are those of the same booking as the trades, and the order log's
// last line names that booking.
TEST(KilledSave, BookingsSurviveAKillAtAnyMomentAndTheirFilesAgree) {
  std::mt19937 timing(20260314);
  int kills = 0, finished = 0;
  for (unsigned round = 1; round <= 300; ++round) {
    SCOPED_TRACE(round);
    test::TempDir app;
    int reports = -1;
    const pid_t child = StartChild(reports, [&](int report) {
      Booker booker(round);
      TradeFiles files(app.Path());
      for (std::uint32_t done = 1;; ++done) {
        booker.Book();
        std::string error;
        if (!files.Save(booker.book, nullptr, &error)) ::_exit(3);
        if (::write(report, &done, sizeof done) != sizeof done) ::_exit(4);
      }
    });
    ASSERT_GE(child, 0);
    platform::SleepMs(static_cast<int>(timing() % 40));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the booker stopped by itself: " << status;
    ++kills;
    std::uint32_t reported = 0, n = 0;
    while (::read(reports, &n, sizeof n) == sizeof n) reported = n;
    ::close(reports);
    if (platform::FileExists(app.File("db\\tradefiles") + kCommitMarkSuffix)) ++finished;

    // The next start.
    RemoveLeftoverTemporaries(app.Path(), platform::EpochMs() + 1);
    for (const std::string& name : platform::ListFiles(app.File("db"), "*")) {
      EXPECT_TRUE(name == "tradepts.dat" || name == "tradelist.dat" || name == "orders.log") << name;
    }
    Booker replay(round);
    TradeBook loaded;
    TradeFiles files(app.Path());
    const LoadResult positions = files.LoadPositions(replay.store, loaded);
    const LoadResult trades = files.LoadTrades(replay.store, loaded);
    EXPECT_TRUE(positions.status == FileStatus::kLoaded || (positions.status == FileStatus::kMissing && reported == 0))
        << positions.reason;
    EXPECT_NE(trades.status, FileStatus::kRefused);
    EXPECT_NE(trades.status, FileStatus::kPartial) << trades.reason;

    // The files hold the state after some booking k, and k is no earlier than the last one reported.
    bool found = false;
    for (std::uint32_t k = 0; k <= reported + 1 && !found; ++k) {
      if (k > 0) replay.Book();
      found = k >= reported && TradesOfDay(replay.book) == TradesOfDay(loaded) &&
              SamePositions(replay.book, loaded);
      if (found && TradesOfDay(loaded) > 0) {
        const std::string log = test::ReadBytes(app.File("db\\orders.log"));
        const std::string last = log.substr(log.rfind('\n', log.size() - 3) + 1);
        EXPECT_NE(last.find("第" + std::to_string(TradesOfDay(loaded)) + "笔"), std::string::npos) << last;
      }
    }
    EXPECT_TRUE(found) << "reported " << reported << ", trades on disk " << TradesOfDay(loaded);
    if (::testing::Test::HasFailure()) break;
  }
  std::printf("%d kills, %d of them with a commit to finish\n", kills, finished);
}

// ---- Automatic trading killed in the middle of the day ------------------------------------------

// One run of the client's automatic trading over the files of a folder: a warrant, a warning that
// buys with a spacing of 60 s, the strategy's fall-back stop at 5 %, a broker that takes every order,
// and the files written at every booking as the main window writes them.
class AutoRun : public WarningFirings, public AutoTradeHost, public OrderEntry, public TradeDesk {
 public:
  explicit AutoRun(const std::string& folder) : files_(folder) {
    auto table = std::make_unique<CHqData>();
    table->SetDate("2009-03-05");
    auto s = std::make_unique<CHqSeries>();
    s->SetCode("sh580001");
    s->kind = kKindWarrant;
    s->day = "2009-03-05";
    s->updated = true;
    warrant_ = table->AddSeries(std::move(s));
    store_.days.push_back(std::move(table));
    store_.dayOnShow = store_.days.front().get();
    files_.LoadPositions(store_, book_);
    files_.LoadTrades(store_, book_);
    engine_.SetClock([this] { return now; });
  }
  void Push(float price, int tradeSec, bool fire) {
    auto r = std::make_unique<CHqRecord>();
    r->price = price;
    r->tradeSec = static_cast<std::int16_t>(tradeSec);
    warrant_->records.push_back(std::move(r));
    fired_.clear();
    if (fire) {
      WarningFiring f;
      f.name = "放量";
      f.warrant = warrant_;
      f.orders.buy = true;
      f.orders.buyQuantity = 1000;
      f.orders.buyThenStrategy = true;
      f.orders.rebuySeconds = 60;
      fired_.push_back(f);
    }
    engine_.ProcessBatch(*store_.dayOnShow, {warrant_});
  }
  const std::vector<WarningFiring>& Firings() const override { return fired_; }
  bool AutoTradingOn() const override { return true; }
  bool StrategySellOn() const override { return true; }
  StrategySettings Strategy() const override {
    StrategySettings s;
    s.fallBack = true;
    s.fallBackPct = 5;
    return s;
  }
  OrderEntry& Entry() override { return *this; }
  void AutoTradeNotice(const CHqSeries&, const std::string&, std::uint32_t) override {}
  OrderOutcome Enter(const OrderRequest& request) override {
    asked.push_back(request.side);
    return {OrderResult::kDone, "", true};
  }
  void OpenPanel(const CHqSeries&, OrderSide, float, int) override {}
  void TradeBooked() override {
    std::string error;
    if (!files_.Save(book_, nullptr, &error)) ::_exit(5);
  }
  const TradeBook& Book() const { return book_; }

  std::int64_t now = 1236233700000;
  std::vector<OrderSide> asked;

 private:
  TradeFiles files_;
  MarketStore store_;
  CHqSeries* warrant_ = nullptr;
  TradeBook book_;
  std::vector<WarningFiring> fired_;
  AutoTrader engine_{*this, book_, *this, *this};
};

TEST(KilledSave, AutomaticTradingKilledAfterABuyAndANewHighNeitherBuysAgainNorForgetsTheHigh) {
  test::TempDir app;
  int reports = -1;
  const pid_t child = StartChild(reports, [&](int report) {
    AutoRun run(app.Path());
    run.Push(0.9f, 3000, true);   // the warning buys 1000 at 0.918
    run.now += 1000;
    run.Push(0.9f, 3030, false);  // filled at 0.900
    run.now += 1000;
    run.Push(1.08f, 3060, false);  // a new high: 20 %
    const char done = run.asked.size() == 1 ? 'y' : 'n';
    if (::write(report, &done, 1) != 1) ::_exit(4);
    for (;;) platform::SleepMs(1000);
  });
  ASSERT_GE(child, 0);
  char done = 0;
  ASSERT_EQ(::read(reports, &done, 1), 1);
  ::close(reports);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ASSERT_EQ(done, 'y');

  // The next start, with the same push: 11 % is 9 points below the high, beyond the 5 allowed.
  RemoveLeftoverTemporaries(app.Path(), platform::EpochMs() + 1);
  AutoRun again(app.Path());
  again.now += 10000;
  again.Push(1.0f, 3090, true);
  EXPECT_EQ(again.asked, std::vector<OrderSide>{OrderSide::kSell});
  const std::vector<TradeRecord>* trades = again.Book().FindTrades("2009-03-05");
  ASSERT_TRUE(trades && trades->size() == 2);
  EXPECT_EQ(trades->back().condition, "回调自动卖出");
}

}  // namespace
}  // namespace kv
