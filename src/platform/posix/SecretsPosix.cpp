#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/Secrets.h"

namespace kv::platform {

namespace {

constexpr std::size_t kKeySize = crypto_secretbox_KEYBYTES;
constexpr std::size_t kNonceSize = crypto_secretbox_NONCEBYTES;
constexpr std::size_t kMacSize = crypto_secretbox_MACBYTES;

// Zeroes the key when it goes out of scope.
struct Key {
  unsigned char bytes[kKeySize];
  Key() { sodium_memzero(bytes, sizeof bytes); }
  ~Key() { sodium_memzero(bytes, sizeof bytes); }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
};

std::string KeyFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/kvex";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.config/kvex";
  return std::string();
}

bool MakeFolder(const std::string& path, mode_t mode) {
  if (::mkdir(path.c_str(), mode) == 0) return true;
  if (errno != EEXIST) return false;
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder of the key, made with the parents that are missing. Only the last one is private.
bool MakeKeyFolder(const std::string& folder) {
  for (std::size_t pos = folder.find('/', 1); pos != std::string::npos; pos = folder.find('/', pos + 1))
    if (!MakeFolder(folder.substr(0, pos), 0700)) return false;
  return MakeFolder(folder, 0700);
}

bool ReadExact(int fd, unsigned char* out, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = ::read(fd, out + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    got += static_cast<std::size_t>(r);
  }
  unsigned char extra;
  return ::read(fd, &extra, 1) == 0;  // a key file holds the key and nothing else
}

bool WriteExact(int fd, const unsigned char* data, std::size_t n) {
  std::size_t put = 0;
  while (put < n) {
    const ssize_t r = ::write(fd, data + put, n - put);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    put += static_cast<std::size_t>(r);
  }
  return true;
}

// Reads the key; false when the file is missing, not the user's own, readable by others, or not
// exactly one key long.
bool ReadKey(const std::string& path, Key& key) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  struct stat st{};
  const bool trusted = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                       (st.st_mode & 077) == 0;
  const bool ok = trusted && ReadExact(fd, key.bytes, kKeySize);
  ::close(fd);
  return ok;
}

// Makes a new key file, unless another process made one first: the key is written to a private
// temporary file and linked to its name, which fails when the name exists. Either way the key
// in the file is then read.
bool ReadOrMakeKey(Key& key) {
  const std::string folder = KeyFolder();
  if (folder.empty()) return false;
  const std::string path = folder + "/secret.key";
  if (ReadKey(path, key)) return true;
  if (::access(path.c_str(), F_OK) == 0 || !MakeKeyFolder(folder)) return false;

  std::string temp = folder + "/secret.key.XXXXXX";
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());  // created 0600
  if (fd < 0) return false;
  Key fresh;
  randombytes_buf(fresh.bytes, kKeySize);
  const bool written = ::fchmod(fd, 0600) == 0 && WriteExact(fd, fresh.bytes, kKeySize) && ::fsync(fd) == 0;
  ::close(fd);
  if (written) ::link(name.data(), path.c_str());  // EEXIST: another process won, use its key
  ::unlink(name.data());
  return ReadKey(path, key);
}

}  // namespace

bool ProtectSecret(const std::string& plain, std::string& blob) {
  blob.clear();
  if (sodium_init() < 0 || plain.size() > kMaxSecretBlob - kNonceSize - kMacSize) return false;
  Key key;
  if (!ReadOrMakeKey(key)) return false;
  std::vector<unsigned char> out(kNonceSize + kMacSize + plain.size());
  randombytes_buf(out.data(), kNonceSize);
  if (crypto_secretbox_easy(out.data() + kNonceSize,
                            reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
                            out.data(), key.bytes) != 0)
    return false;
  blob.assign(reinterpret_cast<const char*>(out.data()), out.size());
  return true;
}

bool UnprotectSecret(const std::string& blob, std::string& plain) {
  plain.clear();
  if (sodium_init() < 0 || blob.size() < kNonceSize + kMacSize || blob.size() > kMaxSecretBlob)
    return false;
  Key key;
  if (!ReadKey(KeyFolder() + "/secret.key", key)) return false;
  const auto* in = reinterpret_cast<const unsigned char*>(blob.data());
  std::vector<unsigned char> out(blob.size() - kNonceSize - kMacSize);
  if (crypto_secretbox_open_easy(out.data(), in + kNonceSize, blob.size() - kNonceSize, in,
                                 key.bytes) != 0)
    return false;
  plain.assign(reinterpret_cast<const char*>(out.data()), out.size());
  sodium_memzero(out.data(), out.size());
  return true;
}

}  // namespace kv::platform
