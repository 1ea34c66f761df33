#include <gtest/gtest.h>

#include "market/RecordCodec.h"
#include "platform/DateTime.h"

namespace kv {
namespace {

double Day(const char* text) {
  double d = 0;
  EXPECT_TRUE(ParseDate(text, d));
  return d;
}

double At(double day, int h, int m, int s) { return day + (h * 3600 + m * 60 + s) / 86400.0; }

TEST(RecordCodec, TimeWords) {
  struct Case {
    int h, m, s;
    std::uint16_t word;
  };
  const Case cases[] = {
      {15, 0, 0, 0x7000}, {9, 30, 5, 0x1785}, {8, 0, 0, 0x0000}, {23, 59, 59, 0xFEFB}, {11, 30, 0, 0x3780},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeTimeWord(c.h, c.m, c.s), c.word) << c.h << ":" << c.m << ":" << c.s;
    EXPECT_EQ(TimeWordOf(At(Day("2024-03-05"), c.h, c.m, c.s)), c.word);
    int h = 0, m = 0, s = 0;
    EXPECT_TRUE(DecodeTimeWord(c.word, h, m, s));
    EXPECT_EQ(h * 3600 + m * 60 + s, c.h * 3600 + c.m * 60 + c.s);
  }
  // Outside the hours a word can hold: the nearest representable time.
  EXPECT_EQ(EncodeTimeWord(7, 59, 59), 0x0000);
  EXPECT_EQ(EncodeTimeWord(24, 0, 0), 0xFEFB);
  // Just short of midnight stays on its own day.
  EXPECT_EQ(TimeWordOf(Day("2024-03-05") + 1 - 1e-9), 0xFEFB);
  // Minute or second fields of 60 to 63 name no time of day.
  int h = 0, m = 0, s = 0;
  EXPECT_FALSE(DecodeTimeWord(0x1F00, h, m, s));  // minute 60
  EXPECT_FALSE(DecodeTimeWord(0x103C, h, m, s));  // second 60
}

TEST(RecordCodec, LevelOffsets) {
  struct Case {
    float price, level;
    bool fits;
    int offset;
  };
  const Case cases[] = {
      {10.0f, 9.995f, true, -5},   {10.0f, 10.005f, true, 5},   {1.234f, 1.234f, true, 0},
      {1.0f, 1.00251f, true, 3},   {1.0f, 0.99749f, true, -3},  // rounded, not cut
      {1.0f, 1.00249f, true, 2},   {1.0f, 0.99751f, true, -2},
      {1.234f, 1.361f, true, 127}, {1.234f, 1.106f, true, -128},
      {1.234f, 1.362f, false, 0},  {1.234f, 1.105f, false, 0},   {1.0f, 3.0f, false, 0},
  };
  for (const auto& c : cases) {
    int offset = 99;
    EXPECT_EQ(LevelOffset(c.price, c.level, offset), c.fits) << c.price << " " << c.level;
    if (c.fits) {
      EXPECT_EQ(offset, c.offset) << c.price << " " << c.level;
      // The level word carries the offset in its high byte; reading it back gives the price.
      MemoryWriter w;
      CHqRecord r;
      r.price = c.price;
      r.SetLevels({{c.level, 1234}}, {});
      ASSERT_TRUE(WriteRecord(w, r, true));
      const std::string& b = w.Data();
      ASSERT_EQ(b.size(), kRecordFixedBytes + 4);
      EXPECT_EQ(static_cast<std::int8_t>(b[18]), c.offset);
      EXPECT_EQ(static_cast<unsigned char>(b[15]) | (static_cast<unsigned char>(b[16]) << 8), 1234);
      const OrderLevel back = DecodeLevel(c.price, static_cast<std::uint32_t>(static_cast<unsigned char>(b[18])) << 24);
      EXPECT_NEAR(back.price, c.price + c.offset * 0.001, 1e-6);
    }
  }
}

CHqRecord SampleRecord(double day) {
  CHqRecord r;
  r.time = At(day, 10, 15, 30);
  r.price = 1.234f;
  r.volume = 123456;
  r.turnover = 0xF0000001u;
  r.SetLevels({{1.233f, 100}, {1.232f, 0xFFFFFF}, {1.231f, 7}}, {{1.235f, 55}, {1.236f, 66}});
  return r;
}

TEST(RecordCodec, RoundTripWithLevels) {
  const double day = Day("2024-03-05");
  const CHqRecord r = SampleRecord(day);
  MemoryWriter w;
  ASSERT_TRUE(WriteRecord(w, r, true));
  ASSERT_EQ(w.Data().size(), kRecordFixedBytes + 5 * 4);
  EXPECT_EQ(static_cast<unsigned char>(w.Data()[2]), 0x23);  // 3 first-side, 2 second-side levels

  // The date comes from the day the reader is given, not from the bytes.
  const double other = Day("2025-01-02");
  MemoryReader in(w.Data());
  CHqRecord back;
  ASSERT_EQ(ReadRecord(in, other, back), RecordRead::kOk);
  EXPECT_EQ(in.Remaining(), 0u);
  EXPECT_EQ(SecondsBetween(back.time, At(other, 10, 15, 30)), 0);
  EXPECT_EQ(back.price, r.price);
  EXPECT_EQ(back.volume, r.volume);
  EXPECT_EQ(back.turnover, r.turnover);
  ASSERT_EQ(back.LevelCount(kFirstSide), 3);
  ASSERT_EQ(back.LevelCount(kSecondSide), 2);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(back.Level(kFirstSide, i).price, r.Level(kFirstSide, i).price, 1e-6);
    EXPECT_EQ(back.Level(kFirstSide, i).volume, r.Level(kFirstSide, i).volume);
  }
  EXPECT_NEAR(back.Level(kSecondSide, 1).price, 1.236f, 1e-6);
}

