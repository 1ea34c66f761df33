/*
 * Simulates trading days of quotes for indices, stocks and warrants, writing CHqRecord series into
 * one CHqData per day and keeping up to historyDays past days. The constructor builds a catalogue,
 * sets each security's first previous close, then runs the history days whole, compacting each
 * finished day to one record per slot. Advance runs the day's steps up to a second of the day and
 * returns the records added since the last call. Each step moves a shared market factor, then
 * stocks and indices, then warrants priced off their stock's latent price. Emit turns a trade into
 * a record once the turnover has grown enough, and a day's random draws come from a generator
 * seeded from the config seed and the day ordinal.
 */
#include "sim/MarketSim.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "analysis/Merge.h"
#include "platform/DateTime.h"

namespace kv::sim {

std::vector<const CHqRecord*> SlotRecords(const CHqSeries& s) {
  std::vector<const CHqRecord*> out;
  const auto& recs = s.records;
  for (std::size_t i = 0; i < recs.size(); ++i) {
    // Only neighbouring records are compared, so the result holds one record per slot only when
    // the records are in time order.
    const bool lastOfSlot = i + 1 == recs.size() || SlotEnd(recs[i + 1]->tradeSec) != SlotEnd(recs[i]->tradeSec);
    if (lastOfSlot) out.push_back(recs[i].get());
  }
  return out;
}

namespace {

// GARCH(1,1) per step on a variance ratio whose long-run mean is 1: a large move raises the
// variance of the next moves, which then decays with a half-life of about 2 minutes.
constexpr double kGarchAlpha = 0.06;
constexpr double kGarchBeta = 0.92;
// Omega makes the long-run variance 1: with E[z²] = 1, a steady v satisfies v = ω + (α+β)v, which
// gives v = 1. Here ω is 0.02.
constexpr double kGarchOmega = 1.0 - kGarchAlpha - kGarchBeta;
constexpr double kGarchMaxVar = 25.0;  // keeps a run of outliers from exploding the scale

constexpr double kMarketDailyVol = 0.016;
constexpr double kPremiumReversion = 1.0 / 1500;  // per step
constexpr double kPremiumNoise = 0.0009;          // per step

// A record is emitted only after more than 5 units of 100 yuan have traded since the last one:
// a client refuses a record that adds no more than that to the turnover.
constexpr std::uint32_t kMinTurnoverStep = 6;

constexpr int kLevels = 5;

constexpr double kFirstDayDateMin = 32874;   // 1990-01-01
constexpr double kLastDayDateMax = 109575;   // 2199-12-31

// Intraday shapes over the continuous session: volume high at the open, low before lunch, a small
// rise after it and a run-up into the close; volatility likewise, but flatter.
double VolumeShape(int t) {
  double v = 0.55 + 1.6 * std::exp(-t / 1000.0) + 0.9 * std::exp(-(kTradingSeconds - t) / 1500.0);
  if (t > 7200) v += 0.35 * std::exp(-(t - 7200) / 700.0);
  return v;
}

double VolatilityShape(int t) {
  return 0.7 + 1.2 * std::exp(-t / 900.0) + 0.4 * std::exp(-(kTradingSeconds - t) / 1500.0);
}

double NextGarchVar(double var, double z) {
  // Example: var 1 and z 3 give 0.02 + 0.06·9 + 0.92 = 1.48, so a three-sigma move raises the next
  // step's variance by about half.
  return std::min(kGarchMaxVar, kGarchOmega + kGarchAlpha * z * z * var + kGarchBeta * var);
}

float TicksToPrice(long long ticks, long long perYuan) {
  return static_cast<float>(static_cast<double>(ticks) / static_cast<double>(perYuan));
}

void CompactToSlots(CHqSeries& s) {
  const std::vector<const CHqRecord*> last = SlotRecords(s);
  std::vector<std::unique_ptr<CHqRecord>> kept;
  kept.reserve(last.size());
  std::size_t next = 0;
  for (auto& r : s.records)
    if (next < last.size() && r.get() == last[next]) {
      kept.push_back(std::move(r));
      ++next;
    }
  s.records = std::move(kept);
}

}  // namespace

struct MarketSim::Security {
  CHqSeries* series = nullptr;  // in today's table
  int kind = kKindStock;        // kKindIndex, kKindStock or kKindWarrant (special-list ones too)
  int model = 0;                // index into the catalogue's indices, stocks or warrants
  int stock = -1;               // warrants: the securities_ index of the underlying
  long long perYuan = kFenPerYuan;

