// Reading the login server's replies into the session: the version check, the handshake and the
// login. Everything here is outside input: numbers are checked, lists are bounded by the record's
// own limits, and addresses that a window would open are kept only when they are web or mail
// addresses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/Session.h"

namespace kv {

class CNetMsg;

// Cuts text at every separator and keeps empty parts, so that positional lists keep their
// positions when an entry is empty. With maxParts > 0 the last part takes the rest of the text.
std::vector<std::string> SplitKeepingEmpty(const std::string& text, char separator,
                                           std::size_t maxParts = 0);

// A decimal integer: an optional sign and digits, nothing else, within 32 bits.
bool ParseDecimal(const std::string& text, int& out);
bool ParseDecimal64(const std::string& text, long long& out);

// "http://" or "https://" (any case) followed by a host, with no blank or control character.
bool IsWebAddress(const std::string& text);
// A plain mail address (local part, '@', domain of letters, digits, '-' and '.'), with nothing
// that a mail program would read as a header or an attachment.
bool IsMailAddress(const std::string& text);

// Applies a version check reply (kind 2). Field 15, when it holds five values, replaces the
// per-connection values of link from its next frame on.
void ApplyVersionReply(const CNetMsg& reply, VersionInfo& version, CMsgSocket* link);
// The update window's content for a reply of result 1 (or any other nonzero result).
UpdateOffer MakeUpdateOffer(const VersionInfo& version, int result);

// Applies a handshake reply (kind 5); the answer token is checked by the caller.
void ApplyHandshakeReply(const CNetMsg& reply, HandshakeSettings& handshake);

// A station field: exactly four comma-separated parts (load, name, address, port), the load and
// port decimal. False for anything else.
bool ParseStationEntry(const std::string& field, StationEntry& entry);
// Takes the values of a successful login reply (kind 6): name, real number, field 5, maximum
// station load and the stations of fields 12 and later (fields that are no station are skipped).
void ApplyLoginReply(const CNetMsg& reply, LoginValues& values);

}  // namespace kv
