/*
 * Keeps the station's login accounts: a map from name to display name and Argon2 password hash,
 * loaded from and saved to a tab-separated text file, with each map access under mutex_. Put
 * validates an account and hashes its password. Verify copies the stored hash under the lock, then
 * checks the password outside it, at most two checks at a time, counted under slotMutex_ and
 * slotFree_. An unknown name is checked against a random dummy hash, so its check runs the same
 * hashing work as a known name's. StartCrypto must succeed before any hashing.
 */
#include "server/Accounts.h"

#include <sodium.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>

#include "base/StrList.h"
#include "platform/Platform.h"
#include "server/TextCodec.h"

namespace kv::station {

namespace {

constexpr std::size_t kMaxAccountsFile = 16 * 1024 * 1024;
// Each check takes the hash's memory limit, so this caps the memory that concurrent logins can
// claim.
constexpr int kConcurrentChecks = 2;

unsigned long long OpsLimit(HashCost cost) {
  // kMinimal picks libsodium's smallest costs; every other setting picks the interactive ones.
  return cost == HashCost::kMinimal ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
}
std::size_t MemLimit(HashCost cost) {
  return cost == HashCost::kMinimal ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
}

bool MakeHash(const std::string& password, HashCost cost, std::string& out) {
  char hash[crypto_pwhash_STRBYTES];
  // The string libsodium writes holds the algorithm, costs and salt together, so it is all that
  // needs storing.
  if (crypto_pwhash_str(hash, password.data(), password.size(), OpsLimit(cost), MemLimit(cost)) != 0)
    return false;
  out = hash;
  return true;
}

bool IsValidHash(const std::string& hash) {
  // It must fit the buffer libsodium's verification takes, start with $argon2 and pass IsCleanText
  // with tab and space given, so that it fits one tab-separated field.
  return hash.size() < crypto_pwhash_STRBYTES && hash.rfind("$argon2", 0) == 0 && IsCleanText(hash, "\t ");
}

}  // namespace

bool StartCrypto() { return sodium_init() >= 0; }

bool IsValidAccountName(const std::string& name) {
  // 4 to 12 ASCII letters, digits or _ . - @: "ab_1" passes, "ab" and "a b c" fail.
  if (name.size() < 4 || name.size() > 12) return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '.' || c == '-' || c == '@';
    if (!ok) return false;
  }
  return true;
}

bool IsValidPassword(const std::string& password) {
  // Lengths are in bytes, not characters.
  return password.size() >= 4 && password.size() <= 16;
}

bool IsValidDisplayName(const std::string& display) {
  return !display.empty() && display.size() <= 30 && IsCleanText(display, "\t");
}

AccountBook::AccountBook(HashCost cost) : cost_(cost) {}

bool AccountBook::Load(const std::string& path, std::string* error) {
  std::string bytes;
  // A missing file is an empty book, not an error, so the first account can be added before the
  // file exists.
  if (!platform::FileExists(path)) {
    std::lock_guard<std::mutex> lock(mutex_);
    accounts_.clear();
    return true;
  }
  if (!platform::ReadWholeFile(path, bytes, kMaxAccountsFile)) {
    if (error) *error = "cannot read the accounts file " + path;
    return false;
  }
  // Lines go into a local map that replaces accounts_ only at the end, so a bad line leaves the
  // accounts already held untouched.
  std::map<std::string, Account> loaded;
  const std::vector<std::string> lines = SplitTextLines(bytes);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.empty() || line[0] == '#') continue;
    const std::size_t tab1 = line.find('\t');
    // Two tabs are needed; everything after the second, tabs included, becomes the hash, which
    // IsValidHash then refuses.
    const std::size_t tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
    Account a;
    if (tab2 != std::string::npos) {
      a.name = line.substr(0, tab1);
      a.display = line.substr(tab1 + 1, tab2 - tab1 - 1);
      a.hash = line.substr(tab2 + 1);
    }
    if (tab2 == std::string::npos || !IsValidAccountName(a.name) || !IsValidDisplayName(a.display) ||
        !IsValidHash(a.hash)) {
      if (error) *error = path + ":" + std::to_string(i + 1) + ": not an account line (name, tab, display name, tab, hash)";
      return false;
    }
    // A name on several lines keeps its last line.
    loaded[a.name] = a;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  accounts_ = std::move(loaded);
  return true;
}

