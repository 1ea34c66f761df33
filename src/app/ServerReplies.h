// Reading the login server's replies into the session: the version check, the handshake and the
// login. Everything here is outside input: numbers are checked, lists are bounded by the record's
// own limits, and addresses that a window would open are kept only when they are web or mail
// addresses.
//
// A list inside a field is split as net/ServerFields.h says (a run of separators counts as one, no
// part is empty). A list with fewer parts than its layout names, or whose part that must be a
// number is none, has lost a part somewhere and every later part sits one place early: it is
// refused whole (each function says what then stands in for it) rather than read shifted. Parts
// past the layout are ignored.
#pragma once

#include <string>

#include "app/Session.h"

namespace kv {

class CNetMsg;

// "http://" or "https://" (any case) followed by a host, with no blank or control character.
bool IsWebAddress(const std::string& text);
// A plain mail address (local part, '@', domain of letters, digits, '-' and '.'), with nothing
// that a mail program would read as a header or an attachment.
bool IsMailAddress(const std::string& text);

// Applies a version check reply (wire::VersionCheck). The connection values, when there are five,
// replace those of link from its next frame on. A refused bulletin keeps the one there was; a
// refused update-window list leaves the window's texts empty and its number 0.
void ApplyVersionReply(const CNetMsg& reply, VersionInfo& version, CMsgSocket* link);
// The update window's content for a reply of result wire::VersionCheck::kUpdateOffered, or of any
// other nonzero result (a required update).
UpdateOffer MakeUpdateOffer(const VersionInfo& version, int result);

// Applies a handshake reply (wire::Handshake); the answer token is checked by the caller. A refused
// list of web pages or of titles leaves every page or title empty.
void ApplyHandshakeReply(const CNetMsg& reply, HandshakeSettings& handshake);

// A station field: exactly wire::AccountLogin::kStationParts parts (load, name, address, port),
// the load and port decimal, the port 1 to 65535. False for anything else.
bool ParseStationEntry(const std::string& field, StationEntry& entry);
// Takes the values of a successful login reply (wire::AccountLogin): display name, login value,
// session ticket, maximum station load and the stations from wire::AccountLogin::kFirstStation on
// (fields that are no station are skipped).
void ApplyLoginReply(const CNetMsg& reply, LoginValues& values);

}  // namespace kv
