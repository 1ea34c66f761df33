/*
 * Implements Base64 and the stored password form on top of platform/Secrets.h. EncodeStoredSecret
 * seals the password, Base64-encodes the sealed bytes and puts kProtectedMarker in front.
 * DecodeStoredSecret goes the other way: with the marker it bounds the size, decodes and unseals;
 * without it, the whole value is read as an older plain Base64 password. Each public function
 * clears its output first, so a failure leaves that output empty.
 */
#include "app/StoredSecret.h"

#include <cstdint>

#include "platform/Secrets.h"

namespace kv {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The 6-bit value of one alphabet character, or -1 for any other character, including '=' and the
// marker's '!'; the decoder handles '=' itself before calling this.
int Sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool StartsWith(const std::string& s, const char* prefix) {
  return s.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

}  // namespace

std::string Base64Encode(const std::string& bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Each full group of three bytes gives four characters; for example "abc" is 0x616263, which
  // splits into 24, 22, 9 and 35, giving "YWJj".
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t v = static_cast<std::uint8_t>(bytes[i]) << 16 |
                            static_cast<std::uint8_t>(bytes[i + 1]) << 8 |
                            static_cast<std::uint8_t>(bytes[i + 2]);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // One or two bytes are left over: "a" is 0x610000, which gives 24 and 16 and so "YQ==", while
  // two bytes give three characters and one '='.
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    std::uint32_t v = static_cast<std::uint8_t>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

bool Base64Decode(const std::string& text, std::string& out) {
  out.clear();
  std::string result;
  std::uint32_t acc = 0;
  int bits = 0;
  int sextets = 0;
  int padding = 0;
  for (char c : text) {
    if (c == '\r' || c == '\n') continue;
    if (c == '=') {
      ++padding;
      continue;
    }
    const int v = Sextet(c);
    if (v < 0 || padding > 0) return false;  // a foreign character, or data after the padding
    // acc collects sextets and bits counts those not yet emitted; once eight or more are held, the
    // top eight of them form the next byte. The high bits of acc that shift out are never read
    // again.
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    ++sextets;
    if (bits >= 8) {
      bits -= 8;
      result += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  // A last group of one sextet cannot come from any encoder; padding fills a group to four.
  const int tail = sextets % 4;
  // For example "YQ" (tail 2, no padding) decodes, "YQ==" decodes, but "YQ=" (2 + 1 is not a
  // multiple of 4) and "YQ===" are refused.
  if (tail == 1 || padding > 2 || (padding > 0 && (tail + padding) % 4 != 0)) return false;
  out.swap(result);
  return true;
}

bool EncodeStoredSecret(const std::string& plain, std::string& stored) {
  stored.clear();
  // The empty password stores the empty value, which DecodeStoredSecret reads back as kEmpty.
  if (plain.empty()) return true;
  std::string blob;
  if (!platform::ProtectSecret(plain, blob)) return false;
  stored = kProtectedMarker + Base64Encode(blob);
  return true;
}

StoredSecretForm DecodeStoredSecret(const std::string& stored, std::string& plain) {
  plain.clear();
  if (stored.empty()) return StoredSecretForm::kEmpty;
  if (StartsWith(stored, kProtectedMarker)) {
    const std::string encoded = stored.substr(std::char_traits<char>::length(kProtectedMarker));
    std::string blob;
    // Bound the decoded size before decoding: Base64 gives 3 bytes for every 4 characters.
    if (encoded.size() / 4 * 3 > platform::kMaxSecretBlob + 3 || !Base64Decode(encoded, blob) ||
        !platform::UnprotectSecret(blob, plain))
      return StoredSecretForm::kUnreadable;
    return StoredSecretForm::kProtected;
  }
  // No marker, so the value is treated as plain Base64; a marked value can never land here,
  // because '!' is not in the alphabet.
  if (!Base64Decode(stored, plain)) return StoredSecretForm::kUnreadable;
  return StoredSecretForm::kPlain;
}

}  // namespace kv
