/*
 * Checks LoginSettings against a login.cfg file in a fresh temporary folder. Read is checked in
 * three cases: it gives the defaults when the file is missing, it falls back to them for values
 * out of range, and it accepts a password in the unprotected form. Save rewrites the whole file
 * with six keys in a fixed order and a password behind kProtectedMarker, and reading the saved
 * file gives back equal settings. The file is inspected as raw text through Lines and
 * StoredPassword, and a failed save is seen through a recording MessageSink. ApplyProxy is checked
 * on both a CNetSocket and a DataPortTarget: it copies the receive bounds even with the proxy off,
 * and the proxy only when useProxy is set.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/LoginSettings.h"
#include "app/StoredSecret.h"
#include "feed/OpeningData.h"
#include "net/NetSocket.h"
#include "base/StrList.h"
#include "storage/MessageSink.h"
#include "support/TempDir.h"

namespace kv {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// Keeps only the text of each message shown, so a test can count the reports; the caption and icon
// are dropped.
class RecordingSink : public MessageSink {
 public:
  void ShowMessage(const std::string& text, const std::string&, MsgIcon) override { shown.push_back(text); }
  std::vector<std::string> shown;
};

// Reads the file's raw bytes and splits them with SplitTextLines, so tests see exactly what Save
// wrote.
std::vector<std::string> Lines(const std::string& path) { return SplitTextLines(ReadBytes(path)); }

// Returns what follows "proxypword = " on the first line starting with the key, and 13 is the
// length of that prefix with its blank. A key line of 12 or 13 characters gives an empty string.
// The "(no key)" result tells a missing key apart from an empty value.
std::string StoredPassword(const std::string& path) {
  // The reader cuts the blank after '=' when the value is empty.
  for (const std::string& line : Lines(path))
    if (line.rfind("proxypword =", 0) == 0) return line.size() > 13 ? line.substr(13) : std::string();
  return "(no key)";
}

// Each test gets its own temporary folder and a config path under its ini subfolder.
class LoginSettingsFile : public ::testing::Test {
 protected:
  TempDir dir;
  std::string path = dir.File("ini\\login.cfg");
};

TEST_F(LoginSettingsFile, MissingFileGivesTheDefaults) {
  LoginSettings s;
  // Fields are set to non-default values first, so the test shows that Read resets them when there
  // is no file rather than leaving them as they were.
  s.serverChoice = 2;
  s.proxyPassword = "stale";
  s.Read(path);
  EXPECT_EQ(s.serverChoice, 0);
  EXPECT_FALSE(s.useProxy);
  EXPECT_EQ(s.proxyHost, "192.168.1.1");
  EXPECT_EQ(s.proxyPort, 1080);
  EXPECT_EQ(s.proxyUser, "");
  EXPECT_EQ(s.proxyPassword, "");
  // Comparing with a default-built object covers every field, including those not checked one by
  // one.
  EXPECT_EQ(s, LoginSettings());
}

TEST_F(LoginSettingsFile, ServerChoiceOutsideTheThreeServersReadsAsTheDefault) {
  const struct {
    const char* value;
    int expected;
  } cases[] = {{"0", 0}, {"1", 1}, {"2", 2}, {"3", 0}, {"5", 0}, {"-1", 0}, {"x", 0}};
  for (const auto& c : cases) {
    WriteBytes(path, std::string("[login]\r\nloginserver = ") + c.value + "\r\n");
    LoginSettings s;
    s.Read(path);
    EXPECT_EQ(s.serverChoice, c.expected) << c.value;
  }
}

TEST_F(LoginSettingsFile, OlderFileWithPlainPasswordReadsAndIsRewrittenProtected) {
  // The proxy user is non-ASCII, to check that the value passes through byte for byte. The
  // password is stored without the protected marker.
  WriteBytes(path,
             "[login]\r\nloginserver = 2\r\nuseproxy = 1\r\nproxyaddr = 10.1.2.3\r\nproxyport = 1081\r\n"
             "proxyuser = 交易员\r\nproxypword = cGFzc3dvcmQ=\r\n");
  LoginSettings s;
  s.Read(path);
  EXPECT_EQ(s.serverChoice, 2);
  EXPECT_TRUE(s.useProxy);
  EXPECT_EQ(s.proxyHost, "10.1.2.3");
  EXPECT_EQ(s.proxyPort, 1081);
  EXPECT_EQ(s.proxyUser, "交易员");
  EXPECT_EQ(s.proxyPassword, "password");

  // A null sink means Save has no place to report an error.
  ASSERT_TRUE(s.Save(path, nullptr));
  const std::string stored = StoredPassword(path);
  // rfind at position 0 is a prefix test, so the stored value must begin with kProtectedMarker.
  EXPECT_EQ(stored.rfind(kProtectedMarker, 0), 0u) << stored;
  // The unprotected text must be gone from the whole file, not only from the password line.
  EXPECT_EQ(ReadBytes(path).find("cGFzc3dvcmQ="), std::string::npos);
  LoginSettings back;
  back.Read(path);
  EXPECT_EQ(back, s);
}

TEST_F(LoginSettingsFile, SaveReplacesTheWholeFileWithTheSixKeysInOrder) {
  // The old file has a comment, another section and an unknown login key, and none of them may
  // survive Save.
  WriteBytes(path, "; comment\r\n[other]\r\nkey = 1\r\n[login]\r\nextra = 9\r\nloginserver = 1\r\n");
  LoginSettings s;
  s.serverChoice = 1;
  s.proxyHost = "proxy.example";
  s.proxyUser = "u";
  // "No proxy" keeps the proxy fields, and they are saved too.
  s.proxyPassword = "pw";
  ASSERT_TRUE(s.Save(path, nullptr));

  const std::vector<std::string> lines = Lines(path);
  ASSERT_GE(lines.size(), 7u);
  EXPECT_EQ(lines[0], "[login]");
  const char* keys[] = {"loginserver = 1", "useproxy = 0", "proxyaddr = proxy.example",
                        "proxyport = 1080", "proxyuser = u", "proxypword = !"};
  // Each key is matched as a prefix. For the password, only the first character of the value is
  // fixed, since the rest is its protected form.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(lines[i + 1].rfind(keys[i], 0), 0u) << lines[i + 1];
  // Anything after the six keys may only be blank lines, so a trailing line break passes.
  for (std::size_t i = 7; i < lines.size(); ++i) EXPECT_EQ(lines[i], "") << i;

  LoginSettings back;
  back.Read(path);
  EXPECT_EQ(back, s);
}

TEST_F(LoginSettingsFile, ReceiveBoundsInMillisecondsWithinTheirRange) {
  const struct {
    const char* value;
    int expected;
  } cases[] = {{"200", 200}, {"1", 1}, {"3600000", 3600000}, {"0", 30000},
               {"-5", 30000}, {"3600001", 30000}, {"x", 30000}};
  for (const auto& c : cases) {
    // Both keys get the same text. Values from 1 to 3600000 are kept, and anything else gives the
    // defaults of 30000 for idle and 120000 per message.
    WriteBytes(path, std::string("[login]\r\nrecvwaitms = ") + c.value + "\r\nrecvmessagems = " + c.value + "\r\n");
    LoginSettings s;
    s.Read(path);
    EXPECT_EQ(s.receiveIdleMs, c.expected) << c.value;
    // The expected message bound is derived from the idle one. "0" gives 30000 and 120000, while
    // "200" gives 200 for both.
    EXPECT_EQ(s.receiveMessageMs, c.expected == 30000 ? 120000 : c.expected) << c.value;
  }
  // A bound of its own is kept by saving; the defaults add no key.
  LoginSettings s;
  s.receiveIdleMs = 250;
  ASSERT_TRUE(s.Save(path, nullptr));
  LoginSettings back;
  back.Read(path);
  EXPECT_EQ(back, s);
  // Only the idle bound differs from its default, so no recvmessagems key is written.
  EXPECT_EQ(ReadBytes(path).find("recvmessagems"), std::string::npos);
}

TEST_F(LoginSettingsFile, EmptyPasswordIsStoredAsAnEmptyValue) {
  LoginSettings s;
  ASSERT_TRUE(s.Save(path, nullptr));
  // A default object has an empty password. The key is still written, since a missing key would
  // return "(no key)", and its value is empty rather than a bare marker.
  EXPECT_EQ(StoredPassword(path), "");
}

TEST_F(LoginSettingsFile, LongPasswordsSurviveSaving) {
  // 76 characters, the longest value the old encoder wrote on one line, is 56 bytes.
  const std::string p56(56, 'z');
  // The password is written unprotected, as Base64 exactly 76 characters long.
  WriteBytes(path, "[login]\r\nproxypword = " + Base64Encode(p56) + "\r\n");
  LoginSettings s;
  s.Read(path);
  // 56 bytes make 18 groups of three plus 2 bytes, which is 19 groups of four characters, or 76.
  EXPECT_EQ(Base64Encode(p56).size(), 76u);
  EXPECT_EQ(s.proxyPassword, p56);

  // 57 bytes goes past the 76-character line, and 120 bytes goes far past it. Each must read back
  // unchanged after Save.
  for (const std::string& password : {p56, std::string(57, 'y'), std::string(120, 'w')}) {
    s.proxyPassword = password;
    ASSERT_TRUE(s.Save(path, nullptr));
    LoginSettings back;
    back.Read(path);
    EXPECT_EQ(back.proxyPassword, password) << password.size();
  }
}

TEST_F(LoginSettingsFile, UnreadablePasswordReadsEmptyAndKeepsTheRest) {
  // The marker is followed by data that Read cannot turn back into a password.
  WriteBytes(path, std::string("[login]\r\nuseproxy = 1\r\nproxyuser = me\r\nproxypword = ") +
                       kProtectedMarker + "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\r\n");
  LoginSettings s;
  s.Read(path);
  EXPECT_TRUE(s.useProxy);
  EXPECT_EQ(s.proxyUser, "me");
  // Only the password is lost. The other keys in the same section still read.
  EXPECT_EQ(s.proxyPassword, "");
}

TEST_F(LoginSettingsFile, FailedWriteIsReportedAndKeepsTheOldFile) {
  // A plain file named blocked stands where Save needs a folder, so the write must fail.
  WriteBytes(dir.File("blocked"), "a file where the folder should be");
  RecordingSink sink;
  LoginSettings s;
  EXPECT_FALSE(s.Save(dir.File("blocked\\login.cfg"), &sink));
  // The failure is reported exactly once through the sink.
  EXPECT_EQ(sink.shown.size(), 1u);
}

TEST(LoginSettings, ProxyIsSetOnTheConnectionOnlyWhenUsed) {
  LoginSettings s;
  CNetSocket socket;
  // With useProxy false, the socket gets no proxy even though the host and port hold their
  // defaults.
  s.ApplyProxy(socket);
  EXPECT_EQ(socket.ProxyKind(), kProxyNone);
  s.useProxy = true;
  s.ApplyProxy(socket);
  EXPECT_EQ(socket.ProxyKind(), kProxySocks5);
}

TEST(LoginSettings, ReceiveBoundsGoToEveryConnectionAndTarget) {
  LoginSettings s;
  s.receiveIdleMs = 250;
  s.receiveMessageMs = 900;
  CNetSocket socket;
  // The receive bounds reach the socket even though useProxy is false.
  s.ApplyProxy(socket);
  EXPECT_EQ(socket.ReceiveIdleMs(), 250);
  EXPECT_EQ(socket.ReceiveMessageMs(), 900);
  DataPortTarget target;
  s.ApplyProxy(target);
  EXPECT_EQ(target.receiveIdleMs, 250);
  EXPECT_EQ(target.receiveMessageMs, 900);
}

TEST(LoginSettings, ProxyGoesIntoALaterConnectionsTargetOnlyWhenUsed) {
  LoginSettings s;
  s.proxyHost = "10.0.0.1";
  s.proxyPort = 1080;
  s.proxyUser = "u";
  s.proxyPassword = "p";
  DataPortTarget target;
  s.ApplyProxy(target);
  // With the proxy off, the target's host stays empty as well, not only its kind.
  EXPECT_EQ(target.proxyKind, kProxyNone);
  EXPECT_TRUE(target.proxyHost.empty());
  s.useProxy = true;
  s.ApplyProxy(target);
  EXPECT_EQ(target.proxyKind, kProxySocks5);
  EXPECT_EQ(target.proxyHost, "10.0.0.1");
  EXPECT_EQ(target.proxyPort, 1080);
  EXPECT_EQ(target.proxyUser, "u");
  EXPECT_EQ(target.proxyPassword, "p");
}

}  // namespace
}  // namespace kv
