// The kvex-station program itself: its options, the account tool, and a run driven from stdin.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/TempDir.h"

namespace kv::stationtest {
namespace {

// exitCode stays -1 when the command could not be started or did not exit normally.
struct RunResult {
  int exitCode = -1;
  std::string output;
};

// Runs a shell command line and collects its standard output.
RunResult RunCommand(const std::string& command) {
  RunResult r;
  // The "r" mode captures only standard output, so the tests send standard error to /dev/null.
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
  const int status = ::pclose(p);
  // A normal exit yields the program's own code; a death by signal yields -1.
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// The program's path comes from the KVEX_STATION_PATH macro, set at build time.
const std::string kStation = KVEX_STATION_PATH;

TEST(StationProgram, HelpDocumentsEveryOptionAndCommand) {
  const RunResult r = RunCommand(kStation + " --help");
  ASSERT_EQ(r.exitCode, 0);
  for (const char* word :
       {"--host", "--public-host", "--login-port", "--stations", "--data-port", "--push-port", "--control-port",
        "--accounts", "--add-account", "--hints", "--protocol", "--bulletin", "--client-version", "--web-base", "--mail", "--seed",
        "--speed", "--start", "--date", "--history-days", "--warrants", "--auto-new-day", "--push-interval",
        "--link-test", "--keepalive", "--silence-limit", "--spread", "--max-load", "--stats", "--max-per-address",
        "--login-idle", "--data-idle", "--frame-time", "newday", "kick",
        "silent", "drop", "corrupt", "update", "bulletin", "hint", "pause", "resume", "quit", "status"})
    EXPECT_NE(r.output.find(word), std::string::npos) << word;
}

TEST(StationProgram, BadOptionsAreRefused) {
  for (const char* args : {"--speed 0", "--stations 9", "--history-days 6", "--web-base ftp://x/", "--login-port 70000",
                           "--date 2026-12-12", "--frobnicate 1", "--seed"}) {
    // Exit code 2 marks options the program refused.
    const RunResult r = RunCommand(kStation + " " + args + " 2>/dev/null");
    EXPECT_EQ(r.exitCode, 2) << args;
  }
}

TEST(StationProgram, AddAccountKeepsOnlyAHashOfThePassword) {
  test::TempDir dir;
  const std::string file = dir.Path() + "accounts.txt";
  // The display name as a UTF-8 terminal passes it (this source's literals are GBK).
  const std::string utf8 = "\xE7\x88\xB1\xE4\xB8\xBD\xE4\xB8\x9D";
  // The password reaches the program on standard input through printf, never on the command line.
  RunResult r = RunCommand("printf 'Secret-99\\n' | " + kStation + " --add-account alice01 " + utf8 + " --accounts " + file +
                    " 2>/dev/null");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const std::string text = test::ReadBytes(file);
  EXPECT_NE(text.find("alice01\t"), std::string::npos);
  EXPECT_NE(text.find("\t\xB0\xAE\xC0\xF6\xCB\xBF\t"), std::string::npos) << "the display name stored in GBK";
  EXPECT_NE(text.find("$argon2id$"), std::string::npos);
  EXPECT_EQ(text.find("Secret-99"), std::string::npos);

  // Too short a password, and a name that cannot be an account, leave the file as it was.
  r = RunCommand("printf 'abc\\n' | " + kStation + " --add-account bob00001 Bob --accounts " + file + " 2>/dev/null");
  // Either refusal must give a nonzero exit code.
  EXPECT_NE(r.exitCode, 0);
  r = RunCommand("printf 'longenough\\n' | " + kStation + " --add-account 'x y' Bob --accounts " + file + " 2>/dev/null");
  EXPECT_NE(r.exitCode, 0);
  // The file must be unchanged byte for byte after both refusals.
  EXPECT_EQ(test::ReadBytes(file), text);
}

TEST(StationProgram, RunsFromStdinCommandsAndReportsItsPorts) {
  test::TempDir dir;
  // Every port is 0, so the program must choose each one and report it.
  const RunResult r = RunCommand("printf 'status\\nbogus\\nquit\\n' | " + kStation + " --accounts " + dir.Path() +
                          "none.txt --login-port 0 --data-port 0 --push-port 0 --control-port 0 --stations 3 "
                          "--start 15:10 --seed 5");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const std::size_t ports = r.output.find("ports login=");
  ASSERT_NE(ports, std::string::npos) << r.output;
  // Cuts out the single line that starts at "ports login=".
  const std::string line = r.output.substr(ports, r.output.find('\n', ports) - ports);
  for (const char* part : {"control=", "station1=", "station2=", "station3="})
    EXPECT_NE(line.find(part), std::string::npos) << line;
  EXPECT_EQ(line.find("=0"), std::string::npos) << "every port was chosen: " << line;
  EXPECT_NE(r.output.find("ok: day "), std::string::npos) << "status answered";
  // An unknown command gets an error line, but the run carries on to quit and still exits with 0.
  EXPECT_NE(r.output.find("error: unknown command bogus"), std::string::npos);
  EXPECT_NE(r.output.find("stopping"), std::string::npos);
}

}  // namespace
}  // namespace kv::stationtest
