// kvex-backtest: replays stored days of a client's db folder at full speed with a warning set, the
// automatic trading and a sell strategy on paper orders, prints the result per warning and writes
// the firings and the trades as UTF-8 CSV files.
#include <iconv.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Backtest.h"
#include "base/Number.h"
#include "feed/ReplayLink.h"
#include "market/SafeNames.h"
#include "platform/Platform.h"

namespace {

const char kUsage[] =
    "usage: kvex-backtest --db DIR --warnings FILE [--trade FILE] [--days N | --from DATE --to DATE]\n"
    "                     [--strategy LIST] [--out DIR]\n"
    "  --db DIR         the client's db folder (its day folders YYYY-MM-DD)\n"
    "  --warnings FILE  ini/warn.cfg or a .wrn file\n"
    "  --trade FILE     a trade settings file (ini/trade.cfg or .trd), checked\n"
    "  --days N         the newest N stored days (all of them by default)\n"
    "  --from, --to     the stored days from DATE to DATE (either may be left out)\n"
    "  --strategy LIST  the sell strategy, comma separated: stop=PCT, profit=PCT, fallback=PCT,\n"
    "                   exit (the exit signal), none (default: exit)\n"
    "  --out DIR        writes firings.csv and trades.csv there (UTF-8)\n";

// The client's texts are GBK; a Linux terminal and a UTF-8 CSV file want UTF-8.
std::string Utf8(const std::string& gbk) {
  // GB18030 contains GBK, so it decodes the client's texts; if the converter cannot be opened, the
  // text comes back unconverted.
  iconv_t cd = iconv_open("UTF-8", "GB18030");
  if (cd == reinterpret_cast<iconv_t>(-1)) return gbk;
  // This is an initial guess at twice the input size plus slack; the loop below doubles the buffer
  // whenever iconv reports E2BIG.
  std::string out(gbk.size() * 2 + 16, '\0');
  char* in = const_cast<char*>(gbk.data());
  std::size_t inLeft = gbk.size();
  char* to = out.data();
  std::size_t outLeft = out.size();
  while (inLeft > 0) {
    // A result other than -1 means all remaining input was converted, so the loop ends.
    if (iconv(cd, &in, &inLeft, &to, &outLeft) != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) {
      // The write offset is saved before the resize, because resizing may move the buffer and
      // leave `to` pointing into freed memory.
      const std::size_t used = static_cast<std::size_t>(to - out.data());
      out.resize(out.size() * 2);
      to = out.data() + used;
      outLeft = out.size() - used;
    } else {
      // A byte that is no character is passed through as it is.
      *to++ = *in++;
      --inLeft;
      --outLeft;
    }
  }
  iconv_close(cd);
  // The buffer is trimmed to the bytes actually written, so the unused tail of zeros is dropped.
  out.resize(static_cast<std::size_t>(to - out.data()));
  return out;
}

class TerminalProgress : public kv::ProgressSink {
 public:
  void SetText(const std::string& text) override {
    text_ = Utf8(text);
    Show();
  }
  // A range of at least 1 keeps the division in SetPos from dividing by zero.
  void SetRange(int n) override { range_ = n > 0 ? n : 1; }
  void SetPos(int pos) override {
    // For example, pos 37 of range 200 gives 18, and the line is redrawn only when that whole
    // percent changes, which keeps stderr writes to about a hundred per range.
    const int percent = pos * 100 / range_;
    if (percent == percent_) return;
    percent_ = percent;
    Show();
  }
  // Spaces overwrite the shown text, and the closing carriage return leaves the cursor at the line
  // start for the output that follows.
  void Hide() override { std::fprintf(stderr, "\r%-60s\r", ""); }

