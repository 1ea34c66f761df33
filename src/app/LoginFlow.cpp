/*
 * Drives the login dialog and the station selection dialog as window-free models over one shared
 * ClientSession. Both dialogs' timers call KeepLoginAlive, which times its exchanges by the
 * session's lastKeepAliveMs and the handshake interval, so Open must restart that clock before the
 * first tick. LoginFlow::Open arms the automatic-login countdown from the form's remembered
 * password, and OnTimer counts it down to kLoginNow. Login checks lengths, exchanges an
 * AccountLogin record on the login link and fills the session's account. StationFlow then copies
 * that account's stations and sorts them, and Choose opens the station link and records the chosen
 * station in the session.
 */
#include "app/LoginFlow.h"

#include <algorithm>
#include <utility>

#include "app/ServerReplies.h"
#include "app/StoredSecret.h"
#include "app/UpdaterCommands.h"
#include "base/Progress.h"
#include "net/NetMsg.h"
#include "net/ServerFields.h"
#include "platform/Platform.h"
#include "platform/Random.h"

namespace kv {

FlowTiming FlowTiming::System() {
  FlowTiming t;
  t.sleep = [](int ms) { platform::SleepMs(ms); };
  t.nowMs = [] { return platform::TickMs(); };
  return t;
}

void RefusalWait(const FlowTiming& timing) {
  // With FlowTiming::System this blocks the calling thread for the whole wait; a test timing can
  // make it return at once.
  timing.sleep(RandomBetween(kRefusalWaitMinMs, kRefusalWaitMaxMs));
}

bool KeepLoginAlive(ClientSession& session, const FlowTiming& timing) {
  // Unsigned subtraction survives the tick count wrapping: with last 0xFFFFFF00 and now 0x100 the
  // difference is 0x200, which is 512 ms. An interval of 0 seconds makes every tick exchange a
  // record.
  const std::uint32_t now = timing.nowMs();
  const std::uint32_t interval = static_cast<std::uint32_t>(session.handshake.loginKeepAliveSec) * 1000u;
  if (now - session.lastKeepAliveMs < interval) return true;
  session.lastKeepAliveMs = now;
  CNetMsg msg(wire::kKeepAliveKind);
  // Only -2 counts as a lost connection. Any other result, -1 included, keeps the dialog running,
  // and the reply is received into the same msg.
  if (session.loginLink.SendMsg(msg) == -2) return false;
  return session.loginLink.RecvMsg(msg) != -2;
}

// ---- Login dialog ------------------------------------------------------------------------------

LoginFlow::LoginFlow(ClientSession& session, const FlowTiming& timing)
    : session_(session), timing_(timing) {}

void LoginFlow::Open() {
  status_.clear();
  openingPassword_.clear();
  countdown_ = -1;
  std::string remembered;
  // When the decoded text is empty, autoLogin is switched off in the form as well, so the saved
  // form stops asking for automatic login.
  DecodeStoredSecret(form_.rememberedPassword, remembered);
  if (form_.autoLogin && !remembered.empty()) {
    openingPassword_ = std::move(remembered);
    countdown_ = kCountdownStart;
  } else {
    form_.autoLogin = false;
  }
  // The first keep-alive exchange therefore comes one full interval after opening, not on the
  // first tick.
  session_.lastKeepAliveMs = timing_.nowMs();
}

TimerAction LoginFlow::OnTimer() {
  // The keep-alive runs before the countdown, so a lost connection ends the dialog even on the
  // tick that would have logged in.
  if (!KeepLoginAlive(session_, timing_)) {
    session_.exit.QuitWithMessage(session_.paths, kConnectionLostText);
    return TimerAction::kQuit;
  }
  if (countdown_ < 0) return TimerAction::kNone;
  // Trace from 4: three ticks show 3, 2 and 1 with kStatusChanged. The fourth tick sees was == 1,
  // leaves 0 and returns kLoginNow. The fifth takes 0 to -1 and returns kNone, and after that the
  // countdown stays stopped.
  const int was = countdown_--;
  if (was == 1) return TimerAction::kLoginNow;
  if (countdown_ < 1) return TimerAction::kNone;  // OK is already on its way
  status_ = std::to_string(countdown_) + "秒后自动登陆...";
  return TimerAction::kStatusChanged;
}

void LoginFlow::StopCountdown() {
  countdown_ = -1;
  status_.clear();
}

LoginFlow::Answer LoginFlow::Login(const std::string& account, const std::string& password) {
  // Stopping first means a timer tick during the exchange returns kNone and cannot post a second
  // OK.
  StopCountdown();
  Answer answer;
  // Sizes are in bytes: an account of 4 to 12 bytes and a password of 4 to 16 pass. A local
  // refusal waits like a server refusal does.
  if (account.size() < kMinAccount || account.size() > kMaxAccount) {
    RefusalWait(timing_);
    answer.outcome = Outcome::kBadAccount;
    answer.text = session_.handshake.Text(wire::Handshake::kAccountLengthText);
    return answer;
  }
  if (password.size() < kMinPassword || password.size() > kMaxPassword) {
    RefusalWait(timing_);
    answer.outcome = Outcome::kBadPassword;
    answer.text = session_.handshake.Text(wire::Handshake::kPasswordLengthText);
    return answer;
  }

  using wire::AccountLogin;
  CNetMsg msg(AccountLogin::kKind);
  msg.Resize(AccountLogin::kRequestFields);
  msg.Set(AccountLogin::kAccount, account);
  msg.Set(AccountLogin::kPassword, password);
  // A failed send skips the receive, and its result goes straight into the switch below.
  int result = session_.loginLink.SendMsg(msg);
  if (result == 0) result = session_.loginLink.RecvMsg(msg);

  switch (result) {
    case AccountLogin::kLoggedIn:
      // The skip choice is copied into the account here, and StationFlow::ChooseAtOnce reads it
      // there.
      ApplyLoginReply(msg, session_.account);
      session_.account.skipStationPage = form_.skipStations;
      RememberAccount(account);
      // Only a password the user wants remembered is kept, and only in its protected form.
      if (!form_.autoLogin || !EncodeStoredSecret(password, form_.rememberedPassword))
        form_.rememberedPassword.clear();
      answer.outcome = Outcome::kLoggedIn;
      return answer;
    case AccountLogin::kBadAccount:
    case AccountLogin::kBadPassword:
    case AccountLogin::kRefused:
      RefusalWait(timing_);
      // The refusal text is the server's own, taken from the reply record.
      answer.outcome = result == AccountLogin::kBadAccount    ? Outcome::kRefusedAccount
                       : result == AccountLogin::kBadPassword ? Outcome::kRefusedPassword
                                                              : Outcome::kRefused;
      answer.text = msg.text;
      return answer;
    case -1:
    case -2:
      // Both link failures end the dialog, and the reply record's text becomes the session's exit
      // message.
      session_.exit.message = msg.text;
      answer.outcome = Outcome::kEnd;
      return answer;
    default:
      // Any other result gives kNothing with an empty text.
      return answer;
  }
}

// Most recent first, with no duplicates, at most kMaxAccounts. Logging in as c with [b,a,c,d]
// gives [c,b,a,d]. A new e gives [e,b,a,c,d], which is cut to [e,b,a,c].
void LoginFlow::RememberAccount(const std::string& account) {
  auto& list = form_.accounts;
  list.erase(std::remove(list.begin(), list.end(), account), list.end());
  list.insert(list.begin(), account);
  if (list.size() > static_cast<std::size_t>(kMaxAccounts)) list.resize(kMaxAccounts);
}

void LoginFlow::NetworkSettingsAccepted(MessageSink* sink) {
  session_.settings.Save(session_.paths.File(kLoginSettingsFile), sink);
  session_.exit.command = RestartCommandLine(session_.paths);
}

// ---- Station selection dialog ------------------------------------------------------------------

const StationFlow::Column StationFlow::kColumns[3] = {
    {"主站名称", 114, Column::kLeft},
    {"负荷", 38, Column::kCentre},
    {"延时", 38, Column::kCentre},
};

StationFlow::StationFlow(ClientSession& session, ProgressSink& progress, const FlowTiming& timing)
    : session_(session), progress_(progress), timing_(timing) {}

// The order is not stable, and rows with equal sums may change order. The sums are taken in long
// long so large loads and delays cannot overflow int. Example: sums 15, 23, 10 end as 10, 15, 23.
void StationFlow::SortStations(std::vector<StationEntry>& rows) {
  for (std::size_t i = 0; i < rows.size(); ++i)
    for (std::size_t j = i + 1; j < rows.size(); ++j)
      if (static_cast<long long>(rows[j].load) + rows[j].delay <
          static_cast<long long>(rows[i].load) + rows[i].delay)
        std::swap(rows[i], rows[j]);
}

// selected_ is reset before the rows can change, so it never indexes past the new rows. An empty
// savedName selects nothing, and among equal names the first row wins.
void StationFlow::Open(const std::string& savedName) {
  rows_ = session_.account.stations;
  SortStations(rows_);
  selected_ = -1;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (!savedName.empty() && rows_[i].name == savedName) {
      selected_ = static_cast<int>(i);
      break;
    }
  }
}

