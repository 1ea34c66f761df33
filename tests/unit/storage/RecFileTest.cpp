#include "storage/RecFile.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "support/Lcg.h"
#include "support/TempDir.h"

namespace kv {
namespace {

struct Message {
  std::string text;
  std::string caption;
  MsgIcon icon;
};

class RecordingSink : public MessageSink {
 public:
  void ShowMessage(const std::string& text, const std::string& caption, MsgIcon icon) override {
    messages.push_back({text, caption, icon});
  }
  std::vector<Message> messages;
};

std::vector<std::string> Lines(const CStrList& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.Count(); ++i) out.push_back(list.Get(i));
  return out;
}

// Every test works in its own program folder, so relative names land in a fresh temporary tree.
class RecFileTest : public ::testing::Test {
 protected:
  // A RecFile opened on a file holding exactly these bytes.
  RecFile OpenBytes(const std::string& bytes, const std::string& name = "ini\\t.cfg") {
    test::WriteBytes(dir.File(name), bytes);
    RecFile f(&sink, dir.Path());
    EXPECT_EQ(f.Open(name), 1);
    return f;
  }
  std::string Saved(RecFile& f, const std::string& name = "ini\\out.cfg") {
    EXPECT_EQ(f.Save(name), 1);
    return test::ReadBytes(f.ResolvePath(name));
  }

  test::TempDir dir;
  RecordingSink sink;
};

TEST_F(RecFileTest, ReadsLinesByTheTextFileRule) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
  };
  const std::string x600(600, 'x');
  const Case cases[] = {
      {"empty file", "", {}},
      {"CR LF, no break at the end", "[A]\r\nK = 1", {"[A]", "K = 1"}},
      {"LF with a break at the end", "[A]\nK = 1\n", {"[A]", "K = 1"}},
      {"trailing blanks cut, inner empty line kept", "a \t \r\n\r\nb", {"a", "", "b"}},
      {"trailing empty lines dropped", "a\r\n\r\n  \r\n\n", {"a"}},
      {"leading empty lines kept", "\n\nA", {"", "", "A"}},
      {"600-byte line continues", x600 + "\r\ny", {std::string(511, 'x'), std::string(89, 'x'), "y"}},
      {"exactly 511 bytes stays one line", std::string(511, 'z'), {std::string(511, 'z')}},
      {"a line ends at its first NUL; high bytes are kept", std::string("a\0b\n\xff\xfe\x81", 7),
       {"a", "\xff\xfe\x81"}},
      {"lone CR", "\r", {}},
  };
  for (const auto& c : cases) {
    RecFile f = OpenBytes(c.bytes);
    EXPECT_EQ(Lines(f), c.lines) << c.what;
    EXPECT_FALSE(f.Modified()) << c.what;
  }
}

TEST_F(RecFileTest, BinaryBlobReadsAsLinesAndLooksUpSafely) {
  std::string blob;
  test::Lcg rnd(12345);
  for (int i = 0; i < 20000; ++i) blob += static_cast<char>(rnd.Next(0, 255));
  blob += "\n[S]\nK = 7\n";
  RecFile f = OpenBytes(blob);
  EXPECT_EQ(Lines(f), SplitTextLines(blob));
  ASSERT_EQ(f.SelectSection("S"), 1);
  EXPECT_EQ(f.GetInt("K", -1), 7);
  ASSERT_EQ(f.SelectSection(""), 1);
  CStrList fields;
  for (int r = 0; r < f.RecordCount(); ++r) EXPECT_LE(f.GetRecordFields(r, fields), 511);
}

TEST_F(RecFileTest, MissingOrUnreadableFileKeepsTheLines) {
  RecFile f = OpenBytes("[A]\r\nK = 1");
  EXPECT_EQ(f.Open("ini\\missing.cfg"), 0);
  platform::CreateFolders(dir.File("ini\\folder.cfg"), nullptr);
  EXPECT_EQ(f.Open("ini\\folder.cfg"), 0);
  EXPECT_EQ(Lines(f), (std::vector<std::string>{"[A]", "K = 1"}));
  EXPECT_EQ(f.Path(), f.ResolvePath("ini\\t.cfg"));
}

