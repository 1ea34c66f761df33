// What start-up clears away: the temporaries that saves cut short by the end of an earlier run left
// in the folders the client writes, and nothing else.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Startup.h"
#include "platform/Platform.h"
#include "support/TempDir.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// Gives a file a last write time an hour before or after now.
void SetAge(const std::string& path, bool old) {
  const auto now = fs::file_time_type::clock::now();
  fs::last_write_time(fs::path(platform::NativePath(path)), old ? now - std::chrono::hours(1) : now + std::chrono::hours(1));
}

TEST(Leftovers, OnlyOldTemporariesOfTheClientsFoldersAreRemoved) {
  test::TempDir app;
  struct Entry {
    const char* path;  // below the program folder; a trailing '\' makes a folder
    bool old;
    bool removed;
  };
  const Entry entries[] = {
      // The client's temporaries in its folders, left by an earlier run.
      {"ini\\login.cfg.kvtmpAb12Cd", true, true},
      {"ini\\146.frm.kvtmp000000", true, true},
      {"db\\tradelist.dat.kvtmpqwerty", true, true},
      {"db\\2024-03-05\\sz031001_A1.hq.kvtmpZ9y8X7", true, true},
      {"db\\2024-03-05\\close.hq.kvtmp123456", true, true},
      // The files they were saving, and files of other names.
      {"ini\\login.cfg", true, false},
      {"db\\2024-03-05\\sz031001_A1.hq", true, false},
      {"ini\\notes.txt", true, false},
      // Names close to the pattern.
      {"ini\\login.cfg.kvtmpAb12C", true, false},     // five characters
      {"ini\\login.cfg.kvtmpAb12Cde", true, false},   // seven
      {"ini\\login.cfg.kvtmpAb-2Cd", true, false},    // not a letter or digit
      {"ini\\.kvtmpAbcdef", true, false},             // no target name
      {"ini\\login.cfg.KVTMPAbcdef", true, false},    // another case
      {"ini\\login.cfg.tmpAbcdef", true, false},
      {"ini\\login.cfg.kvtmpAbcdef.bak", true, false},
      {"ini\\kvtmpAbcdef", true, false},
      // Temporaries written since the start: a save of this run may own them.
      {"ini\\login.cfg.kvtmpNewer1", false, false},
      {"db\\2024-03-05\\sz031001_A1.hq.kvtmpNewer2", false, false},
      // Folders, and temporaries outside the client's folders.
      {"ini\\folder.kvtmpAbcdef\\", true, false},
      {"db\\2024-03-05\\sub.kvtmpAbcdef\\", true, false},
      {"kvex.exe.kvtmpAbcdef", true, false},
      {"db\\notaday\\x.hq.kvtmpAbcdef", true, false},
      {"db\\2024-03-05\\deeper\\x.hq.kvtmpAbcdef", true, false},
      {"other\\x.cfg.kvtmpAbcdef", true, false},
  };
  for (const Entry& e : entries) {
    const std::string path = app.File(e.path);
    // A folder is never removed, whatever its age.
    if (path.back() == '\\') {
      ASSERT_TRUE(platform::CreateFolders(path.substr(0, path.size() - 1), nullptr)) << e.path;
    } else {
      test::WriteBytes(path, e.path);
      SetAge(path, e.old);
    }
  }

  RemoveLeftoverTemporaries(app.Path(), platform::EpochMs());

  for (const Entry& e : entries) {
    const std::string path = app.File(e.path);
    if (path.back() == '\\') {
      EXPECT_TRUE(platform::DirectoryExists(path)) << e.path;
    } else {
      EXPECT_EQ(platform::FileExists(path), !e.removed) << e.path;
      if (!e.removed) {
        EXPECT_EQ(test::ReadBytes(path), e.path);
      }
    }
  }
}

TEST(Leftovers, MissingFoldersAreNoFault) {
  test::TempDir app;
  RemoveLeftoverTemporaries(app.Path(), platform::EpochMs());
  RemoveLeftoverTemporaries(app.File("absent\\"), platform::EpochMs());
  EXPECT_TRUE(platform::ListFolders(app.Path()).empty());
}

}  // namespace
}  // namespace kv
