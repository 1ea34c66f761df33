/*
 * Checks the protocol constant set: the built-in values, the key-table rule, the process-wide
 * current set that refuses an invalid table, and LoadOverride, which reads a settings file over a
 * copy of the built-in set. A rejected value keeps its built-in value and its key is named in the
 * refused list, while the other keys in the same file still apply.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/ProtocolConstants.h"
#include "support/TempDir.h"

namespace kv {
namespace {

using Keys = std::vector<std::string>;

TEST(ProtocolConstants, BuiltinSetIsUsable) {
  const ProtocolConstants& p = ProtocolConstants::Builtin();
  // The built-in table must itself pass the rule that SetCurrent and the file loader apply.
  EXPECT_TRUE(ProtocolConstants::IsValidKeyTable(p.keyTable));
  // Both tokens are 15 characters, the length the file loader demands of overrides.
  EXPECT_EQ(p.clientToken.size(), 15u);
  EXPECT_EQ(p.answerToken.size(), 15u);
  EXPECT_NE(p.clientToken, p.answerToken);
  // Index 0 is loginHost and 1 and 2 the alternates; any other index, such as 5, falls back to
  // loginHost.
  EXPECT_EQ(p.LoginHostFor(0), "localhost");
  EXPECT_EQ(p.LoginHostFor(1), "127.0.0.2");
  EXPECT_EQ(p.LoginHostFor(2), "127.0.0.3");
  EXPECT_EQ(p.LoginHostFor(5), "localhost");
  EXPECT_EQ(p.loginPort, 7381);
}

TEST(ProtocolConstants, KeyTableRules) {
  // A table holds 1 to 256 entries, none of them zero: {7} and 256 entries of 0xFF pass, while an
  // empty table, 257 entries or a zero inside fail.
  EXPECT_TRUE(ProtocolConstants::IsValidKeyTable({7}));
  EXPECT_TRUE(ProtocolConstants::IsValidKeyTable(std::vector<std::uint8_t>(256, 0xFF)));
  EXPECT_FALSE(ProtocolConstants::IsValidKeyTable({}));
  EXPECT_FALSE(ProtocolConstants::IsValidKeyTable(std::vector<std::uint8_t>(257, 1)));
  EXPECT_FALSE(ProtocolConstants::IsValidKeyTable({1, 0, 2}));
}

TEST(ProtocolConstants, CurrentSetRefusesAnInvalidTable) {
  ProtocolConstants bad = ProtocolConstants::Builtin();
  bad.keyTable = {3, 0};
  // A refused set leaves Current untouched.
  EXPECT_FALSE(ProtocolConstants::SetCurrent(bad));
  EXPECT_EQ(ProtocolConstants::Current().keyTable, ProtocolConstants::Builtin().keyTable);

  ProtocolConstants other = ProtocolConstants::Builtin();
  other.m1 = 0x11;
  ASSERT_TRUE(ProtocolConstants::SetCurrent(other));
  EXPECT_EQ(ProtocolConstants::Current().m1, 0x11);
  // Current is static state shared by every test in the process, so the built-in set is put back.
  ASSERT_TRUE(ProtocolConstants::SetCurrent(ProtocolConstants::Builtin()));
}

class ProtocolFile : public ::testing::Test {
 protected:
  // Loads a settings file with the given lines on top of the built-in set.
  bool Load(const std::string& text) {
    // Starting from the built-in set on each call keeps every check independent of earlier loads;
    // the result tells whether the file was read, not whether every value was taken.
    test::WriteBytes(path_, text);
    values_ = ProtocolConstants::Builtin();
    refused_.clear();
    return ProtocolConstants::LoadOverride(path_, values_, &refused_);
  }

  test::TempDir dir_;
  const std::string path_ = dir_.File("ini\\protocol.cfg");
  ProtocolConstants values_;
  Keys refused_;
};

TEST_F(ProtocolFile, MissingFileOrSectionKeepsEverything) {
  values_ = ProtocolConstants::Builtin();
  // A missing file returns false; a file without a known section returns true and changes nothing.
  EXPECT_FALSE(ProtocolConstants::LoadOverride(dir_.File("none.cfg"), values_, &refused_));
  EXPECT_TRUE(Load("[other]\r\nc0 = 1\r\n"));
  EXPECT_EQ(values_.c0, ProtocolConstants::Builtin().c0);
  EXPECT_TRUE(refused_.empty());
}

TEST_F(ProtocolFile, EveryValueCanBeOverridden) {
  // Section and key names match regardless of case, spaces around '=' are trimmed, and key-table
  // entries may span lines with ';' comments and blank lines between them.
  ASSERT_TRUE(Load("[KeyTable]\r\n"
                   "1  2\r\n"
                   "; entries may spread over several lines\r\n"
                   "3 255\r\n"
                   "\r\n"
                   "[PROTOCOL]\r\n"
                   "c0 = 0\r\nC1 = 255\r\nc2=17\r\nm1 = 75\r\nm2 = 86\r\n"
                   "clienttoken = ABCDEFGHIJKLMNO\r\n"
                   "answertoken = a b c d e f g h\r\n"
                   "loginhost = login.example-1.cn\r\n"
                   "althost1 = 10.0.0.1\r\nalthost2 = 192.168.255.254\r\n"));
  EXPECT_TRUE(refused_.empty());
  EXPECT_EQ(values_.keyTable, (std::vector<std::uint8_t>{1, 2, 3, 255}));
  EXPECT_EQ(values_.c0, 0);
  EXPECT_EQ(values_.c1, 255);
  EXPECT_EQ(values_.c2, 17);
  EXPECT_EQ(values_.m1, 75);
  EXPECT_EQ(values_.m2, 86);
  EXPECT_EQ(values_.clientToken, "ABCDEFGHIJKLMNO");
  // Spaces inside a value are kept; only its length of 15 counts.
  EXPECT_EQ(values_.answerToken, "a b c d e f g h");
  EXPECT_EQ(values_.LoginHostFor(0), "login.example-1.cn");
  EXPECT_EQ(values_.LoginHostFor(1), "10.0.0.1");
  EXPECT_EQ(values_.LoginHostFor(2), "192.168.255.254");
}

TEST_F(ProtocolFile, BadValuesAreRefusedWholeAndNamed) {
  // 256 entries, 32 to a line.
  std::string table256;
  // Entries run 1..255 and then 1 again, never 0; the 256th ends a line, so a "9" appended after
  // it becomes a 257th entry.
  for (int i = 0; i < 256; ++i)
    table256 += std::to_string(1 + i % 255) + (i % 32 == 31 ? "\r\n" : " ");
  // The key table is refused whole for a zero, comma, hex, negative, value above 255, too many
  // entries, no entries or one bad entry on a later line. Bytes must be plain decimal 0..255
  // without leading zeros, tokens exactly 15 characters, loginhost non-empty without spaces or
  // ';', and an althost four dotted parts each up to 255.
  const struct {
    std::string line;
    const char* key;
  } bad[] = {
      {"[keytable]\r\n1 0 2", "keytable"},
      {"[keytable]\r\n1,2", "keytable"},
      {"[keytable]\r\n256", "keytable"},
      {"[keytable]\r\n0x12", "keytable"},
      {"[keytable]\r\n-1", "keytable"},
      {"[keytable]\r\n" + table256 + "9", "keytable"},
      {"[keytable]\r\n; nothing", "keytable"},
      {"[keytable]\r\n7 8\r\n9 x", "keytable"},
      {"[protocol]\r\nc0 = 256", "c0"},
      {"[protocol]\r\nc1 = -1", "c1"},
      {"[protocol]\r\nc2 = 1a", "c2"},
      {"[protocol]\r\nm1 =", "m1"},
      {"[protocol]\r\nm2 = 0012", "m2"},
      {"[protocol]\r\nclienttoken = SHORT", "clienttoken"},
      {"[protocol]\r\nanswertoken = 0123456789ABCDEF", "answertoken"},
      {"[protocol]\r\nloginhost =", "loginhost"},
      {"[protocol]\r\nloginhost = host name", "loginhost"},
      {"[protocol]\r\nloginhost = a;rm", "loginhost"},
      {"[protocol]\r\nalthost1 = localhost", "althost1"},
      {"[protocol]\r\nalthost2 = 1.2.3", "althost2"},
      {"[protocol]\r\nalthost2 = 1.2.3.256", "althost2"},
      {"[protocol]\r\nalthost1 = 1.2.3.4.5", "althost1"},
  };
  for (const auto& b : bad) {
    ASSERT_TRUE(Load(b.line + "\r\n"));
    EXPECT_EQ(refused_, (Keys{b.key})) << b.line;
    const ProtocolConstants& d = ProtocolConstants::Builtin();
    EXPECT_EQ(values_.keyTable, d.keyTable) << b.line;
    EXPECT_EQ(values_.c0, d.c0);
    EXPECT_EQ(values_.c1, d.c1);
    EXPECT_EQ(values_.c2, d.c2);
    EXPECT_EQ(values_.m1, d.m1);
    EXPECT_EQ(values_.m2, d.m2);
    EXPECT_EQ(values_.clientToken, d.clientToken);
    EXPECT_EQ(values_.answerToken, d.answerToken);
    EXPECT_EQ(values_.loginHost, d.loginHost);
    EXPECT_EQ(values_.altHost1, d.altHost1);
    EXPECT_EQ(values_.altHost2, d.altHost2);
    EXPECT_EQ(values_.loginPort, d.loginPort);
  }

  // The largest table is taken; one bad key does not stop the others.
  ASSERT_TRUE(Load("[keytable]\r\n" + table256 + "[protocol]\r\nc0 = 300\r\nm1 = 9\r\n"));
  EXPECT_EQ(values_.keyTable.size(), 256u);
  EXPECT_EQ(refused_, (Keys{"c0"}));
  EXPECT_EQ(values_.m1, 9);
}

// The login server's port: a trader whose login server listens elsewhere names it beside the host.
// Anything but a plain decimal 1..65535 is refused by name and the default port stays.
TEST_F(ProtocolFile, LoginPortIsTakenWithinItsRangeElseTheDefault) {
  // No case sets 7381, the default, explicitly, so a port of 7381 afterwards marks a refused value
  // in the check below.
  const struct {
    const char* value;
    int port;  // the port in force afterwards
  } cases[] = {
      {"1", 1},           {"65535", 65535},   {"7391", 7391},  {" 8001 ", 8001},
      {"0", 7381},        {"65536", 7381},    {"-1", 7381},    {"+80", 7381},
      {"", 7381},         {"80x", 7381},      {"0x50", 7381},  {"8 0", 7381},
      {"000080", 7381},   {"99999999999999999999", 7381},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(Load(std::string("[protocol]\r\nloginhost = other.example\r\nloginport = ") + c.value +
                     "\r\n"));
    EXPECT_EQ(values_.loginPort, c.port) << "'" << c.value << "'";
    EXPECT_EQ(refused_, c.port == 7381 ? Keys{"loginport"} : Keys{}) << "'" << c.value << "'";
    // The port is read beside the host, not instead of it.
    EXPECT_EQ(values_.loginHost, "other.example") << c.value;
  }
  // Missing: the default, nothing refused.
  ASSERT_TRUE(Load("[protocol]\r\nloginhost = other.example\r\n"));
  // Without loginport the default stays and nothing is refused.
  EXPECT_EQ(values_.loginPort, 7381);
  EXPECT_TRUE(refused_.empty());
}

}  // namespace
}  // namespace kv
