/*
 * Replays stored market days through the live session with paper trading. What the warnings fired
 * and what the paper orders did becomes per-warning statistics, a trade list and text or CSV
 * reports. RunBacktest checks the warning and trade files, then for each chosen day builds an
 * empty day list with the previous replayed day behind it. It plays a ReplayLink at top speed
 * through a LiveSession whose engines run in a fixed order, and passes that day's paper orders to
 * the Ledger. The Ledger matches sells against the oldest buys of the same code and books each
 * profit to the warning that bought.
 */
#include "app/Backtest.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <set>

#include "app/LiveSession.h"
#include "display/HqListModel.h"
#include "feed/ReplayLink.h"
#include "platform/DateTime.h"
#include "platform/Platform.h"
#include "trade/AutoTrader.h"
#include "trade/DealsReport.h"
#include "trade/PaperOrderEntry.h"
#include "trade/TradeScript.h"
#include "warn/WarnEngine.h"

namespace kv {

namespace {

// Orders without a condition are counted under this name.
constexpr char kManualWarning[] = "(手动)";

// The engines' clock is the replayed record time: spacings and pauses measured in a day that
// plays in a second must be the day's, not the wall clock's.
class ReplayTime : public UpdateEngine {
 public:
  bool ProcessBatch(CHqData&, const std::vector<CHqSeries*>& warrants) override {
    for (const CHqSeries* w : warrants)
      if (const CHqRecord* r = w->LastRecord()) ms = std::max(ms, static_cast<std::int64_t>(std::llround(r->time * 86400000.0)));
    return false;
  }
  std::int64_t ms = 0;
};

// Keeps what the warnings' engine fired in each message.
class FiringLog : public UpdateEngine {
 public:
  FiringLog(const WarnEngine& warnings, std::vector<BacktestFiring>& out) : warnings_(warnings), out_(out) {}
  bool ProcessBatch(CHqData& day, const std::vector<CHqSeries*>&) override {
    // RunBacktest adds this engine after the warnings engine, so it reads Firings() after that
    // engine's batch.
    for (const WarningFiring& f : warnings_.Firings()) {
      const CHqRecord* r = f.warrant ? f.warrant->LastRecord() : nullptr;
      // Firings without a warrant, or whose warrant has no record yet, are dropped.
      if (r) out_.push_back({day.dateText, r->time, f.warrant->code, f.name, r->price});
    }
    return false;
  }

 private:
  const WarnEngine& warnings_;
  std::vector<BacktestFiring>& out_;
};

// The main window's part without a window: the switches and the strategy of the setup, the paper
// entry, and nobody to tell.
class PaperHost : public AutoTradeHost, public TradeDesk {
 public:
  PaperHost(const BacktestSetup& setup, OrderEntry& entry) : setup_(setup), entry_(entry) {}
  // The switches and the strategy come from the setup. The notice, panel and booking calls do
  // nothing.
  bool AutoTradingOn() const override { return setup_.autoTrading; }
  bool StrategySellOn() const override { return setup_.strategySell; }
  StrategySettings Strategy() const override { return setup_.strategy; }
  OrderEntry& Entry() override { return entry_; }
  void AutoTradeNotice(const CHqSeries&, const std::string&, std::uint32_t) override {}
  void OpenPanel(const CHqSeries&, OrderSide, float, int) override {}
  void TradeBooked() override {}

