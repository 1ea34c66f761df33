/*
 * Loads and saves the login settings record in the "login" section of a RecFile, and passes its
 * receive bounds and optional SOCKS5 proxy to a socket or a data-port target. Read resets every
 * field first, so a key the file lacks gets its default rather than the previous value. Save
 * builds a new file instead of editing the old one. The proxy password crosses the file only
 * through EncodeStoredSecret and DecodeStoredSecret.
 */
#include "app/LoginSettings.h"

#include "app/StoredSecret.h"
#include "feed/OpeningData.h"
#include "net/NetSocket.h"
#include "storage/RecFile.h"

namespace kv {

namespace {

constexpr char kSection[] = "login";
constexpr char kKeyServer[] = "loginserver";
constexpr char kKeyUseProxy[] = "useproxy";
constexpr char kKeyProxyHost[] = "proxyaddr";
constexpr char kKeyProxyPort[] = "proxyport";
constexpr char kKeyProxyUser[] = "proxyuser";
constexpr char kKeyProxyPassword[] = "proxypword";
constexpr char kKeyReceiveIdle[] = "recvwaitms";
constexpr char kKeyReceiveMessage[] = "recvmessagems";

// A value outside 1 to 3600000 ms falls back to def: 0 or 5000000 gives the default, and 3600000
// is kept.
int ReceiveBound(const RecFile& file, const char* key, int def) {
  const int v = file.GetInt(key, def);
  return v >= LoginSettings::kReceiveBoundMinMs && v <= LoginSettings::kReceiveBoundMaxMs ? v : def;
}

}  // namespace

void LoginSettings::Read(const std::string& path) {
  *this = LoginSettings();
  RecFile file;
  file.Open(path);  // a missing file leaves the defaults
  file.SelectSection(kSection, true);
  serverChoice = file.GetInt(kKeyServer, serverChoice);
  // A stored 3 or -1 reads as 0, the default server.
  if (serverChoice < 0 || serverChoice > 2) serverChoice = 0;
  useProxy = file.GetBool(kKeyUseProxy, useProxy) != 0;
  proxyHost = file.GetString(kKeyProxyHost, proxyHost);
  proxyPort = file.GetInt(kKeyProxyPort, proxyPort);
  proxyUser = file.GetString(kKeyProxyUser, proxyUser);
  // The default here is empty rather than the current proxyPassword, so a missing key yields no
  // password to decode.
  DecodeStoredSecret(file.GetString(kKeyProxyPassword, std::string()), proxyPassword);
  receiveIdleMs = ReceiveBound(file, kKeyReceiveIdle, receiveIdleMs);
  receiveMessageMs = ReceiveBound(file, kKeyReceiveMessage, receiveMessageMs);
}

bool LoginSettings::Save(const std::string& path, MessageSink* sink) const {
  std::string stored;
  bool sealed = EncodeStoredSecret(proxyPassword, stored);
  // A key line holds at most one text line of the file; a value cut short could never be opened.
  if (sizeof kKeyProxyPassword - 1 + 3 + stored.size() > static_cast<std::size_t>(CStrList::kMaxLineLength)) {
    stored.clear();
    sealed = false;
  }
  RecFile file(sink);
  file.SelectSection(kSection, true);
  file.SetInt(kKeyServer, serverChoice);
  file.SetBool(kKeyUseProxy, useProxy);
  file.SetString(kKeyProxyHost, proxyHost);
  file.SetInt(kKeyProxyPort, proxyPort);
  file.SetString(kKeyProxyUser, proxyUser);
  file.SetString(kKeyProxyPassword, stored);
  // The receive bounds are written only when they differ from their defaults, so a default record
  // has exactly six keys.
  if (receiveIdleMs != CNetSocket::kDefaultReceiveIdleMs) file.SetInt(kKeyReceiveIdle, receiveIdleMs);
  if (receiveMessageMs != CNetSocket::kDefaultReceiveMessageMs) file.SetInt(kKeyReceiveMessage, receiveMessageMs);
  const bool written = file.Save(path) == 1;
  // The warning comes only after a successful write, and only when a sink was given.
  if (written && !sealed && sink) sink->ShowMessage(kSecretNotSavedText, kMessageCaption, MsgIcon::Warning);
  return written;
}

void LoginSettings::ApplyProxy(CNetSocket& socket) const {
  socket.SetReceiveLimits(receiveIdleMs, receiveMessageMs);
  // The receive limits are always set; the proxy is set only when useProxy is on, and its type is
  // always SOCKS5.
  if (useProxy) socket.SetProxy(kProxySocks5, proxyHost, proxyPort, proxyUser, proxyPassword);
}

void LoginSettings::ApplyProxy(DataPortTarget& target) const {
  target.receiveIdleMs = receiveIdleMs;
  target.receiveMessageMs = receiveMessageMs;
  // When useProxy is off, the target's proxy fields are left as they were.
  if (!useProxy) return;
  target.proxyKind = kProxySocks5;
  target.proxyHost = proxyHost;
  target.proxyPort = proxyPort;
  target.proxyUser = proxyUser;
  target.proxyPassword = proxyPassword;
}

bool LoginSettings::operator==(const LoginSettings& o) const {
  // The plain password is compared too, so changing only the password makes the records unequal.
  return serverChoice == o.serverChoice && useProxy == o.useProxy && proxyHost == o.proxyHost &&
         proxyPort == o.proxyPort && proxyUser == o.proxyUser && proxyPassword == o.proxyPassword &&
         receiveIdleMs == o.receiveIdleMs && receiveMessageMs == o.receiveMessageMs;
}

}  // namespace kv
