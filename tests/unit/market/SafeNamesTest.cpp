/*
 * Checks the validators for codes, date texts and names, which turn away path pieces such as "..",
 * separators and reserved characters. It also checks FolderOf, which cuts a path just after its
 * last separating backslash. Codes must be two lowercase letters followed by six digits, dates
 * must be real zero-padded calendar days, and names must be short, well-formed GBK text.
 */
#include <gtest/gtest.h>

#include "market/SafeNames.h"

namespace kv {
namespace {

TEST(SafeNames, Codes) {
  for (const char* good : {"sh580000", "sz031001", "sh000001"}) EXPECT_TRUE(IsValidCode(good)) << good;
  for (const char* bad : {"", "sh58000", "sh5800001", "SH580000", "s1580000", "sh58000a", "..\\..\\x",
                          "sh/58000", "sh58000 "})
    EXPECT_FALSE(IsValidCode(bad)) << bad;
}

TEST(SafeNames, Dates) {
  EXPECT_TRUE(IsValidDateText("2024-02-29"));
  // 2023 is not a leap year, and the month must have two digits.
  for (const char* bad : {"2023-02-29", "2024-2-29", "..\\2024-02-2", "2024-02-29\\..", ""})
    EXPECT_FALSE(IsValidDateText(bad)) << bad;
}

TEST(SafeNames, Names) {
  const std::string trail5C = "\x95\x5C" "A";  // a GBK character whose second byte is '\'
  // Fifteen bytes is the longest name accepted, while sixteen is refused.
  const std::string good[] = {"深发SFC1", "Ａ股", "x.y", "a b", trail5C, "123456789012345"};
  for (const auto& n : good) EXPECT_TRUE(IsSafeName(n)) << n;
  const std::string bad[] = {"",
                             "..\\..\\x",
                             "..",
                             "a/b",
                             "a\\b",
                             "a:b",
                             "a*b",
                             "a?b",
                             "a\"b",
                             "a<b",
                             "a>b",
                             "a|b",
                             std::string("a\0b", 3),
                             "a\tb",
                             "a\x7F",
                             "name.",
                             "name ",
                             "\x95",         // a lead byte with nothing after it
                             "\x95\x20",     // a lead byte with no trail byte
                             "\x80x",        // not a GBK lead byte
                             "1234567890123456"};  // longer than a header field holds
  for (const auto& n : bad) EXPECT_FALSE(IsSafeName(n)) << n;
}

TEST(SafeNames, FolderOfStepsOverGbkTrailBytes) {
  // The 0x5C that ends a two-byte GBK character is not taken as a separator, and a path with no
  // backslash gives an empty folder.
  EXPECT_EQ(FolderOf("C:\\kv\\db\\2024-03-05\\sz031001_x"), "C:\\kv\\db\\2024-03-05\\");
  EXPECT_EQ(FolderOf("/tmp/a/db\\2024-03-05\\sz031001_\x95\x5C"), "/tmp/a/db\\2024-03-05\\");
  EXPECT_EQ(FolderOf("file"), "");
}

}  // namespace
}  // namespace kv
