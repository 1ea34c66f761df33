/*
 * Checks the day files that hold one code's records for one day. WriteDayList and WriteDayListTo
 * put a fixed header and the records into <code>_<name>.hq under the day folder.
 * LoadDayListFromFolder finds a code's file, checks it and adds the loaded series to a CHqData
 * table whose date must be set first. The fixture gives each test a fresh temporary root and a
 * table set to kDate. The tests cover the byte layout, which series are refused or skipped on
 * write, files of another day, counts that disagree with the file length, which file a code
 * matches, and the close marker.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "feed/DayFile.h"
#include "feed/OpeningData.h"
#include "market/RecordCodec.h"
#include "platform/DateTime.h"
#include "platform/Platform.h"
#include "support/TempDir.h"
#include "Samples.h"

namespace kv {
namespace {

constexpr char kDate[] = "2024-03-05";

// Sample series for the fixed day unless another date is given; folder is where WriteDayList will
// place its file.
std::unique_ptr<CHqSeries> MakeSeries(const std::string& code, const std::string& name, int records,
                                      const std::string& folder, const char* date = kDate) {
  return test::SampleSeries(code, name, date, records, folder);
}

class DayFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(table_.SetDate(kDate)); }
  std::string Folder() const { return DayFolder(dir_.Path(), kDate); }
  // File names join code and name with an underscore and add .hq; filePath as loaded keeps no
  // extension, as the checks below show.
  std::string FileOf(const std::string& base) const { return Folder() + base + ".hq"; }

  test::TempDir dir_;
  CHqData table_;
};

TEST_F(DayFileTest, RoundTripOfAWarrantAndAStock) {
  auto warrant = MakeSeries("sz031001", "深发SFC1", 4, Folder());
  auto stock = MakeSeries("sz000001", "深发展Ａ", 3, Folder());
  ASSERT_TRUE(WriteDayList(*warrant, false));
  ASSERT_TRUE(WriteDayList(*stock, false));

  const std::string bytes = test::ReadBytes(FileOf("sz031001_深发SFC1"));
  // Header plus four records, each the fixed part and 12 bytes of levels: the sample records carry
  // two first-side levels and one second-side level, counted as 3 * 4.
  ASSERT_EQ(bytes.size(), kDayFileHeaderBytes + 4 * (kRecordFixedBytes + 3 * 4));
  // The header uses 16-byte text slots: format tag at 0, day at 16, code at 32 and name at 48. The
  // open price, previous close and record count follow as 4-byte values at 64, 68 and 72.
  EXPECT_STREQ(bytes.data(), "KVEX_HQ_v2.1");
  EXPECT_STREQ(bytes.data() + 16, kDate);
  EXPECT_STREQ(bytes.data() + 32, "sz031001");
  EXPECT_STREQ(bytes.data() + 48, "深发SFC1");
  float open, prevClose;
  std::uint32_t count;
  std::memcpy(&open, bytes.data() + 64, 4);
  std::memcpy(&prevClose, bytes.data() + 68, 4);
  std::memcpy(&count, bytes.data() + 72, 4);
  EXPECT_EQ(open, 1.5f);
  EXPECT_EQ(prevClose, 1.45f);
  EXPECT_EQ(count, 4u);
  // Stocks and indices carry no order-book levels in their files.
  EXPECT_EQ(test::ReadBytes(FileOf("sz000001_深发展Ａ")).size(), kDayFileHeaderBytes + 3 * kRecordFixedBytes);

  // Loading by code alone finds the file from its code prefix and adds the series to table_.
  CHqSeries* w = LoadDayListFromFolder(table_, Folder(), "sz031001", nullptr);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->code, "sz031001");
  EXPECT_EQ(w->name, "深发SFC1");
  // The kind is set by the load itself: sz031001 comes back a warrant and sz000001 a stock.
  EXPECT_EQ(w->kind, kKindWarrant);
  EXPECT_EQ(w->day, kDate);
  EXPECT_EQ(w->prevClose, 1.45f);
  EXPECT_EQ(w->filePath, Folder() + "sz031001_深发SFC1");
  ASSERT_EQ(w->records.size(), 4u);
  // currentPos points at the last loaded record: 4 records give 3.
  EXPECT_EQ(w->currentPos, 3);
  for (std::size_t i = 0; i < 4; ++i) {
    const CHqRecord& a = *warrant->records[i];
    const CHqRecord& b = *w->records[i];
    // Times are compared through SecondsBetween, so they must agree to the second.
    EXPECT_EQ(SecondsBetween(a.time, b.time), 0);
    EXPECT_EQ(a.price, b.price);
    EXPECT_EQ(a.volume, b.volume);
    EXPECT_EQ(a.turnover, b.turnover);
    ASSERT_EQ(b.LevelCount(kFirstSide), 2);
    ASSERT_EQ(b.LevelCount(kSecondSide), 1);
    EXPECT_EQ(b.Level(kFirstSide, 0).volume, a.Level(kFirstSide, 0).volume);
    EXPECT_NEAR(b.Level(kFirstSide, 1).price, a.Level(kFirstSide, 1).price, 1e-6);
  }
  CHqSeries* s = LoadDayListFromFolder(table_, Folder(), "sz000001", nullptr);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->kind, kKindStock);
  ASSERT_EQ(s->records.size(), 3u);
  EXPECT_EQ(s->records[0]->LevelCount(kFirstSide), 0);
  // Both loads went into the same table.
  EXPECT_EQ(table_.series.size(), 2u);

  // Writing again replaces the file whole.
  w->records.pop_back();
  // With the last record dropped the new file holds three records, header plus 3 * (fixed + 12)
  // bytes, so nothing of the old fourth record remains.
  ASSERT_TRUE(WriteDayList(*w, false));
  EXPECT_EQ(test::ReadBytes(FileOf("sz031001_深发SFC1")).size(), kDayFileHeaderBytes + 3 * (kRecordFixedBytes + 12));
}

TEST_F(DayFileTest, WhatIsNeverWritten) {
  struct Case {
    const char* what;
    std::string code, name;
    int records;
    bool force;
    bool result;
    bool written;
  };
  // force writes a series of one record or none, while without force a single record is not
  // written. A name starting with s is skipped yet still reports success. A code or name with path
  // parts reports failure.
  const Case cases[] = {
      {"one record without force", "sz031001", "A1", 1, false, true, false},
      {"one record with force", "sz031002", "A2", 1, true, true, true},
      {"no records with force", "sz031003", "A3", 0, true, true, true},
      {"two records", "sz031004", "A4", 2, false, true, true},
      {"name beginning with s", "sz031005", "sA5", 3, true, true, false},
      {"unsafe name", "sz031006", "..\\..\\x", 3, true, false, false},
      {"unsafe code", "../31007", "A7", 3, true, false, false},
  };
  for (const auto& c : cases) {
    auto s = MakeSeries(c.code, c.name, c.records, Folder());
    EXPECT_EQ(WriteDayList(*s, c.force), c.result) << c.what;
    // A listing of code* shows whether any file of that code appeared.
    EXPECT_EQ(platform::ListFiles(Folder(), c.code + "*").size(), c.written ? 1u : 0u) << c.what;
  }
  // An empty name with a filePath ending in the underscore is accepted but writes nothing.
  auto unnamed = MakeSeries("sz031008", "", 3, Folder());
  unnamed->filePath = Folder() + "sz031008_";
  EXPECT_TRUE(WriteDayList(*unnamed, true));
  EXPECT_TRUE(platform::ListFiles(Folder(), "sz031008*").empty());
  // Nothing at all escaped the day folder.
  EXPECT_EQ(platform::ListFolders(dir_.Path()), std::vector<std::string>{"db"});
  EXPECT_TRUE(platform::ListFiles(dir_.Path(), "*").empty());
  EXPECT_EQ(platform::ListFolders(dir_.Path() + "db"), std::vector<std::string>{kDate});
}

TEST_F(DayFileTest, AFileOfAnotherDayLoadsWithoutRecords) {
  // The file's header holds 2024-03-04 while the table is set to kDate.
  auto old = MakeSeries("sz031001", "A1", 3, Folder(), "2024-03-04");
  ASSERT_TRUE(WriteDayList(*old, false));
  CHqSeries* s = LoadDayListFromFolder(table_, Folder(), "sz031001", nullptr);
  ASSERT_NE(s, nullptr);
  // The series still loads but empty, so currentPos is -1.
  EXPECT_TRUE(s->records.empty());
  EXPECT_EQ(s->currentPos, -1);
  // The other day's open and previous close are no values of this day.
  EXPECT_EQ(s->prevClose, 0.0f);
  EXPECT_EQ(s->openPrice, 0.0f);
  // With no records, the request text for the code is the code and a comma with nothing after it.
  RequestBuilder request;
  request.Add(s->code, s);
  ASSERT_EQ(request.Texts().size(), 1u);
  EXPECT_EQ(request.Texts()[0], "sz031001,");
}

TEST_F(DayFileTest, CountsAreNeverTrusted) {
  auto s = MakeSeries("sz031001", "A1", 3, Folder());
  MemoryWriter w;
  ASSERT_TRUE(WriteDayListTo(w, *s));
  const std::string good = w.Data();
  // Copies the good file with the count at offset 72 replaced by n.
  auto withCount = [&](std::uint32_t n) {
    std::string b = good;
    std::memcpy(&b[72], &n, 4);
    return b;
  };
  // Each sample record is the fixed part plus 12 bytes of levels.
  const std::size_t recordBytes = kRecordFixedBytes + 12;
  struct Case {
    const char* what;
    std::string bytes;
    bool loads;
    std::size_t records;
  };
  // The count used is the smaller of the header's count and the whole records in the file: 1000 or
  // 0xFFFFFFFF against three records give 3, 2 gives 2, and a file cut 5 bytes into the third
  // record gives 2. A file that ends before the 4 count bytes at 72, or inside the code at 32,
  // does not load.
  const Case cases[] = {
      {"larger than the file", withCount(1000), true, 3},
      {"largest count", withCount(0xFFFFFFFFu), true, 3},
      {"smaller than the file", withCount(2), true, 2},
      {"cut inside the third record", good.substr(0, kDayFileHeaderBytes + 2 * recordBytes + 5), true, 2},
      {"no records", good.substr(0, kDayFileHeaderBytes), true, 0},
      {"cut inside the count", good.substr(0, 74), false, 0},
      {"cut inside the code", good.substr(0, 40), false, 0},
      {"empty file", std::string(), false, 0},
  };
  for (const auto& c : cases) {
    test::WriteBytes(FileOf("sz031001_A1"), c.bytes);
    // A fresh table per case, so table.series counts only this case's load.
    CHqData table;
    ASSERT_TRUE(table.SetDate(kDate));
    CHqSeries* got = LoadDayListFromFolder(table, Folder(), "sz031001", nullptr);
    EXPECT_EQ(got != nullptr, c.loads) << c.what;
    EXPECT_EQ(table.series.size(), c.loads ? 1u : 0u) << c.what;
    if (got) {
      EXPECT_EQ(got->records.size(), c.records) << c.what;
      // currentPos is the record count minus one, so -1 when none loaded.
      EXPECT_EQ(got->currentPos, static_cast<int>(c.records) - 1) << c.what;
    }
  }
}

TEST_F(DayFileTest, WhichFileBelongsToACode) {
  auto real = MakeSeries("sz031001", "A1", 2, Folder());
  MemoryWriter w;
  ASSERT_TRUE(WriteDayListTo(w, *real));
  auto other = MakeSeries("sz031002", "B", 2, Folder());
  MemoryWriter wo;
  ASSERT_TRUE(WriteDayListTo(wo, *other));

  // Looks code up once by itself and once in a listing of the whole folder, as a day's load does:
  // both must come to the same file.
  auto load = [&](const std::string& folder, const std::string& code) {
    CHqData listed;
    EXPECT_TRUE(listed.SetDate(kDate));
    const CHqSeries* fromListing = LoadDayListFromFolder(listed, DayFolderFiles(folder), code, nullptr);
    CHqSeries* alone = LoadDayListFromFolder(table_, folder, code, nullptr);
    EXPECT_EQ(fromListing != nullptr, alone != nullptr) << code;
    if (fromListing && alone) {
      EXPECT_EQ(fromListing->filePath, alone->filePath);
      EXPECT_EQ(fromListing->records.size(), alone->records.size());
    }
    return alone;
  };

  // Names that only look like the code's, and a file whose header holds another code.
  test::WriteBytes(FileOf("sz031001"), w.Data());           // no "_"
  test::WriteBytes(FileOf("sz0310012_A1"), w.Data());       // a longer code
  test::WriteBytes(FileOf("sz031001_a..b"), w.Data());      // a name refused as a file name
  test::WriteBytes(Folder() + "sz031001_A1.hq.bak", w.Data());
  EXPECT_EQ(load(Folder(), "sz031001"), nullptr);
  // A name that passes but whose header holds sz031002 is refused too.
  test::WriteBytes(FileOf("sz031001_0"), wo.Data());        // header of sz031002
  EXPECT_EQ(load(Folder(), "sz031001"), nullptr);
  // Refused lookups added nothing to table_.
  EXPECT_TRUE(table_.series.empty());

  ASSERT_TRUE(platform::RemoveFile(FileOf("sz031001_0")));
  test::WriteBytes(FileOf("sz031001_A1"), w.Data());
  // With two matching files the first in name order is taken: _A1 before _B1.
  test::WriteBytes(FileOf("sz031001_B1"), w.Data());  // later in name order
  CHqSeries* s = load(Folder(), "sz031001");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->filePath, Folder() + "sz031001_A1");
  EXPECT_EQ(s->records.size(), 2u);
  // A code with path parts and a folder that does not exist both give nullptr.
  EXPECT_EQ(load(Folder(), "..\\..\\x"), nullptr);
  EXPECT_EQ(load(dir_.Path() + "none\\", "sz031001"), nullptr);
}

TEST_F(DayFileTest, CloseMarker) {
  // The close marker is an empty close.hq in the day folder, absent until written.
  EXPECT_FALSE(HasCloseMarker(Folder()));
  ASSERT_TRUE(WriteCloseMarker(Folder()));  // creates the folder
  EXPECT_TRUE(HasCloseMarker(Folder()));
  EXPECT_EQ(test::ReadBytes(Folder() + "close.hq"), "");
}

}  // namespace
}  // namespace kv
