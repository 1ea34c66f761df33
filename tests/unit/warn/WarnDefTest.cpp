/*
 * Checks the warning definitions: WarnDef defaults, the name and value rules Normalise applies,
 * and a WarnDefList that begins with four system warnings and loads, saves, exports and imports
 * settings files. Files are written into a temporary folder as raw bytes built from [Wk] sections
 * of KEY = value lines, so each case states exactly what the reader sees. Results are checked
 * through the list, read back with RecFile, or compared byte for byte. Add and Import keep the
 * list at kMaxWarnings, while Load keeps more sections than that.
 */
#include "warn/WarnDef.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Platform.h"
#include "storage/RecFile.h"
#include "support/TempDir.h"

namespace kv {
namespace {

// Names in list order; the system warnings come first, so most expectations start with
// kSystemNames.
std::vector<std::string> Names(const WarnDefList& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.Count(); ++i) out.push_back(list.At(i).name);
  return out;
}

// Default names of the four system warnings, in their fixed positions 0 to 3.
const std::vector<std::string> kSystemNames = {"信号_入！", "信号_出！", "信号_追！", "信号_逃！"};

std::vector<std::string> WithSystem(std::vector<std::string> users) {
  std::vector<std::string> all = kSystemNames;
  all.insert(all.end(), users.begin(), users.end());
  return all;
}

// A user warning section of a settings file.
std::string Section(int k, const std::string& keys) { return "[W" + std::to_string(k) + "]\r\n" + keys + "\r\n"; }

class WarnFileTest : public ::testing::Test {
 protected:
  // Writes the bytes under a name in the temporary folder and returns the full path for Load or
  // Import.
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = dir.File(name);
    test::WriteBytes(path, bytes);
    return path;
  }
  // Load is expected to succeed here; cases that test failures call Load directly.
  WarnDefList LoadBytes(const std::string& bytes) {
    WarnDefList list;
    EXPECT_TRUE(list.Load(Write("warn.cfg", bytes)).ok);
    return list;
  }
  test::TempDir dir;
};

TEST(WarnDefTest, FreshRecordAndFirstStart) {
  const WarnDef d;
  EXPECT_EQ(d.name, "");
  EXPECT_EQ(d.inUse, 1);
  EXPECT_EQ(d.rankKind, -1);
  EXPECT_EQ(d.rankFrom, 1);
  EXPECT_EQ(d.colour, 33023u);
  EXPECT_EQ(d.speakerHz, 2500);
  EXPECT_EQ(d.speakerRepeats, 1);
  EXPECT_EQ(d.lastFired, -60000);

  const WarnDefList list;
  ASSERT_EQ(Names(list), kSystemNames);
  const struct {
    int type;
    std::uint32_t colour;
    int hz;
  } system[] = {{1, 255, 3500}, {2, 65280, 800}, {3, 255, 3500}, {4, 65280, 800}};
  // System records 0 to 3 have types 1 to 4. Their colours alternate between 255 and 65280 and
  // their frequencies between 3500 Hz and 800 Hz; all have three speaker repeats and chart marks
  // on.
  for (int i = 0; i < 4; ++i) {
    const WarnDef& s = list.At(i);
    EXPECT_EQ(s.type, system[i].type);
    EXPECT_EQ(s.colour, system[i].colour);
    EXPECT_EQ(s.speakerHz, system[i].hz);
    EXPECT_EQ(s.speakerOn, 1);
    EXPECT_EQ(s.speakerRepeats, 3);
    EXPECT_EQ(s.chartMark, 1);
    EXPECT_EQ(s.inUse, 1);
  }
}

