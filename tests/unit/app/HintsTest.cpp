/*
 * Checks how hints from a reply message are merged into the hint list, how that list is saved and
 * read back, which hint counts as newest, and when the hint history shows at start. ListOf and
 * Items convert between string vectors and CStrList, and HintReply builds a reply whose added
 * lines are the new hints.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Hints.h"
#include "net/NetMsg.h"
#include "support/TempDir.h"

namespace kv {
namespace {

std::vector<std::string> Items(const CStrList& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.Count(); ++i) out.push_back(list.Get(i));
  return out;
}

CStrList ListOf(const std::vector<std::string>& lines) {
  CStrList list;
  for (const auto& l : lines) list.Add(l);
  return list;
}

CNetMsg HintReply(const std::vector<std::string>& newLines) {
  CNetMsg reply(16);
  reply.result = 0;
  reply.Set(3, "4242");
  for (const auto& l : newLines) reply.Add(l);
  return reply;
}

TEST(Hints, NewLinesGoOnTopWithOneBlankBeforeTheOldOnes) {
  const struct {
    std::vector<std::string> before;
    std::vector<std::string> incoming;
    bool added;
    std::vector<std::string> after;
  } cases[] = {
      {{"old 1", "old 2"}, {"new 1", "new 2"}, true, {"new 1", "new 2", "", "old 1", "old 2"}},
      {{}, {"new 1", "new 2"}, true, {"new 1", "new 2"}},
      {{"old"}, {}, false, {"old"}},
      {{}, {}, false, {}},
      {{"old"}, {"only"}, true, {"only", "", "old"}},
  };
  // A blank line goes between new and old hints only when there are both. With no new lines,
  // AddNewHints returns false and leaves the list unchanged.
  for (const auto& c : cases) {
    CStrList hints = ListOf(c.before);
    EXPECT_EQ(AddNewHints(hints, HintReply(c.incoming)), c.added);
    EXPECT_EQ(Items(hints), c.after);
  }
}

TEST(Hints, TheFileReadsBackAsTheList) {
  test::TempDir dir;
  const std::string path = dir.File("ini\\hint.cfg");
  CStrList hints = ListOf({"old 1", "old 2"});
  ASSERT_TRUE(AddNewHints(hints, HintReply({"new"})));
  ASSERT_TRUE(hints.SaveTextFile(path));
  // The lines are joined by CRLF with none after the last one, so the blank separator shows up as
  // two CRLFs in a row.
  EXPECT_EQ(test::ReadBytes(path), "new\r\n\r\nold 1\r\nold 2");
  CStrList back;
  ASSERT_TRUE(back.LoadTextFile(path));
  EXPECT_EQ(Items(back), Items(hints));
  EXPECT_EQ(NewestHint(back), "new");
}

TEST(Hints, HistoryShowsAtEveryStartOrOnNewsWhenThereIsNews) {
  struct Case {
    bool everyStart, onNews, newHints, shown;
  } cases[] = {
      {true, false, false, true},  {false, true, true, true},  {false, true, false, false},
      {false, false, true, false}, {false, false, false, false},
  };
  // The history shows on every start when that option is set, or when the on-news option is set
  // and new hints came; new hints alone show nothing.
  for (const Case& c : cases)
    EXPECT_EQ(ShowHistoryAtStart(c.everyStart, c.onNews, c.newHints), c.shown)
        << c.everyStart << c.onNews << c.newHints;
}

TEST(Hints, NewestIsTheFirstLineTrimmed) {
  EXPECT_EQ(NewestHint(ListOf({})), "");
  EXPECT_EQ(NewestHint(ListOf({"  今日提示 1 \t", "older"})), "今日提示 1");
  // A first line of only spaces gives an empty hint; the next line is not used in its place.
  EXPECT_EQ(NewestHint(ListOf({"   ", "older"})), "");
}

}  // namespace
}  // namespace kv
