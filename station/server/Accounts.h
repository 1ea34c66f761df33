// The station's accounts: one line per account in a text file (GBK, like every file of the
// system): account name, a tab, the display name, a tab, and the password as a salted slow hash
// (libsodium's Argon2id string, which carries its own salt and cost). No password is ever kept in
// clear, in the file or in memory beyond the check of one login.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace kv::station {

// How much work each new hash costs. Interactive is libsodium's recommendation for logins;
// Minimal exists for tests and benchmarks that create many accounts.
enum class HashCost { kInteractive, kMinimal };

// False when libsodium cannot be started (nothing can be hashed or checked then).
bool StartCrypto();

// 4 to 12 bytes (the client's range) of letters, digits and "_.-@": what may stand in the file and
// in a log line. The client may send other bytes; such names simply match no account.
bool IsValidAccountName(const std::string& name);
// 4 to 16 bytes, as the client allows.
bool IsValidPassword(const std::string& password);
// 1 to 30 bytes of GBK text without control bytes or tabs.
bool IsValidDisplayName(const std::string& display);

struct Account {
  std::string name;
  std::string display;  // GBK
  std::string hash;     // crypto_pwhash_str form
};

// Loading, saving and checking. Thread-safe: logins check passwords concurrently.
class AccountBook {
 public:
  explicit AccountBook(HashCost cost = HashCost::kInteractive);

  // Reads the file; a missing file is an empty book. False with *error for an unreadable file or a
  // malformed line (the line number is named).
  bool Load(const std::string& path, std::string* error);
  // Writes every account to the file through a temporary file.
  bool Save(const std::string& path, std::string* error) const;

  // Adds the account, or replaces the display name and password of an existing one. False with
  // *error for an invalid name, display name or password, or when hashing fails.
  bool Put(const std::string& name, const std::string& display, const std::string& password,
           std::string* error);

  enum class Check { kOk, kUnknownAccount, kWrongPassword, kFailed };
  // Checks the password against the stored hash. An unknown account costs the same work as a
  // known one, so the answer time does not tell which accounts exist. At most two checks run at a
  // time (each holds a large block of memory); the others wait their turn.
  Check Verify(const std::string& name, const std::string& password, std::string* display);

  std::size_t Size() const;

 private:
  std::string DummyHash();

  const HashCost cost_;
  mutable std::mutex mutex_;
  std::map<std::string, Account> accounts_;
  std::string dummyHash_;

  std::mutex slotMutex_;
  std::condition_variable slotFree_;
  int checksRunning_ = 0;
};

// Reads one line (the password) from standard input without echoing it when that is a terminal.
// False at end of input.
bool ReadPasswordLine(std::string& out);

}  // namespace kv::station