bool AccountBook::Save(const std::string& path, std::string* error) const {
  // Load skips this header line because it starts with #.
  std::string text = "# kvex-station accounts: name<TAB>display name (GBK)<TAB>password hash\n";
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& entry : accounts_) {
      const Account& a = entry.second;
      text += a.name + "\t" + a.display + "\t" + a.hash + "\n";
    }
  }
  if (!platform::WriteFileAtomic(path, text)) {
    if (error) *error = "cannot write the accounts file " + path;
    return false;
  }
  return true;
}

bool AccountBook::Put(const std::string& name, const std::string& display, const std::string& password,
                      std::string* error) {
  if (!IsValidAccountName(name)) {
    if (error) *error = "an account name is 4 to 12 letters, digits or _ . - @";
    return false;
  }
  if (!IsValidDisplayName(display)) {
    if (error) *error = "a display name is 1 to 30 bytes (GBK) without control characters or tabs";
    return false;
  }
  if (!IsValidPassword(password)) {
    if (error) *error = "a password is 4 to 16 bytes";
    return false;
  }
  Account a{name, display, std::string()};
  // Hashed before the lock is taken, so look-ups are not held up while it runs.
  if (!MakeHash(password, cost_, a.hash)) {
    if (error) *error = "hashing the password failed (out of memory?)";
    return false;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  // An existing name is overwritten.
  accounts_[name] = a;
  return true;
}

std::string AccountBook::DummyHash() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!dummyHash_.empty()) return dummyHash_;
  }
  // Made outside the lock: hashing takes long, and the lock guards every account look-up.
  unsigned char random[16];
  randombytes_buf(random, sizeof random);
  std::string made;
  // The hash of 16 random bytes; on failure the result is empty, which Verify turns into kFailed.
  if (!MakeHash(std::string(reinterpret_cast<char*>(random), sizeof random), cost_, made)) return std::string();
  std::lock_guard<std::mutex> lock(mutex_);
  // Two threads can both make a hash; the first one stored wins, so every caller gets the same
  // one.
  if (dummyHash_.empty()) dummyHash_ = made;
  return dummyHash_;
}

AccountBook::Check AccountBook::Verify(const std::string& name, const std::string& password,
                                       std::string* display) {
  std::string hash;
  bool known = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = accounts_.find(name);
    if (it != accounts_.end()) {
      known = true;
      hash = it->second.hash;
      if (display) *display = it->second.display;
    }
  }
  // An unknown name is checked against the dummy hash, so its check costs about as much as a wrong
  // password's.
  if (!known) hash = DummyHash();
  if (hash.empty()) return Check::kFailed;

  {
    std::unique_lock<std::mutex> lock(slotMutex_);
    // Blocks until fewer than two checks are running.
    slotFree_.wait(lock, [this] { return checksRunning_ < kConcurrentChecks; });
    ++checksRunning_;
  }
  const bool match = crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
  {
    std::lock_guard<std::mutex> lock(slotMutex_);
    --checksRunning_;
  }
  // Called after the lock is released; one waiter is woken because exactly one slot came free.
  slotFree_.notify_one();

  // For an unknown name the match result is dropped, but the check has still run.
  if (!known) return Check::kUnknownAccount;
  return match ? Check::kOk : Check::kWrongPassword;
}

std::size_t AccountBook::Size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return accounts_.size();
}

bool ReadPasswordLine(std::string& out) {
  termios saved{};
  // Echo is turned off only when stdin is a terminal whose settings could be read; piped input is
  // read as it is.
  const bool tty = ::isatty(STDIN_FILENO) == 1 && ::tcgetattr(STDIN_FILENO, &saved) == 0;
  if (tty) {
    termios quiet = saved;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  }
  std::string line;
  const bool got = static_cast<bool>(std::getline(std::cin, line));
  if (tty) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    // Enter was not echoed, so a newline ends the prompt line.
    std::fputc('\n', stderr);
  }
  if (!got) return false;
  // A trailing carriage return from CRLF input is dropped.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  out.swap(line);
  // After the swap, line holds what out held before, and that is wiped.
  sodium_memzero(&line[0], line.size());
  return true;
}

}  // namespace kv::station