TEST_F(RecFileTest, FileWithTooManyLinesIsRefused) {
  RecFile f = OpenBytes("[A]");
  test::WriteBytes(dir.File("ini\\huge.cfg"), std::string(RecFile::kMaxFileLines + 1, '\n'));
  EXPECT_EQ(f.Open("ini\\huge.cfg"), 0);
  EXPECT_EQ(Lines(f), std::vector<std::string>{"[A]"});
  test::WriteBytes(dir.File("ini\\big.cfg"), std::string(RecFile::kMaxFileLines - 1, '\n') + "X");
  EXPECT_EQ(f.Open("ini\\big.cfg"), 1);
}

TEST(BoundedRead, RefusesAFileOverTheLimit) {
  test::TempDir dir;
  test::WriteBytes(dir.File("f"), std::string(70000, 'a'));
  std::string out = "old";
  EXPECT_FALSE(platform::ReadWholeFile(dir.File("f"), out, 69999));
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(platform::ReadWholeFile(dir.File("f"), out, 70000));
  EXPECT_EQ(out.size(), 70000u);
}

TEST_F(RecFileTest, OpenDropsTheSelectionOfTheOldLines) {
  test::WriteBytes(dir.File("b.cfg"), "; other file\r\n[S]\r\nK = 2");
  RecFile f = OpenBytes("[S]\r\nK = 1");
  ASSERT_EQ(f.SelectSection("S"), 1);
  ASSERT_EQ(f.Open("b.cfg"), 1);
  EXPECT_EQ(f.RecordCount(), -1);
  EXPECT_EQ(f.GetInt("K", -1), -1);
  ASSERT_EQ(f.SelectSection("S"), 1);
  EXPECT_EQ(f.GetInt("K", -1), 2);
}

TEST_F(RecFileTest, EmptyFileSectionsAndCreation) {
  RecFile f = OpenBytes("");
  EXPECT_EQ(f.RecordCount(), -1);
  EXPECT_EQ(f.SelectSection("SOFT"), 0);
  EXPECT_EQ(f.Count(), 0);
  ASSERT_EQ(f.SelectSection("SOFT", true), 1);
  EXPECT_EQ(Lines(f), (std::vector<std::string>{"[SOFT]", ""}));
  EXPECT_EQ(f.RecordCount(), 0);
  EXPECT_EQ(Saved(f), "[SOFT]\r\n");
}

TEST_F(RecFileTest, SectionLookup) {
  RecFile f = OpenBytes(
      "TOP = 0\r\n"
      "[soft]  \r\n"
      "A = 1\r\n"
      "[oops\r\n"
      "A = 2\r\n"
      "[SOFT]\r\n"
      "A = 3\r\n");
  // Lower-case header, trailing blanks ignored; the first of two equal names wins; a malformed
  // header still ends the section.
  ASSERT_EQ(f.SelectSection("SOFT"), 1);
  EXPECT_EQ(f.RecordCount(), 1);
  EXPECT_EQ(f.GetInt("A", -1), 1);
  // The unnamed area is the lines before the first header.
  ASSERT_EQ(f.SelectSection(""), 1);
  EXPECT_EQ(f.RecordCount(), 1);
  EXPECT_EQ(f.GetInt("TOP", -1), 0);
  // A missing section leaves the previous one current.
  ASSERT_EQ(f.SelectSection("Soft"), 1);
  EXPECT_EQ(f.SelectSection("NONE"), 0);
  EXPECT_EQ(f.SectionName(), "Soft");
  EXPECT_EQ(f.GetInt("A", -1), 1);
  // Names up to 63 bytes; longer ones are refused rather than cut to a different name.
  const std::string n63(63, 'N');
  EXPECT_EQ(f.SelectSection(n63, true), 1);
  EXPECT_EQ(f.SelectSection(n63 + "N", true), 0);
  EXPECT_EQ(f.SelectSection("A\r\n[B", true), 0);
  EXPECT_EQ(f.SectionName(), n63);
  EXPECT_EQ(f.Find("[" + n63 + "N]"), -1);
}

