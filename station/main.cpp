// kvex-station: runs the simulated market on its clock and logs what it generates.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/DateTime.h"
#include "platform/Platform.h"
#include "sim/MarketSim.h"
#include "sim/SimClock.h"

namespace {

const char kUsage[] =
    "usage: kvex-station [options]\n"
    "  --seed N           market seed (default 1): the same seed gives the same market\n"
    "  --speed X          simulated seconds per real second, 0.01 to 100000 (default 1)\n"
    "  --start HH:MM[:SS] simulated time of day at start (default 09:24:00)\n"
    "  --date YYYY-MM-DD  trading day in progress (default today, or the Friday before a weekend)\n"
    "  --history-days N   finished days before it, 1 to 5 (default 3)\n"
    "  --warrants N       warrants in the catalogue, 40 to 60 (default 54)\n"
    "  --days N           stop after N trading days have closed (default 0: run on)\n"
    "  --help             this text\n";

bool ParseWhole(const std::string& text, unsigned long long max, unsigned long long& out) {
  if (text.empty() || text.size() > 20) return false;
  unsigned long long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    const unsigned long long d = static_cast<unsigned long long>(c - '0');
    if (v > (max - d) / 10) return false;
    v = v * 10 + d;
  }
  out = v;
  return true;
}

void LogIndex(const kv::CHqSeries* s) {
  const kv::CHqRecord* r = s ? s->LastRecord() : nullptr;
  if (!r) return;
  const double change = s->prevClose > 0 ? (r->price / s->prevClose - 1) * 100 : 0;
  std::printf(", %s %.2f %+.2f%%", s->code.c_str(), r->price, change);
}

}  // namespace

int main(int argc, char** argv) {
  kv::sim::SimConfig config;
  config.date = kv::sim::TradingDayOnOrBefore(kv::NowDays());
  double speed = 1;
  int start = kv::sim::kAuctionSecond - 60;
  unsigned long long days = 0;

  for (int i = 1; i < argc; ++i) {
    const std::string opt = argv[i];
    if (opt == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "kvex-station: %s needs a value (--help lists the options)\n", opt.c_str());
      return 2;
    }
    const std::string value = argv[++i];
    unsigned long long n = 0;
    bool ok = true;
    if (opt == "--seed") {
      ok = ParseWhole(value, ~0ull, n);
      config.seed = n;
    } else if (opt == "--speed") {
      ok = kv::sim::ParseSpeed(value, speed);
    } else if (opt == "--start") {
      ok = kv::sim::ParseTimeOfDay(value, start);
    } else if (opt == "--date") {
      ok = kv::ParseDate(value, config.date);
    } else if (opt == "--history-days") {
      ok = ParseWhole(value, 1000, n);
      config.historyDays = static_cast<int>(n);
    } else if (opt == "--warrants") {
      ok = ParseWhole(value, 1000, n);
      config.warrants = static_cast<int>(n);
    } else if (opt == "--days") {
      ok = ParseWhole(value, 1000000, days);
    } else {
      std::fprintf(stderr, "kvex-station: unknown option %s (--help lists the options)\n", opt.c_str());
      return 2;
    }
    if (!ok) {
      std::fprintf(stderr, "kvex-station: bad value for %s: %s\n", opt.c_str(), value.c_str());
      return 2;
    }
  }

  std::string error;
  const auto sim = kv::sim::MarketSim::Create(config, &error);
  if (!sim) {
    std::fprintf(stderr, "kvex-station: %s\n", error.c_str());
    return 2;
  }
  std::printf("market: seed %llu, %zu warrants, %zu day lists, days", static_cast<unsigned long long>(config.seed),
              sim->Catalogue().size(), sim->CodesToLoad().size());
  for (const std::string& d : sim->DayTexts()) std::printf(" %s", d.c_str());
  std::printf(", speed %g\n", speed);

  kv::sim::SimClock clock(speed, start);
  unsigned long long closedDays = 0;
  std::size_t records = 0;
  double lastLog = -1;
  for (bool newDay = true;;) {
    if (newDay) {
      std::printf("%s opens; surges at", sim->Today().dateText.c_str());
      for (const auto& g : sim->Surges())
        std::printf(" %s %s", g.code.c_str(), kv::sim::FormatTimeOfDay(kv::sim::SecondOfTradeSec(g.start)).c_str());
      std::printf("\n");
      std::fflush(stdout);
      newDay = false;
    }
    const double now = clock.Now();
    records += sim->Advance(now).records;
    const bool closed = sim->Closed();
    if (records > 0 && (closed || std::floor(now / speed) != std::floor(lastLog / speed))) {
      std::printf("%s %s %zu records", sim->Today().dateText.c_str(),
                  kv::sim::FormatTimeOfDay(sim->LastStepSecond()).c_str(), records);
      LogIndex(sim->Today().shanghaiIndex);
      LogIndex(sim->Today().shenzhenIndex);
      std::printf("\n");
      std::fflush(stdout);
      records = 0;
      lastLog = now;
    }
    if (closed) {
      std::printf("%s closed\n", sim->Today().dateText.c_str());
      std::fflush(stdout);
      if (++closedDays == days) break;
      sim->StartNewDay();
      clock.Restart(kv::sim::kAuctionSecond - 60);
      newDay = true;
    }
    kv::platform::SleepMs(100);
  }
  return 0;
}