TEST(WarnDefTest, NormaliseNamesAndValues) {
  WarnDefList list;
  auto named = [&](const std::string& name) {
    auto d = std::make_unique<WarnDef>();
    d->name = name;
    return d;
  };
  // The list already holds the four system warnings, so these three land at positions 4, 5 and 6.
  // 预警7 is the highest numbered name, which is why every renamed case becomes 预警8.
  list.Add(named("预警3"));
  list.Add(named("预警7"));
  list.Add(named("Alpha"));

  const struct {
    const char* what;
    std::string name;
    std::string normalised;
    int renamed;
  } names[] = {
      {"a free name stays", "Beta", "Beta", 0},
      {"empty takes the next number after 预警7", "", "预警8", 1},
      {"a blank renames", "a b", "预警8", 1},
      {"a tab renames", "a\tb", "预警8", 1},
      {"a control byte renames", "a\x01z", "预警8", 1},
      {"a duplicate in another case renames", "ALPHA", "预警8", 1},
      {"20 bytes cut to 18", "abcdefghijklmnopqrst", "abcdefghijklmnopqr", 1},
      {"never half a character", "abcdefghijklmnopq长", "abcdefghijklmnopq", 1},
  };
  // These names take the next number: empty names, names holding blanks, tabs or control bytes,
  // and names equal to another one ignoring case. Names over 18 bytes are cut to 18, but a
  // multibyte character that would straddle the cut is dropped whole, leaving 17 bytes in the last
  // case.
  for (const auto& c : names) {
    WarnDef d;
    d.name = c.name;
    // Normalise returns 1 when it changed the name and 0 when the name stood.
    EXPECT_EQ(list.Normalise(d), c.renamed) << c.what;
    EXPECT_EQ(d.name, c.normalised) << c.what;
  }
  // The record in the list keeps its own name.
  EXPECT_EQ(list.Normalise(list.At(6)), 0);
  // A record already in the list is not taken as its own duplicate.
  EXPECT_EQ(list.At(6).name, "Alpha");

  const struct {
    const char* what;
    void (*set)(WarnDef&);
    bool (*check)(const WarnDef&);
  } values[] = {
      {"speaker 50 Hz rises to 100", [](WarnDef& d) { d.speakerHz = 50; }, [](const WarnDef& d) { return d.speakerHz == 100; }},
      {"speaker 9000 Hz falls to 5000", [](WarnDef& d) { d.speakerHz = 9000; },
       [](const WarnDef& d) { return d.speakerHz == 5000; }},
      {"speaker -5 Hz, taken unsigned, falls to 5000", [](WarnDef& d) { d.speakerHz = -5; },
       [](const WarnDef& d) { return d.speakerHz == 5000; }},
      {"8 repeats kept at 5", [](WarnDef& d) { d.speakerRepeats = 8; },
       [](const WarnDef& d) { return d.speakerRepeats == 5; }},
      {"re-buy 50000 minutes held at a day", [](WarnDef& d) { d.rebuySeconds = 3000000; },
       [](const WarnDef& d) { return d.rebuySeconds == 86400; }},
      {"negative re-buy is 0", [](WarnDef& d) { d.rebuySeconds = -5; }, [](const WarnDef& d) { return d.rebuySeconds == 0; }},
      {"sell 150 % is 100", [](WarnDef& d) { d.sellPercent = 150; }, [](const WarnDef& d) { return d.sellPercent == 100; }},
      {"sell 0 % is 100", [](WarnDef& d) { d.sellPercent = 0; }, [](const WarnDef& d) { return d.sellPercent == 100; }},
      {"sell 30 % stays", [](WarnDef& d) { d.sellPercent = 30; }, [](const WarnDef& d) { return d.sellPercent == 30; }},
      {"without automatic sell 0 % stays 0", [](WarnDef& d) { d.autoSell = 0, d.sellPercent = 0; },
       [](const WarnDef& d) { return d.sellPercent == 0; }},
      {"without automatic sell 150 % is 0", [](WarnDef& d) { d.autoSell = 0, d.sellPercent = 150; },
       [](const WarnDef& d) { return d.sellPercent == 0; }},
      {"a buy unit other than yuan is shares", [](WarnDef& d) { d.buyUnit = 5; }, [](const WarnDef& d) { return d.buyUnit == 0; }},
      {"a negative buy quantity is 0", [](WarnDef& d) { d.buyQuantity = -100; },
       [](const WarnDef& d) { return d.buyQuantity == 0; }},
      {"a colour keeps its three bytes", [](WarnDef& d) { d.colour = 0xFF0000FFu; },
       [](const WarnDef& d) { return d.colour == 0xFFu; }},
      {"line B never below line A", [](WarnDef& d) { d.lineA = 2, d.lineB = 0; }, [](const WarnDef& d) { return d.lineB == 2; }},
      {"volume line B never below A", [](WarnDef& d) { d.volLineA = 1, d.volLineB = 0; },
       [](const WarnDef& d) { return d.volLineB == 1; }},
      {"a WAV path that names no file is kept", [](WarnDef& d) { d.wavPath = "C:\\none\\x.wav"; },
       [](const WarnDef& d) { return d.wavPath == "C:\\none\\x.wav"; }},
  };
  // Each value case starts from a valid name with automatic sell on, so only the field the case
  // sets is under test. Speaker frequency is read unsigned and held to 100..5000, repeats to at
  // most 5 and re-buy to 0..86400 seconds. A sell percent outside (0, 100] becomes 100 with
  // automatic sell and 0 without.
  for (const auto& c : values) {
    WarnDef d;
    d.name = "Gamma";
    d.autoSell = 1;
    c.set(d);
    // Normalise also keeps the colour's low three bytes (0xFF0000FF gives 0xFF) and raises line B
    // to line A. It keeps a WAV path even when no such file exists.
    list.Normalise(d);
    EXPECT_TRUE(c.check(d)) << c.what;
  }
}