  // Carried from day to day.
  long long prevClose = 0;  // ticks
  double logPrice = 0;      // stocks and indices: the latent price the trades are rounded from
  double var = 1;           // GARCH variance ratio
  double premium = 0;       // warrants: log premium over the textbook value

  // The day.
  PriceBand band;
  double years = 0;         // warrants: time to expiry
  double dayVolume = 1;     // the day's volume level
  long long last = 0;       // last traded price, ticks
  bool lastAtAsk = true;    // the last trade lifted the offer
  long long held = 0;       // warrants: the price a surge holds, 0 when none
  long long volume = 0;     // cumulative lots
  long long value = 0;      // cumulative ticks x lots (indices: turnover units)
  std::uint32_t emittedTurnover = 0;
  long long emittedPrice = 0;
  bool emitted = false;

  std::uint32_t Turnover() const {
    // Index values are already in turnover units. Others convert ticks×lots to yuan, rounding to
    // nearest: perYuan 100 and value 250 give (250+50)/100 = 3. Values past the uint32 range are
    // capped rather than wrapped.
    const long long units = kind == kKindIndex ? value : (value + perYuan / 2) / perYuan;
    return units > static_cast<long long>(std::numeric_limits<std::uint32_t>::max())
               ? std::numeric_limits<std::uint32_t>::max()
               : static_cast<std::uint32_t>(units);
  }
};

// Step 0 is the auction. Step k falls k·kStepSeconds into the continuous session, converted to a
// second of the day.
int StepSecond(int step) { return step == 0 ? kAuctionSecond : SecondOfTradeSec(step * kStepSeconds); }

// Returns an empty string when the config is accepted, otherwise the first problem found.
std::string CheckConfig(const SimConfig& config) {
  if (config.warrants < 40 || config.warrants > 60) return "the number of warrants must be 40 to 60";
  if (config.historyDays < 1 || config.historyDays > 5) return "the number of history days must be 1 to 5";
  if (config.date < kFirstDayDateMin || config.date > kLastDayDateMax) return "the trading date must lie in 1990-2199";
  if (!IsTradingDay(config.date)) return "the trading date " + FormatDate(config.date) + " is a weekend day";
  return "";
}

std::unique_ptr<MarketSim> MarketSim::Create(const SimConfig& config, std::string* error) {
  const std::string problem = CheckConfig(config);
  if (!problem.empty()) {
    if (error) *error = problem;
    return nullptr;
  }
  return std::unique_ptr<MarketSim>(new MarketSim(config));
}

MarketSim::~MarketSim() = default;

MarketSim::MarketSim(const SimConfig& config) : config_(config) {
  // The date is floored so that a time within a day stands for the day itself.
  config_.date = std::floor(config.date);
  double first = config_.date;
  // Starts historyDays trading days back, so that once those days have run, today is the
  // configured date.
  for (int i = 0; i < config_.historyDays; ++i) first = PreviousTradingDay(first);
  catalogue_ = BuildCatalogue(config_.seed, config_.warrants, first);

  // The norms are the shapes' means over steps 1 to kSteps. Dividing by them makes each shape
  // average 1 over the day, so the daily volume and volatility keep their levels.
  double volSum = 0, varSum = 0;
  for (int k = 1; k <= kSteps; ++k) {
    volSum += VolumeShape(k * kStepSeconds);
    varSum += VolatilityShape(k * kStepSeconds);
  }
  volumeNorm_ = volSum / kSteps;
  volatilityNorm_ = varSum / kSteps;

  // Table order: the codes to load. Every security's first previous close comes from the catalogue.
  SimRandom init(MixSeed(config_.seed + 1));
  std::vector<int> stockSecurity(catalogue_.stocks.size(), -1);
  for (const std::string& code : catalogue_.codesToLoad) {
    Security s;
    const int kind = KindOfCode(code);
    if (kind == kKindIndex) {
      s.kind = kKindIndex;
      // The first catalogue index's code gets model 0; any other index code gets model 1.
      s.model = code == catalogue_.indices[0].code ? 0 : 1;
      s.prevClose = std::llround(catalogue_.indices[static_cast<std::size_t>(s.model)].initial * 100);
    } else if (kind == kKindStock) {
      s.kind = kKindStock;
      for (std::size_t i = 0; i < catalogue_.stocks.size(); ++i)
        if (catalogue_.stocks[i].code == code) s.model = static_cast<int>(i);
      s.prevClose = catalogue_.stocks[static_cast<std::size_t>(s.model)].initialFen;
      // Maps a stock's catalogue position to its place in securities_, so that warrants can find
      // their underlying.
      stockSecurity[static_cast<std::size_t>(s.model)] = static_cast<int>(securities_.size());
    } else {
      s.kind = kKindWarrant;
      s.perYuan = kLiPerYuan;
      for (std::size_t i = 0; i < catalogue_.infos.size(); ++i)
        if (catalogue_.infos[i].code == code) s.model = static_cast<int>(i);
    }
    s.logPrice = std::log(static_cast<double>(s.prevClose) / s.perYuan);
    securities_.push_back(s);
  }
  // A second pass, because a warrant needs every stock's security index and previous close. Its
  // first close is the exercise ratio × option value × exp(premium), in li, and at least 1.
  for (Security& s : securities_) {
    if (s.kind != kKindWarrant) continue;
    const SimWarrant& m = catalogue_.warrants[static_cast<std::size_t>(s.model)];
    const WarrantInfo& info = catalogue_.infos[static_cast<std::size_t>(s.model)];
    s.stock = stockSecurity[static_cast<std::size_t>(m.stock)];
    const double S = static_cast<double>(securities_[static_cast<std::size_t>(s.stock)].prevClose) / kFenPerYuan;
    s.premium = m.premiumMean + 0.03 * init.Normal();
    const double fair = info.exerciseRatio * OptionValue(m.call, S, info.strikePrice, (info.exerciseEnd - first) / 365.0, m.impliedVol);
    s.prevClose = std::max(1LL, std::llround(fair * std::exp(s.premium) * kLiPerYuan));
  }

  // BeginDay opens the first history day. Each StartNewDay then finishes the day, compacts it,
  // stores it and opens the next, leaving today_ at the configured date with step 0 still to run.
  BeginDay(first);
  for (int i = 0; i < config_.historyDays; ++i) StartNewDay();
}

std::vector<std::string> MarketSim::DayTexts() const {
  std::vector<std::string> out;
  for (const auto& d : history_) out.push_back(d->dateText);
  out.push_back(today_->dateText);
  return out;
}

const CHqData* MarketSim::FindDay(const std::string& dateText) const {
  if (today_->dateText == dateText) return today_.get();
  for (const auto& d : history_)
    if (d->dateText == dateText) return d.get();
  return nullptr;
}

// Returns -1 before any step of the day has run.
int MarketSim::LastStepSecond() const { return nextStep_ == 0 ? -1 : StepSecond(nextStep_ - 1); }

bool MarketSim::Closed() const { return nextStep_ > kSteps; }

SimBatch MarketSim::Advance(double secondOfDay) {
  // Trades made since the last call count as well as the steps run now.
  std::vector<std::size_t> before = reported_;
  before.resize(securities_.size(), 0);
  while (nextStep_ <= kSteps && StepSecond(nextStep_) <= secondOfDay) RunStep(nextStep_++);

  SimBatch batch;
  batch.day = today_.get();
  for (std::size_t i = 0; i < securities_.size(); ++i) {
    const CHqSeries* s = securities_[i].series;
    if (s->records.size() > before[i]) {
      batch.series.push_back({s, before[i], s->records.size() - before[i]});
      batch.records += s->records.size() - before[i];
    }
  }
  reported_.resize(securities_.size());
  // The record counts after this call become the base for the next one.
  for (std::size_t i = 0; i < securities_.size(); ++i) reported_[i] = securities_[i].series->records.size();
  return batch;
}

void MarketSim::StartNewDay() {
  FinishDay();
  const double next = NextTradingDay(today_->date);
  // Past days keep only one record per slot.
  for (auto& s : today_->series) CompactToSlots(*s);
  history_.push_back(std::move(today_));
  while (static_cast<int>(history_.size()) > config_.historyDays) history_.erase(history_.begin());
  ++dayOrdinal_;
  BeginDay(next);
}

void MarketSim::FinishDay() {
  while (nextStep_ <= kSteps) RunStep(nextStep_++);
  for (Security& s : securities_) {
    // The close is the last emitted price. A security with no record today keeps yesterday's
    // close.
    s.prevClose = s.emittedPrice > 0 ? s.emittedPrice : s.prevClose;
    // The latent price of stocks and indices snaps to the close, so any drift since the last
    // record is dropped. Warrants carry their level in the premium, which BeginDay recomputes.
    if (s.kind != kKindWarrant) s.logPrice = std::log(static_cast<double>(s.prevClose) / s.perYuan);
  }
}

void MarketSim::BeginDay(double date) {
  // The generator restarts each day from the config seed and the day ordinal, so one day's draws
  // do not depend on how many draws earlier days made.
  rng_ = std::make_unique<SimRandom>(MixSeed(config_.seed ^ MixSeed(static_cast<std::uint64_t>(dayOrdinal_) + 0x5157)));
  SimRandom& rng = *rng_;
  nextStep_ = 0;

  today_ = std::make_unique<CHqData>();
  today_->date = date;
  today_->dateText = FormatDate(date);

  mood_ = std::clamp(rng.LogNormalMean1(0.3), 0.5, 2.2);
  // Per-step market standard deviation: the daily volatility divided by √kSteps, so kSteps
  // independent steps add up to kMarketDailyVol × mood_.
  marketVol_ = kMarketDailyVol * mood_ / std::sqrt(static_cast<double>(kSteps));
  // A daily drift with standard deviation 0.008, spread evenly over the steps.
  dayDrift_ = 0.008 * rng.Normal() / kSteps;
  marketVar_ = 1;
  const double marketVolume = std::clamp(rng.LogNormalMean1(0.2), 0.6, 1.6);

  for (Security& s : securities_) {
    auto series = std::make_unique<CHqSeries>();
    if (s.kind == kKindIndex) {
      const SimIndex& m = catalogue_.indices[static_cast<std::size_t>(s.model)];
      series->SetCode(m.code);
      series->name = m.name;
      s.dayVolume = marketVolume;
      // Indices have no price limits; the floor is one tick.
      s.band = {1, std::numeric_limits<long long>::max()};
    } else if (s.kind == kKindStock) {
      const SimStock& m = catalogue_.stocks[static_cast<std::size_t>(s.model)];
      series->SetCode(m.code);
      series->name = m.name;
      s.dayVolume = marketVolume * std::clamp(rng.LogNormalMean1(0.3), 0.5, 2.0);
      s.band = StockLimits(s.prevClose);
    } else {
      const WarrantInfo& info = catalogue_.infos[static_cast<std::size_t>(s.model)];
      const SimWarrant& m = catalogue_.warrants[static_cast<std::size_t>(s.model)];
      const Security& stock = securities_[static_cast<std::size_t>(s.stock)];
      series->SetCode(info.code);
      series->name = info.name;
      s.dayVolume = marketVolume * std::clamp(rng.LogNormalMean1(0.35), 0.5, 2.0);
      s.band = WarrantLimits(s.prevClose, stock.prevClose, info.exerciseRatio);
      s.years = (info.exerciseEnd - date) / 365.0;
      // Continue from yesterday's close: the premium is whatever makes the model price the close.
      const double S = static_cast<double>(stock.prevClose) / kFenPerYuan;
      const double fair = info.exerciseRatio * OptionValue(m.call, S, info.strikePrice, s.years, m.impliedVol);
      // When fair is 0, the premium from the day before stays.
      if (fair > 0) s.premium = std::log(static_cast<double>(s.prevClose) / kLiPerYuan / fair);
    }
    series->prevClose = TicksToPrice(s.prevClose, s.perYuan);
    s.last = 0;
    s.held = 0;
    s.volume = 0;
    s.value = 0;
    s.emittedTurnover = 0;
    s.emittedPrice = 0;
    s.emitted = false;
    // today_ owns the series; s.series points into it and stays valid while the day is today_.
    s.series = today_->AddSeries(std::move(series));
  }
  reported_.assign(securities_.size(), 0);
  PlanSurges();
}

void MarketSim::PlanSurges() {
  SimRandom& rng = *rng_;
  surges_.clear();
  std::vector<int> candidates;
  for (std::size_t i = 0; i < catalogue_.infos.size(); ++i)
    if (KindOfCode(catalogue_.infos[i].code) == kKindWarrant) candidates.push_back(static_cast<int>(i));
  // Three to five surges, plus one when there are 50 or more warrants, but never more than there
  // are candidates. Picked warrants are removed from the candidates, so a warrant surges at most
  // once a day.
  const int count = 3 + rng.Between(0, 2) + (config_.warrants >= 50 ? 1 : 0);
  for (int n = 0; n < count && !candidates.empty(); ++n) {
    const int pick = rng.Between(0, static_cast<int>(candidates.size()) - 1);
    SimSurge g;
    g.warrant = candidates[static_cast<std::size_t>(pick)];
    candidates.erase(candidates.begin() + pick);
    g.code = catalogue_.infos[static_cast<std::size_t>(g.warrant)].code;
    // Times are seconds into the continuous session. holdStart is at least 480, and end is capped
    // at kTradingSeconds.
    g.start = rng.Between(1200, 12000);
    g.holdStart = g.start - rng.Between(480, 720);
    g.runStart = g.start + rng.Between(90, 240);
    g.fadeStart = g.runStart + rng.Between(180, 600);
    g.end = std::min(kTradingSeconds, g.fadeStart + rng.Between(300, 900));
    g.volumeBoost = rng.Uniform(4, 10);
    g.gain = rng.Uniform(0.04, 0.14);
    g.giveBack = rng.Uniform(0.2, 1.3);
    surges_.push_back(g);
  }
  std::sort(surges_.begin(), surges_.end(), [](const SimSurge& a, const SimSurge& b) { return a.start < b.start; });
}

// Phases: hold with low volume, then hold with volume ramping to volumeBoost over 60 s, then a run
// where the log offset climbs linearly to gain. Next comes a fade where volume decays and the
// offset falls to gain×(1−giveBack), and the rest stays afterwards. Example: gain 0.1 and giveBack
// 0.5 give 0.1 at fadeStart, 0.075 halfway and 0.05 at the end. A giveBack above 1 leaves the
// price below where the run began.
MarketSim::SurgeState MarketSim::SurgeAt(int warrant, int t) const {
  SurgeState st;
  for (const SimSurge& g : surges_) {
    if (g.warrant != warrant || t < g.holdStart) continue;
    if (t < g.start) {
      st.hold = true;
      st.volumeFactor = 0.7;  // the quiet before
    } else if (t < g.runStart) {
      st.hold = true;
      st.volumeFactor = 1 + (g.volumeBoost - 1) * std::min(1.0, (t - g.start) / 60.0);
    } else if (t < g.fadeStart) {
      st.volumeFactor = g.volumeBoost;
      st.logOffset = g.gain * (t - g.runStart) / (g.fadeStart - g.runStart);
    } else if (t < g.end) {
      const double f = static_cast<double>(t - g.fadeStart) / (g.end - g.fadeStart);
      st.volumeFactor = 1 + (g.volumeBoost - 1) * std::exp(-3 * f);
      st.logOffset = g.gain * (1 - g.giveBack * f);
    } else {
      st.logOffset = g.gain * (1 - g.giveBack);  // what is left of the run stays in the price
    }
  }
  return st;
}

void MarketSim::RunStep(int step) {
  if (step == 0)
    StepAuction();
  else
    StepContinuous(step * kStepSeconds);
}

void MarketSim::StepAuction() {
  SimRandom& rng = *rng_;
  // One gap is shared by all securities. Each moves by its beta times the gap plus noise of its
  // own.
  const double gap = 0.007 * mood_ * rng.Normal();
  for (Security& s : securities_) {
    double lots = 0;
    if (s.kind == kKindIndex) {
      const SimIndex& m = catalogue_.indices[static_cast<std::size_t>(s.model)];
      s.logPrice += m.beta * gap + m.idioVol * 0.3 * rng.Normal();
      // Index prices are in hundredths.
      s.last = std::max(1LL, std::llround(std::exp(s.logPrice) * 100));
      lots = m.dailyLots * s.dayVolume * rng.Uniform(0.004, 0.012);
      s.volume += std::llround(lots);
      s.value += std::llround(lots * m.sharePrice);
    } else if (s.kind == kKindStock) {
      const SimStock& m = catalogue_.stocks[static_cast<std::size_t>(s.model)];
      s.logPrice += m.beta * gap + m.idioVol * 0.4 * rng.Normal();
      // The latent price is clamped to the band in log terms, so it cannot drift past the limits
      // while no trade shows it.
      s.logPrice = std::clamp(s.logPrice, std::log(static_cast<double>(s.band.down) / s.perYuan),
                              std::log(static_cast<double>(s.band.up) / s.perYuan));
      s.last = std::clamp(std::llround(std::exp(s.logPrice) * s.perYuan), s.band.down, s.band.up);
      // At least one lot, so every stock trades in the auction.
      const long long n = std::max(1LL, std::llround(m.dailyLots * s.dayVolume * rng.Uniform(0.004, 0.012)));
      s.volume += n;
      s.value += n * s.last;
    }
  }
  // Warrants after all stocks: they open on their stock's opening price.
  for (Security& s : securities_) {
    if (s.kind != kKindWarrant) continue;
    const SimWarrant& m = catalogue_.warrants[static_cast<std::size_t>(s.model)];
    const WarrantInfo& info = catalogue_.infos[static_cast<std::size_t>(s.model)];
    const double S = std::exp(securities_[static_cast<std::size_t>(s.stock)].logPrice);
    s.premium += 0.015 * rng.Normal();
    const double w = info.exerciseRatio * OptionValue(m.call, S, info.strikePrice, s.years, m.impliedVol) * std::exp(s.premium);
    const long long ticks = std::clamp(std::llround(w * kLiPerYuan), s.band.down, s.band.up);
    // A warrant opening at or above its previous close counts as lifting the offer, which sets the
    // side of the first book.
    s.lastAtAsk = ticks >= s.prevClose;
    s.last = ticks;
    const long long n = std::max(1LL, std::llround(m.dailyLots * s.dayVolume * rng.Uniform(0.004, 0.012)));
    s.volume += n;
    s.value += n * s.last;
  }
  // Every security emits at the auction; its first record is never held back by the turnover step.
  for (Security& s : securities_) Emit(s, kAuctionTradeSec, true);
}

void MarketSim::StepContinuous(int t) {
  SimRandom& rng = *rng_;
  const double volShape = VolumeShape(t) / volumeNorm_;
  const double sdShape = std::sqrt(VolatilityShape(t) / volatilityNorm_);
  const double sqrtVolShape = std::sqrt(volShape);

  const double zm = rng.Normal();
  // The step's move uses the current variance, and the same z then updates it, so a large move
  // raises the variance of the moves that follow.
  const double marketEps = dayDrift_ + marketVol_ * std::sqrt(marketVar_) * sdShape * zm;
  marketVar_ = NextGarchVar(marketVar_, zm);
  const double perStep = 1.0 / std::sqrt(static_cast<double>(kSteps));

  for (Security& s : securities_) {
    if (s.kind == kKindIndex) {
      const SimIndex& m = catalogue_.indices[static_cast<std::size_t>(s.model)];
      s.logPrice += m.beta * marketEps + m.idioVol * perStep * rng.Normal();
      s.last = std::max(1LL, std::llround(std::exp(s.logPrice) * 100));
      // The index is published every other step.
      if ((t / kStepSeconds) % 2 == 0) {
        const double lots = 2 * m.dailyLots * s.dayVolume * volShape / kSteps * rng.LogNormalMean1(0.25);
        s.volume += std::llround(lots);
        s.value += std::llround(lots * m.sharePrice * rng.Uniform(0.97, 1.03));
        Emit(s, t, false);
      }
    } else if (s.kind == kKindStock) {
      const SimStock& m = catalogue_.stocks[static_cast<std::size_t>(s.model)];
      const double z = rng.Normal();
      s.logPrice += m.beta * marketEps + m.idioVol * perStep * std::sqrt(s.var) * sdShape * z;
      s.var = NextGarchVar(s.var, z);
      s.logPrice = std::clamp(s.logPrice, std::log(static_cast<double>(s.band.down) / s.perYuan),
                              std::log(static_cast<double>(s.band.up) / s.perYuan));
      // The trade chance is clamped. The mean lots divide by p, so the expected lots per step, p ×
      // mean, do not depend on p.
      const double p = std::clamp(m.activity * sqrtVolShape, 0.05, 0.97);
      if (rng.Chance(p)) {
        const long long ticks = std::clamp(std::llround(std::exp(s.logPrice) * s.perYuan), s.band.down, s.band.up);
        const double mean = m.dailyLots * s.dayVolume * volShape / kSteps / p * std::sqrt(s.var);
        const long long n = std::max(1LL, std::llround(mean * rng.LogNormalMean1(0.8)));
        s.last = ticks;
        s.volume += n;
        s.value += n * ticks;
        Emit(s, t, false);
      }
    }
  }
  // Warrants after all stocks: each is priced from its stock's price at this step.
  for (Security& s : securities_) {
    if (s.kind != kKindWarrant) continue;
    const SimWarrant& m = catalogue_.warrants[static_cast<std::size_t>(s.model)];
    const WarrantInfo& info = catalogue_.infos[static_cast<std::size_t>(s.model)];
    const Security& stock = securities_[static_cast<std::size_t>(s.stock)];
    // Each step closes 1/1500 of the gap to premiumMean and adds noise.
    s.premium += kPremiumReversion * (m.premiumMean - s.premium) + kPremiumNoise * rng.Normal();
    const SurgeState surge = SurgeAt(s.model, t);
    const double fair = info.exerciseRatio * OptionValue(m.call, std::exp(stock.logPrice), info.strikePrice, s.years, m.impliedVol);
    if (surge.hold) {
      // The held price is the model price: the premium takes up whatever the stock does, so the
      // run starts from the held price without a jump.
      if (s.held == 0) s.held = s.last > 0 ? s.last : std::max(1LL, std::llround(fair * std::exp(s.premium) * kLiPerYuan));
      // Recomputing the premium each step keeps fair × exp(premium) equal to the held price while
      // the stock moves.
      if (fair > 0) s.premium = std::log(static_cast<double>(s.held) / kLiPerYuan / fair);
    } else {
      s.held = 0;
    }
    const double w = fair * std::exp(s.premium + surge.logOffset);
    // The surge's volume factor raises the trade chance by its square root; the mean lots take the
    // full factor divided by p.
    const double p = std::clamp(m.activity * sqrtVolShape * std::sqrt(surge.volumeFactor), 0.05, 0.98);
    if (rng.Chance(p)) {
      long long ticks = std::llround(w * kLiPerYuan);
      if (surge.hold) ticks = s.held + (rng.Chance(0.5) ? 1 : 0);  // trades at the held bid or one above
      ticks = std::clamp(ticks, s.band.down, s.band.up);
      // Volume follows the stock's agitation as well as the warrant's own surges.
      const double mean = m.dailyLots * s.dayVolume * volShape * surge.volumeFactor / kSteps / p * std::sqrt(stock.var);
      const long long n = std::max(1LL, std::llround(mean * rng.LogNormalMean1(0.8)));
      // A trade at the last price counts as lifting the offer half the time.
      s.lastAtAsk = ticks > s.last || (ticks == s.last && rng.Chance(0.5));
      s.last = ticks;
      s.volume += n;
      s.value += n * ticks;
      Emit(s, t, false);
    }
  }
}

namespace {

std::string PriceText(double yuan) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", yuan);
  return text;
}

}  // namespace

