/*
 * Wraps the Windows data-protection API to turn a secret into an opaque blob and back, with the
 * key chosen by Windows for the current user. Each call's output buffer is owned by LocalBlob,
 * which wipes and frees it on every return path.
 */
#include <windows.h>
#include <wincrypt.h>
#include <dpapi.h>

#include "platform/Secrets.h"

namespace kv::platform {

namespace {

// Frees what the protection functions allocate, and wipes it first.
struct LocalBlob {
  DATA_BLOB blob{};
  ~LocalBlob() {
    if (blob.pbData) {
      SecureZeroMemory(blob.pbData, blob.cbData);
      LocalFree(blob.pbData);
    }
  }
};

}  // namespace

bool ProtectSecret(const std::string& plain, std::string& blob) {
  blob.clear();
  // Sizes above kMaxSecretBlob are refused before being cast to DWORD.
  if (plain.size() > kMaxSecretBlob) return false;
  DATA_BLOB in{static_cast<DWORD>(plain.size()),
               reinterpret_cast<BYTE*>(const_cast<char*>(plain.data()))};
  LocalBlob out;
  // CRYPTPROTECT_UI_FORBIDDEN makes the call fail instead of showing a prompt; the wide string is
  // a description stored in the blob.
  if (!CryptProtectData(&in, L"kvex", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out.blob))
    return false;
  blob.assign(reinterpret_cast<const char*>(out.blob.pbData), out.blob.cbData);
  return true;
}

bool UnprotectSecret(const std::string& blob, std::string& plain) {
  plain.clear();
  // An empty blob fails here without calling Windows.
  if (blob.empty() || blob.size() > kMaxSecretBlob) return false;
  DATA_BLOB in{static_cast<DWORD>(blob.size()),
               reinterpret_cast<BYTE*>(const_cast<char*>(blob.data()))};
  LocalBlob out;
  if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                          &out.blob))
    return false;
  plain.assign(reinterpret_cast<const char*>(out.blob.pbData), out.blob.cbData);
  return true;
}

}  // namespace kv::platform
