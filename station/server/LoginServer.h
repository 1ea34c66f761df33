// The login server: version check, handshake, login, code list with the warrant catalogue, hints
// with the login number and keep-alive (net/ServerFields.h), one client per thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "market/HqData.h"
#include "net/NetMsg.h"
#include "net/ProtocolConstants.h"
#include "net/ServerFields.h"
#include "server/Accounts.h"
#include "server/Log.h"
#include "server/LoginGuard.h"
#include "server/Sessions.h"
#include "server/TcpServer.h"

namespace kv::station {

// What the handshake and the version check give the client, and what each connection may take;
// fixed while the server runs.
struct LoginConfig {
  std::string versionText;             // the client version the station considers current
  std::vector<std::string> webPages;   // http:// or https:// addresses, wire::Handshake::WebPage
  std::string supportMail;
  int loginKeepAliveSec = 60;
  int pushKeepAliveSec = 60;
  int silenceLimitSec = 180;
  int maxLoad = 500;                   // the login reply's maximum station load
  std::vector<std::string> titles;     // wire::Handshake::Title (GBK)
  std::string notice;                  // login-dialog notice (GBK)
  std::vector<std::string> hints;      // initial hint lines, newest first (GBK)
  std::string bulletin;                // bulletin text (GBK)

  TcpServer::Limits limits;
  // The wait for a client's next request. The client keeps the connection alive only while its
  // dialogs are open; afterwards it loads the opening data (minutes on a slow machine) before its
  // hint request comes.
  int idleMs = 600000;
};

// One entry of the station list as the login reply gives it.
struct StationListing {
  int load = 0;
  std::string name;     // GBK, no comma
  std::string address;
  int port = 0;
};

// An update offered by the version check: its level is the reply's result (wire::VersionCheck::
// kUpdateOffered, kUpdateRequired, or kCurrent for none).
struct UpdateOffer {
  int level = 0;
  std::string version;
};

// The hints, newest first. A client gets the lines newer than its own newest.
class HintBoard {
 public:
  static constexpr std::size_t kMaxLines = 50;
  static constexpr std::size_t kMaxLine = 400;  // the client's hint file keeps lines of 511 bytes

  explicit HintBoard(std::vector<std::string> lines);
  // Adds a line at the top; false (nothing changed) for an empty, too long or unclean line.
  bool Add(const std::string& line);
  // The lines above newest (trimmed of spaces); every line when newest is empty or unknown.
  std::vector<std::string> NewerThan(const std::string& newest) const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

class LoginServer {
 public:
  struct Hooks {
    std::function<std::vector<StationListing>()> stations;
    std::function<void(const std::vector<EndedSession>&)> sessionsEnded;
  };

  LoginServer(LoginConfig config, const ProtocolConstants& proto, AccountBook& accounts, SessionTable& sessions,
              const std::vector<WarrantInfo>& catalogue, const std::vector<std::string>& codes, Hooks hooks,
              StationLog& log);
  ~LoginServer();

  bool Start(platform::SocketHandle bound, std::string* error);
  void Stop();
  int Port() const { return server_.Port(); }

  void SetUpdateOffer(const UpdateOffer& offer);
  // False for a text with control bytes or a backquote (the field separator of the bulletin).
  bool SetBulletin(const std::string& text);
  HintBoard& Hints() { return hints_; }

 private:
  struct ConnState;
  void Serve(ServerConnection& conn);
  bool Handle(ServerConnection& conn, ConnState& st, CNetMsg& msg);
  bool OnVersion(ServerConnection& conn, CNetMsg& msg);
  bool OnHandshake(ServerConnection& conn, ConnState& st, CNetMsg& msg);
  bool OnLogin(ServerConnection& conn, ConnState& st, CNetMsg& msg);
  bool OnCodes(ServerConnection& conn, ConnState& st);
  bool OnHints(ServerConnection& conn, ConnState& st, CNetMsg& msg);
  std::string BulletinField() const;
  // Counts a login refused before any password check; the counts go to the log once a second at
  // most, so that a flood of them is not a flood of lines.
  enum class QuickRefusal { kMalformed, kLocked, kBusy };
  void NoteQuickRefusal(QuickRefusal why);

  const LoginConfig config_;
  const ProtocolConstants proto_;
  AccountBook& accounts_;
  SessionTable& sessions_;
  const std::vector<WarrantInfo>& catalogue_;
  const std::string codeList_;
  Hooks hooks_;
  StationLog& log_;
  HintBoard hints_;
  LoginGuard guard_;
  TcpServer server_;

  mutable std::mutex mutex_;
  UpdateOffer offer_;
  std::string bulletin_;
  int quickRefusals_[3] = {0, 0, 0};  // by QuickRefusal
  std::chrono::steady_clock::time_point lastRefusalLog_;
};

}  // namespace kv::station
