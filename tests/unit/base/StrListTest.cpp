/*
 * Checks CStrList, an indexed list of byte strings whose slots can be absent and then read back as
 * empty text, along with the Trim helpers and text-file load and save. Out-of-range indices are
 * tolerated: removes ignore them, and inserts or sets past the end pad the gap with absent slots.
 * Every change sets the Modified flag. A successful load or save clears it, and a failed save
 * leaves it set.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/StrList.h"
#include "platform/Platform.h"
#include "support/TempDir.h"

namespace kv {
namespace {

// Reads through Count and Get, so absent slots come out as empty strings.
std::vector<std::string> Elements(const CStrList& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.Count(); ++i) out.push_back(list.Get(i));
  return out;
}

CStrList ListOf(std::initializer_list<std::string> texts) {
  CStrList list;
  list.AddSeveral(texts);
  return list;
}

using Texts = std::vector<std::string>;

TEST(StrList, SplitNeverProducesEmptyElements) {
  struct Case {
    std::string text;
    char sep;
    Texts expected;
  };
  const Case cases[] = {
      {",a,,b,", ',', {"a", "b"}},
      {"", ',', {}},
      {",,,", ',', {}},
      {"abc", ',', {"abc"}},
      {"  1 2   3 ", ' ', {"1", "2", "3"}},
      {"x;y", ',', {"x;y"}},
      {"a,b,c", ',', {"a", "b", "c"}},
  };
  for (const auto& c : cases) {
    // The list starts with other elements, so each case also shows that Split replaces the old
    // contents instead of appending.
    CStrList list = ListOf({"old", "stuff"});
    list.Split(c.text, c.sep);
    EXPECT_EQ(Elements(list), c.expected) << '"' << c.text << '"';
  }
}

TEST(StrList, JoinPutsSeparatorsOnlyBetweenAndReadsAbsentAsEmpty) {
  EXPECT_EQ(ListOf({"a", "b", "c"}).Join(","), "a,b,c");
  EXPECT_EQ(ListOf({"one"}).Join(", "), "one");
  EXPECT_EQ(CStrList().Join(","), "");
  CStrList gaps;
  gaps.Set(2, "c");  // elements 0 and 1 are absent
  EXPECT_TRUE(gaps.IsAbsent(0));
  EXPECT_EQ(gaps.Join("|"), "||c");
}

TEST(StrList, FindHonoursCaseStartAndDoubleByteCharacters) {
  // "\xB0\x41" and "\xB0\x61" are two different GBK characters whose trail bytes look like A/a.
  const CStrList list = ListOf({"Alpha", "beta", "ALPHA", "\xB0\x41", "x\xB0\x61"});
  struct Case {
    std::string text;
    bool ignoreCase;
    int start;
    int expected;
  };
  // A negative start is read as 0, and a start past the end finds nothing. Ignoring case folds
  // only single-byte letters, never a GBK trail byte: "X\xB0\x61" matches element 4, but
  // "x\xB0\x41" does not.
  const Case cases[] = {
      {"Alpha", false, 0, 0},   {"alpha", false, 0, -1},    {"alpha", true, 0, 0},
      {"alpha", true, 1, 2},    {"alpha", true, 3, -1},     {"BETA", true, 0, 1},
      {"beta", false, -5, 1},   {"gamma", true, 0, -1},     {"Alpha", false, 99, -1},
      {"\xB0\x41", false, 0, 3}, {"\xB0\x61", true, 0, -1}, {"X\xB0\x61", true, 0, 4},
      {"x\xB0\x41", true, 0, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(list.Find(c.text, c.ignoreCase, c.start), c.expected)
        << c.text << " ignoreCase=" << c.ignoreCase << " start=" << c.start;
}

TEST(StrList, SetInsertRemoveAndResizeKeepOrder) {
  CStrList list;
  // On an empty list, Set at index -1 leaves "a" as the only element.
  list.Set(-1, "a");
  list.Add("c");
  list.Insert(1, "b");
  list.Insert(0, "first");
  EXPECT_EQ(Elements(list), (Texts{"first", "a", "b", "c"}));
  list.Set(1, "A, now longer than before");
  list.Set(1, "A");
  EXPECT_EQ(list.Get(1), "A");

  // Removes at an index past the end or below 0 change nothing.
  list.Remove(7);
  list.Remove(-1);
  EXPECT_EQ(list.Count(), 4);
  list.Remove(0);
  EXPECT_EQ(Elements(list), (Texts{"A", "b", "c"}));

  list.Insert(3, "end");  // at the end: appends
  list.Insert(6, "far");  // past the end: absent elements fill the gap
  EXPECT_EQ(list.Count(), 7);
  EXPECT_TRUE(list.IsAbsent(4));
  EXPECT_EQ(list.Get(4), "");
  EXPECT_EQ(list.Get(6), "far");
  EXPECT_EQ(list.Get(99), "");

  // RemoveRange takes a start and a count: three elements from index 1. The absent slots 4 and 5
  // then move to 1 and 2.
  list.RemoveRange(1, 3);  // b, c, end
  EXPECT_EQ(Elements(list), (Texts{"A", "", "", "far"}));
  list.RemoveRange(2, 0x7FFFFFFF);  // reaches past the end without overflow
  EXPECT_EQ(Elements(list), (Texts{"A", ""}));
  list.RemoveRange(-3, 4);  // only index 0 is inside
  EXPECT_EQ(Elements(list), (Texts{""}));

  // Growing adds absent slots, and shrinking drops elements from the end.
  list.Resize(3);
  EXPECT_EQ(list.Count(), 3);
  EXPECT_TRUE(list.IsAbsent(2));
  list.Set(2, "z");
  list.Resize(2);
  EXPECT_EQ(list.Count(), 2);
  list.Resize(0);
  EXPECT_EQ(list.Count(), 0);
}

TEST(StrList, TrimCutsBlanksAndLineBreaksAtTheEnds) {
  // Only space, tab, CR and LF count as blanks; Trim cuts them at both ends, TrimRight at the end
  // only.
  const struct {
    const char* text;
    const char* trimmed;
    const char* trimmedRight;
  } cases[] = {
      {" \t7381\r", "7381", " \t7381"},
      {"sh580001 ,", "sh580001 ,", "sh580001 ,"},
      {"  涨 5\r\n", "涨 5", "  涨 5"},  // a blank inside stays
      {" \t\r\n", "", ""},
      {"", "", ""},
      {"\v1\f", "\v1\f", "\v1\f"},  // neither is a blank
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Trim(c.text), c.trimmed) << c.text;
    EXPECT_EQ(TrimRight(c.text), c.trimmedRight) << c.text;
  }
}

TEST(StrList, EveryChangeSetsModified) {
  CStrList list;
  EXPECT_FALSE(list.Modified());
  // Before each change the list gets two more elements and its flag is cleared, so each change
  // shows on its own that it sets Modified.
  const std::vector<void (*)(CStrList&)> changes = {
      [](CStrList& l) { l.Set(0, "x"); },      [](CStrList& l) { l.Insert(0, "x"); },
      [](CStrList& l) { l.Remove(0); },        [](CStrList& l) { l.Resize(4); },
      [](CStrList& l) { l.Split("a,b", ','); },
  };
  for (auto change : changes) {
    list.AddSeveral({"p", "q"});
    list.SetModified(false);
    change(list);
    EXPECT_TRUE(list.Modified());
  }
}

class StrListFile : public ::testing::Test {
 protected:
  // Loads bytes written to a fresh file.
  Texts LoadBytes(const std::string& bytes) {
    const std::string path = dir_.File("in.txt");
    test::WriteBytes(path, bytes);
    // The stale element shows that loading replaces the contents; Modified is false after a load.
    CStrList list = ListOf({"stale"});
    EXPECT_TRUE(list.LoadTextFile(path));
    EXPECT_FALSE(list.Modified());
    return Elements(list);
  }

  test::TempDir dir_;
};

TEST_F(StrListFile, LoadCutsLinesBlanksAndTrailingEmptyLines) {
  const std::string s511(511, 'x');
  struct Case {
    const char* what;
    std::string bytes;
    Texts expected;
  };
  // Lines are cut into pieces of at most 511 bytes, so 600 bytes give 511 and 89. A NUL ends its
  // piece: in the last case the first piece is 500 p, the NUL and 10 q, so only the 500 p are
  // kept, and the next piece holds the last 10 q. Trailing empty lines, including all-blank ones,
  // are dropped.
  const Case cases[] = {
      {"CR LF and LF mixed", "a\r\nb\nc\r\n", {"a", "b", "c"}},
      {"no break after the last line", "a\nb", {"a", "b"}},
      {"trailing blanks cut, leading kept", "  k = v \t \r\nnext\t\n", {"  k = v", "next"}},
      {"inner empty lines kept, trailing dropped", "a\n\n\nb\n\n\r\n  \n", {"a", "", "", "b"}},
      {"only empty lines", "\r\n\n\r\n", {}},
      {"empty file", "", {}},
      {"line of 600 bytes", std::string(600, 'y') + "\r\nz", {std::string(511, 'y'), std::string(89, 'y'), "z"}},
      {"line of exactly 511 bytes with CR LF", s511 + "\r\nz", {s511, "z"}},
      {"line of exactly 511 bytes with LF", s511 + "\nz", {s511, "z"}},
      {"line of 1022 bytes", s511 + s511 + "\n", {s511, s511}},
      {"GBK text", "\xC8\xA8\xD6\xA4\r\n", {"\xC8\xA8\xD6\xA4"}},
      {"a line ends at its first NUL", std::string("ab \0cd\nef", 9), {"ab", "ef"}},
      {"a NUL first makes an empty line", std::string("\0x\ny\n\0z", 8), {"", "y"}},
      {"a NUL ends only its own 511-byte piece",
       std::string(500, 'p') + '\0' + std::string(20, 'q') + "\n",
       {std::string(500, 'p'), std::string(10, 'q')}},
  };
  for (const auto& c : cases) EXPECT_EQ(LoadBytes(c.bytes), c.expected) << c.what;
}

TEST_F(StrListFile, LoadOfMissingFileFailsAndKeepsTheList) {
  CStrList list = ListOf({"kept"});
  EXPECT_FALSE(list.LoadTextFile(dir_.File("absent.txt")));
  EXPECT_EQ(Elements(list), (Texts{"kept"}));
}

TEST_F(StrListFile, SaveWritesCrLfBetweenLinesCreatesFoldersAndRoundTrips) {
  CStrList list = ListOf({"first", "", "\xC8\xA8\xD6\xA4 = 1", "last"});
  list.Set(5, "after a gap");  // element 4 is absent and saves as an empty line
  const std::string path = dir_.File("ini\\sub\\out.cfg");
  // Neither ini nor sub exists yet; the save creates both folders.
  ASSERT_TRUE(list.SaveTextFile(path));
  EXPECT_FALSE(list.Modified());
  // CR LF goes between lines with none after the last, and a successful save clears Modified.
  EXPECT_EQ(test::ReadBytes(path), "first\r\n\r\n\xC8\xA8\xD6\xA4 = 1\r\nlast\r\n\r\nafter a gap");

  CStrList back;
  ASSERT_TRUE(back.LoadTextFile(path));
  // Loading the saved file gives back the same elements, with the absent one now an empty line.
  EXPECT_EQ(back.Join("|"), list.Join("|"));

  // Rewriting replaces the whole file and leaves nothing else in the folder.
  ASSERT_TRUE(ListOf({"short"}).SaveTextFile(path));
  EXPECT_EQ(test::ReadBytes(path), "short");
  EXPECT_EQ(platform::ListFiles(dir_.File("ini\\sub"), "*"), (Texts{"out.cfg"}));

  // An empty list writes an empty file instead of failing.
  ASSERT_TRUE(CStrList().SaveTextFile(path));
  EXPECT_EQ(test::ReadBytes(path), "");
}

TEST_F(StrListFile, FailedSaveKeepsModifiedAndLeavesNoTemporary) {
  test::WriteBytes(dir_.File("blocker"), "a file where a folder should be");
  CStrList list = ListOf({"x"});
  // The path needs blocker to be a folder, but it is a file, so the save fails and Modified stays
  // set.
  EXPECT_FALSE(list.SaveTextFile(dir_.File("blocker\\out.txt")));
  EXPECT_TRUE(list.Modified());

  // A folder in the target's place: the temporary file cannot be renamed over it.
  ASSERT_TRUE(platform::CreateFolders(dir_.File("taken"), nullptr));
  EXPECT_FALSE(list.SaveTextFile(dir_.File("taken")));
  EXPECT_TRUE(list.Modified());
  // The listing holds files only, and just blocker, so neither failed save left a temporary file
  // behind.
  EXPECT_EQ(platform::ListFiles(dir_.Path(), "*"), (Texts{"blocker"}));
}

}  // namespace
}  // namespace kv