TEST(RecordCodec, WithoutLevelsAndWithLevelsThatCannotBeWritten) {
  const double day = Day("2024-03-05");
  CHqRecord r = SampleRecord(day);
  MemoryWriter plain;
  ASSERT_TRUE(WriteRecord(plain, r, false));  // indices and stocks
  EXPECT_EQ(plain.Data().size(), kRecordFixedBytes);
  EXPECT_EQ(plain.Data()[2], 0);

  // A level too far from the price is left out, the others keep their order; a volume past 24
  // bits is held at the largest that fits; no side writes more than 15.
  r.SetLevels({{1.233f, 1}, {1.5f, 2}, {1.231f, 0x1000000}}, std::vector<OrderLevel>(20, OrderLevel{1.240f, 9}));
  MemoryWriter w;
  ASSERT_TRUE(WriteRecord(w, r, true));
  MemoryReader in(w.Data());
  CHqRecord back;
  ASSERT_EQ(ReadRecord(in, day, back), RecordRead::kOk);
  ASSERT_EQ(back.LevelCount(kFirstSide), 2);
  EXPECT_NEAR(back.Level(kFirstSide, 0).price, 1.233f, 1e-6);
  EXPECT_NEAR(back.Level(kFirstSide, 1).price, 1.231f, 1e-6);
  EXPECT_EQ(back.Level(kFirstSide, 1).volume, kMaxLevelVolume);
  EXPECT_EQ(back.LevelCount(kSecondSide), 15);
}

TEST(RecordCodec, BadTimeIsReadWholeAndCutRecordsKeepWhatWasRead) {
  const double day = Day("2024-03-05");
  MemoryWriter w;
  CHqRecord r = SampleRecord(day);
  ASSERT_TRUE(WriteRecord(w, r, true));
  std::string bytes = w.Data();
  bytes[0] = 0x00;
  bytes[1] = 0x1F;  // minute 60
  bytes += "tail";
  MemoryReader in(bytes);
  CHqRecord back;
  EXPECT_EQ(ReadRecord(in, day, back), RecordRead::kBadTime);
  EXPECT_EQ(in.Remaining(), 4u);  // the stream stays in step

  for (std::size_t cut : {std::size_t{0}, std::size_t{1}, std::size_t{7}, kRecordFixedBytes, w.Data().size() - 1}) {
    MemoryReader part(w.Data().substr(0, cut));
    CHqRecord got;
    EXPECT_EQ(ReadRecord(part, day, got), RecordRead::kFailed) << cut;
    if (cut >= 7) {
      EXPECT_EQ(got.price, r.price) << cut;
    }
  }
}

}  // namespace
}  // namespace kv