TEST(WarnDefTest, DialogRulesForTheActions) {
  // Minutes become whole seconds with the fraction cut: 1.999 minutes is 119.94 s, kept as 119.
  // The result is held to 0..86400, like the stored field.
  EXPECT_EQ(RebuySecondsFromMinutes(0.5), 30);
  EXPECT_EQ(RebuySecondsFromMinutes(1.999), 119);
  EXPECT_EQ(RebuySecondsFromMinutes(50000), 86400);
  EXPECT_EQ(RebuySecondsFromMinutes(-1), 0);
  // SellPercentOf maps 0 and anything over 100 to 100, and leaves 20 as it is.
  EXPECT_EQ(SellPercentOf(0), 100.0f);
  EXPECT_EQ(SellPercentOf(150), 100.0f);
  EXPECT_EQ(SellPercentOf(20), 20.0f);
}

TEST(WarnDefTest, AddRefusesTheThirtyFirst) {
  WarnDefList list;
  // The list starts with the four system warnings, so this loop adds 26 user warnings and fills it
  // to 30.
  for (int i = list.Count(); i < WarnDefList::kMaxWarnings; ++i) ASSERT_TRUE(list.Add(std::make_unique<WarnDef>()).ok);
  const WarnFileResult r = list.Add(std::make_unique<WarnDef>());
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.text, "预警数量不能大于30条！");
  EXPECT_EQ(list.Count(), 30);
  // Index 2 is a system warning, so Remove leaves it; index 29 is the last user warning and goes.
  list.Remove(2);
  EXPECT_EQ(list.Count(), 30) << "system warnings are never removed";
  list.Remove(29);
  EXPECT_EQ(list.Count(), 29);
}