 private:
  const BacktestSetup& setup_;
  OrderEntry& entry_;
};

bool EndsWithNoCase(const std::string& text, const std::string& end) {
  if (text.size() < end.size()) return false;
  for (std::size_t i = 0; i < end.size(); ++i) {
    char c = text[text.size() - end.size() + i];
    // Only the text is folded to lower case (ASCII only), so end must already be lower-case.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != end[i]) return false;
  }
  return true;
}

// Reads the warning set; empty or what stops the back-test.
std::string LoadWarnings(const std::string& path, WarnDefList& list) {
  if (path.empty() || !platform::IsReadableRegularFile(platform::NativePath(path)))
    return "无法读入预警文件 " + path;
  // A ".wrn" path is imported, and any other path is loaded.
  const WarnFileResult read = EndsWithNoCase(path, ".wrn") ? list.Import(path) : list.Load(path);
  // A non-empty text stops the back-test even when the read reports ok.
  if (!read.ok || !read.text.empty()) return read.text.empty() ? "无法读入预警文件 " + path : read.text;
  for (int i = 0; i < list.Count(); ++i)
    if (list.At(i).inUse) return std::string();
  return "预警文件 " + path + " 中没有启用的预警，无可回测。";
}

// Bought shares still held, oldest first, each with the warning that bought it.
struct Lot {
  std::int64_t shares = 0;
  // The price is in thousandths of a yuan.
  std::int64_t priceMilli = 0;
  std::string warning;
};

// Turns each day's paper orders into trades, profits and the equity curve as they happen.
class Ledger {
 public:
  explicit Ledger(BacktestResult& result) : result_(result) {}

  // Rows are created in order of first use. index_ maps a name to a position shared by
  // result_.rows and peaks_, and those two vectors grow together.
  WarningRow& Row(const std::string& warning) {
    auto it = index_.find(warning);
    if (it == index_.end()) {
      it = index_.emplace(warning, result_.rows.size()).first;
      result_.rows.push_back(WarningRow{});
      result_.rows.back().warning = warning;
      peaks_.push_back(Peak{});
    }
    // The reference stays valid only until a new warning adds a row.
    return result_.rows[it->second];
  }

  void Add(std::vector<PaperOrder> orders) {
    // In the order they reached the market: a waiting order counts when it filled.
    std::stable_sort(orders.begin(), orders.end(), [](const PaperOrder& a, const PaperOrder& b) {
      // stable_sort keeps orders with equal times in their given order.
      return WhenOf(a) < WhenOf(b);
    });
    for (const PaperOrder& o : orders) AddOne(o);
  }

  int OpenLots() const {
    int open = 0;
    // This counts codes that still hold shares, not lots.
    for (const auto& [code, lots] : lots_) open += lots.empty() ? 0 : 1;
    return open;
  }

 private:
  struct Peak {
    std::int64_t sum = 0;
    std::int64_t high = 0;
  };

  static double WhenOf(const PaperOrder& o) { return o.state == PaperOrder::State::kFilled ? o.fillTime : o.placedTime; }

  static void Track(Peak& p, WarningRow& row, std::int64_t profit) {
    p.sum += profit;
    p.high = std::max(p.high, p.sum);
    // The high starts at 0, so profits of -5 and then +3 give sums of -5 and -2 and a drawdown of
    // 5.
    row.drawdownMilli = std::max(row.drawdownMilli, p.high - p.sum);
  }

  void AddOne(const PaperOrder& o) {
    std::deque<Lot>& lots = lots_[o.code];
    const bool filled = o.state == PaperOrder::State::kFilled;
    // What placed the order: a warning, a strategy rule, or the user.
    const std::string warning = o.condition.empty() ? std::string(kManualWarning) : o.condition;

    BacktestTrade t;
    t.date = o.day;
    t.time = WhenOf(o);
    t.code = o.code;
    t.name = o.name;
    t.buy = o.side == OrderSide::kBuy;
    // An unfilled order shows its limit: a limitMilli of 12345 gives 12.345.
    t.price = filled ? o.fillPrice : static_cast<float>(o.limitMilli) / 1000.0f;
    t.quantity = o.quantity;
    t.warning = warning;
    t.filled = filled;

    WarningRow& row = Row(warning);
    ++row.orders;
    ++result_.total.orders;
    if (!filled) {
      ++row.lapses;
      ++result_.total.lapses;
    } else {
      ++row.fills;
      ++result_.total.fills;
    }
    // Only fills make lots, and sells consume them.
    if (filled && t.buy) lots.push_back({o.quantity, PriceMilli(o.fillPrice), warning});
    if (filled && !t.buy) t.profitMilli = Sell(lots, o);
    result_.trades.push_back(std::move(t));
  }