TEST_F(RecFileTest, KeyLinesMatchTheWholeKey) {
  struct Case {
    std::string line;
    bool found;
    std::string value;
  };
  const Case cases[] = {
      {"AB=1", true, "1"},
      {"ab\t=1", true, "1"},
      {"AB = 1", true, "1"},
      {"Ab \t=  \t x y", true, "x y"},
      {"AB =", true, ""},
      {"TITLE =   a = b", false, ""},
      {"ABC = 1", false, ""},
      {"A = 1", false, ""},
      {" AB = 1", false, ""},
      {"\tAB = 1", false, ""},
      {";AB = 1", false, ""},
      {"AB", false, ""},
      {"AB 1", false, ""},  // starts with the key but is no key line: there is no '='
      {"AB x=3", true, "3"},
  };
  for (const auto& c : cases) {
    RecFile f = OpenBytes("[S]\r\n" + c.line + "\r\nZZ = end");
    ASSERT_EQ(f.SelectSection("S"), 1);
    std::string value = "unset";
    const int r = f.FindKey("AB", &value);
    EXPECT_EQ(r >= 0, c.found) << c.line;
    if (c.found) {
      EXPECT_EQ(r, 0) << c.line;
      EXPECT_EQ(value, c.value) << c.line;
      EXPECT_EQ(f.GetString("AB", "def"), c.value) << c.line;
    } else {
      EXPECT_EQ(f.GetString("AB", "def"), "def") << c.line;
    }
    EXPECT_EQ(f.FindKey("ZZ"), f.RecordCount() - 1) << c.line;
  }
}

// A double-byte character of a key compares exactly, though its trail byte looks like a letter.
TEST_F(RecFileTest, GbkKeysMatchByteForByte) {
  RecFile f = OpenBytes("[S]\r\n\xB0" "a = lower\r\n\xB0" "A = upper\r\nx\xB0" "B = 2");
  ASSERT_EQ(f.SelectSection("S"), 1);
  EXPECT_EQ(f.GetString("\xB0" "A", "def"), "upper");
  EXPECT_EQ(f.GetString("\xB0" "a", "def"), "lower");
  EXPECT_EQ(f.GetString("X\xB0" "B", "def"), "2");
  EXPECT_EQ(f.GetString("X\xB0" "b", "def"), "def");
}

TEST_F(RecFileTest, ValueStartsAfterTheFirstEqualsSign) {
  RecFile f = OpenBytes("[S]\r\nTITLE =   a = b\r\nTITLE = second");
  ASSERT_EQ(f.SelectSection("s"), 1);
  EXPECT_EQ(f.GetString("title", ""), "a = b");
}

TEST_F(RecFileTest, ValuesEndAtTheirFirstNul) {
  using namespace std::string_literals;
  const std::string bytes =
      "[S]\r\nNAME = ab\0cd\r\nN = 12\0" "34\r\nD = 1.5\0" "e3\r\nB = \0" "1\r\nK\0EY = 1\r\nR x\0 y z"s;
  RecFile f = OpenBytes(bytes);
  ASSERT_EQ(f.SelectSection("S"), 1);
  EXPECT_EQ(f.GetString("NAME", "d"), "ab");
  EXPECT_EQ(f.GetInt("N", -1), 12);
  EXPECT_DOUBLE_EQ(f.GetDouble("D", -1), 1.5);
  EXPECT_EQ(f.GetBool("B", 1), 0);  // an empty value
  EXPECT_EQ(f.FindKey("KEY"), -1);  // the line is "K"
  CStrList fields;
  EXPECT_EQ(f.GetRecordFields(f.RecordCount() - 1, fields), 2);
  EXPECT_EQ(fields.Join("|"), "R|x");

  // What is written is what reads back: a value is kept up to its NUL.
  f.SetString("NAME", "new\0old"s);
  f.SetRecord(-1, "r 1\0 2"s);
  EXPECT_EQ(f.GetString("NAME", "d"), "new");
  EXPECT_EQ(f.GetRecord(f.RecordCount() - 1), "r 1");
}

