/*
 * Keeps the protocol values in two function-local statics. One is an unchanging built-in set made
 * once by MakeBuiltin. The other is a current set that starts as a copy of it; Current copies it
 * out and SetCurrent replaces it, both under one mutex. LoadOverride lays a record file over a
 * caller's set: the key table is parsed as a whole, then each settings key is parsed or checked on
 * its own, so valid keys take effect even when others are refused.
 */
#include "net/ProtocolConstants.h"

#include <mutex>
#include <utility>

#include "base/Number.h"
#include "base/StrList.h"
#include "storage/RecFile.h"

namespace kv {

namespace {

ProtocolConstants MakeBuiltin() {
  ProtocolConstants p;
  p.keyTable = {0x12, 0xF7, 0x16, 0x4A, 0xB6, 0x0D, 0xE1, 0x5D, 0x30, 0x78, 0x0E, 0x0A, 0xD1,
                0xE9, 0x27, 0xD5, 0xD9, 0xEF, 0x1A, 0xA0, 0x57, 0x8B, 0x9A, 0xB7, 0xDB, 0x14,
                0x06, 0x2E, 0x93, 0xC2, 0x11, 0xDC, 0x32, 0x74, 0x30, 0xE5, 0xFD, 0xDF, 0xDA,
                0x4E, 0xEB, 0xFC, 0x25, 0xFE, 0x8D, 0xB2, 0xD1, 0xD7, 0x7F, 0x8E, 0x9B, 0xCD,
                0x3F, 0x9C, 0x6B, 0x5C, 0x92, 0xF2, 0x57, 0x1E, 0x7F, 0x47, 0x49, 0x46};
  p.c0 = 0x5A;
  p.c1 = 0xA7;
  p.c2 = 0x3C;
  p.m1 = 0x4B;
  p.m2 = 0x56;
  p.clientToken = "KVEX-CLNT-HELLO";
  p.answerToken = "KVEX-SRV-WELCOM";
  // The login server of this machine's own station; a deployment names its servers in
  // kSettingsFile.
  p.loginHost = "localhost";
  p.altHost1 = "127.0.0.2";
  p.altHost2 = "127.0.0.3";
  return p;
}

// CurrentSet is reached only from Current and SetCurrent, both under this lock, so its first copy
// and every later read and write are serialized.
std::mutex& CurrentLock() {
  static std::mutex m;
  return m;
}

ProtocolConstants& CurrentSet() {
  static ProtocolConstants current = ProtocolConstants::Builtin();
  return current;
}

// A decimal number of 1 to 3 digits, nothing else (no sign, no blanks), within lo..hi.
bool ParseByte(const std::string& text, int lo, int hi, int& out) {
  long long v = 0;
  if (!ParseDecimal(text, NumberRule{lo, hi, false, false, 3}, v)) return false;
  out = static_cast<int>(v);
  return true;
}

// Every record line of the current section holds entries separated by spaces.
bool ReadKeyTable(const RecFile& file, std::vector<std::uint8_t>& out) {
  // Builds into a local table and moves it into out only when every entry is 1..255 and there are
  // 1 to kMaxKeyTable of them, so a refused table leaves out as it was. The size check comes
  // before each push: with 257 entries, the 257th finds 256 already stored and fails.
  std::vector<std::uint8_t> table;
  CStrList fields;
  for (int r = 0; r < file.RecordCount(); ++r) {
    file.GetRecordFields(r, fields);
    for (int f = 0; f < fields.Count(); ++f) {
      int v = 0;
      if (table.size() == ProtocolConstants::kMaxKeyTable || !ParseByte(fields.Get(f), 1, 255, v))
        return false;
      table.push_back(static_cast<std::uint8_t>(v));
    }
  }
  if (!ProtocolConstants::IsValidKeyTable(table)) return false;
  out = std::move(table);
  return true;
}

bool IsDottedIpv4(const std::string& text) {
  int parts = 0;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = text.find('.', start);
    const std::string part =
        text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    int v = 0;
    if (!ParseByte(part, 0, 255, v)) return false;
    ++parts;
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return parts == 4;
}

bool IsHostName(const std::string& text) {
  if (text.empty() || text.size() > 255) return false;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                    u == '.' || u == '-' || u == '_';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

const std::string& ProtocolConstants::LoginHostFor(int serverChoice) const {
  if (serverChoice == 1) return altHost1;
  if (serverChoice == 2) return altHost2;
  return loginHost;
}

bool ProtocolConstants::IsValidKeyTable(const std::vector<std::uint8_t>& table) {
  if (table.empty() || table.size() > kMaxKeyTable) return false;
  for (std::uint8_t b : table)
    if (b == 0) return false;
  return true;
}

const ProtocolConstants& ProtocolConstants::Builtin() {
  // Built on the first call and never changed afterwards.
  static const ProtocolConstants builtin = MakeBuiltin();
  return builtin;
}

ProtocolConstants ProtocolConstants::Current() {
  std::lock_guard<std::mutex> lock(CurrentLock());
  return CurrentSet();
}

bool ProtocolConstants::SetCurrent(const ProtocolConstants& values) {
  // Validated before the lock is taken, so a refused set never touches the current one.
  if (!IsValidKeyTable(values.keyTable)) return false;
  std::lock_guard<std::mutex> lock(CurrentLock());
  CurrentSet() = values;
  return true;
}


bool ProtocolConstants::LoadOverride(const std::string& path, ProtocolConstants& values,
                                     std::vector<std::string>* refused) {
  RecFile file;
  if (!file.Open(path)) return false;
  auto refuse = [&](const char* key) {
    if (refused) refused->push_back(key);
  };
  // A failing [keytable] section leaves values.keyTable unchanged, because ReadKeyTable assigns
  // only on success; a missing section is not refused.
  if (file.SelectSection(kKeyTableSection) && !ReadKeyTable(file, values.keyTable))
    refuse(kKeyTableSection);
  if (!file.SelectSection(kSettingsSection)) return true;

  std::string text;

  // Pointers to members let one loop find, trim, range-check and store all five bytes.
  const struct {
    const char* key;
    std::uint8_t ProtocolConstants::*member;
  } bytes[] = {{"c0", &ProtocolConstants::c0},
               {"c1", &ProtocolConstants::c1},
               {"c2", &ProtocolConstants::c2},
               {"m1", &ProtocolConstants::m1},
               {"m2", &ProtocolConstants::m2}};
  for (const auto& b : bytes) {
    if (file.FindKey(b.key, &text) < 0) continue;
    int v = 0;
    if (ParseByte(Trim(text), 0, 255, v))
      values.*b.member = static_cast<std::uint8_t>(v);
    else
      refuse(b.key);
  }

  if (file.FindKey("loginport", &text) >= 0) {
    long long port = 0;
    // Up to five digits within 1..65535, so 0 and 70000 are refused and the old port stays.
    if (ParseDecimal(Trim(text), NumberRule{1, 65535, false, false, 5}, port))
      values.loginPort = static_cast<int>(port);
    else
      refuse("loginport");
  }

  // Texts are checked and stored as FindKey returns them, without Trim, unlike the numbers above.
  const struct {
    const char* key;
    std::string ProtocolConstants::*member;
    bool (*valid)(const std::string&);
  } texts[] = {
      {"clienttoken", &ProtocolConstants::clientToken,
       [](const std::string& t) { return t.size() == kTokenLength; }},
      {"answertoken", &ProtocolConstants::answerToken,
       [](const std::string& t) { return t.size() == kTokenLength; }},
      {"loginhost", &ProtocolConstants::loginHost, IsHostName},
      {"althost1", &ProtocolConstants::altHost1, IsDottedIpv4},
      {"althost2", &ProtocolConstants::altHost2, IsDottedIpv4},
  };
  for (const auto& t : texts) {
    if (file.FindKey(t.key, &text) < 0) continue;
    if (t.valid(text))
      values.*t.member = text;
    else
      refuse(t.key);
  }
  return true;
}

}  // namespace kv
