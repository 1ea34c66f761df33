/*
 * Checks the catalogue codec, which writes warrant entries as a little-endian 32-bit count
 * followed by fixed 120-byte records, reads them back field for field, and rejects the whole read
 * when the count or the bytes are wrong. Sample builds distinct entries whose code and issue
 * quantity depend on i. ExpectSame compares every field. CountThen puts a chosen count in front of
 * arbitrary bytes. The tests also pin down the fixed-width text fields, and show that dates with a
 * bad status or value come back as zero.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "market/Catalogue.h"
#include "platform/DateTime.h"

namespace kv {
namespace {

WarrantInfo Sample(int i) {
  WarrantInfo w;
  // Sample(1) gives code sz031001, which the wire-layout test expects at offset 0 of the first
  // entry.
  w.code = "sz03100" + std::to_string(i);
  w.name = "深发SFC" + std::to_string(i);  // GBK: two characters and four ASCII bytes
  w.callPut = "认购";
  w.stockCode = "sz000001";
  w.stockName = "深发展Ａ";
  w.settlement = "实物";
  w.exerciseStyle = "欧式";
  // Quantity is 200000 + i, so the first entry carries 200001 on the wire.
  w.issueQuantity = 200000u + static_cast<unsigned>(i);
  w.exerciseRatio = 1.0f;
  w.strikePrice = 19.0f;
  EXPECT_TRUE(ParseDate("2007-06-29", w.issueDate));
  EXPECT_TRUE(ParseDate("2007-07-01", w.lastTradingDay));
  EXPECT_TRUE(ParseDate("2008-06-23", w.exerciseStart));
  EXPECT_TRUE(ParseDate("2008-06-27", w.exerciseEnd));
  return w;
}

void ExpectSame(const WarrantInfo& a, const WarrantInfo& b) {
  EXPECT_EQ(a.code, b.code);
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.callPut, b.callPut);
  EXPECT_EQ(a.stockCode, b.stockCode);
  EXPECT_EQ(a.stockName, b.stockName);
  EXPECT_EQ(a.settlement, b.settlement);
  EXPECT_EQ(a.exerciseStyle, b.exerciseStyle);
  EXPECT_EQ(a.issueQuantity, b.issueQuantity);
  EXPECT_EQ(a.exerciseRatio, b.exerciseRatio);
  EXPECT_EQ(a.strikePrice, b.strikePrice);
  EXPECT_EQ(a.issueDate, b.issueDate);
  EXPECT_EQ(a.lastTradingDay, b.lastTradingDay);
  EXPECT_EQ(a.exerciseStart, b.exerciseStart);
  EXPECT_EQ(a.exerciseEnd, b.exerciseEnd);
}

TEST(Catalogue, RoundTripAndWireLayout) {
  const std::vector<WarrantInfo> sent = {Sample(1), Sample(2), Sample(3)};
  MemoryWriter w;
  ASSERT_TRUE(WriteCatalogue(w, sent));
  const std::string& b = w.Data();
  // Four count bytes, then 120 bytes for each of the three entries, with no padding or trailer.
  ASSERT_EQ(b.size(), 4u + 3 * 120);
  EXPECT_EQ(std::string(b.data(), 4), std::string("\x03\x00\x00\x00", 4));
  const char* e = b.data() + 4;
  // Offsets within an entry are: code at 0, call/put at 20, stock code at 28, settlement at 48,
  // exercise style at 54 and quantity at 60. Each string is read up to its terminator.
  EXPECT_STREQ(e + 0, "sz031001");
  EXPECT_STREQ(e + 20, "认购");
  EXPECT_STREQ(e + 28, "sz000001");
  EXPECT_STREQ(e + 48, "实物");
  EXPECT_STREQ(e + 54, "欧式");
  std::uint32_t quantity;
  std::memcpy(&quantity, e + 60, 4);
  EXPECT_EQ(quantity, 200001u);
  std::uint32_t status;
  double issue;
  // Each date takes 12 bytes: a 4-byte status, where 0 means valid, then an 8-byte day value. The
  // issue date starts at 72, so the last trading day's status is at 84 and its value at 88.
  std::memcpy(&status, e + 72, 4);
  std::memcpy(&issue, e + 76, 8);
  EXPECT_EQ(status, 0u);
  EXPECT_EQ(FormatDate(issue), "2007-06-29");
  double lastTradingDay;
  std::memcpy(&lastTradingDay, e + 84 + 4, 8);
  EXPECT_EQ(FormatDate(lastTradingDay), "2007-07-01");

  std::vector<WarrantInfo> got;
  // The four extra bytes show that reading stops after the counted entries and leaves the rest of
  // the stream alone.
  MemoryReader in(b + "next");
  ASSERT_TRUE(ReadCatalogue(in, got));
  EXPECT_EQ(in.Remaining(), 4u);
  ASSERT_EQ(got.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) ExpectSame(got[i], sent[i]);
}

TEST(Catalogue, TextFieldsAndDates) {
  // A text filling its whole field is read without a terminator; writing keeps one and never
  // cuts a GBK character in two.
  char field[10];
  std::memcpy(field, "0123456789", 10);
  EXPECT_EQ(FixedText(field, 10), "0123456789");
  // Twelve bytes go into ten: nine are kept and the last byte becomes the terminator.
  PutFixedText(field, 10, "0123456789ab");
  EXPECT_EQ(FixedText(field, 10), "012345678");
  PutFixedText(field, 10, "权证权证权证");  // 12 GBK bytes: four characters fit
  EXPECT_EQ(FixedText(field, 10), "权证权证");
  // One ASCII byte plus four two-byte characters is nine bytes, so the terminator lands in byte 9.
  PutFixedText(field, 10, "a权证权证权证");
  EXPECT_EQ(FixedText(field, 10), "a权证权证");
  EXPECT_EQ(field[9], '\0');

  // A date whose status is not valid, or whose value is no date, reads as none.
  WarrantInfo w = Sample(1);
  w.lastTradingDay = 0;
  MemoryWriter out;
  ASSERT_TRUE(WriteWarrantInfo(out, w));
  std::string b = out.Data();
  std::uint32_t status;
  std::memcpy(&status, b.data() + 84, 4);
  EXPECT_NE(status, 0u);  // no date is written as a null date
  // Byte 96 is the low byte of the exercise start's status, so any nonzero value there marks that
  // date invalid.
  b[96] = 1;              // exercise start: status invalid
  const double huge = 1e300;
  // The exercise end's status sits at 108, and its value follows four bytes later.
  std::memcpy(&b[108 + 4], &huge, 8);  // exercise end: out of the date range
  MemoryReader in(b);
  WarrantInfo back;
  ASSERT_TRUE(ReadWarrantInfo(in, back));
  EXPECT_EQ(back.lastTradingDay, 0);
  EXPECT_EQ(back.exerciseStart, 0);
  EXPECT_EQ(back.exerciseEnd, 0);
  // The untouched issue date still reads back, so one bad date does not spoil the rest of the
  // entry.
  EXPECT_EQ(back.issueDate, w.issueDate);
}

// Writes the count through the writer's own integer encoding, then appends the raw bytes without
// any check.
std::string CountThen(std::int32_t count, const std::string& rest) {
  MemoryWriter w;
  w.WriteI32(count);
  return w.Data() + rest;
}

TEST(Catalogue, BadCountsLeaveTheCatalogueAlone) {
  MemoryWriter one;
  ASSERT_TRUE(WriteWarrantInfo(one, Sample(7)));
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"negative", CountThen(-1, one.Data())},
      {"beyond the bound", CountThen(kMaxCatalogueEntries + 1, one.Data())},
      {"huge", CountThen(0x7FFFFFFF, one.Data())},
      {"more than the stream holds", CountThen(2, one.Data())},
      {"entry cut", CountThen(1, one.Data().substr(0, 119))},
      {"count cut", std::string("\x01\x00", 2)},
      {"empty", std::string()},
  };
  // Every case must fail and leave the two entries already held, so ReadCatalogue changes its
  // output only after the whole stream has checked out. The cut entry is 119 bytes, one short of a
  // record, and the cut count is two of its four bytes.
  for (const auto& c : cases) {
    std::vector<WarrantInfo> catalogue = {Sample(1), Sample(2)};
    MemoryReader in(c.bytes);
    EXPECT_FALSE(ReadCatalogue(in, catalogue)) << c.what;
    ASSERT_EQ(catalogue.size(), 2u) << c.what;
    EXPECT_EQ(catalogue[1].code, "sz031002") << c.what;
  }
  // Zero entries is a good (empty) catalogue; the bound itself is accepted.
  std::vector<WarrantInfo> catalogue = {Sample(1)};
  MemoryReader none(CountThen(0, ""));
  EXPECT_TRUE(ReadCatalogue(none, catalogue));
  // A zero count succeeds and clears the earlier contents.
  EXPECT_TRUE(catalogue.empty());

  std::vector<WarrantInfo> full(kMaxCatalogueEntries, Sample(4));
  MemoryWriter w;
  ASSERT_TRUE(WriteCatalogue(w, full));
  MemoryReader in(w.Data());
  ASSERT_TRUE(ReadCatalogue(in, catalogue));
  EXPECT_EQ(catalogue.size(), full.size());
  full.push_back(Sample(5));
  MemoryWriter refused;
  // One past kMaxCatalogueEntries is refused by the writer before any byte is written.
  EXPECT_FALSE(WriteCatalogue(refused, full));
  EXPECT_TRUE(refused.Data().empty());
}

}  // namespace
}  // namespace kv