TEST_F(RecFileTest, TypedReads) {
  RecFile f = OpenBytes("[S]\r\nX = 1");
  // Before any section is selected every read gives its default.
  EXPECT_EQ(f.GetInt("X", 9), 9);
  EXPECT_EQ(f.GetString("X", "d"), "d");
  ASSERT_EQ(f.SelectSection("S"), 1);

  struct BoolCase {
    std::string value;
    int expected;
  };
  const BoolCase bools[] = {{"", 0},  {"0", 0},   {"N", 0},  {"no", 0}, {"n", 0},
                            {"1", 1}, {"Y", 1},   {"2", 1},  {"yes", 1}, {"-0", 1}};
  for (const auto& c : bools) {
    f.SetString("B", c.value);
    EXPECT_EQ(f.GetBool("B", 7), c.expected) << "'" << c.value << "'";
  }
  EXPECT_EQ(f.GetBool("MISSING", 7), 7);

  struct IntCase {
    std::string value;
    int expected;
  };
  const IntCase ints[] = {{"42", 42},          {"-17", -17},         {"+5", 5},
                          {"12abc", 12},       {"abc", 0},           {"", 0},
                          {"3.9", 3},          {"99999999999", INT_MAX}, {"-99999999999", INT_MIN},
                          {"2147483647", INT_MAX}, {"-2147483648", INT_MIN}};
  for (const auto& c : ints) {
    f.SetString("I", c.value);
    EXPECT_EQ(f.GetInt("I", 7), c.expected) << "'" << c.value << "'";
  }
  EXPECT_EQ(f.GetInt("MISSING", 7), 7);

  struct DoubleCase {
    std::string value;
    double expected;
  };
  // The same decimal prefix rule as the integers: no hexadecimal, infinity or NaN forms.
  const DoubleCase doubles[] = {{"0.5", 0.5},   {"-1.25e3", -1250.0}, {"2x", 2.0},   {"x", 0.0},
                                {"", 0.0},      {" +.5", 0.5},        {"1e", 1.0},   {"0x10", 0.0},
                                {"inf", 0.0},   {"-infinity", 0.0},   {"nan", 0.0},  {"NAN(1)", 0.0},
                                {"1e999", 0.0}, {"3.", 3.0}};
  for (const auto& c : doubles) {
    f.SetString("D", c.value);
    EXPECT_DOUBLE_EQ(f.GetDouble("D", 7.5), c.expected) << "'" << c.value << "'";
  }
  EXPECT_DOUBLE_EQ(f.GetDouble("MISSING", 7.5), 7.5);
}

TEST_F(RecFileTest, TypedWritesFormatLikeTheOriginalFiles) {
  RecFile f(&sink, dir.Path());
  ASSERT_EQ(f.SelectSection("S", true), 1);
  struct Case {
    double v;
    const char* text;
  };
  const Case cases[] = {{0.5, "0.5"}, {1234567, "1.23457e+06"}, {123456, "123456"},
                        {3, "3"},     {-0.000125, "-0.000125"}, {0.00001, "1e-05"}};
  for (const auto& c : cases) {
    f.SetDouble("D", c.v);
    EXPECT_EQ(f.GetRecord(f.FindKey("D")), std::string("D = ") + c.text);
  }
  f.SetInt("I", -42);
  f.SetBool("T", true);
  f.SetBool("F", false);
  EXPECT_EQ(Saved(f), "[S]\r\nD = 1e-05\r\nI = -42\r\nT = 1\r\nF = 0\r\n");
}

TEST_F(RecFileTest, WritesBeforeAnySelectionAreNotMade) {
  RecFile f = OpenBytes("[S]\r\nX = 1");
  f.SetString("X", "2");
  f.SetInt("Y", 3);
  f.SetRecord(-1, "r");
  f.SetRecord(0, "r");
  EXPECT_EQ(Lines(f), (std::vector<std::string>{"[S]", "X = 1"}));
  EXPECT_FALSE(f.Modified());
}