TEST_F(WarnFileTest, LoadSectionsAndSystemRepair) {
  // Keys that make a user warning with an active condition; TYPE 0 is the user type.
  const std::string user = "TYPE = 0\r\nC1_UD = 1\r\nC1_RS = 0.05";
  const struct {
    const char* what;
    std::string bytes;
    std::vector<std::string> names;
  } cases[] = {
      {"sections 1, 2 and 4: the fourth is never reached",
       Section(1, "NAME = A\r\n" + user) + Section(2, "NAME = B\r\n" + user) + Section(4, "NAME = D\r\n" + user),
       WithSystem({"A", "B"})},
      {"a first user warning goes to position 4", Section(1, "NAME = A\r\n" + user), WithSystem({"A"})},
      {"names differing in case", Section(1, "NAME = Abc\r\n" + user) + Section(2, "NAME = aBC\r\n" + user),
       WithSystem({"Abc", "预警1"})},
      {"the next free number", Section(1, "NAME = 预警3\r\n" + user) + Section(2, "NAME = 预警7\r\n" + user) +
                                   Section(3, "NAME = \r\n" + user),
       WithSystem({"预警3", "预警7", "预警8"})},
      {"system warnings out of order are put back and strays dropped",
       Section(1, "NAME = X\r\nTYPE = 2") + Section(2, "NAME = Y\r\nTYPE = 1") + Section(3, "NAME = U\r\n" + user),
       {"信号_入！", "X", "信号_追！", "信号_逃！", "U"}},
      {"an unknown type is a user warning", Section(1, "NAME = T\r\nTYPE = 9\r\nC1_UD = 1"), WithSystem({"T"})},
      {"a missing file", "", kSystemNames},
  };
  for (const auto& c : cases) {
    WarnDefList list;
    // The empty-bytes case points at a file that is never written, which must load as just the
    // system warnings.
    const std::string path = c.bytes.empty() ? dir.File("none.cfg") : Write("warn.cfg", c.bytes);
    // Sections are read from W1 upward, and reading stops at the first missing number, so W4 after
    // the gap is ignored. A name equal to an earlier one ignoring case gets 预警1, since no numbered
    // name exists yet. In the repair case, X (type 2) fills the second system slot, while Y (type
    // 1) is dropped and the first slot keeps its default name.
    EXPECT_TRUE(list.Load(path).ok) << c.what;
    EXPECT_EQ(Names(list), c.names) << c.what;
  }
}

TEST_F(WarnFileTest, LoadKeepsFortySections) {
  std::string bytes;
  // Forty-five sections with names only: Load keeps the first forty user warnings, more than Add
  // allows, and drops N41 to N45.
  for (int k = 1; k <= 45; ++k) bytes += Section(k, "NAME = N" + std::to_string(k));
  const WarnDefList list = LoadBytes(bytes);
  EXPECT_EQ(list.Count(), 44);  // four system warnings and forty users
  EXPECT_EQ(list.At(43).name, "N40");
}

TEST_F(WarnFileTest, LoadReadsEveryValueAndHoldsItInRange) {
  // One section sets every key. Negative rank bounds and a negative change threshold stay as
  // written, and C9_UD = yes is expected to switch KDJ on. Out-of-range values are held by
  // Normalise's rules: line B 1 rises to line A 3, 1e300 is capped at 1e9, 50 Hz rises to 100, 8
  // repeats fall to 5, 3000000 re-buy ends at 86400 seconds and 150 % becomes 100.
  const WarnDefList list = LoadBytes(Section(1, "NAME = V\r\n"
                                                 "INUSE = 0\r\nB2_UD = 1\r\nB2_ST = 2\r\nB2_FR = -3\r\nB2_TO = -1\r\n"
                                                 "C1_UD = 0\r\nC1_RS = -0.05\r\nC5_UD = 2\r\nC5_MS1 = 3\r\nC5_MS2 = 1\r\n"
                                                 "C9_UD = yes\r\nC9_KV = 1e300\r\n"
                                                 "CL_WN = 255\r\nPC_UD = 1\r\nPC_FR = 50\r\nPC_TM = 8\r\n"
                                                 "WAV_UD = 1\r\nWAV_FN = C:\\Sounds\\gone.wav\r\n"
                                                 "AB_UD = 1\r\nAB_QT = 10000\r\nAB_UN = 1\r\nAB_MN = 3000000\r\n"
                                                 "AS_UD = 1\r\nAS_PR = 150"));
  ASSERT_EQ(list.Count(), 5);
  const WarnDef& d = list.At(4);
  EXPECT_EQ(d.inUse, 0);
  EXPECT_EQ(d.rankOn, 1);
  EXPECT_EQ(d.rankKind, 2);
  EXPECT_EQ(d.rankFrom, -3);
  EXPECT_EQ(d.rankTo, -1);
  EXPECT_EQ(d.changeMode, 0);
  EXPECT_FLOAT_EQ(d.changeThreshold, -0.05f);
  EXPECT_EQ(d.lineB, 3) << "raised to line A";
  EXPECT_EQ(d.kdjOn, 1);
  EXPECT_FLOAT_EQ(d.kValue, 1e9f) << "a huge number never becomes an infinity";
  EXPECT_EQ(d.colour, 255u);
  EXPECT_EQ(d.speakerHz, 100);
  EXPECT_EQ(d.speakerRepeats, 5);
  EXPECT_EQ(d.wavPath, "C:\\Sounds\\gone.wav") << "a missing sound file is skipped when played, not forgotten";
  EXPECT_EQ(d.buyQuantity, 10000);
  EXPECT_EQ(d.buyUnit, 1);
  EXPECT_EQ(d.rebuySeconds, 86400);
  EXPECT_EQ(d.sellPercent, 100.0f);
}

