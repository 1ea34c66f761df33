// A process killed in the middle of a save, for real: the save leaves its temporary beside the
// file, the file itself stays whole, and the next start clears the temporary.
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
#include "storage/RecFile.h"
#include "support/TempDir.h"
#include "unit/feed/Samples.h"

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

}  // namespace
}  // namespace kv