TEST_F(RecFileTest, InsertedKeysGoAfterTheLastRecordLine) {
  struct Case {
    const char* what;
    std::string file;
    std::string section;
    std::vector<std::string> after;
  };
  const Case cases[] = {
      {"section ends in an empty line", "[A]\r\nK1 = 1\r\n\r\n[B]", "A",
       {"[A]", "K1 = 1", "NEW = v", "", "[B]"}},
      {"comments and blanks stay behind", "[A]\r\nK1 = 1\r\n; note\r\n  indented\r\n\r\n[B]\r\nX = 1", "A",
       {"[A]", "K1 = 1", "NEW = v", "; note", "  indented", "", "[B]", "X = 1"}},
      {"a comment between records stays in place", "[A]\r\nK1 = 1\r\n;c\r\nK2 = 2\r\n", "A",
       {"[A]", "K1 = 1", ";c", "K2 = 2", "NEW = v"}},
      {"section without records: after the header", "[A]\r\n\r\n;c\r\n[B]", "A",
       {"[A]", "NEW = v", "", ";c", "[B]"}},
      {"empty unnamed area: at the top", "; head\r\n[A]\r\nK1 = 1", "",
       {"NEW = v", "; head", "[A]", "K1 = 1"}},
      {"last section at the end of the file", "[A]\r\nK = 1\r\n[B]\r\nX = 1", "B",
       {"[A]", "K = 1", "[B]", "X = 1", "NEW = v"}},
  };
  for (const auto& c : cases) {
    RecFile f = OpenBytes(c.file);
    ASSERT_EQ(f.SelectSection(c.section), 1) << c.what;
    const int before = f.RecordCount();
    f.SetString("NEW", "v");
    EXPECT_EQ(Lines(f), c.after) << c.what;
    EXPECT_EQ(f.RecordCount(), before + 1) << c.what;
    EXPECT_EQ(f.FindKey("NEW"), before) << c.what;
  }
}

TEST_F(RecFileTest, SectionIndexFollowsInsertsAndReplacements) {
  RecFile f = OpenBytes("[A]\r\nK1 = 1\r\n\r\n[B]\r\nK1 = b\r\n\r\n[C]\r\nK1 = c");
  ASSERT_EQ(f.SelectSection("B"), 1);
  f.SetString("K2", "2");
  f.SetRecord(-1, "r0 x y");
  f.SetString("K1", "B1");  // replaced where it stands
  f.SetString("K2", "B2");
  ASSERT_EQ(f.SelectSection("B"), 1);  // same name: the kept index must still be true
  EXPECT_EQ(f.RecordCount(), 3);
  EXPECT_EQ(f.GetRecord(2), "r0 x y");
  ASSERT_EQ(f.SelectSection("A"), 1);
  f.SetString("K9", "9");
  ASSERT_EQ(f.SelectSection("C"), 1);
  EXPECT_EQ(f.GetString("K1", ""), "c");
  EXPECT_EQ(Lines(f), (std::vector<std::string>{"[A]", "K1 = 1", "K9 = 9", "", "[B]", "K1 = B1",
                                                "K2 = B2", "r0 x y", "", "[C]", "K1 = c"}));
}

TEST_F(RecFileTest, RecordsAndFields) {
  RecFile f = OpenBytes("[R]\r\n  skipped\r\nL  a   b c\r\n;x\r\n\r\nsolo\r\n[S]\r\nother");
  ASSERT_EQ(f.SelectSection("R"), 1);
  ASSERT_EQ(f.RecordCount(), 2);
  CStrList fields;
  EXPECT_EQ(f.GetRecordFields(0, fields), 4);
  EXPECT_EQ(Lines(fields), (std::vector<std::string>{"L", "a", "b", "c"}));
  EXPECT_EQ(f.GetRecordFields(1, fields), 1);
  EXPECT_EQ(fields.Get(0), "solo");
  EXPECT_EQ(f.GetRecordFields(2, fields), 0);
  EXPECT_EQ(fields.Count(), 0);
  EXPECT_EQ(f.GetRecordFields(-1, fields), 0);
  // A tab is no field separator.
  f.SetRecord(1, "a\tb c");
  EXPECT_EQ(f.GetRecordFields(1, fields), 2);
  EXPECT_EQ(fields.Get(0), "a\tb");
}