TEST_F(WarnFileTest, SystemWarningsKeepInactiveConditions) {
  // A section of type 1 takes the first system slot under its own name. Its C1_UD key is ignored,
  // so changeMode stays -1, while the speaker frequency key is read.
  const WarnDefList list = LoadBytes(Section(1, "NAME = 入\r\nTYPE = 1\r\nC1_UD = 1\r\nPC_FR = 1234"));
  EXPECT_EQ(list.At(0).name, "入");
  EXPECT_EQ(list.At(0).changeMode, -1);
  EXPECT_EQ(list.At(0).speakerHz, 1234);
}

TEST_F(WarnFileTest, SaveAndLoadRoundTrip) {
  WarnDefList list;
  auto d = std::make_unique<WarnDef>();
  d->name = "全部";
  d->rankOn = 1, d->rankKind = 2, d->rankFrom = 8, d->rankTo = -2;
  d->changeMode = 2, d->changeThreshold = 0.05f;
  d->speedMode = 0, d->speedRef = 3, d->speedThreshold = 0.004f;
  d->volSpeedMode = 1, d->volSpeedRef = 1, d->volSpeedThreshold = 0.4f;
  d->lineMode = 1, d->lineA = 1, d->lineB = 2;
  d->volLineMode = 3, d->volLineA = 0, d->volLineB = 1;
  d->extremeMode = 1, d->extremeWindow = 5;
  d->macdMode = 3, d->difFilter = 4, d->deaFilter = 2;
  d->kdjOn = 1, d->kMode = 1, d->kValue = 80, d->dMode = 3, d->dValue = 20.5f, d->jMode = 5, d->jValue = 0;
  d->bollOn = 1, d->upperTrend = 1, d->midTrend = 2, d->lowerTrend = 0, d->priceZone = 4;
  d->colour = 0x123456, d->chartMark = 1;
  d->speakerOn = 1, d->speakerHz = 4000, d->speakerRepeats = 4;
  d->wavOn = 1, d->wavPath = "D:\\声音\\a.wav";
  d->autoBuy = 1, d->buyThenStrategy = 1, d->buyQuantity = 5000, d->buyUnit = 1, d->rebuySeconds = 90;
  d->autoSell = 1, d->sellPercent = 40;
  list.Add(std::move(d));
  // System warning 1 is switched off and renamed, so the round trip also covers system records.
  list.At(1).inUse = 0;
  list.At(1).name = "出";

  // The ini subfolder does not exist yet; Save is expected to create it.
  const std::string path = dir.File("ini\\warn.cfg");
  ASSERT_TRUE(list.Save(path).ok);
  WarnDefList back;
  ASSERT_TRUE(back.Load(path).ok);
  ASSERT_EQ(back.Count(), list.Count());
  // Saving the original list and the reloaded one to two files and comparing bytes shows that Load
  // read back every key Save wrote.
  ASSERT_TRUE(list.Save(dir.File("a.cfg")).ok);
  ASSERT_TRUE(back.Save(dir.File("b.cfg")).ok);
  EXPECT_EQ(test::ReadBytes(dir.File("a.cfg")), test::ReadBytes(dir.File("b.cfg")));
  EXPECT_EQ(back.At(1).inUse, 0);
  EXPECT_EQ(back.At(4).wavPath, "D:\\声音\\a.wav");
  EXPECT_FLOAT_EQ(back.At(4).dValue, 20.5f);

  // The keys in the order of the table, none outside it.
  RecFile f(nullptr);
  ASSERT_EQ(f.Open(path), 1);
  // W5 is the fifth section, the user warning after the four system ones. Its 52 records follow
  // the key table, with the colour written in decimal (0x123456 is 1193046).
  ASSERT_EQ(f.SelectSection("W5"), 1);
  EXPECT_EQ(f.RecordCount(), 52);
  EXPECT_EQ(f.GetRecord(0), "NAME = 全部");
  EXPECT_EQ(f.GetRecord(7), "C1_UD = 2");
  EXPECT_EQ(f.GetRecord(8), "C1_RS = 0.05");
  EXPECT_EQ(f.GetRecord(38), "CL_WN = 1193046");
  EXPECT_EQ(f.GetRecord(51), "AS_PR = 40");
}