  // Matches the sold shares with the oldest held ones; the profit of each part goes to the
  // warning that bought it. Shares sold beyond what was bought make no profit.
  std::int64_t Sell(std::deque<Lot>& lots, const PaperOrder& o) {
    const std::int64_t sellMilli = PriceMilli(o.fillPrice);
    std::int64_t left = o.quantity;
    std::vector<std::pair<std::string, std::int64_t>> parts;
    while (left > 0 && !lots.empty()) {
      Lot& lot = lots.front();
      const std::int64_t n = std::min(left, lot.shares);
      // Lots of 100 at 10.000 (A) and 200 at 11.000 (B), sold as 250 at 12.000, give 200000 milli
      // to A and 150000 to B, leaving 50 in B's lot.
      const std::int64_t profit = (sellMilli - lot.priceMilli) * n;
      // Neighbouring lots of the same warning are merged into one part.
      if (parts.empty() || parts.back().first != lot.warning) parts.emplace_back(lot.warning, 0);
      parts.back().second += profit;
      left -= n;
      lot.shares -= n;
      if (lot.shares == 0) lots.pop_front();
    }
    std::int64_t total = 0;
    for (const auto& [warning, profit] : parts) {
      WarningRow& row = Row(warning);
      ++row.sells;
      // Wins are counted per part, so one sell can be a win for one warning and a loss for
      // another. The total counts a win from the sum.
      if (profit > 0) ++row.wins;
      row.profitMilli += profit;
      Track(peaks_[index_[warning]], row, profit);
      total += profit;
    }
    if (!parts.empty()) {
      ++result_.total.sells;
      if (total > 0) ++result_.total.wins;
      result_.total.profitMilli += total;
      Track(totalPeak_, result_.total, total);
      // An equity point is added only when some shares were matched, and it carries the running
      // total profit.
      result_.equity.push_back({o.day, o.fillTime, totalPeak_.sum});
    }
    return total;
  }

  BacktestResult& result_;
  std::map<std::string, std::size_t> index_;
  std::vector<Peak> peaks_;
  Peak totalPeak_;
  std::map<std::string, std::deque<Lot>> lots_;
};

std::string ClockText(double time) {
  const CivilTime t = FromDays(time);
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.hour, t.minute, t.second);
  return text;
}

// Pads to width bytes: GBK's two-byte characters take two columns, as wide as they show.
std::string Cell(const std::string& text, std::size_t width, bool right) {
  // A longer text is kept whole and widens its line.
  if (text.size() >= width) return text;
  const std::string pad(width - text.size(), ' ');
  return right ? pad + text : text + pad;
}

}  // namespace

std::vector<std::string> ChooseDays(const std::vector<std::string>& stored, int count, const std::string& from,
                                    const std::string& to) {
  std::vector<std::string> days = stored;
  std::sort(days.begin(), days.end());
  days.erase(std::unique(days.begin(), days.end()), days.end());
  if (count > 0) {
    // A positive count keeps only the latest count days and ignores from and to.
    if (days.size() > static_cast<std::size_t>(count)) days.erase(days.begin(), days.end() - count);
    return days;
  }
  std::vector<std::string> chosen;
  for (const std::string& d : days)
    if ((from.empty() || d >= from) && (to.empty() || d <= to)) chosen.push_back(d);
  return chosen;
}

