// Secrets kept in files (remembered passwords) are sealed with the operating system's per-user
// protection before they are written, so that the file alone does not give them away.
//
// Windows: the data protection API of the logged-on user (CryptProtectData).
// POSIX has no such per-user store. There a per-user key is kept in the file
// $XDG_CONFIG_HOME/kvex/secret.key (else $HOME/.config/kvex/secret.key), made on first use with
// permissions 0600 in a 0700 folder, and the secret is sealed with it (XSalsa20-Poly1305,
// libsodium's secretbox). That protects against the settings file being copied or read alone,
// not against someone who can read the user's own files; a key file that other users could read
// is refused.
#pragma once

#include <cstddef>
#include <string>

namespace kv::platform {

// Largest blob UnprotectSecret accepts; longer input is refused before anything is allocated.
constexpr std::size_t kMaxSecretBlob = 4096;

// Seals plain into blob (binary). False (blob empty) when the protection is not available.
bool ProtectSecret(const std::string& plain, std::string& blob);
// Opens a blob made by ProtectSecret for the same user. False (plain empty) for a blob that was
// damaged, made by another user or machine, or made with a key that is gone.
bool UnprotectSecret(const std::string& blob, std::string& plain);

}  // namespace kv::platform
