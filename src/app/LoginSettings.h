// The login settings: which login server to use and whether every connection goes through a
// SOCKS5 proxy. One record lives for the whole process; it is read from ini\login.cfg at start-up,
// edited by the network settings dialog and written back by whoever opened that dialog.
#pragma once

#include <string>

#include "net/NetSocket.h"

namespace kv {

struct DataPortTarget;
class MessageSink;

inline constexpr char kLoginSettingsFile[] = "ini\\login.cfg";

// Where the network settings dialog was opened from, which its two buttons say: at start-up after
// a failed connection ("重新连接" / "退  出"), or from the login dialog ("重新登陆" / "返  回").
enum class NetworkDialogMode { kAtStartup, kFromLogin };

struct LoginSettings {
  // A private local-network address: the usual place of an office's proxy, and never a host on
  // the internet that a fresh install would send a user name and password to.
  static constexpr const char* kDefaultProxyHost = "192.168.1.1";
  static constexpr int kDefaultProxyPort = 1080;

  // The receive bounds may be set from kReceiveBoundMinMs to kReceiveBoundMaxMs.
  static constexpr int kReceiveBoundMinMs = 1;
  static constexpr int kReceiveBoundMaxMs = 3600000;

  int serverChoice = 0;  // 0 the default login server, 1 and 2 the alternates
  bool useProxy = false;
  std::string proxyHost = kDefaultProxyHost;
  int proxyPort = kDefaultProxyPort;
  std::string proxyUser;
  std::string proxyPassword;  // plain in memory only
  // How long a server may leave the client waiting: without sending a byte, and for one whole
  // message (CNetSocket::SetReceiveLimits). The file keeps them in milliseconds under
  // "recvwaitms" and "recvmessagems"; a missing key or a value outside the bounds above gives
  // the default. They have no control in the network settings dialog.
  int receiveIdleMs = CNetSocket::kDefaultReceiveIdleMs;
  int receiveMessageMs = CNetSocket::kDefaultReceiveMessageMs;

  // Replaces every field by the file's values, the defaults standing in for a missing file or
  // key. A server choice outside 0 to 2 reads as 0. A stored password that cannot be opened
  // (sealed for another user, damaged) reads as empty.
  void Read(const std::string& path);

  // Writes the file from scratch: it then holds the section "login" with the six keys and
  // nothing else, but for a receive bound that differs from its default, which is kept too. The password is kept in its protected form (StoredSecret.h); when it cannot be
  // protected it is left out and the user is told through sink. Returns whether the file was
  // written; a failed write has told the user through sink and kept the old file.
  bool Save(const std::string& path, MessageSink* sink) const;

  // Sets what a connection takes from the settings: the proxy when the settings use one (before
  // every Connect: the socket forgets its proxy on close) and the receive bounds.
  void ApplyProxy(CNetSocket& socket) const;
  // The same for a connection made later from a target (a new trading day's data connection).
  void ApplyProxy(DataPortTarget& target) const;

  bool operator==(const LoginSettings& o) const;
  bool operator!=(const LoginSettings& o) const { return !(*this == o); }
};

// Told to the user when the password could not be protected and so was not saved.
inline constexpr char kSecretNotSavedText[] =
    "无法加密保存密码，密码未被保存，下次启动时需要重新输入。";

}  // namespace kv
