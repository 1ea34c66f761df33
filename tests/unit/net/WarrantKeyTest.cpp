#include <gtest/gtest.h>

#include "market/HqData.h"
#include "net/ClientVersion.h"
#include "net/WarrantKey.h"

namespace kv {
namespace {

TEST(WarrantKey, KnownKeysAndTheirNumbers) {
  struct Case {
    int number;
    std::uint8_t b0, b1;
  } cases[] = {{0, 1, 1}, {1, 1, 2}, {254, 1, 255}, {255, 2, 1}, {30989, 122, 135}, {65024, 255, 255}};
  for (const Case& c : cases) {
    WarrantKey key;
    ASSERT_TRUE(EncodeWarrantKey(c.number, key)) << c.number;
    EXPECT_EQ(key.b0, c.b0) << c.number;
    EXPECT_EQ(key.b1, c.b1) << c.number;
    EXPECT_EQ(DecodeWarrantKey(c.b0, c.b1), c.number);
  }
}

TEST(WarrantKey, EveryNumberRoundTripsWithoutZeroBytes) {
  for (int n = 0; n <= kMaxWarrantKeyNumber; ++n) {
    WarrantKey key;
    ASSERT_TRUE(EncodeWarrantKey(n, key));
    ASSERT_NE(key.b0, 0);
    ASSERT_NE(key.b1, 0);
    ASSERT_EQ(DecodeWarrantKey(key.b0, key.b1), n);
  }
  WarrantKey key;
  EXPECT_FALSE(EncodeWarrantKey(-1, key));
  EXPECT_FALSE(EncodeWarrantKey(kMaxWarrantKeyNumber + 1, key));
  EXPECT_EQ(DecodeWarrantKey(0, 5), -1);
  EXPECT_EQ(DecodeWarrantKey(5, 0), -1);
}

TEST(WarrantKey, NumbersAboveTheSignedRangeKeepTheirSixteenBits) {
  // A Shanghai warrant numbered beyond 32767 wraps in its day list's signed 16 bits; the key
  // carries the same bits and the push link matches it back.
  CHqSeries s;
  s.SetCode("sh583500");
  const int keyNumber = KeyNumberOf(s.warrantNumber);
  EXPECT_EQ(keyNumber, 33500);
  EXPECT_EQ(static_cast<std::int16_t>(keyNumber), s.warrantNumber);
}

TEST(ClientVersion, CheckNumber) {
  EXPECT_EQ(VersionCheckNumber("03.09.06.07"), 27216u);
  EXPECT_EQ(VersionCheckNumber(kClientVersionText), 27216u);
  EXPECT_EQ(VersionCheckNumber("1"), 1u);
  EXPECT_EQ(VersionCheckNumber("03.00.06.07"), 0u);
  EXPECT_EQ(VersionCheckNumber("3a.2"), 12u);  // leading digits, as atoi reads them
  EXPECT_EQ(VersionCheckNumber(""), 1u);
}

}  // namespace
}  // namespace kv