TEST_F(WarnFileTest, SaveFailureIsReported) {
  WarnDefList list;
  // A file where the folder should be: nothing can be written below it.
  Write("blocked", "x");
  // Save cannot make the ini folder under a file, so it reports failure with the message text.
  // Export into the same place fails as well.
  const WarnFileResult r = list.Save(dir.File("blocked\\ini\\warn.cfg"));
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.text.find("无法保存预警文件"), std::string::npos) << r.text;
  const WarnFileResult e = list.Export(dir.File("blocked\\x.wrn"), 4);
  EXPECT_FALSE(e.ok);
}

TEST_F(WarnFileTest, ExportCarriesNameConditionsAndColourOnly) {
  WarnDefList list;
  auto d = std::make_unique<WarnDef>();
  d->name = "导出";
  d->changeMode = 1;
  d->changeThreshold = 0.03f;
  d->colour = 255;
  d->autoBuy = 1;
  d->speakerOn = 1;
  list.Add(std::move(d));

  // Index 3 is a system warning and 5 is past the end of the five-entry list, so both get the
  // choice text instead of a file; index 4 is the user warning.
  EXPECT_EQ(list.Export(dir.File("x.wrn"), 3).text, kWarnExportChoiceText);
  EXPECT_EQ(list.Export(dir.File("x.wrn"), 5).text, kWarnExportChoiceText);
  ASSERT_TRUE(list.Export(dir.File("x.wrn"), 4).ok);
  RecFile f(nullptr);
  ASSERT_EQ(f.Open(dir.File("x.wrn")), 1);
  ASSERT_EQ(f.SelectSection("W1"), 1);
  EXPECT_EQ(f.RecordCount(), 37);  // NAME, 35 condition keys, CL_WN
  // TYPE and action keys such as AB_UD are left out of the exported file.
  EXPECT_EQ(f.FindKey("TYPE"), -1);
  EXPECT_EQ(f.FindKey("AB_UD"), -1);

  // Importing into the same list collides with 导出, so the copy is renumbered. Its conditions and
  // colour come back, while auto-buy and speaker, never exported, come back off.
  ASSERT_TRUE(list.Import(dir.File("x.wrn")).ok);
  ASSERT_EQ(list.Count(), 6);
  const WarnDef& in = list.At(5);
  EXPECT_NE(in.name, "导出") << "the name is taken: it gets a number";
  EXPECT_EQ(in.changeMode, 1);
  EXPECT_FLOAT_EQ(in.changeThreshold, 0.03f);
  EXPECT_EQ(in.colour, 255u);
  EXPECT_EQ(in.autoBuy, 0);
  EXPECT_EQ(in.speakerOn, 0);
}