TEST_F(RecFileTest, SetRecordGrowsAndUnfilledRecordsVanishOnReading) {
  RecFile f(&sink, dir.Path());
  ASSERT_EQ(f.SelectSection("R", true), 1);
  f.SetRecord(-1, "first");
  f.SetRecord(3, "fourth");
  EXPECT_EQ(f.RecordCount(), 4);
  EXPECT_EQ(f.GetRecord(1), "");
  f.SetRecord(-1, "fifth");
  ASSERT_EQ(f.SelectSection("S", true), 1);
  f.SetRecord(-1, "s0");
  EXPECT_EQ(Saved(f, "db\\r.dat"), "[R]\r\nfirst\r\n\r\n\r\nfourth\r\nfifth\r\n\r\n[S]\r\ns0\r\n");

  RecFile g(&sink, dir.Path());
  ASSERT_EQ(g.Open("db\\r.dat"), 1);
  ASSERT_EQ(g.SelectSection("R"), 1);
  EXPECT_EQ(g.RecordCount(), 3);
  EXPECT_EQ(g.GetRecord(1), "fourth");
  EXPECT_TRUE(sink.messages.empty());
}

TEST_F(RecFileTest, SetRecordStopsAtTheRecordLimit) {
  RecFile f(&sink, dir.Path());
  ASSERT_EQ(f.SelectSection("R", true), 1);
  f.SetRecord(RecFile::kMaxRecords, "too far");
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0].text, "RecFile类最大支持100000条记录!");
  EXPECT_EQ(sink.messages[0].caption, "岚翎权证");
  EXPECT_EQ(sink.messages[0].icon, MsgIcon::Error);
  EXPECT_EQ(f.RecordCount(), 0);
  EXPECT_EQ(f.Count(), 2);

  f.SetRecord(RecFile::kMaxRecords - 1, "last");
  EXPECT_EQ(f.RecordCount(), RecFile::kMaxRecords);
  EXPECT_EQ(f.GetRecord(RecFile::kMaxRecords - 1), "last");
  f.SetRecord(-1, "one more");  // -1 appends at the count, which is now over the limit
  EXPECT_EQ(sink.messages.size(), 2u);
  EXPECT_EQ(f.RecordCount(), RecFile::kMaxRecords);
}

TEST_F(RecFileTest, WrittenLinesReadBackAsTheSameLines) {
  RecFile f(&sink, dir.Path());
  ASSERT_EQ(f.SelectSection("S", true), 1);
  // A line break in a value would split the line and could start a section of its own.
  f.SetString("NAME", "a\r\n[login]\r\npassword = x");
  f.SetRecord(-1, "r1\nr2");
  // A line over the reader's limit would continue as a separate line; it is cut at a whole
  // GBK character instead (each "权" is two bytes, so 511 bytes would split one).
  std::string longValue;
  for (int i = 0; i < 300; ++i) longValue += "权";
  f.SetString("KEY", longValue);
  // "KEY = " is 6 bytes, then 252 two-byte characters; a 511th byte would split the next one.
  EXPECT_EQ(f.GetRecord(f.FindKey("KEY")).size(), 510u);
  ASSERT_EQ(f.Save("x.cfg"), 1);

  RecFile g(&sink, dir.Path());
  ASSERT_EQ(g.Open("x.cfg"), 1);
  std::vector<std::string> expected = Lines(f);
  expected.pop_back();  // the empty line closing the section is not read back at the end
  EXPECT_EQ(Lines(g), expected);
  ASSERT_EQ(g.SelectSection("S"), 1);
  EXPECT_EQ(g.GetString("NAME", ""), "a  [login]  password = x");
  EXPECT_EQ(g.RecordCount(), 3);
  EXPECT_EQ(g.SelectSection("login"), 0);
}

