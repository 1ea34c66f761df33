#include "net/ProtocolConstants.h"

#include <mutex>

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
  // The service runs on this machine until a real deployment overrides these.
  p.loginHost = "localhost";
  p.altHost1 = "127.0.0.2";
  p.altHost2 = "127.0.0.3";
  return p;
}

std::mutex& CurrentLock() {
  static std::mutex m;
  return m;
}

ProtocolConstants& CurrentSet() {
  static ProtocolConstants current = ProtocolConstants::Builtin();
  return current;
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
  static const ProtocolConstants builtin = MakeBuiltin();
  return builtin;
}

ProtocolConstants ProtocolConstants::Current() {
  std::lock_guard<std::mutex> lock(CurrentLock());
  return CurrentSet();
}

bool ProtocolConstants::SetCurrent(const ProtocolConstants& values) {
  if (!IsValidKeyTable(values.keyTable)) return false;
  std::lock_guard<std::mutex> lock(CurrentLock());
  CurrentSet() = values;
  return true;
}

}  // namespace kv
