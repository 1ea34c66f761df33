#include "storage/FileCommit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "support/TempDir.h"

namespace kv {
namespace {

// The files of the folder, sorted.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names = platform::ListFiles(folder, "*");
  std::sort(names.begin(), names.end());
  return names;
}

TEST(FileCommitTest, ACommitReplacesEveryFileAndLogsOnce) {
  test::TempDir dir;
  test::WriteBytes(dir.File("a.dat"), "old a");
  test::WriteBytes(dir.File("log.txt"), "earlier\r\n");
  std::string error;
  ASSERT_TRUE(CommitFiles(dir.Path(), "both", {{"a.dat", "new a"}, {"b.dat", "new b"}}, {"log.txt", "written"}, &error))
      << error;
  EXPECT_EQ(test::ReadBytes(dir.File("a.dat")), "new a");
  EXPECT_EQ(test::ReadBytes(dir.File("b.dat")), "new b");
  EXPECT_EQ(test::ReadBytes(dir.File("log.txt")), "earlier\r\nwritten\r\n");
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"a.dat", "b.dat", "log.txt"}));
  // A file that cannot be written: nothing changes, nothing is left.
  EXPECT_FALSE(CommitFiles(dir.Path(), "both", {{"a.dat", "newer a"}, {"x/b.dat", "newer b"}}, {}, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(test::ReadBytes(dir.File("a.dat")), "new a");
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"a.dat", "b.dat", "log.txt"}));
}

// The states a kill can leave between the steps of a commit, and what the next start makes of
// them: with the mark, the new files and one log line; without a whole mark, the old files.
TEST(FileCommitTest, AStartFinishesACommitThatAKillCutShort) {
  struct Case {
    const char* what;
    bool mark;             // the mark was written
    const char* markTail;  // what ends the mark's text
    int renamed;           // temporaries renamed before the kill
    bool logged;
    bool newFiles;         // the start ends with the new files
  };
  const Case cases[] = {
      {"temporaries written, no mark", false, "end\n", 0, false, false},
      {"mark written", true, "end\n", 0, false, true},
      {"one renamed", true, "end\n", 1, false, true},
      {"both renamed", true, "end\n", 2, false, true},
      {"logged, mark not yet removed", true, "end\n", 2, true, true},
      {"a mark cut short", true, "en", 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    test::WriteBytes(dir.File("a.dat"), "old a");
    test::WriteBytes(dir.File("b.dat"), "old b");
    test::WriteBytes(dir.File("orders.log"), "order\r\n");
    std::string tempA, tempB;
    ASSERT_TRUE(platform::WriteTemporaryFile(dir.File("a.dat"), "new a", tempA));
    ASSERT_TRUE(platform::WriteTemporaryFile(dir.File("b.dat"), "new b", tempB));
    const std::string nameA = tempA.substr(tempA.find_last_of("\\/") + 1);
    const std::string nameB = tempB.substr(tempB.find_last_of("\\/") + 1);
    if (c.mark) {
      test::WriteBytes(dir.File("t.kvcommit"), "kvcommit 1\nfile\t" + nameA + "\ta.dat\nfile\t" + nameB +
                                                   "\tb.dat\nlog\torders.log\tbooked 1\n" + c.markTail);
    }
    if (c.renamed >= 1) {
      ASSERT_TRUE(platform::RenameOver(tempA, dir.File("a.dat")));
    }
    if (c.renamed >= 2) {
      ASSERT_TRUE(platform::RenameOver(tempB, dir.File("b.dat")));
    }
    if (c.logged) test::WriteBytes(dir.File("orders.log"), "order\r\nbooked 1\r\n");

    EXPECT_TRUE(FinishCommits(dir.Path()));
    EXPECT_FALSE(platform::FileExists(dir.File("t.kvcommit")));
    const std::string a = c.newFiles ? "new a" : "old a", b = c.newFiles ? "new b" : "old b";
    EXPECT_EQ(test::ReadBytes(dir.File("a.dat")), a);
    EXPECT_EQ(test::ReadBytes(dir.File("b.dat")), b);
    EXPECT_EQ(test::ReadBytes(dir.File("orders.log")), c.newFiles ? "order\r\nbooked 1\r\n" : "order\r\n");
    // What is left are temporaries only, for the removal that follows.
    for (const std::string& name : Names(dir.Path())) {
      if (name != "a.dat" && name != "b.dat" && name != "orders.log") {
        EXPECT_TRUE(platform::IsAtomicTempName(name)) << name;
      }
    }
  }
}

TEST(FileCommitTest, AMarkRenamesOnlyATemporaryOverItsOwnFile) {
  test::TempDir dir;
  test::WriteBytes(dir.File("a.dat"), "old a");
  test::WriteBytes(dir.File("secret.txt"), "keep");
  test::WriteBytes(dir.File("a.dat.kvtmpAbc123"), "x");
  for (const std::string line : {"file\ta.dat.kvtmpAbc123\tsecret.txt", "file\ta.dat.kvtmpAbc123\t../a.dat",
                                 "file\tsecret.txt\ta.dat", "log\t../orders.log\tx", "copy\ta\tb"}) {
    SCOPED_TRACE(line);
    test::WriteBytes(dir.File("t.kvcommit"), "kvcommit 1\n" + line + "\nend\n");
    EXPECT_TRUE(FinishCommits(dir.Path()));
    EXPECT_FALSE(platform::FileExists(dir.File("t.kvcommit")));
    EXPECT_EQ(test::ReadBytes(dir.File("secret.txt")), "keep");
    EXPECT_EQ(test::ReadBytes(dir.File("a.dat")), "old a");
  }
}

}  // namespace
}  // namespace kv
