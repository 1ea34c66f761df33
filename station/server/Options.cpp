/*
 * Turns the station's command line into a StationOptions, checking each value as it is read and
 * returning a message for the user instead of throwing. ParseOptions walks argv once. Help is a
 * flag, --add-account takes two words, and every other option takes exactly one value, which is
 * parsed into its field with a range or text check. The first bad option ends the parse. After the
 * loop, the port layout that StationPort gives every station is checked against 65535, so the
 * order of --stations and the port options does not matter.
 */
#include "server/Options.h"

#include <filesystem>
#include <limits>

#include "base/Number.h"
#include "platform/DateTime.h"
#include "server/TextCodec.h"
#include "sim/SimRules.h"

namespace kv::station {

// Most ranges and defaults stated here mirror the ParseDecimal bounds below and the initializers
// in StationOptions, so a change to one should be made in the others.
const char kStationUsage[] =
    "usage: kvex-station [options]\n"
    "       kvex-station --add-account NAME DISPLAY [--accounts FILE]   (password read from stdin)\n"
    "\n"
    "The login server, one or more quote stations and a simulated warrant market.\n"
    "\n"
    "Network (a port of 0 picks a free one; the chosen ports are printed in the \"ports\" line):\n"
    "  --host ADDR          address to listen on (default 127.0.0.1; 0.0.0.0 for every interface)\n"
    "  --public-host ADDR   address given to clients in the station list (default: --host)\n"
    "  --login-port N       login server port (default 7381)\n"
    "  --stations N         number of quote stations, 1 to 8 (default 2)\n"
    "  --data-port N        data port of station 1; station k uses N + 2(k-1) (default 7382)\n"
    "  --push-port N        push port (UDP) of station 1; station k uses N + 2(k-1) (default 7383)\n"
    "  --control-port N     loopback control port taking the commands below, one per line\n"
    "                       (default: none; stdin always takes them)\n"
    "\n"
    "Accounts and texts:\n"
    "  --accounts FILE      accounts file (default kvex-accounts.txt); passwords are kept only as\n"
    "                       salted Argon2id hashes\n"
    "  --add-account NAME DISPLAY\n"
    "                       add or change an account (name: 4 to 12 letters, digits or _.-@) and\n"
    "                       exit; the password (4 to 16 bytes) is read from stdin\n"
    "  --hints FILE         hint lines (GBK, newest first) instead of the built-in ones\n"
    "  --protocol FILE      key table, frame constants and tokens from FILE (the record format of\n"
    "                       the client's ini\\protocol.cfg), so that clients using it understand us\n"
    "  --bulletin TEXT      bulletin shown in the login dialog\n"
    "  --client-version V   the client version considered current (default the built-in client's)\n"
    "  --web-base URL       http:// or https:// base of the six web pages (default\n"
    "                       https://www.example.com/kvex/)\n"
    "  --mail ADDR          support mail address (default support@example.com)\n"
    "\n"
    "Market:\n"
    "  --seed N             market seed (default 1): the same seed gives the same market\n"
    "  --speed X            simulated seconds per real second, 0.01 to 100000 (default 1)\n"
    "  --start HH:MM[:SS]   simulated time of day at start and at every new day (default 09:24:00)\n"
    "  --date YYYY-MM-DD    trading day in progress (default today, or the Friday before a weekend)\n"
    "  --history-days N     finished days before it, 1 to 5 (default 3)\n"
    "  --warrants N         warrants in the catalogue, 40 to 60 (default 54)\n"
    "  --auto-new-day S     start the next trading day S real seconds after the close (default 0:\n"
    "                       only on the newday command)\n"
    "\n"
    "Push link:\n"
    "  --push-interval MS   one quote batch every MS milliseconds, 50 to 60000 (default 1000)\n"
    "  --link-test S        link test after S seconds without other pushes (default 10)\n"
    "  --keepalive S        clients' keep-alive interval, 5 to 3600 (default 60)\n"
    "  --silence-limit S    clients' silence limit on the push link, 10 to 86400 (default 180)\n"
    "  --spread MS          spread time sent with a new trading day (default 3000)\n"
    "  --max-load N         online clients per station, and the highest load the client accepts\n"
    "                       (default 500)\n"
    "  --stats S            push figures in the log every S seconds (default 10)\n"
    "\n"
    "Limits on every client of the TCP ports (login server and data ports):\n"
    "  --max-per-address N  connections one address may hold on each port, 1 to 256 (default 16)\n"
    "  --login-idle S       idle seconds before a login connection is dropped (default three\n"
    "                       keep-alive intervals, at least 600); until the handshake this counts\n"
    "                       from the connection's start, keep-alives or not\n"
    "  --data-idle S        the same on a data connection (default 300), counted from the start\n"
    "                       until a request shows a login\n"
    "  --frame-time S       seconds for a request frame to arrive whole, and for each wait of a\n"
    "                       send (default 30)\n"
    "\n"
    "  --help               this text\n"
    "\n"
    "Commands (stdin, or the control port):\n"
    "  status                      market time, day and online clients\n"
    "  newday [SPREAD_MS]          start the next trading day and announce it (kind 99)\n"
    "  kick CODE [LOGIN_NUMBER]    send clients away with notice code 0 to 3 (kind 97)\n"
    "  silent SECONDS [STATION]    push nothing at all for a while\n"
    "  drop PERCENT [STATION]      drop that share of pushed datagrams\n"
    "  corrupt PERCENT [STATION]   corrupt one byte in that share of pushed datagrams\n"
    "  update LEVEL [VERSION]      offer an update: 1 offered, 2 required, 0 none\n"
    "  bulletin TEXT               replace the bulletin\n"
    "  hint TEXT                   add a hint line at the top\n"
    "  quote CODE                  a warrant's last price, previous close and day's limits\n"
    "  price CODE VALUE            the warrant trades at VALUE yuan now (pushed at once, also\n"
    "                              while paused); its prices go on from there\n"
    "  pause | resume              stop or restart the market clock\n"
    "  quit                        send every client away (code 0) and stop\n";

// Each station steps two ports past the previous one. With the defaults 7382 and 7383, station
// index 1 gets data port 7384 and push port 7385. A first port of 0 asks for free ports, so every
// station keeps 0 rather than getting 2k.
int StationPort(int firstPort, int k) { return firstPort == 0 ? 0 : firstPort + 2 * k; }

namespace {

bool IsWebBase(const std::string& url) {
  const bool scheme = url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
  return scheme && url.size() < 200 && IsCleanText(url, " ,\"'`");
}

}  // namespace

// Fills o in place and returns an empty string on success or the first error. After an error,
// fields set by earlier options stay set. The trading date default is set first, so a later --date
// overrides it.
std::string ParseOptions(int argc, const char* const* argv, StationOptions& o) {
  o.market.sim.date = sim::TradingDayOnOrBefore(NowDays());
  for (int i = 1; i < argc; ++i) {
    const std::string opt = argv[i];
    // Parsing goes on after --help, so a bad option after it is still reported.
    if (opt == "--help" || opt == "-h") {
      o.help = true;
      continue;
    }
    if (opt == "--add-account") {
      // Both words must exist. With argc 3 and i 1 only argv[2] is there, and 1 + 2 >= 3 rejects
      // it.
      if (i + 2 >= argc) return "--add-account needs NAME and DISPLAY";
      o.addAccount = true;
      o.addName = argv[++i];
      if (!Utf8ToGbk(argv[++i], o.addDisplay)) return "the display name is not UTF-8 text that GBK can hold";
      continue;
    }
    // The value is consumed before the option name is recognised. An unknown option given last is
    // therefore reported as needing a value, not as unknown.
    if (i + 1 >= argc) return opt + " needs a value (--help lists the options)";
    const std::string v = argv[++i];
    bool ok = true;
    if (opt == "--host") {
      o.host = v;
    } else if (opt == "--public-host") {
      o.publicHost = v;
      // --public-host must be non-empty and pass IsCleanText with space and comma, while --host is
      // stored unchecked.
      ok = !v.empty() && IsCleanText(v, " ,");
    } else if (opt == "--login-port") {
      // Port 0 is accepted on all four port options. The control port's default of -1 cannot be
      // given back here.
      ok = ParseDecimal(v, 0, 65535, o.loginPort);
    } else if (opt == "--data-port") {
      ok = ParseDecimal(v, 0, 65535, o.dataPort);
    } else if (opt == "--push-port") {
      ok = ParseDecimal(v, 0, 65535, o.pushPort);
    } else if (opt == "--control-port") {
      ok = ParseDecimal(v, 0, 65535, o.controlPort);
    } else if (opt == "--stations") {
      ok = ParseDecimal(v, 1, kMaxStations, o.stations);
    } else if (opt == "--accounts") {
      o.accountsFile = v;
      ok = !v.empty();
    } else if (opt == "--hints") {
      o.hintsFile = v;
    } else if (opt == "--protocol") {
      std::error_code ec;
      // The path is resolved against the working directory at parse time. An empty value is
      // refused even if absolute() succeeds on it.
      o.protocolFile = std::filesystem::absolute(v, ec).string();
      ok = !ec && !v.empty();
    } else if (opt == "--bulletin") {
      // The check runs on the bytes after conversion to GBK, not on the UTF-8 input.
      ok = Utf8ToGbk(v, o.bulletin) && IsCleanText(o.bulletin, "`");
    } else if (opt == "--client-version") {
      o.versionText = v;
      ok = !v.empty() && v.size() <= 32 && IsCleanText(v, " ,");
    } else if (opt == "--web-base") {
      o.webBase = v;
      ok = IsWebBase(v);
    } else if (opt == "--mail") {
      o.supportMail = v;
      // Beyond the length and character checks, the address must only contain an '@'.
      ok = !v.empty() && v.size() < 100 && IsCleanText(v, " ,") && v.find('@') != std::string::npos;
    } else if (opt == "--seed") {
      ok = ParseUnsigned(v, std::numeric_limits<std::uint64_t>::max(), o.market.sim.seed);
    } else if (opt == "--speed") {
      ok = sim::ParseSpeed(v, o.market.speed);
    } else if (opt == "--start") {
      ok = sim::ParseTimeOfDay(v, o.market.startSecond);
    } else if (opt == "--date") {
      // A date that is not a trading day by sim::IsTradingDay is refused, not moved back as the
      // default date is.
      ok = ParseDate(v, o.market.sim.date) && sim::IsTradingDay(o.market.sim.date);
    } else if (opt == "--history-days") {
      ok = ParseDecimal(v, 1, 5, o.market.sim.historyDays);
    } else if (opt == "--warrants") {
      ok = ParseDecimal(v, 40, 60, o.market.sim.warrants);
    } else if (opt == "--auto-new-day") {
      // 0 is allowed and keeps new days on command only.
      ok = ParseDecimal(v, 0, 86400, o.autoNewDaySec);
    } else if (opt == "--push-interval") {
      ok = ParseDecimal(v, 50, 60000, o.pushIntervalMs);
    } else if (opt == "--link-test") {
      ok = ParseDecimal(v, 1, 3600, o.linkTestSec);
    } else if (opt == "--keepalive") {
      ok = ParseDecimal(v, 5, 3600, o.keepAliveSec);
    } else if (opt == "--silence-limit") {
      ok = ParseDecimal(v, 10, 86400, o.silenceLimitSec);
    } else if (opt == "--spread") {
      ok = ParseDecimal(v, 0, 600000, o.spreadMs);
    } else if (opt == "--max-load") {
      ok = ParseDecimal(v, 1, 100000, o.maxLoad);
    } else if (opt == "--stats") {
      ok = ParseDecimal(v, 1, 86400, o.statsSec);
    } else if (opt == "--max-per-address") {
      ok = ParseDecimal(v, 1, 256, o.maxPerAddress);
    } else if (opt == "--login-idle") {
      // The three timeouts are read in seconds and stored in milliseconds. The largest, 86400 s,
      // gives 86,400,000, which fits in int. The lower bound of 1 means loginIdleMs's 0 default
      // cannot be chosen explicitly.
      int sec = 0;
      ok = ParseDecimal(v, 1, 86400, sec);
      o.loginIdleMs = sec * 1000;
    } else if (opt == "--data-idle") {
      int sec = 0;
      ok = ParseDecimal(v, 1, 86400, sec);
      o.dataIdleMs = sec * 1000;
    } else if (opt == "--frame-time") {
      int sec = 0;
      ok = ParseDecimal(v, 1, 3600, sec);
      o.frameMs = sec * 1000;
    } else {
      return "unknown option " + opt + " (--help lists the options)";
    }
    // The refused value may already sit in its field.
    if (!ok) return "bad value for " + opt + ": " + v;
  }
  // The last index decides. --data-port 65530 with --stations 4 gives 65530 + 6 = 65536 at k = 3,
  // which fails. Free-port settings of 0 always pass.
  for (int k = 0; k < o.stations; ++k) {
    if (StationPort(o.dataPort, k) > 65535 || StationPort(o.pushPort, k) > 65535)
      return "the data or push ports of the last station pass 65535";
  }
  return std::string();
}

}  // namespace kv::station