TEST_F(RecFileTest, SaveBreaksAfterEveryLineButTheLastAndSkipsTheSignature) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::string bytes;
  };
  const Case cases[] = {
      {"no lines", {}, ""},
      {"one line", {"[S]"}, "[S]"},
      {"no break after the last line", {"[S]", "A = 1"}, "[S]\r\nA = 1"},
      {"an empty last line leaves a break", {"[S]", "A = 1", ""}, "[S]\r\nA = 1\r\n"},
      {"signature first", {"<RF3.0>", "[S]", "A = 1"}, "[S]\r\nA = 1"},
      {"signature between", {"[S]", "<RF3.0>", "A = 1"}, "[S]\r\nA = 1"},
      {"signature last: the line before keeps its break", {"[S]", "A = 1", "<RF3.0>"}, "[S]\r\nA = 1\r\n"},
      {"only the signature", {"<RF3.0>"}, ""},
      {"signature with a blank is a line", {"[S]", "<RF3.0> "}, "[S]\r\n<RF3.0> "},
  };
  for (const auto& c : cases) {
    RecFile f(&sink, dir.Path());
    for (const auto& line : c.lines) f.Add(line);
    EXPECT_EQ(Saved(f), c.bytes) << c.what;
    EXPECT_EQ(f.Count(), static_cast<int>(c.lines.size())) << c.what << ": the lines stay in memory";
  }
  // A file read back drops its empty lines at the end, so it saves without a final break.
  RecFile g = OpenBytes("<RF3.0>\r\n[A]\nK = 1\n\n\n");
  EXPECT_EQ(Saved(g), "[A]\r\nK = 1");
}

// Open and Save only move bytes: the lines are those Parse makes of the file's bytes, and the
// bytes are those Serialize makes of the lines.
TEST_F(RecFileTest, ParseAndSerializeAreOpenAndSaveWithoutTheDisk) {
  const std::string cases[] = {
      "",
      "[S]",
      "<RF3.0>\r\n[A]\nK = 1\n\n\n",
      "[login]\r\nloginserver = 1\r\n; note\r\n\r\n[other]\r\nx y z",
      std::string("a\0b\r\nc", 7),
      std::string(600, 'w') + "\n" + std::string(511, 'v'),
      "\r\n\r\n[S]\r\n\tindented\r\n",
  };
  for (const std::string& bytes : cases) {
    RecFile opened = OpenBytes(bytes);
    RecFile parsed(&sink, dir.Path());
    ASSERT_EQ(parsed.Parse(bytes), 1) << bytes;
    EXPECT_EQ(Lines(parsed), Lines(opened)) << bytes;
    EXPECT_TRUE(parsed.Path().empty());
    EXPECT_EQ(parsed.Serialize(), Saved(opened)) << bytes;
  }
  // More lines than a file may hold are refused, and the lines stay.
  RecFile f(&sink, dir.Path());
  ASSERT_EQ(f.Parse("[S]\r\nA = 1"), 1);
  EXPECT_EQ(f.Parse(std::string(RecFile::kMaxFileLines + 1, '\n')), 0);
  EXPECT_EQ(Lines(f), (std::vector<std::string>{"[S]", "A = 1"}));
}

TEST_F(RecFileTest, SaveCreatesFoldersAndRemembersThePath) {
  RecFile f(&sink, dir.Path());
  EXPECT_EQ(f.Save(), 0);  // nothing opened or saved yet
  ASSERT_EQ(f.SelectSection("S", true), 1);
  f.SetInt("K", 1);
  ASSERT_EQ(f.Save("db\\2026-01-05\\deep\\f.dat"), 1);
  EXPECT_EQ(f.Path(), f.ResolvePath("db\\2026-01-05\\deep\\f.dat"));
  EXPECT_FALSE(f.Modified());
  f.SetInt("K", 2);
  ASSERT_EQ(f.Save(), 1);
  EXPECT_EQ(test::ReadBytes(dir.File("db\\2026-01-05\\deep\\f.dat")), "[S]\r\nK = 2\r\n");
  EXPECT_EQ(platform::ListFiles(dir.File("db\\2026-01-05\\deep"), "*").size(), 1u);
  EXPECT_TRUE(sink.messages.empty());
}

TEST_F(RecFileTest, FolderThatCannotBeMadeIsReported) {
  test::WriteBytes(dir.File("ini"), "a file where the folder should be");
  RecFile f(&sink, dir.Path());
  ASSERT_EQ(f.SelectSection("S", true), 1);
  EXPECT_EQ(f.Save("ini\\sub\\a.cfg"), 0);
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0].text, "无法创建目录 " + f.ResolvePath("ini") + " !");
  EXPECT_EQ(sink.messages[0].caption, "岚翎权证");
  EXPECT_EQ(sink.messages[0].icon, MsgIcon::Error);
  EXPECT_EQ(f.Path(), "");
  EXPECT_EQ(test::ReadBytes(dir.File("ini")), "a file where the folder should be");
}