BacktestResult RunBacktest(const BacktestSetup& setup, ProgressSink& progress) {
  BacktestResult result;
  auto list = std::make_unique<WarnDefList>();
  result.error = LoadWarnings(setup.warningsPath, *list);
  if (!result.error.empty()) return result;
  if (!setup.tradePath.empty()) {
    // The settings are read only to check them; what they hold is not used here.
    const SettingsRead trade = ReadTradeSettings(setup.tradePath, setup.appFolder, TradeSettings{});
    if (!trade.ok) {
      result.error = "无法读入交易设置文件 " + setup.tradePath;
      for (const std::string& m : trade.messages) result.error += "\n" + m;
      return result;
    }
  }
  std::vector<std::string> days = setup.days;
  std::sort(days.begin(), days.end());
  // Duplicate days would otherwise be replayed twice.
  days.erase(std::unique(days.begin(), days.end()), days.end());
  if (days.empty()) {
    result.error = "没有选定行情日，无可回测。";
    return result;
  }

  const std::string db = setup.dbFolder.empty() ? setup.appFolder + "db\\" : setup.dbFolder;
  MarketStore store;
  HqListModel quoteList(store);
  WarnLines lines;
  TrayFlash tray;
  AlarmQueue alarms;
  WarnEngine warnings(*list, store, lines, tray, alarms);
  TradeBook book;
  PaperOrderEntry paper(book);
  PaperHost host(setup, paper);
  AutoTrader trading(warnings, book, host, host);
  ReplayTime clock;
  // Both engines measure pauses in replayed time.
  warnings.SetClock([&clock] { return clock.ms; });
  trading.SetClock([&clock] { return clock.ms; });
  FiringLog firingLog(warnings, result.firings);
  SteadyReplayClock steady;
  Ledger ledger(result);
  // Rows for every warning in use appear in list order, even those that never fire.
  for (int i = 0; i < list->Count(); ++i)
    if (list->At(i).inUse) ledger.Row(list->At(i).name);

  constexpr int kStepsPerDay = 100;
  // Each day takes 100 progress steps.
  progress.SetRange(static_cast<int>(days.size()) * kStepsPerDay);
  std::unique_ptr<CHqData> previous;  // the day replayed before: its day lists continue into this one
  for (std::size_t d = 0; d < days.size(); ++d) {
    progress.SetText("回测 " + days[d]);
    progress.SetPos(static_cast<int>(d) * kStepsPerDay);
    StoredDayRead read = ReadStoredDay(db, days[d]);
    // An unreadable day is noted and skipped. previous still holds the last day that was read.
    if (!read.day) {
      result.daysLeftOut.push_back(read.problem);
      continue;
    }
    auto replay = std::make_shared<const ReplayDay>(std::shared_ptr<const CHqData>(std::move(read.day)));
    result.records += replay->RecordCount();

    store.days.clear();
    quoteList.ClearRows();
    // The front list is the empty copy that the replay fills, and the previous day sits behind it.
    store.days.push_back(EmptyCopyOf(replay->Source()));
    if (previous) store.days.push_back(std::move(previous));
    store.dayOnShow = store.days.front().get();
    store.boundDay = nullptr;
    {
      ReplayLink* link = nullptr;
      LiveSession session(
          store, quoteList,
          [&](PushSink& sink) -> std::unique_ptr<PushLink> {
            // The session calls this factory, which keeps the link that is driven below.
            auto made = std::make_unique<ReplayLink>(sink, replay, steady);
            link = made.get();
            return made;
          },
          nullptr, nullptr);
      // The engines run in this order: clock first, then warnings, then the log that reads their
      // firings, then trading, then the paper entry.
      session.AddEngine(clock);
      session.AddEngine(warnings);
      session.AddEngine(firingLog);
      session.AddEngine(trading);
      session.AddEngine(paper);
      PushLinkSetup nowhere;
      nowhere.port = 1;  // a replay goes nowhere; the session only asks for a port
      session.Open(nowhere);
      link->SetSpeed(ReplaySpeed::kFastest);
      link->Play();
      while (!link->AtClose()) {
        link->Pump();
        session.Drain();
        // On day 2 at slot 50 of 200, the position is 200 + 25 = 225. max keeps an empty replay
        // from dividing by zero.
        progress.SetPos(static_cast<int>(d) * kStepsPerDay +
                        static_cast<int>(link->NextSlot() * kStepsPerDay / std::max<std::size_t>(1, replay->SlotCount())));
      }
    }
    // Orders still open are settled before the day's orders go to the ledger, which counts
    // unfilled ones as lapses.
    paper.LapseOpen();
    ledger.Add(paper.Orders());
    // Clearing the orders keeps the next day's Add to that day's orders only.
    paper.ClearOrders();
    quoteList.ClearRows();
    // The day just replayed is the next one's previous day; older ones are not needed.
    previous = std::move(store.days.front());
    store.days.clear();
    store.dayOnShow = store.boundDay = nullptr;
    result.daysRun.push_back(days[d]);
  }
  progress.SetPos(static_cast<int>(days.size()) * kStepsPerDay);

  // Firings are counted after all days are run and can add rows for names not yet seen.
  for (const BacktestFiring& f : result.firings) {
    ++ledger.Row(f.warning).firings;
    ++result.total.firings;
  }
  result.total.warning = "合计";
  result.openAtEnd = ledger.OpenLots();
  // The rows and trades are kept even when no day could be replayed.
  if (result.daysRun.empty()) result.error = "选定的行情日都无法回放，无可回测。";
  return result;
}