TEST_F(WarnFileTest, ImportTakesNoTypeSwitchOrAction) {
  WarnDefList list;
  const std::string path =
      Write("a.wrn", Section(1, "NAME = 入口\r\nTYPE = 1\r\nINUSE = 0\r\nC1_UD = 1\r\nAB_UD = 1\r\nAS_UD = 1\r\n"
                                "PC_UD = 1\r\nWAV_UD = 1\r\nC_SHOW = 1"));
  // Import forces the user type and the in-use switch on. The action and sound keys in the file
  // are ignored, and chart marking stays off.
  ASSERT_TRUE(list.Import(path).ok);
  const WarnDef& d = list.At(4);
  EXPECT_EQ(d.name, "入口");
  EXPECT_EQ(d.type, 0);
  EXPECT_EQ(d.inUse, 1);
  EXPECT_EQ(d.changeMode, 1);
  EXPECT_EQ(d.autoBuy + d.autoSell + d.speakerOn + d.wavOn + d.chartMark, 0);
}

TEST_F(WarnFileTest, ImportRefusesWhatIsNoWarning) {
  std::string junk;
  // A fixed 4096-byte pattern used as binary junk.
  for (int i = 0; i < 4096; ++i) junk += static_cast<char>((i * 7919) & 0xFF);
  // A valid section padded with 10 MiB of semicolons, which Import must still refuse.
  std::string big = Section(1, "NAME = Big\r\nC1_UD = 1") + std::string(10u << 20, ';');
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"wrong section", Section(2, "NAME = A\r\nC1_UD = 1")},
      {"a section without warning keys", Section(1, "FOO = 1")},
      {"binary junk", junk},
      {"binary junk holding a section", Section(1, "NAME = A") + std::string("\0\x01\x02", 3)},
      {"10 MB", big},
      {"an empty file", ""},
  };
  for (const auto& c : cases) {
    WarnDefList list;
    const std::string path = Write("bad.wrn", c.bytes);
    const WarnFileResult r = list.Import(path);
    // Every refusal carries the not-a-warning-file message and leaves the list at its four system
    // warnings.
    EXPECT_FALSE(r.ok) << c.what;
    EXPECT_NE(r.text.find("不是岚翎预警文件"), std::string::npos) << c.what << ": " << r.text;
    EXPECT_EQ(list.Count(), 4) << c.what;
  }
  WarnDefList list;
  // A missing file and a folder are refused too, with no check on the message.
  EXPECT_FALSE(list.Import(dir.File("missing.wrn")).ok);
  EXPECT_FALSE(list.Import(dir.Path()).ok) << "a folder";
}

TEST_F(WarnFileTest, ImportKeepsTheLimitOfAdd) {
  WarnDefList list;
  for (int i = list.Count(); i < WarnDefList::kMaxWarnings; ++i) list.Add(std::make_unique<WarnDef>());
  // The list is full at 30, so Import gives Add's refusal text and adds nothing.
  const WarnFileResult r = list.Import(Write("a.wrn", Section(1, "NAME = A\r\nC1_UD = 1")));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.text, "预警数量不能大于30条！");
  EXPECT_EQ(list.Count(), 30);
}

TEST_F(WarnFileTest, ACorruptSettingsFileGivesTheSystemWarnings) {
  WarnDefList list;
  list.Add(std::make_unique<WarnDef>());
  // A NUL byte makes the settings file unreadable. Load then reports failure and drops the user
  // warning added before, leaving only the system warnings.
  const WarnFileResult r = list.Load(Write("warn.cfg", Section(1, "NAME = A") + std::string("\0", 1)));
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.text.empty());
  EXPECT_EQ(Names(list), kSystemNames);
}

}  // namespace
}  // namespace kv
