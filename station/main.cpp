// kvex-station: the login server, the quote stations and the simulated market behind them.

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/Platform.h"
#include "server/Accounts.h"
#include "server/Console.h"
#include "server/Log.h"
#include "server/Options.h"
#include "server/StationService.h"

namespace {

// Adds or replaces one account from the command line: loads the book, reads the password from
// stdin, hashes it and writes the whole book back. Its result is the exit code, 1 on any failure.
int AddAccount(const kv::station::StationOptions& o) {
  if (!kv::station::StartCrypto()) {
    std::fprintf(stderr, "kvex-station: libsodium cannot start\n");
    return 1;
  }
  // The whole book is loaded first so that Save writes every existing account back, not just the
  // new one.
  kv::station::AccountBook book(o.hashCost);
  std::string error;
  if (!book.Load(o.accountsFile, &error)) {
    std::fprintf(stderr, "kvex-station: %s\n", error.c_str());
    return 1;
  }
  std::fprintf(stderr, "password for %s: ", o.addName.c_str());
  std::string password;
  if (!kv::station::ReadPasswordLine(password)) {
    std::fprintf(stderr, "kvex-station: no password on stdin\n");
    return 1;
  }
  // Put overwrites an existing name, so this also changes a password.
  const bool ok = book.Put(o.addName, o.addDisplay, password, &error) && book.Save(o.accountsFile, &error);
  // The plain password is wiped as soon as it has been used, whether saving worked or not.
  std::fill(password.begin(), password.end(), '\0');
  if (!ok) {
    std::fprintf(stderr, "kvex-station: %s\n", error.c_str());
    return 1;
  }
  std::printf("account %s saved in %s\n", o.addName.c_str(), o.accountsFile.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  kv::station::StationOptions options;
  // An empty string means the options parsed; anything else is the message, and the exit code is
  // 2.
  const std::string problem = kv::station::ParseOptions(argc, argv, options);
  if (!problem.empty()) {
    std::fprintf(stderr, "kvex-station: %s\n", problem.c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(kv::station::kStationUsage, stdout);
    return 0;
  }
  if (options.addAccount) return AddAccount(options);

  kv::station::InstallStopSignals();
  kv::station::StationLog log;
  std::string error;
  auto service = kv::station::StationService::Start(options, log, &error);
  if (!service) {
    std::fprintf(stderr, "kvex-station: %s\n", error.c_str());
    return 1;
  }
  log.Line(service->PortsLine());
  log.Line("type help for the commands; quit (or Ctrl-C) stops the station");

  kv::station::ConsoleInput console;
  bool consoleOpen = true;
  while (!service->QuitRequested() && !kv::station::StopSignalled()) {
    std::string line;
    // A bounded wait, so the loop checks the quit request and stop signals between lines.
    const auto got = consoleOpen ? console.ReadLine(line, 200) : kv::station::ConsoleInput::Read::kTimeout;
    if (got == kv::station::ConsoleInput::Read::kEnd) {
      consoleOpen = false;  // run on without a terminal (started in the background)
    } else if (got == kv::station::ConsoleInput::Read::kLine) {
      // Blank lines are ignored; every other line is a console command whose answer is logged.
      if (line.find_first_not_of(" \t") != std::string::npos) log.Line(service->Execute(line));
    } else if (!consoleOpen) {
      // Without a terminal the loop only sleeps and polls the two stop conditions.
      kv::platform::SleepMs(200);
    }
  }
  log.Line("stopping");
  service->Stop(true);
  return 0;
}
