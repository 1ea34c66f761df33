/*
 * Checks the reply parsers against hand-built CNetMsg replies: the address filters, the version
 * reply with its bulletin and update-window lists, the handshake reply with pages, titles, mail
 * address and intervals, and the login reply with its values and stations. Each test sets only the
 * fields it is about by index, calls the Apply or Parse function, and compares the resulting
 * struct, so unset fields show the defaults that stay. Table-driven tests stream the input with
 * each expectation, so a failing case names itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ServerReplies.h"
#include "net/NetMsg.h"
#include "net/ServerFields.h"

namespace kv {
namespace {

// Only http and https with a host pass, with the scheme's case ignored; a bare scheme, other
// schemes, drive or share paths, a space, a quote and a leading space are all refused.
TEST(Addresses, OnlyWebAddressesAreOpened) {
  for (const char* ok : {"http://kvex.example/download", "https://kvex.example/", "HTTPS://X.example/a?b=c"})
    EXPECT_TRUE(IsWebAddress(ok)) << ok;
  for (const char* bad : {"", "http://", "file:///C:/Windows/system32/calc.exe", "javascript:alert(1)",
                          "mailto:a@b.example", "C:\\evil.exe", "\\\\host\\share\\x.exe",
                          "http://a b.example", "http://x.example/\"", "ftp://x.example", " http://x.example"})
    EXPECT_FALSE(IsWebAddress(bad)) << bad;
}

// Only a bare local@domain passes: both sides non-empty, no dot at either end of the domain, and
// no ?, &, space, quote, second @ or mailto: prefix.
TEST(Addresses, MailAddressIsAPlainAddress) {
  for (const char* ok : {"support@kvex.example", "a.b+c_d-e@mail.kvex.example"})
    EXPECT_TRUE(IsMailAddress(ok)) << ok;
  for (const char* bad : {"", "@kvex.example", "support@", "support@.example", "support@kvex.example.",
                          "a@b.example?attach=C:\\secret", "a@b.example&cc=x", "a b@c.example",
                          "mailto:a@b.example", "a@b@c", "\"a\"@b.example"})
    EXPECT_FALSE(IsMailAddress(bad)) << bad;
}

// Fills fields 0 to 5: two update texts, the backquote list of the bulletin, the comma list of
// window texts ending in a number, a delay in milliseconds and the after-update text.
CNetMsg VersionReply() {
  CNetMsg m(2);
  m.result = 1;
  m.Set(0, "发现新版本");
  m.Set(1, "必须升级");
  // Read back in order as height, width, weight, italic, underline, face, colour and text.
  m.Set(2, "-14`0`700`1`0`宋体`255`今日公告");
  m.Set(3, "一,二,三,四,五,3");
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
  EXPECT_EQ(v.bulletin.face, "宋体");
  EXPECT_TRUE(v.bulletin.hasColour);
  EXPECT_EQ(v.bulletin.colour, 255u);
  EXPECT_EQ(v.bulletin.text, "今日公告");
  EXPECT_EQ(v.windowTexts, (std::array<std::string, 5>{"一", "二", "三", "四", "五"}));
  EXPECT_EQ(v.windowNumber, 3);
  EXPECT_EQ(v.windowDelayMs, 5000);
  EXPECT_EQ(v.afterUpdateText, "升级后仍不是最新版本");

  // The second argument picks the offer: 1 gives updateText1 and not required, 2 gives updateText2
  // and required; offer1 also carries windowDelayMs and windowNumber.
  const UpdateOffer offer1 = MakeUpdateOffer(v, 1);
  EXPECT_EQ(offer1.text, "发现新版本");
  EXPECT_FALSE(offer1.required);
  EXPECT_EQ(offer1.delayMs, 5000);
  EXPECT_EQ(offer1.number, 3);
  const UpdateOffer offer2 = MakeUpdateOffer(v, 2);
  EXPECT_EQ(offer2.text, "必须升级");
  EXPECT_TRUE(offer2.required);

  // A reply with no fields leaves the defaults: height -12, weight 100, empty text, zero delay.
  VersionInfo none;
  ApplyVersionReply(CNetMsg(2), none, nullptr);
  EXPECT_EQ(none.bulletin.height, -12);
  EXPECT_EQ(none.bulletin.weight, 100);
  EXPECT_EQ(none.bulletin.text, "");
  EXPECT_EQ(none.windowDelayMs, 0);
}

// Every list of a reply is split as the servers build it: a run of separators counts as one, so a
// list that comes out short has lost a part and the parts after it sit one place early. Such a
// list is refused rather than read shifted.
TEST(ReplyLists, BulletinIsTakenWholeOrNotAtAll) {
  const struct {
    const char* field;
    bool taken;
    const char* face;
    const char* text;
    bool hasColour;
  } cases[] = {
      {"-14`0`700`1`0`宋体`255`今日公告", true, "宋体", "今日公告", true},
      {"-14``0`700`1`0`宋体``255`今日公告", true, "宋体", "今日公告", true},      // runs count as one
      {"`-14`0`700`1`0`宋体`255`今日公告`", true, "宋体", "今日公告", true},      // so do the ends
      {"-14`0`700`1`0`宋体`255`今日`公告", true, "宋体", "今日", true},           // parts past the text
      {"-14`0`700`1`0`宋体`16777216`今日公告", true, "宋体", "今日公告", false},  // no colour value
      {"-14`0`700`1`0``255`今日公告", false, "", "", false},  // no face: colour and text one place early
      {"-14`0`700`1`0`宋体`255`", false, "", "", false},      // no text
      {"-14`0`700`1`0`宋体`蓝`今日公告", false, "", "", false},
      {"x`y`z`1`1", false, "", "", false},
      {"", false, "", "", false},
  };
  for (const auto& c : cases) {
    VersionInfo v;
    // The earlier text is set first, so a refused list is seen to overwrite nothing, not even
    // height or italic.
    v.bulletin.text = "上次的公告";
    CNetMsg m(2);
    m.Set(2, c.field);
    ApplyVersionReply(m, v, nullptr);
    if (!c.taken) {
      EXPECT_EQ(v.bulletin.text, "上次的公告") << c.field;
      EXPECT_EQ(v.bulletin.height, -12) << c.field;
      EXPECT_FALSE(v.bulletin.italic) << c.field;
      continue;
    }
    EXPECT_EQ(v.bulletin.height, -14) << c.field;
    EXPECT_EQ(v.bulletin.weight, 700) << c.field;
    EXPECT_TRUE(v.bulletin.italic) << c.field;
    EXPECT_EQ(v.bulletin.face, c.face) << c.field;
    EXPECT_EQ(v.bulletin.text, c.text) << c.field;
    EXPECT_EQ(v.bulletin.hasColour, c.hasColour) << c.field;
  }
}

// After runs of commas collapse, five texts and a whole number are needed; extra parts after the
// number are ignored, and one empty text leaves five parts, which is refused.
TEST(ReplyLists, UpdateWindowTextsNeedAllSixParts) {
  using Texts = std::array<std::string, 5>;
  const Texts none{};
  const struct {
    const char* field;
    Texts texts;
    int number;
  } cases[] = {
      {"一,二,三,四,五,3", {"一", "二", "三", "四", "五"}, 3},
      {",一,,二,三,,四,五,3,", {"一", "二", "三", "四", "五"}, 3},
      {"一,二,三,四,五,3,多余", {"一", "二", "三", "四", "五"}, 3},
      {"一,二,,四,五,3", none, 0},  // an empty text: the number would be read from the fifth text
      {"一,二,三,四,五,六", none, 0},
      {"一,二,三,四,五", none, 0},
      {"", none, 0},
  };
  for (const auto& c : cases) {
    VersionInfo v;
    // Starting at 9 shows that a refused list resets windowNumber to 0 and empties the texts,
    // unlike the bulletin, which keeps its old value.
    v.windowNumber = 9;
    CNetMsg m(2);
    m.Set(3, c.field);
    ApplyVersionReply(m, v, nullptr);
    EXPECT_EQ(v.windowTexts, c.texts) << c.field;
    EXPECT_EQ(v.windowNumber, c.number) << c.field;
  }
}

// Six pages must survive collapsing, or none are kept; titles give loginTitle from the first part
// and mainTitle from the third, and ",主站,主窗口" collapses to two parts, so both stay empty.
TEST(ReplyLists, WebPagesAndTitlesKeepTheirPlaces) {
  using Pages = std::array<std::string, 6>;
  const Pages noPages{};
  const struct {
    const char* pages;
    Pages kept;
    const char* titles;
    const char* loginTitle;
    const char* mainTitle;
  } cases[] = {
      {"http://k.example/0,http://k.example/1,http://k.example/2,http://k.example/3,http://k.example/4,"
       "http://k.example/5",
       {"http://k.example/0", "http://k.example/1", "http://k.example/2", "http://k.example/3",
        "http://k.example/4", "http://k.example/5"},
       "登陆,主站,主窗口", "登陆", "主窗口"},
      {",,http://k.example/0,http://k.example/1,,http://k.example/2,http://k.example/3,http://k.example/4,"
       "http://k.example/5,",
       {"http://k.example/0", "http://k.example/1", "http://k.example/2", "http://k.example/3",
        "http://k.example/4", "http://k.example/5"},
       "登陆,,主站,主窗口,", "登陆", "主窗口"},
      // Five pages: the bulletin's page would be the forum's.
      {"http://k.example/0,http://k.example/1,,http://k.example/3,http://k.example/4,http://k.example/5",
       noPages, ",主站,主窗口", "", ""},
      {"", noPages, "", "", ""},
  };
  for (const auto& c : cases) {
    CNetMsg m(5);
    m.Set(0, c.pages);
    m.Set(12, c.titles);
    HandshakeSettings hs;
    ApplyHandshakeReply(m, hs);
    EXPECT_EQ(hs.webPages, c.kept) << c.pages;
    EXPECT_EQ(hs.loginTitle, c.loginTitle) << c.titles;
    EXPECT_EQ(hs.mainTitle, c.mainTitle) << c.titles;
  }
}

// Four parts are needed after collapsing: a whole-number load, a name, a host and a port; a port
// of 0 or 65536, a leading space, a fifth part or a lost part that shifts the others is refused.
TEST(ReplyLists, StationEntryHasExactlyFourParts) {
  const struct {
    const char* field;
    bool ok;
  } cases[] = {
      {"120,上海主站,127.0.0.1,7390", true},
      {",120,,上海主站,127.0.0.1,,7390,", true},
      {"120,上海主站,,7390", false},           // no address: the port would be taken for it
      {",上海主站,127.0.0.1,7390", false},     // no load: the name would be taken for it
      {"120,上海主站,127.0.0.1,7390,x", false},
      {"x,上海主站,127.0.0.1,7390", false},
      {"120,上海主站,127.0.0.1,0", false},
      {"120,上海主站,127.0.0.1,65536", false},
      {"120,上海主站,127.0.0.1, 7390", false},
      {"", false},
  };
  for (const auto& c : cases) {
    StationEntry e;
    const bool ok = ParseStationEntry(c.field, e);
    EXPECT_EQ(ok, c.ok) << c.field;
    if (ok) {
      EXPECT_EQ(e.load, 120);
      EXPECT_EQ(e.name, "上海主站");
      EXPECT_EQ(e.host, "127.0.0.1");
      EXPECT_EQ(e.port, 7390);
    }
  }
}

// Pages failing IsWebAddress are blanked in place, not removed, so positions 1, 3 and 4 are empty
// and the rest keep their index; field 8 gives 30, while field 9's "0" and field 10's "abc" leave
// 60 and 180.
TEST(HandshakeReply, FieldsAreAppliedAndOnlySafeAddressesKept) {
  CNetMsg m(5);
  m.result = 0;
  m.Set(0, "http://kvex.example/0,file:///C:/x.exe,https://kvex.example/2,ftp://kvex.example/3,javascript:x,"
           "http://kvex.example/5");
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
  EXPECT_EQ(hs.Text(wire::Handshake::kAccountLengthText), "帐户长度错");
  EXPECT_EQ(hs.Text(wire::Handshake::kPasswordLengthText), "密码长度错");
  EXPECT_EQ(hs.Text(22), "其它");
  EXPECT_EQ(hs.Text(23), "");
  EXPECT_EQ(hs.Text(19), "");

  // Applying again with a mail address that has a query clears mailAddress instead of keeping the
  // earlier good one.
  m.Set(2, "a@b.example?attach=C:\\secret.txt");
  ApplyHandshakeReply(m, hs);
  EXPECT_EQ(hs.mailAddress, "");
}

// Only an optional plus and decimal digits from 1 to 86400 are taken; zero, negatives, spaces,
// suffixes, exponents and empty text leave 60.
TEST(HandshakeReply, IntervalsAreWholeDecimalsOfUpToADay) {
  const struct {
    const char* text;
    int seconds;  // 60: the default stays
  } cases[] = {{"30", 30}, {"+30", 30}, {"86400", 86400}, {"0", 60},    {"-5", 60},
               {" 30", 60}, {"30s", 60}, {"86401", 60},   {"1e2", 60}, {"", 60}};
  for (const auto& c : cases) {
    CNetMsg m(5);
    m.Set(8, c.text);
    HandshakeSettings hs;
    ApplyHandshakeReply(m, hs);
    EXPECT_EQ(hs.loginKeepAliveSec, c.seconds) << "'" << c.text << "'";
  }
}

// Fields 1, 2, 5 and 8 give name, value, ticket and maximum load; each field from 12 on is a
// station entry, and failing entries are skipped while good ones keep reply order, so fields 12
// and 14 become stations 0 and 1.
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
  EXPECT_EQ(v.sessionTicket, 77);
  EXPECT_EQ(v.maxStationLoad, 500);
  ASSERT_EQ(v.stations.size(), 2u);
  EXPECT_EQ(v.stations[0].name, "上海主站");
  EXPECT_EQ(v.stations[0].load, 120);
  EXPECT_EQ(v.stations[0].host, "127.0.0.1");
  EXPECT_EQ(v.stations[0].port, 7390);
  EXPECT_EQ(v.stations[0].delay, 8000);
  EXPECT_EQ(v.stations[1].host, "station.example");
}

// The value must be a plain finite decimal whose "%.5f" form fits, and the ticket a whole number
// within signed 64 bits; spaces, hex, inf, nan, trailing letters, overflow and a bare minus give
// 0.
TEST(LoginReply, LoginValueAndTicketAreWholeNumbers) {
  const struct {
    const char* value;
    double real;  // 0: not a login value
    const char* ticket;
    long long sessionTicket;  // 0: not a ticket
  } cases[] = {
      {"1234.56789", 1234.56789, "77", 77},
      {"-0.5", -0.5, "9223372036854775807", 9223372036854775807LL},
      {" 1.5", 0, " 77", 0},
      {"inf", 0, "0x4D", 0},
      {"nan", 0, "77x", 0},
      {"0x10", 0, "9223372036854775808", 0},
      {"1e300", 0, "", 0},  // its "%.5f" form would fill no request field
      {"", 0, "-", 0},
  };
  for (const auto& c : cases) {
    CNetMsg m(6);
    m.Set(2, c.value);
    m.Set(5, c.ticket);
    LoginValues v;
    // Both start at 3, so a refused value is seen to be reset to 0 rather than left.
    v.realNumber = 3;
    v.sessionTicket = 3;
    ApplyLoginReply(m, v);
    EXPECT_DOUBLE_EQ(v.realNumber, c.real) << c.value;
    EXPECT_EQ(v.sessionTicket, c.sessionTicket) << c.ticket;
  }
}

}  // namespace
}  // namespace kv
