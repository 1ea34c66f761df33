#include <gtest/gtest.h>

#include "net/ClientVersion.h"

namespace kv {
namespace {

TEST(ClientVersion, CheckNumber) {
  EXPECT_EQ(VersionCheckNumber("03.09.06.07"), 27216u);
  EXPECT_EQ(VersionCheckNumber(kClientVersionText), 27216u);
  EXPECT_EQ(VersionCheckNumber("1"), 1u);
  EXPECT_EQ(VersionCheckNumber("03.00.06.07"), 0u);
  // Each part by the decimal prefix rule, as atoi reads it.
  EXPECT_EQ(VersionCheckNumber("3a.2"), 12u);
  EXPECT_EQ(VersionCheckNumber(" 3.+2"), 12u);
  EXPECT_EQ(VersionCheckNumber("0x3.2"), 0u);
  EXPECT_EQ(VersionCheckNumber(""), 1u);
}

}  // namespace
}  // namespace kv
