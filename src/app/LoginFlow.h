// What the login dialog and the station selection dialog do, without their windows: the
// keep-alive of the login connection on their timers, the automatic-login countdown, the login
// exchange and its answers, the remembered accounts and password, the station list with its
// order, skip option and load limit, and the connection to the chosen station. The dialogs draw
// these models and forward the user's input to them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/Session.h"

namespace kv {

class MessageSink;
class ProgressSink;

// The clock the keep-alive is timed by and the sleep of the refusal wait; tests replace both.
struct FlowTiming {
  std::function<void(int ms)> sleep;
  std::function<std::uint32_t()> nowMs;  // wraps like a tick count
  static FlowTiming System();
};

// Every refusal in the two dialogs comes after a pseudo-random wait of 200 to 1199 ms, which
// slows down repeated guessing.
constexpr int kRefusalWaitMinMs = 200;
constexpr int kRefusalWaitMaxMs = 1199;
void RefusalWait(const FlowTiming& timing);

inline constexpr char kConnectionLostText[] =
    "与服务器的连接已经断开，请检查本地网络或向客服人员反应情况！";
// One timer tick's keep-alive of the login connection: when the handshake's interval has passed
// since the last one, the time is noted and a record of kind wire::kKeepAliveKind is exchanged. False only when
// that exchange failed; the client is then told to quit with kConnectionLostText.
bool KeepLoginAlive(ClientSession& session, const FlowTiming& timing);

// What a dialog timer asks of its window.
enum class TimerAction {
  kNone,
  kStatusChanged,  // redraw the status line
  kLoginNow,       // the countdown ran out: post the OK command
  kQuit,           // the connection is gone: end the dialog without OK (the exit is set)
};

// The login dialog (IDD_LOGIN).
class LoginFlow {
 public:
  static constexpr int kTimerId = 9;
  static constexpr int kTimerMs = 800;
  static constexpr int kCountdownStart = 4;
  static constexpr int kMaxAccounts = 4;
  static constexpr std::size_t kMinAccount = 4, kMaxAccount = 12;
  static constexpr std::size_t kMinPassword = 4, kMaxPassword = 16;

  // The control values kept in the dialog's form file: the account list (IDC_LOGIN_ACCOUNT),
  // "自动登陆" (IDC_LOGIN_AUTO), the skip option (IDC_LOGIN_SKIP) and the remembered password
  // (the hidden edit IDC_LOGIN_REMEMBERED, in its stored form). The dialog restores them into
  // form() before Open and saves them from it afterwards.
  struct Form {
    std::vector<std::string> accounts;
    bool autoLogin = false;
    bool skipStations = false;
    std::string rememberedPassword;
  };

  enum class Outcome {
    kLoggedIn,        // end the dialog with OK
    kBadAccount,      // wrong length: show text, focus the account list
    kBadPassword,     // wrong length: show text, empty the password and focus it
    kRefusedAccount,  // wire::AccountLogin::kBadAccount: show text, select the account text and focus it
    kRefusedPassword, // wire::AccountLogin::kBadPassword: show text, empty the password and focus it
    kRefused,         // wire::AccountLogin::kRefused: show text
    kEnd,             // result -1 or -2: the exit message is set; end the dialog with Cancel
    kNothing,         // any other result
  };
  struct Answer {
    Outcome outcome = Outcome::kNothing;
    std::string text;  // for a warning box titled "岚翎权证"
  };

  LoginFlow(ClientSession& session, const FlowTiming& timing);

  Form& form() { return form_; }
  const Form& form() const { return form_; }

  // Opening: with "自动登陆" checked and a remembered password that opens to a non-empty text,
  // that password goes into the password edit and the countdown starts (the account list, the
  // password edit, the forgotten-password link and the network settings button are disabled
  // while it runs); otherwise "自动登陆" is unchecked. The keep-alive clock starts now.
  void Open();
  // The password to put into the password edit on opening (empty: leave the edit empty).
  const std::string& OpeningPassword() const { return openingPassword_; }
  bool CountingDown() const { return countdown_ >= 0; }
  int Countdown() const { return countdown_; }
  const std::string& Status() const { return status_; }
  const std::string& Caption() const { return session_.handshake.loginTitle; }
  // The notice, the bulletin and the web pages the dialog shows and opens.
  const ClientSession& Session() const { return session_; }

  // The timer kTimerId: the login connection's keep-alive and the countdown.
  TimerAction OnTimer();
  // "自动登陆" clicked while the countdown runs: it stops and the status line empties.
  void StopCountdown();

  // OK with the texts of the account list and the password edit.
  Answer Login(const std::string& account, const std::string& password);

  // The network settings dialog (mode 1) ended with OK, its input already in the session's
  // settings: ini\login.cfg is saved and the client will restart through the updater. The login
  // dialog then ends without OK.
  void NetworkSettingsAccepted(MessageSink* sink);

 private:
  void RememberAccount(const std::string& account);

  ClientSession& session_;
  FlowTiming timing_;
  Form form_;
  std::string openingPassword_;
  int countdown_ = -1;
  std::string status_;
};

// The station selection dialog (IDD_SITE) and its list CSiteListCtrl.
class StationFlow {
 public:
  static constexpr int kTimerId = 14;
  static constexpr int kTimerMs = 1000;

  struct Column {
    const char* title;
    int width;
    enum Align { kLeft, kCentre } align;
  };
  static const Column kColumns[3];

  enum class Outcome {
    kConnected,      // end the dialog with OK: the station data connection is open
    kNoSelection,    // show text
    kOverLoad,       // show text
    kConnectFailed,  // show text (the connection's failure); the dialog stays
  };
  struct Answer {
    Outcome outcome = Outcome::kNoSelection;
    std::string text;  // for a warning box titled "岚翎权证"
  };

  StationFlow(ClientSession& session, ProgressSink& progress, const FlowTiming& timing);

  // Opening: the rows are the login reply's stations sorted by load plus delay; the row named
  // savedName (the hidden edit IDC_SITE_LAST) is selected, if any.
  void Open(const std::string& savedName);
  const std::vector<StationEntry>& Rows() const { return rows_; }
  int Selected() const { return selected_; }
  void Select(int row);  // -1 or out of range: none
  // The caption: the station selection title with the account.
  const std::string& Caption() const { return session_.handshake.stationTitle; }
  const ClientSession& Session() const { return session_; }
  // When shown: the skip option was checked at login and a row is selected, so OK is posted.
  bool ChooseAtOnce() const;
  // Column 0 the name, 1 the load in decimal, 2 the delay (empty while it is not measured).
  std::string CellText(int row, int column) const;

  // The timer kTimerId: the login connection's keep-alive.
  TimerAction OnTimer();

  // OK (or a double click on a row) with the current selection.
  Answer Choose();

  // Closing: the name to keep in the hidden edit IDC_SITE_LAST (empty when no row is selected).
  std::string SelectedName() const;

  // The exchange sort of the list: for each position, every later entry whose load plus delay is
  // smaller is swapped into it.
  static void SortStations(std::vector<StationEntry>& rows);

 private:
  ClientSession& session_;
  ProgressSink& progress_;
  FlowTiming timing_;
  std::vector<StationEntry> rows_;
  int selected_ = -1;
};

inline constexpr char kNoStationText[] = "请至少选择一个权证主站登陆！";
inline constexpr char kStationFullText[] = "登陆人数超限，请选择其它主站登陆！";

}  // namespace kv