std::string MilliYuanText(std::int64_t milli) {
  // The magnitude is split so that the remainder stays positive: -1500 gives "-1.500".
  const std::int64_t whole = (milli < 0 ? -milli : milli);
  char text[40];
  std::snprintf(text, sizeof text, "%s%lld.%03lld", milli < 0 ? "-" : "", static_cast<long long>(whole / 1000),
                static_cast<long long>(whole % 1000));
  return text;
}

std::string BacktestTable(const BacktestResult& result) {
  std::string out;
  if (!result.error.empty()) out += result.error + "\n";
  for (const std::string& day : result.daysLeftOut) out += "未回放 " + day + "\n";
  if (!result.daysRun.empty())
    out += "回放 " + std::to_string(result.daysRun.size()) + " 日 (" + result.daysRun.front() + " 至 " +
           result.daysRun.back() + ")，" + std::to_string(result.records) + " 条行情\n";
  if (!result.error.empty()) return out;
  // The first column is left-aligned and the rest are right-aligned.
  const std::size_t widths[] = {16, 6, 6, 6, 6, 8, 14, 14};
  const char* titles[] = {"预警", "触发", "委托", "成交", "失效", "胜率", "盈亏(元)", "最大回撤(元)"};
  auto line = [&](const WarningRow& r) {
    char rate[16];
    std::snprintf(rate, sizeof rate, "%.1f%%", r.WinRate());
    const std::string cells[] = {r.warning, std::to_string(r.firings), std::to_string(r.orders),
                                 std::to_string(r.fills), std::to_string(r.lapses), rate,
                                 MilliYuanText(r.profitMilli), MilliYuanText(r.drawdownMilli)};
    std::string text;
    for (int i = 0; i < 8; ++i) text += Cell(cells[i], widths[i], i > 0) + (i < 7 ? " " : "\n");
    return text;
  };
  for (int i = 0; i < 8; ++i) out += Cell(titles[i], widths[i], i > 0) + (i < 7 ? " " : "\n");
  for (const WarningRow& r : result.rows) out += line(r);
  out += line(result.total);
  if (result.openAtEnd > 0)
    out += "期末仍有 " + std::to_string(result.openAtEnd) + " 个持仓，未计入盈亏\n";
  return out;
}

std::string FiringsCsv(const BacktestResult& result) {
  // Lines end in CRLF.
  std::string out = "date,time,code,warning,price\r\n";
  for (const BacktestFiring& f : result.firings)
    out += f.date + "," + ClockText(f.time) + "," + CsvField(f.code) + "," + CsvField(f.warning) + "," +
           PriceText(f.price) + "\r\n";
  return out;
}

std::string TradesCsv(const BacktestResult& result) {
  std::string out = "date,time,code,side,price,quantity,warning,filled,profit\r\n";
  for (const BacktestTrade& t : result.trades)
    out += t.date + "," + ClockText(t.time) + "," + CsvField(t.code) + "," + (t.buy ? "buy" : "sell") + "," +
           PriceText(t.price) + "," + std::to_string(t.quantity) + "," + CsvField(t.warning) + "," +
           (t.filled ? "yes" : "no") + "," + (t.buy ? std::string() : MilliYuanText(t.profitMilli)) + "\r\n";
  return out;
}

}  // namespace kv