 private:
  // A percent of -1 means no SetPos yet, so it shows as 0% and makes the first SetPos always
  // redraw.
  void Show() const { std::fprintf(stderr, "\r%-40s %3d%%", text_.c_str(), percent_ < 0 ? 0 : percent_); }
  std::string text_;
  int range_ = 1;
  int percent_ = -1;
};

// Settings start from defaults, and each comma-separated item switches one rule on; a repeated key
// keeps its last value. An empty list or a trailing comma yields an empty item, which fails.
// Example: "stop=2,exit" sets stopLoss at 2 percent plus the exit signal.
bool ParseStrategy(const std::string& list, kv::StrategySettings& s) {
  s = kv::StrategySettings{};
  std::size_t at = 0;
  while (at <= list.size()) {
    // When no comma is left, find gives npos and the item runs to the end of the list.
    const std::size_t end = std::min(list.find(',', at), list.size());
    const std::string item = list.substr(at, end - at);
    // After the last item, at passes the list size, which ends the loop.
    at = end + 1;
    const std::size_t eq = item.find('=');
    const std::string key = item.substr(0, eq);
    double pct = 0;
    // A percent only counts when '=' is present and the text after it parses within 0.001 to 100.
    const bool hasPct = eq != std::string::npos && kv::ParseReal(item.substr(eq + 1), 0.001, 100.0, pct);
    // A bare "exit" or "none" is accepted only without '='; "none" alone leaves every rule off.
    if (key == "exit" && eq == std::string::npos) {
      s.exitSignal = true;
    } else if (key == "none" && eq == std::string::npos) {
    } else if (key == "stop" && hasPct) {
      s.stopLoss = true;
      s.stopLossPct = pct;
    } else if (key == "profit" && hasPct) {
      s.takeProfit = true;
      s.takeProfitPct = pct;
    } else if (key == "fallback" && hasPct) {
      s.fallBack = true;
      s.fallBackPct = pct;
    } else {
      return false;
    }
  }
  return true;
}

// The settings readers take a relative path as relative to the program's folder, as the client
// does: a path given here is the shell's, relative to the working folder.
std::string Absolute(const std::string& path) {
  std::error_code ignored;
  // On failure absolute returns an empty path, and the shell's text is then kept as given.
  const std::filesystem::path full = std::filesystem::absolute(path, ignored);
  return full.empty() ? path : full.string();
}

std::string WithSeparator(std::string folder) {
  // An empty folder stays empty instead of becoming "/".
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

int Usage(const char* problem) {
  if (problem) std::fprintf(stderr, "kvex-backtest: %s\n", problem);
  std::fputs(kUsage, stderr);
  // Exit code 2 marks a command-line error, while 1 marks a failed run.
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string db, warnings, trade, from, to, out, strategy = "exit";
  int count = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    // Every option except help takes the next argument as its value.
    if (i + 1 >= argc) return Usage(("missing value of " + arg).c_str());
    const std::string value = argv[++i];
    if (arg == "--db") {
      db = Absolute(value);
    } else if (arg == "--warnings") {
      warnings = Absolute(value);
    } else if (arg == "--trade") {
      trade = Absolute(value);
    } else if (arg == "--days") {
      if (!kv::ParseDecimal(value, 1, 100000, count)) return Usage("--days takes a number above 0");
    } else if (arg == "--from" || arg == "--to") {
      if (!kv::IsValidDateText(value)) return Usage((arg + " takes a date YYYY-MM-DD").c_str());
      (arg == "--from" ? from : to) = value;
    } else if (arg == "--strategy") {
      strategy = value;
    } else if (arg == "--out") {
      out = Absolute(value);
    } else {
      return Usage(("unknown option " + arg).c_str());
    }
  }
  if (db.empty() || warnings.empty()) return Usage("--db and --warnings are needed");
  // A count of 0 means --days was not given.
  if (count > 0 && (!from.empty() || !to.empty())) return Usage("--days or --from/--to, not both");

  kv::BacktestSetup setup;
  setup.dbFolder = WithSeparator(db);
  // The program folder is taken as the parent of the db folder.
  setup.appFolder = setup.dbFolder + "../";
  setup.warningsPath = warnings;
  setup.tradePath = trade;
  if (!ParseStrategy(strategy, setup.strategy)) return Usage("--strategy: stop=PCT, profit=PCT, fallback=PCT, exit, none");
  const std::vector<std::string> stored = kv::StoredDates(setup.dbFolder);
  setup.days = kv::ChooseDays(stored, count, from, to);
  // The empty check runs after ChooseDays, so that call also sees an empty list.
  if (stored.empty()) {
    std::fprintf(stderr, "kvex-backtest: %s holds no stored day\n", db.c_str());
    return 1;
  }

  TerminalProgress terminal;
  kv::NullProgress quiet;
  const bool tty = isatty(STDERR_FILENO) != 0;
  // Progress is drawn only when stderr is a terminal, so redirected output carries no carriage
  // returns.
  kv::ProgressSink& progress = tty ? static_cast<kv::ProgressSink&>(terminal) : quiet;
  const kv::BacktestResult result = kv::RunBacktest(setup, progress);
  // The progress line is cleared before the table goes to stdout on the same terminal.
  if (tty) progress.Hide();

  // The table is printed even when the run failed, so its error shows, and the CSV files are then
  // skipped.
  std::fputs(Utf8(kv::BacktestTable(result)).c_str(), stdout);
  if (!result.error.empty()) return 1;
  if (!out.empty()) {
    const std::string folder = WithSeparator(out);
    std::string failed;
    if (!kv::platform::CreateFolders(folder, &failed)) {
      std::fprintf(stderr, "kvex-backtest: cannot create %s\n", failed.c_str());
      return 1;
    }
    for (const auto& [name, bytes] : {std::pair<const char*, std::string>{"firings.csv", kv::FiringsCsv(result)},
                                      std::pair<const char*, std::string>{"trades.csv", kv::TradesCsv(result)}}) {
      // Each file is converted to UTF-8 and written whole, and the first failure ends the program
      // with 1.
      if (!kv::platform::WriteFileAtomic(folder + name, Utf8(bytes))) {
        std::fprintf(stderr, "kvex-backtest: cannot write %s%s\n", folder.c_str(), name);
        return 1;
      }
    }
    std::printf("%sfirings.csv, %strades.csv\n", folder.c_str(), folder.c_str());
  }
  return 0;
}