MarketSim::Security* MarketSim::FindWarrant(const std::string& code) {
  for (Security& s : securities_)
    if (s.kind == kKindWarrant && s.series && s.series->code == code) return &s;
  return nullptr;
}

bool MarketSim::Quote(const std::string& code, WarrantQuote& out) const {
  for (const Security& s : securities_) {
    if (s.kind != kKindWarrant || !s.series || s.series->code != code) continue;
    out.prevClose = TicksToPrice(s.prevClose, s.perYuan);
    out.last = TicksToPrice(s.last, s.perYuan);
    out.down = TicksToPrice(s.band.down, s.perYuan);
    out.up = TicksToPrice(s.band.up, s.perYuan);
    return true;
  }
  return false;
}

// Returns an empty string on success, otherwise why the trade was refused.
std::string MarketSim::Trade(const std::string& code, double price) {
  Security* found = FindWarrant(code);
  if (!found) return "no warrant " + code;
  Security& s = *found;
  // The last step run must be a continuous one: not the auction, not before any step, and not
  // after the close.
  const int step = nextStep_ - 1;
  if (step < 1 || Closed()) return "no continuous trading now";
  const long long ticks = std::llround(price * static_cast<double>(s.perYuan));
  if (ticks < s.band.down || ticks > s.band.up)
    return "the price lies outside the day's limits " + PriceText(TicksToPrice(s.band.down, s.perYuan)) + " to " +
           PriceText(TicksToPrice(s.band.up, s.perYuan));
  // Enough lots that the trade shows as a record of its own.
  const long long lots = static_cast<long long>(kMinTurnoverStep) * s.perYuan / std::max(1LL, ticks) + 100;
  s.lastAtAsk = ticks >= s.last;
  s.last = ticks;
  s.volume += lots;
  s.value += lots * ticks;
  s.held = 0;
  // The model goes on from here: the premium is whatever makes the model price this trade.
  const SimWarrant& m = catalogue_.warrants[static_cast<std::size_t>(s.model)];
  const WarrantInfo& info = catalogue_.infos[static_cast<std::size_t>(s.model)];
  const Security& stock = securities_[static_cast<std::size_t>(s.stock)];
  const double fair = info.exerciseRatio * OptionValue(m.call, std::exp(stock.logPrice), info.strikePrice, s.years, m.impliedVol);
  if (fair > 0) s.premium = std::log(static_cast<double>(ticks) / kLiPerYuan / fair);
  const std::size_t before = s.series->records.size();
  // Stamped exactly at the last step's second, with no random offset. The record shows up in the
  // next Advance batch.
  Emit(s, step * kStepSeconds, false, true);
  // Emit may still add no record, for example when the volume no longer fits its field.
  return s.series->records.size() > before ? std::string() : "the trade made no record";
}

