/*
 * Checks the Base64 helpers and the stored password format built on them. EncodeStoredSecret seals
 * a password through the platform secret protection into one line starting with kProtectedMarker;
 * DecodeStoredSecret tells empty, plain, protected and unreadable values apart and empties its
 * output when it fails. On POSIX the key file under XDG_CONFIG_HOME is checked for its modes and
 * for the loss of the key.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/StoredSecret.h"
#include "platform/Secrets.h"

#ifndef _WIN32
#include <sys/stat.h>

#include <cstdlib>
#endif

namespace kv {
namespace {

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
  const struct {
    const char* plain;
    const char* encoded;
  } cases[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
               {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
  for (const auto& c : cases) {
    EXPECT_EQ(Base64Encode(c.plain), c.encoded);
    std::string back;
    EXPECT_TRUE(Base64Decode(c.encoded, back)) << c.encoded;
    EXPECT_EQ(back, c.plain);
  }
}

TEST(Base64, EveryByteValueRoundTrips) {
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  std::string back;
  ASSERT_TRUE(Base64Decode(Base64Encode(all), back));
  EXPECT_EQ(back, all);
}

// 56 bytes make 19 groups of three, so 76 characters; 200 bytes must still give no CR or LF.
TEST(Base64, LongInputStaysOnOneLine) {
  // 56 bytes are the longest password the old line-breaking encoder kept on one key line.
  const std::string p56(56, 'x');
  EXPECT_EQ(Base64Encode(p56).size(), 76u);
  const std::string p200(200, '\xB0');
  const std::string encoded = Base64Encode(p200);
  EXPECT_EQ(encoded.find_first_of("\r\n"), std::string::npos);
  std::string back;
  ASSERT_TRUE(Base64Decode(encoded, back));
  EXPECT_EQ(back, p200);
}

TEST(Base64, DecoderSkipsLineBreaksAndAcceptsMissingPadding) {
  std::string out;
  // What an RFC 2045 encoder writes for 60 bytes: a line of 76 characters, CR LF, the rest.
  const std::string p60(60, 'k');
  // 60 bytes give 80 characters; CR LF after the 76th makes the wrapped form the decoder must
  // read.
  const std::string wrapped = Base64Encode(p60).insert(76, "\r\n");
  ASSERT_TRUE(Base64Decode(wrapped, out));
  EXPECT_EQ(out, p60);
  // A bare LF and a last group of three characters with no '=' still decode.
  ASSERT_TRUE(Base64Decode("Zm9v\nYmE", out));
  EXPECT_EQ(out, "fooba");
}

TEST(Base64, RefusesWhatNoEncoderWrites) {
  // Stray characters, inner spaces, inner padding, one or five leftover characters, wrong padding
  // and a marker-like prefix are refused, and the output is emptied each time.
  for (const char* bad : {"Zm9v!", "Zm 9v", "Zm=9v", "Z", "Zm9vY", "====", "Zg=", "Zg===", "!dp1:Zg=="}) {
    std::string out = "left over";
    EXPECT_FALSE(Base64Decode(bad, out)) << bad;
    EXPECT_TRUE(out.empty()) << bad;
  }
}

// The stored value must start with the marker, show neither the password nor its plain Base64,
// stay on one line and decode as kProtected.
TEST(StoredSecret, ProtectedValueRoundTripsAndHidesThePassword) {
  for (const std::string& password : {std::string("abcd"), std::string("岚翎pass\\word"), std::string(300, 'q')}) {
    std::string stored;
    ASSERT_TRUE(EncodeStoredSecret(password, stored));
    EXPECT_EQ(stored.rfind(kProtectedMarker, 0), 0u) << stored;
    EXPECT_EQ(stored.find(password), std::string::npos);
    EXPECT_EQ(stored.find(Base64Encode(password)), std::string::npos);
    EXPECT_EQ(stored.find_first_of("\r\n"), std::string::npos);
    std::string plain;
    EXPECT_EQ(DecodeStoredSecret(stored, plain), StoredSecretForm::kProtected);
    EXPECT_EQ(plain, password);
  }
}

TEST(StoredSecret, FormsAreTold) {
  std::string plain = "stale";
  EXPECT_EQ(DecodeStoredSecret("", plain), StoredSecretForm::kEmpty);
  EXPECT_TRUE(plain.empty());
  std::string stored;
  EXPECT_TRUE(EncodeStoredSecret("", stored));
  EXPECT_TRUE(stored.empty());

  // An older file's value: plain Base64, still read.
  EXPECT_EQ(DecodeStoredSecret("cGFzc3dvcmQ=", plain), StoredSecretForm::kPlain);
  EXPECT_EQ(plain, "password");

  EXPECT_EQ(DecodeStoredSecret("not base64!", plain), StoredSecretForm::kUnreadable);
  EXPECT_TRUE(plain.empty());
  EXPECT_EQ(DecodeStoredSecret(std::string(kProtectedMarker) + "Zm9vYmFy", plain),
            StoredSecretForm::kUnreadable);
  EXPECT_EQ(DecodeStoredSecret(std::string(kProtectedMarker) + "%%%", plain), StoredSecretForm::kUnreadable);
  // Far more than any sealed password: refused before it is decoded.
  EXPECT_EQ(DecodeStoredSecret(std::string(kProtectedMarker) + std::string(20000, 'A'), plain),
            StoredSecretForm::kUnreadable);
}

TEST(StoredSecret, DamagedValueIsUnreadable) {
  std::string stored;
  ASSERT_TRUE(EncodeStoredSecret("secret-pass", stored));
  std::string plain;
  // Cut short by a line that was too long for an older editor.
  EXPECT_EQ(DecodeStoredSecret(stored.substr(0, stored.size() - 8), plain), StoredSecretForm::kUnreadable);
  EXPECT_TRUE(plain.empty());
#ifndef _WIN32
  // One character changed inside the sealed bytes. (Wine's protection does not check every byte
  // of its blobs, so this case runs where the seal is ours.)
  const std::size_t at = stored.size() / 2;
  stored[at] = stored[at] == 'A' ? 'B' : 'A';
  EXPECT_EQ(DecodeStoredSecret(stored, plain), StoredSecretForm::kUnreadable);
  EXPECT_TRUE(plain.empty());
#endif
}

// kMaxSecretBlob bounds both directions; empty and short blobs are refused when unsealing.
TEST(Secrets, BlobLimitsAreChecked) {
  std::string blob;
  EXPECT_FALSE(platform::ProtectSecret(std::string(platform::kMaxSecretBlob + 1, 'x'), blob));
  std::string plain;
  EXPECT_FALSE(platform::UnprotectSecret(std::string(platform::kMaxSecretBlob + 1, 'x'), plain));
  EXPECT_FALSE(platform::UnprotectSecret("", plain));
  EXPECT_FALSE(platform::UnprotectSecret("short", plain));
}

#ifndef _WIN32
std::string KeyPath() { return std::string(std::getenv("XDG_CONFIG_HOME")) + "/kvex/secret.key"; }

// The key is made at 0600 in a 0700 folder; at 0644 decoding fails and encoding refuses to replace
// the key, and 0600 brings the first value back.
TEST(SecretsPosix, KeyFileIsPrivateAndRefusedWhenOthersCanReadIt) {
  std::string stored;
  ASSERT_TRUE(EncodeStoredSecret("first", stored));
  struct stat st{};
  ASSERT_EQ(::stat(KeyPath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat((std::string(std::getenv("XDG_CONFIG_HOME")) + "/kvex").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  ASSERT_EQ(::chmod(KeyPath().c_str(), 0644), 0);
  std::string plain;
  EXPECT_EQ(DecodeStoredSecret(stored, plain), StoredSecretForm::kUnreadable);
  std::string again;
  EXPECT_FALSE(EncodeStoredSecret("second", again));  // never replaced behind the user's back
  EXPECT_TRUE(again.empty());
  ASSERT_EQ(::chmod(KeyPath().c_str(), 0600), 0);
  EXPECT_EQ(DecodeStoredSecret(stored, plain), StoredSecretForm::kProtected);
  EXPECT_EQ(plain, "first");
}

// Once the key is removed, old values stay unreadable, and the next encode makes a new key whose
// values decode.
TEST(SecretsPosix, ValueSealedWithALostKeyIsUnreadableAndANewKeyIsMade) {
  std::string stored;
  ASSERT_TRUE(EncodeStoredSecret("before", stored));
  ASSERT_EQ(std::remove(KeyPath().c_str()), 0);
  std::string plain;
  EXPECT_EQ(DecodeStoredSecret(stored, plain), StoredSecretForm::kUnreadable);
  std::string fresh;
  ASSERT_TRUE(EncodeStoredSecret("after", fresh));
  EXPECT_EQ(DecodeStoredSecret(fresh, plain), StoredSecretForm::kProtected);
  EXPECT_EQ(plain, "after");
  EXPECT_EQ(DecodeStoredSecret(stored, plain), StoredSecretForm::kUnreadable);
}
#endif

}  // namespace
}  // namespace kv
