// The values that the client and the service's servers must share to understand each other: the
// scramble key table, the frame header constants and markers, the handshake tokens, and where the
// login server is. They live here and nowhere else; the built-in set can be overridden from a
// settings file so that a deployment can change them without a new build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kv {

struct ProtocolConstants {
  // Frame keys are picked from this table; a zero entry would read as "frame not keyed yet".
  std::vector<std::uint8_t> keyTable;
  // Header constants C0, C1, C2 and markers M1, M2 in force when a connection opens.
  std::uint8_t c0 = 0;
  std::uint8_t c1 = 0;
  std::uint8_t c2 = 0;
  std::uint8_t m1 = 0;
  std::uint8_t m2 = 0;
  // Sent in the handshake, and expected back from the login server.
  std::string clientToken;
  std::string answerToken;
  // The login server: the default host (a name) and two alternates (IPv4 addresses).
  std::string loginHost;
  std::string altHost1;
  std::string altHost2;
  // The login server's TCP port, the same for the default host and the alternates.
  int loginPort = kLoginPort;

  static constexpr std::size_t kTokenLength = 15;
  static constexpr std::size_t kMaxKeyTable = 256;
  static constexpr int kLoginPort = 7381;
  // Where an installation overrides the built-in values (record-file format).
  static constexpr const char* kSettingsFile = "ini\\protocol.cfg";
  static constexpr const char* kSettingsSection = "protocol";
  static constexpr const char* kKeyTableSection = "keytable";

  // The host for a server choice of the login settings: 1 and 2 the alternates, anything else
  // the default host.
  const std::string& LoginHostFor(int serverChoice) const;

  static bool IsValidKeyTable(const std::vector<std::uint8_t>& table);

  // The values compiled into the program.
  static const ProtocolConstants& Builtin();
  // The set that new connections use: the built-in one until SetCurrent replaces it (start-up
  // does so once, after loading the settings file). A set with an invalid key table is refused.
  static ProtocolConstants Current();
  static bool SetCurrent(const ProtocolConstants& values);

  // Reads the override file at path (record-file format; a relative path is taken under the
  // program folder) on top of values. Section [keytable]: record lines of decimal entries 1..255
  // separated by spaces, 1 to kMaxKeyTable entries in all, read in order. Section [protocol]:
  // keys c0, c1, c2, m1, m2 (decimal 0..255), clienttoken, answertoken (kTokenLength bytes each),
  // loginhost (a host name or address), loginport (decimal 1..65535), althost1, althost2 (dotted
  // IPv4). What is missing keeps its value. A value that
  // is malformed or out of range is refused whole (the key table as one): the old value stays and
  // the key or section name is added to refused when given. False when the file is missing or
  // unreadable (nothing changes).
  //
  // Start-up: p = Builtin(); LoadOverride(kSettingsFile, p); SetCurrent(p);
  static bool LoadOverride(const std::string& path, ProtocolConstants& values,
                           std::vector<std::string>* refused = nullptr);
};

}  // namespace kv