void StationFlow::Select(int row) {
  // Clamping to -1 keeps Choose and SelectedName from indexing outside rows_.
  selected_ = row >= 0 && row < static_cast<int>(rows_.size()) ? row : -1;
}

bool StationFlow::ChooseAtOnce() const { return session_.account.skipStationPage && selected_ >= 0; }

std::string StationFlow::CellText(int row, int column) const {
  if (row < 0 || row >= static_cast<int>(rows_.size())) return std::string();
  const StationEntry& e = rows_[static_cast<std::size_t>(row)];
  switch (column) {
    case 0:
      return e.name;
    case 1:
      return std::to_string(e.load);
    case 2:
      return e.delay == StationEntry::kUnmeasuredDelay ? std::string() : std::to_string(e.delay);
    default:
      return std::string();
  }
}

TimerAction StationFlow::OnTimer() {
  if (KeepLoginAlive(session_, timing_)) return TimerAction::kNone;
  session_.exit.QuitWithMessage(session_.paths, kConnectionLostText);
  return TimerAction::kQuit;
}

StationFlow::Answer StationFlow::Choose() {
  Answer answer;
  if (selected_ < 0) {
    RefusalWait(timing_);
    answer.outcome = Outcome::kNoSelection;
    answer.text = kNoStationText;
    return answer;
  }
  const StationEntry& station = rows_[static_cast<std::size_t>(selected_)];
  // A load equal to the limit is allowed: with a limit of 500, a load of 500 passes and 501 is
  // refused.
  if (station.load > session_.account.maxStationLoad) {
    RefusalWait(timing_);
    answer.outcome = Outcome::kOverLoad;
    answer.text = kStationFullText;
    return answer;
  }

  // On success the progress stays shown at position 1 of 4; only the failure path hides it.
  progress_.SetRange(4);
  progress_.SetText("正在连接<" + station.name + ">...");
  progress_.SetPos(1);
  CMsgSocket& link = session_.stationLink;
  link.Close();  // a connection left from an earlier choice is not reused
  // The proxy and receive limits are applied after Close, so the new connection gets them.
  session_.settings.ApplyProxy(link);
  std::string error;
  if (link.Connect(station.host, station.port, kConnTcp, error) != 0) {
    link.Close();
    progress_.Hide();
    answer.outcome = Outcome::kConnectFailed;
    answer.text = error;
    return answer;
  }
  // The entry is copied into the session, so a later Open that refills rows_ does not change it.
  session_.chosenStation = station;
  session_.stationChosen = true;
  answer.outcome = Outcome::kConnected;
  return answer;
}

std::string StationFlow::SelectedName() const {
  return selected_ >= 0 ? rows_[static_cast<std::size_t>(selected_)].name : std::string();
}

}  // namespace kv
