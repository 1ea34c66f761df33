// Base64 (RFC 2045 alphabet with '=' padding) and the form in which passwords are kept in files.
//
// A password is never written as it is: it is sealed with the operating system's per-user
// protection (platform/Secrets.h) and the sealed bytes are Base64-encoded behind a marker. The
// marker starts with '!', which the Base64 alphabet does not have, so a stored value is either
// protected (marker) or an older plain Base64 value, never mistaken for the other. Older values
// still read; the next save writes them protected.
#pragma once

#include <string>

namespace kv {

// One line, without the CR LF that RFC 2045 puts after every 76 characters: stored values live on
// one key line, and a password of any length must survive saving.
std::string Base64Encode(const std::string& bytes);
// CR and LF are skipped; the padding may be missing. False (out empty) for any other character
// outside the alphabet, a '=' before the end, or a length no encoder makes.
bool Base64Decode(const std::string& text, std::string& out);

inline constexpr char kProtectedMarker[] = "!dp1:";

// The stored form of a password: empty for an empty password, else marker + Base64 of the sealed
// bytes. False (stored empty) when the protection is not available: the password is then not
// kept at all rather than kept readable.
bool EncodeStoredSecret(const std::string& plain, std::string& stored);

enum class StoredSecretForm {
  kEmpty,       // nothing stored
  kProtected,   // sealed for this user
  kPlain,       // an older plain Base64 value
  kUnreadable,  // damaged, sealed for another user or machine, or the key is gone
};

// The password of a stored value (empty unless the form is kProtected or kPlain).
StoredSecretForm DecodeStoredSecret(const std::string& stored, std::string& plain);

}  // namespace kv
