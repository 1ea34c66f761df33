#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ServerReplies.h"
#include "net/NetMsg.h"

namespace kv {
namespace {

using Parts = std::vector<std::string>;

TEST(SplitKeepingEmpty, KeepsPositions) {
  EXPECT_EQ(SplitKeepingEmpty("a,,c", ','), (Parts{"a", "", "c"}));
  EXPECT_EQ(SplitKeepingEmpty("", ','), (Parts{""}));
  EXPECT_EQ(SplitKeepingEmpty(",", ','), (Parts{"", ""}));
  EXPECT_EQ(SplitKeepingEmpty("a,b,c,d", ',', 3), (Parts{"a", "b", "c,d"}));
}

TEST(ParseDecimal, TakesOnlyWholeDecimals) {
  int v = 0;
  EXPECT_TRUE(ParseDecimal("-12", v));
  EXPECT_EQ(v, -12);
  EXPECT_TRUE(ParseDecimal("2147483647", v));
  for (const char* bad : {"", "-", "12x", " 1", "2147483648", "1.5", "99999999999999999999"})
    EXPECT_FALSE(ParseDecimal(bad, v)) << bad;
}

TEST(Addresses, OnlyWebAddressesAreOpened) {
  for (const char* ok : {"http://kvex.example/download", "https://kvex.example/", "HTTPS://X.example/a?b=c"})
    EXPECT_TRUE(IsWebAddress(ok)) << ok;
  for (const char* bad : {"", "http://", "file:///C:/Windows/system32/calc.exe", "javascript:alert(1)",
                          "mailto:a@b.example", "C:\\evil.exe", "\\\\host\\share\\x.exe",
                          "http://a b.example", "http://x.example/\"", "ftp://x.example", " http://x.example"})
    EXPECT_FALSE(IsWebAddress(bad)) << bad;
}

TEST(Addresses, MailAddressIsAPlainAddress) {
  for (const char* ok : {"support@kvex.example", "a.b+c_d-e@mail.kvex.example"})
    EXPECT_TRUE(IsMailAddress(ok)) << ok;
  for (const char* bad : {"", "@kvex.example", "support@", "support@.example", "support@kvex.example.",
                          "a@b.example?attach=C:\\secret", "a@b.example&cc=x", "a b@c.example",
                          "mailto:a@b.example", "a@b@c", "\"a\"@b.example"})
    EXPECT_FALSE(IsMailAddress(bad)) << bad;
}

CNetMsg VersionReply() {
  CNetMsg m(2);
  m.result = 1;
  m.Set(0, "发现新版本");
  m.Set(1, "必须升级");
  m.Set(2, "-14`0`700`1`0``255`今日公告`带反引号");
  m.Set(3, "一,二,,四,五,3");
  m.Set(4, "5000");
  m.Set(5, "升级后仍不是最新版本");
  return m;
}

TEST(VersionReply, FieldsAreApplied) {
  VersionInfo v;
  ApplyVersionReply(VersionReply(), v, nullptr);
  EXPECT_EQ(v.updateText1, "发现新版本");
  EXPECT_EQ(v.updateText2, "必须升级");
  EXPECT_EQ(v.bulletin.height, -14);
  EXPECT_EQ(v.bulletin.width, 0);
  EXPECT_EQ(v.bulletin.weight, 700);
  EXPECT_TRUE(v.bulletin.italic);
  EXPECT_FALSE(v.bulletin.underline);
  EXPECT_EQ(v.bulletin.face, "");  // empty keeps the control's font, and the colour keeps its place
  EXPECT_TRUE(v.bulletin.hasColour);
  EXPECT_EQ(v.bulletin.colour, 255u);
  EXPECT_EQ(v.bulletin.text, "今日公告`带反引号");
  EXPECT_EQ(v.windowTexts, (std::array<std::string, 5>{"一", "二", "", "四", "五"}));
  EXPECT_EQ(v.windowNumber, 3);
  EXPECT_EQ(v.windowDelayMs, 5000);
  EXPECT_EQ(v.afterUpdateText, "升级后仍不是最新版本");

  const UpdateOffer offer1 = MakeUpdateOffer(v, 1);
  EXPECT_EQ(offer1.text, "发现新版本");
  EXPECT_FALSE(offer1.required);
  EXPECT_EQ(offer1.delayMs, 5000);
  EXPECT_EQ(offer1.number, 3);
  const UpdateOffer offer2 = MakeUpdateOffer(v, 2);
  EXPECT_EQ(offer2.text, "必须升级");
  EXPECT_TRUE(offer2.required);
}

TEST(VersionReply, BulletinKeepsItsDefaultsForMissingOrBadValues) {
  VersionInfo v;
  CNetMsg m(2);
  m.result = 0;
  m.Set(2, "x`y`z`1`1");
  ApplyVersionReply(m, v, nullptr);
  EXPECT_EQ(v.bulletin.height, -12);
  EXPECT_EQ(v.bulletin.width, 0);
  EXPECT_EQ(v.bulletin.weight, 100);
  EXPECT_TRUE(v.bulletin.italic);
  EXPECT_TRUE(v.bulletin.underline);
  EXPECT_FALSE(v.bulletin.hasColour);
  EXPECT_EQ(v.bulletin.text, "");

  VersionInfo none;
  ApplyVersionReply(CNetMsg(2), none, nullptr);
  EXPECT_EQ(none.bulletin.height, -12);
  EXPECT_EQ(none.windowDelayMs, 0);
  m.Set(2, "-12`0`100`0`0`宋体`16777216`t");  // a colour beyond 24 bits is no colour value
  ApplyVersionReply(m, none, nullptr);
  EXPECT_FALSE(none.bulletin.hasColour);
  EXPECT_EQ(none.bulletin.face, "宋体");
}

TEST(HandshakeReply, FieldsAreAppliedAndOnlySafeAddressesKept) {
  CNetMsg m(5);
  m.result = 0;
  m.Set(0, "http://kvex.example/0,file:///C:/x.exe,https://kvex.example/2,,javascript:x,http://kvex.example/5");
  m.Set(2, "help@kvex.example");
  m.Set(7, "KVEX-SRV-WELCOM");
  m.Set(8, "30");
  m.Set(9, "0");
  m.Set(10, "abc");
  m.Set(12, "登陆标题,主站标题,主窗口标题");
  m.Set(13, "通知");
  m.Set(20, "帐户长度错");
  m.Set(21, "密码长度错");
  m.Set(22, "其它");
  HandshakeSettings hs;
  ApplyHandshakeReply(m, hs);
  EXPECT_EQ(hs.webPages, (std::array<std::string, 6>{"http://kvex.example/0", "", "https://kvex.example/2", "",
                                                     "", "http://kvex.example/5"}));
  EXPECT_EQ(hs.mailAddress, "help@kvex.example");
  EXPECT_EQ(hs.loginKeepAliveSec, 30);
  EXPECT_EQ(hs.pushKeepAliveSec, 60);   // 0 is no interval
  EXPECT_EQ(hs.pushSilenceSec, 180);    // not a number
  EXPECT_EQ(hs.loginTitle, "登陆标题");
  EXPECT_EQ(hs.stationTitle, "主站标题");
  EXPECT_EQ(hs.mainTitle, "主窗口标题");
  EXPECT_EQ(hs.loginNotice, "通知");
  EXPECT_EQ(hs.Text(HandshakeSettings::kAccountLengthText), "帐户长度错");
  EXPECT_EQ(hs.Text(HandshakeSettings::kPasswordLengthText), "密码长度错");
  EXPECT_EQ(hs.Text(22), "其它");
  EXPECT_EQ(hs.Text(23), "");
  EXPECT_EQ(hs.Text(19), "");

  m.Set(2, "a@b.example?attach=C:\\secret.txt");
  ApplyHandshakeReply(m, hs);
  EXPECT_EQ(hs.mailAddress, "");
}

TEST(LoginReply, ValuesAndStationsFromFieldTwelveOn) {
  CNetMsg m(6);
  m.result = 0;
  m.Set(1, "张三");
  m.Set(2, "1234.56789");
  m.Set(5, "77");
  m.Set(8, "500");
  m.Set(12, "120,上海主站,127.0.0.1,7390");
  m.Set(13, "80,三段,127.0.0.1");             // three parts: skipped
  m.Set(14, "90,深圳主站,station.example,7391");
  m.Set(15, "90,坏端口,127.0.0.1,70000");     // no port: skipped
  m.Set(16, "x,坏负荷,127.0.0.1,7392");       // no load: skipped
  m.Set(17, "1,a,b,2,3");                     // five parts: skipped
  LoginValues v;
  ApplyLoginReply(m, v);
  EXPECT_EQ(v.displayName, "张三");
  EXPECT_DOUBLE_EQ(v.realNumber, 1234.56789);
  EXPECT_EQ(v.field5, 77);
  EXPECT_EQ(v.maxStationLoad, 500);
  ASSERT_EQ(v.stations.size(), 2u);
  EXPECT_EQ(v.stations[0].name, "上海主站");
  EXPECT_EQ(v.stations[0].load, 120);
  EXPECT_EQ(v.stations[0].host, "127.0.0.1");
  EXPECT_EQ(v.stations[0].port, 7390);
  EXPECT_EQ(v.stations[0].delay, 8000);
  EXPECT_EQ(v.stations[1].host, "station.example");
}

}  // namespace
}  // namespace kv
