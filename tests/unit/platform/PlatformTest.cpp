/*
 * Exercises the platform layer one area per test: conversion between civil times and a fractional
 * day count, date parsing, the seeded random source, atomic file writes and the sweep of stale
 * temporaries, folder creation, native paths and GBK-aware separators, case-blind file listing,
 * threads with a timed join, and loopback datagram sockets. The file tests each make their own
 * TempDir, so none sees another's files.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <regex>
#include <set>

#include "platform/DateTime.h"
#include "platform/Gbk.h"
#include "platform/Platform.h"
#include "platform/Random.h"
#include "support/TempDir.h"

namespace kv {
namespace {

// Whole days count from 1899-12-30 at midnight and the time of day is the fraction; 2026-12-14
// 12:00 is day 46370 plus 0.5, giving 46370.5.
TEST(DateTime, ArchiveFormRoundTrips) {
  struct Case {
    CivilTime t;
    double days;
  };
  const Case cases[] = {
      {{1899, 12, 30, 0, 0, 0}, 0.0},
      {{1900, 1, 1, 0, 0, 0}, 2.0},
      {{1970, 1, 1, 0, 0, 0}, 25569.0},
      {{2026, 12, 14, 12, 0, 0}, 46370.5},
      {{2000, 2, 29, 6, 0, 0}, 36585.25},
  };
  // Only year through hour are compared on the way back; every case falls on a whole hour.
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(ToDays(c.t), c.days);
    const CivilTime back = FromDays(c.days);
    EXPECT_EQ(back.year, c.t.year);
    EXPECT_EQ(back.month, c.t.month);
    EXPECT_EQ(back.day, c.t.day);
    EXPECT_EQ(back.hour, c.t.hour);
  }
  // Just short of midnight rounds to the next day rather than reading 23:59:59.
  const CivilTime nearMidnight = FromDays(46370.0 - 1e-9);
  EXPECT_EQ(nearMidnight.day, 14);
  EXPECT_EQ(nearMidnight.hour, 0);
}

TEST(DateTime, ParseDateAcceptsOnlyRealDates) {
  double d = 0;
  EXPECT_TRUE(ParseDate("2026-12-14", d));
  EXPECT_EQ(FormatDate(d), "2026-12-14");
  // The rejected forms in turn: a day the month lacks, month 13, a two-digit year, a one-digit
  // day, the wrong separator, path text, an empty string and trailing text.
  for (const char* bad : {"2026-02-30", "2026-13-01", "26-12-14", "2026-12-1", "2026/12/14",
                          "..\\..\\x", "", "2026-12-14x"}) {
    EXPECT_FALSE(ParseDate(bad, d)) << bad;
  }
}

TEST(Random, SameSeedSameSequenceAndRangeHolds) {
  SeedRandom(42);
  const int a = NextRandom(), b = NextRandom();
  SeedRandom(42);
  EXPECT_EQ(NextRandom(), a);
  EXPECT_EQ(NextRandom(), b);
  for (int i = 0; i < 10000; ++i) {
    // Both bounds are inclusive; 10000 draws make a value outside them all but sure to show.
    const int v = RandomBetween(1, 254);
    ASSERT_GE(v, 1);
    ASSERT_LE(v, 254);
  }
}

TEST(Files, AtomicWriteReplacesWholeAndLeavesNoTemporary) {
  test::TempDir dir;
  const std::string path = dir.File("a.txt");
  ASSERT_TRUE(platform::WriteFileAtomic(path, "first"));
  ASSERT_TRUE(platform::WriteFileAtomic(path, "second, longer"));
  EXPECT_EQ(test::ReadBytes(path), "second, longer");
  // One file in the folder after two writes shows neither write left its temporary behind.
  EXPECT_EQ(platform::ListFiles(dir.Path(), "*").size(), 1u);
  // A target whose folder is missing fails and writes nothing.
  EXPECT_FALSE(platform::WriteFileAtomic(dir.File("missing/b.txt"), "x"));
}

// Over random names close to and far from the temporaries' pattern, old and new: exactly the old
// files whose whole name is a target name, ".kvtmp" and six ASCII letters or digits go.
TEST(Files, OnlyStaleTemporariesAreEverRemoved) {
  namespace fs = std::filesystem;
  // The test's own statement of the temporary-name rule, held against both IsAtomicTempName and
  // what RemoveStaleTemporaries deletes.
  const std::regex temporary("^.+\\.kvtmp[0-9A-Za-z]{6}$");
  const char* const pieces[] = {"a", "Z", "0", "9", ".", "-", "_", " ", "~", "kvtmp", ".kvtmp", ".KVTMP",
                                ".kvTmp", "tmp", ".tmp", ".hq", ".cfg", "login", "sz031001_A"};
  const char kAlnum[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  // A fixed seed makes the same names on every run, so a failure can be repeated.
  std::mt19937 random(20241205);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  int matching = 0;
  for (int round = 0; round < 3; ++round) {
    test::TempDir dir;
    std::set<std::string> taken;  // names compared without regard to case, as Windows does
    struct Made {
      std::string name;
      bool old;
    };
    std::vector<Made> made;
    while (made.size() < 300) {
      std::string name;
      // pick(5) gives 0 to 4, so a name starts with one to five pieces.
      for (int i = pick(5); i >= 0; --i) name += pieces[pick(sizeof pieces / sizeof *pieces)];
      if (pick(2) == 0) {
        name += pick(4) == 0 ? pieces[pick(sizeof pieces / sizeof *pieces)] : ".kvtmp";
        // Usually six characters follow, but a quarter of the time 4 to 8, and about one character
        // in twelve is not a letter or digit, so names fall on both sides of the rule.
        const int suffix = pick(4) == 0 ? 4 + pick(5) : 6;
        for (int i = 0; i < suffix; ++i) name += pick(12) == 0 ? "-._ "[pick(4)] : kAlnum[pick(62)];
      }
      // Names Windows would store otherwise (a trailing dot or blank is dropped) are left out.
      if (name.back() == '.' || name.back() == ' ') continue;
      std::string lower = name;
      std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
      if (!taken.insert(lower).second) continue;
      // About two thirds of the files are old.
      const bool old = pick(3) != 0;
      const std::string path = dir.File(name);
      test::WriteBytes(path, name);
      const auto now = fs::file_time_type::clock::now();
      // Old files are dated five minutes back and new ones five minutes ahead, so the cut at the
      // current time falls well between them.
      fs::last_write_time(fs::path(platform::NativePath(path)),
                          old ? now - std::chrono::minutes(5) : now + std::chrono::minutes(5));
      made.push_back({name, old});
    }
    const int removed = platform::RemoveStaleTemporaries(dir.Path(), platform::EpochMs());
    int expected = 0;
    for (const Made& m : made) {
      // A file should go only when it is old and its whole name matches.
      const bool goes = m.old && std::regex_match(m.name, temporary);
      expected += goes;
      matching += std::regex_match(m.name, temporary);
      EXPECT_EQ(platform::FileExists(dir.File(m.name)), !goes) << "\"" << m.name << "\"";
      EXPECT_EQ(platform::IsAtomicTempName(m.name), std::regex_match(m.name, temporary)) << m.name;
    }
    EXPECT_EQ(removed, expected);
  }
  // The names reached both sides of the rule.
  EXPECT_GT(matching, 100);
}

TEST(Files, CreateFoldersMakesEveryLevelAndNamesTheOneThatFails) {
  test::TempDir dir;
  std::string failed;
  ASSERT_TRUE(platform::CreateFolders(dir.File("ini\\sub\\deeper"), &failed));
  EXPECT_TRUE(platform::DirectoryExists(dir.File("ini\\sub\\deeper")));
  test::WriteBytes(dir.File("plain"), "x");
  // "plain" is a file, so no folder can be made below it, and failed names that level.
  EXPECT_FALSE(platform::CreateFolders(dir.File("plain\\below"), &failed));
  EXPECT_EQ(failed, dir.File("plain"));
}

TEST(Files, NativePathKeepsGbkTrailBytes) {
#ifdef _WIN32
  EXPECT_EQ(platform::NativePath("ini\\a"), "ini\\a");
#else
  // 0x81 0x5C is one GBK character whose trail byte happens to be a backslash.
  EXPECT_EQ(platform::NativePath("ini\\\x81\x5C\\x"), "ini/\x81\x5C/x");
#endif
}

// A lead byte pairs only with a trail byte: a separator after a lone lead byte is a separator.
TEST(Gbk, LeadBytePairsOnlyWithATrailByte) {
  const struct {
    const char* path;
    std::size_t last;
  } cases[] = {
      {"ini\\a", 3},      {"\x81\\", std::string::npos}, {"a\\\x81\\", 1},  {"\x81/x", 1},
      {"\x81\x7F\\", 2}, {"\x81\"\\", 2},              {"ab\x81", std::string::npos}, {"\xFE\xFE/", 2},
  };
  // The test expects npos when there is no separator; a backslash that is the trail byte of a pair
  // is not counted, while one after a byte that cannot trail, such as 0x7F or a quote, stands
  // alone.
  for (const auto& c : cases) EXPECT_EQ(LastPathSeparator(c.path), c.last) << c.path;
  EXPECT_TRUE(IsGbkPairAt("\x81\x40", 0));
  EXPECT_TRUE(IsGbkPairAt("\xFE\xFE", 0));
  EXPECT_FALSE(IsGbkPairAt("\x81\x22", 0));
  EXPECT_FALSE(IsGbkPairAt("\x81\x7F", 0));
  EXPECT_FALSE(IsGbkPairAt("\x81\xFF", 0));
  EXPECT_FALSE(IsGbkPairAt("\x81", 0));
  EXPECT_FALSE(IsGbkPairAt("\x80\x40", 0));
}

TEST(Files, ListFilesMatchesPatternWithoutRegardToCase) {
  test::TempDir dir;
  test::WriteBytes(dir.File("SZ031001.day"), "");
  test::WriteBytes(dir.File("close.hq"), "");
  // The upper-case pattern must still match the lower-case extension.
  const auto names = platform::ListFiles(dir.Path(), "*.DAY");
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0], "SZ031001.day");
}

TEST(Thread, TimedJoinAndForcedEnd) {
  std::atomic<bool> stop{false};
  platform::Thread quick;
  ASSERT_TRUE(quick.Start([] {}));
  EXPECT_TRUE(quick.Join(5000));

  platform::Thread stuck;
  ASSERT_TRUE(stuck.Start([&] {
    while (!stop) platform::SleepMs(5);
  }));
  // The loop only ends on stop, so a 50 ms join must report failure, and Terminate must then leave
  // the thread not running.
  EXPECT_FALSE(stuck.Join(50));
  stuck.Terminate(1);
  EXPECT_FALSE(stuck.Running());
  stop = true;
}

TEST(Sockets, LoopbackDatagramOverCapacityIsAnError) {
  using namespace platform;
  SocketHandle a = SocketCreate(true), b = SocketCreate(true);
  ASSERT_NE(a, kInvalidSocket);
  ASSERT_NE(b, kInvalidSocket);
  std::uint32_t lo = 0;
  ASSERT_TRUE(ResolveHost("127.0.0.1", lo));
  ASSERT_TRUE(SocketBind(a, Endpoint{lo, 0}));
  Endpoint at;
  ASSERT_TRUE(SocketLocalEndpoint(a, at));
  const std::string big(5000, 'x');
  // The 5000-byte datagram is larger than the 4096-byte buffer, so the first receive must fail
  // with -1; the 2-byte datagram that follows must still arrive whole.
  ASSERT_EQ(SocketSendTo(b, big.data(), static_cast<int>(big.size()), at), 5000);
  ASSERT_EQ(SocketSendTo(b, "ok", 2, at), 2);
  char buf[4096];
  ASSERT_GT(SocketWaitReadable(a, 2000), 0);
  EXPECT_EQ(SocketRecvFrom(a, buf, sizeof buf, nullptr), -1);
  ASSERT_GT(SocketWaitReadable(a, 2000), 0);
  EXPECT_EQ(SocketRecvFrom(a, buf, sizeof buf, nullptr), 2);
  SocketClose(a);
  SocketClose(b);
  std::uint32_t none = 0;
  // The broadcast address must not resolve to a host.
  EXPECT_FALSE(ResolveHost("255.255.255.255", none));
}

}  // namespace
}  // namespace kv