TEST_F(RecFileTest, FailedWriteKeepsTheOldFileAndThePath) {
  RecFile f = OpenBytes("[S]\r\nK = 1", "ini\\a.cfg");
  ASSERT_EQ(f.SelectSection("S"), 1);
  f.SetInt("K", 2);
  // A folder stands where the file should go: the rename over it fails.
  platform::CreateFolders(dir.File("ini\\taken.cfg\\inner"), nullptr);
  EXPECT_EQ(f.Save("ini\\taken.cfg"), 0);
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0].text, "写RF文件出错！");
  EXPECT_EQ(sink.messages[0].caption, "岚翎权证");
  EXPECT_EQ(sink.messages[0].icon, MsgIcon::None);
  EXPECT_TRUE(platform::DirectoryExists(dir.File("ini\\taken.cfg\\inner")));
  EXPECT_TRUE(f.Modified());
  EXPECT_EQ(f.Path(), f.ResolvePath("ini\\a.cfg"));
  EXPECT_EQ(test::ReadBytes(dir.File("ini\\a.cfg")), "[S]\r\nK = 1");
  // No temporary file is left behind.
  EXPECT_EQ(platform::ListFiles(dir.File("ini"), "*").size(), 1u);
  // The remembered path is still the opened file.
  ASSERT_EQ(f.Save(), 1);
  EXPECT_EQ(test::ReadBytes(dir.File("ini\\a.cfg")), "[S]\r\nK = 2");
}

TEST_F(RecFileTest, FailedWriteOverAnExistingFileLeavesItWhole) {
  // A name so long that the temporary file beside it cannot be made: the write fails while the
  // target exists, as on a full disk, and does so whoever runs the test (root included).
#ifdef _WIN32
  // The ANSI file functions take paths of at most 259 bytes.
  ASSERT_LT(dir.Path().size(), 250u);
  const std::string name(255 - dir.Path().size(), 'n');
#else
  // A name holds at most 255 bytes.
  const std::string name(250, 'n');
#endif
  const std::string target = dir.File(name);
  test::WriteBytes(target, "[S]\r\nK = 1");
  RecFile f(&sink, dir.Path());
  ASSERT_EQ(f.Open(name), 1);
  ASSERT_EQ(f.SelectSection("S"), 1);
  f.SetString("K", std::string(400, 'v'));
  EXPECT_EQ(f.Save(), 0);
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0].text, "写RF文件出错！");
  EXPECT_EQ(test::ReadBytes(target), "[S]\r\nK = 1");
  EXPECT_EQ(platform::ListFiles(dir.Path(), "*").size(), 1u);
}

TEST_F(RecFileTest, PathsResolveUnderTheProgramFolder) {
  RecFile f(nullptr, dir.Path());
  EXPECT_EQ(f.ResolvePath("ini\\login.cfg"), dir.Path() + platform::NativePath("ini\\login.cfg"));
  EXPECT_EQ(f.ResolvePath("C:\\kv\\ini\\a.cfg"), platform::NativePath("C:\\kv\\ini\\a.cfg"));
  // A folder given without its trailing separator gets one.
  std::string bare = dir.Path();
  bare.pop_back();
  f.SetProgramFolder(bare);
  EXPECT_EQ(f.ProgramFolder(), dir.Path());
  EXPECT_EQ(RecFile().ProgramFolder(), platform::ExecutableFolder());
  // An absolute path (here the temporary folder itself) is used as it is.
  test::WriteBytes(dir.File("abs.cfg"), "[S]\r\nK = 5");
  RecFile g(nullptr, "elsewhere");
  ASSERT_EQ(g.Open(dir.File("abs.cfg")), 1);
  ASSERT_EQ(g.SelectSection("S"), 1);
  EXPECT_EQ(g.GetInt("K", 0), 5);
}

}  // namespace
}  // namespace kv