void MarketSim::Emit(Security& s, int tradeSec, bool auction, bool exact) {
  const std::uint32_t turnover = s.Turnover();
  // The first record of a day always passes this check because emitted is false.
  if (s.emitted && turnover - s.emittedTurnover < kMinTurnoverStep) return;
  if (s.volume > std::numeric_limits<std::int32_t>::max()) return;
  SimRandom& rng = *rng_;

  auto r = std::make_unique<CHqRecord>();
  // Stamped within the step, so the securities' records do not all share one second.
  const int sec = auction || exact ? tradeSec : tradeSec - rng.Between(0, kStepSeconds - 1);
  r->tradeSec = static_cast<std::int16_t>(sec);
  r->time = today_->date + SecondOfTradeSec(sec) / 86400.0;
  // Auction records carry kAuctionTradeSec as tradeSec, but their time is the auction second.
  if (auction) r->time = today_->date + kAuctionSecond / 86400.0;
  r->price = TicksToPrice(s.last, s.perYuan);
  r->volume = static_cast<std::int32_t>(s.volume);
  r->turnover = turnover;

  if (s.kind == kKindWarrant) {
    // Five levels a side, one li apart: the best bid just under the last trade when it lifted the
    // offer, at it when it hit the bid. No orders rest beyond the daily limits.
    long long bid = s.lastAtAsk ? s.last - 1 : s.last;
    if (s.last >= s.band.up) bid = s.band.up;           // sellers gone: bids stack at the limit
    else if (s.last <= s.band.down) bid = s.band.down - 1;  // buyers gone: offers stack at it
    const SimWarrant& m = catalogue_.warrants[static_cast<std::size_t>(s.model)];
    // Each level's size grows by 35% per level away from the best price, times a random factor,
    // and is clamped to 1 to kMaxLevelVolume.
    const double depth = m.dailyLots * s.dayVolume / kSteps * 3;
    std::vector<OrderLevel> bids, asks;
    for (int k = 0; k < kLevels; ++k) {
      const long long bp = bid - k, ap = bid + 1 + k;
      const auto vol = [&](void) {
        const double v = depth * (1 + 0.35 * k) * rng.LogNormalMean1(0.9);
        return static_cast<std::uint32_t>(std::clamp(std::llround(v), 1LL, static_cast<long long>(kMaxLevelVolume)));
      };
      const std::uint32_t bv = vol(), av = vol();
      // Levels outside the band or below one tick are dropped, so a side can hold fewer than five.
      if (bp >= std::max(1LL, s.band.down)) bids.push_back({TicksToPrice(bp, s.perYuan), bv});
      if (ap <= s.band.up) asks.push_back({TicksToPrice(ap, s.perYuan), av});
    }
    // A record's first side is the ask side, its second the bid side, as the clients read it.
    r->SetLevels(asks, bids);
  }

  CHqSeries& series = *s.series;
  // The day's open is the price of its first record.
  if (!s.emitted) series.openPrice = r->price;
  series.dayHigh = std::max(series.dayHigh, r->price);
  series.dayLow = std::min(series.dayLow, r->price);
  series.records.push_back(std::move(r));
  s.emitted = true;
  s.emittedTurnover = turnover;
  s.emittedPrice = s.last;
}

}  // namespace kv::sim
