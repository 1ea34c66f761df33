#include "app/Startup.h"

#include <limits>
#include <utility>

#include "analysis/IndicatorParams.h"
#include "app/Hints.h"
#include "app/ServerReplies.h"
#include "app/UpdaterCommands.h"
#include "market/Catalogue.h"
#include "feed/DayFile.h"
#include "feed/OpeningData.h"
#include "market/SafeNames.h"
#include "net/ClientVersion.h"
#include "base/Number.h"
#include "net/NetMsg.h"
#include "net/ServerFields.h"
#include "platform/Platform.h"
#include "platform/Random.h"
#include "storage/FileCommit.h"

namespace kv {

namespace {

constexpr char kIndicatorFile[] = "ini\\indicate.cfg";
constexpr char kAccountSuffix[] = " - 岚翎帐户:";

}  // namespace

void RemoveLeftoverTemporaries(const std::string& appFolder, std::int64_t startedMs) {
  platform::RemoveStaleTemporaries(appFolder + "ini\\", startedMs);
  const std::string db = appFolder + "db\\";
  // A save of several files that was committed and cut short is finished first; its temporaries
  // are the new files. One that cannot be finished now keeps them for a later start.
  if (FinishCommits(platform::NativePath(db))) platform::RemoveStaleTemporaries(db, startedMs);
  for (const std::string& day : platform::ListFolders(db))
    if (IsValidDateText(day)) platform::RemoveStaleTemporaries(DayFolder(appFolder, day), startedMs);
}

Startup::Startup(StartupUi& ui, StartupOptions options)
    : ui_(ui), options_(std::move(options)), startedMs_(platform::EpochMs()) {}

bool Startup::Run() {
  if (TakeInstance() && StartSockets()) {
    Prepare();
    if (ConnectLoginServer() && CheckVersion() && Handshake() && LogIn() && ChooseStation() &&
        LoadCodeList() && LoadMarketData() && ExchangeHints() && StationLogin()) {
      MakeMainTitle();
      RunMainWindow();
    }
  }
  CleanUp();
  Exit();
  return false;
}

int Startup::Exchange(CMsgSocket& link, CNetMsg& msg) {
  const int sent = link.SendMsg(msg);
  return sent != 0 ? sent : link.RecvMsg(msg);
}

void Startup::Progress(const std::string& text, int pos) {
  ui_.SetText(text);
  ui_.SetPos(pos);
}

// Without the guard (it could not be made at all) the client still starts, as it would on a
// system without named locks.
bool Startup::TakeInstance() {
  if (instance_.Acquire(options_.instanceName) != platform::InstanceLock::Result::kAlreadyRunning)
    return true;
  session_.exit.message = kAlreadyRunningText;
  return false;
}

// The Win32 client enables its common controls before it runs start-up.
bool Startup::StartSockets() {
  const platform::StartupResult started = platform::SocketsStartup();
  if (!started.ok) {
    if (!started.text.empty()) ui_.ShowMessage(started.text, started.caption, MsgIcon::Error);
    return false;
  }
  socketsStarted_ = true;
  return true;
}

void Startup::Prepare() {
  SeedRandomFromClock();
  session_.paths.folder = options_.appFolder;
  session_.paths.updater = options_.appFolder + kUpdaterName;
  session_.paths.exePath = options_.exePath;
  session_.startedByUpdater = StartedByUpdater(options_.args);
  // Only with the instance guard held can no other client be writing these folders now.
  if (instance_.Held()) RemoveLeftoverTemporaries(options_.appFolder, startedMs_);
  LoadProtocol();

  ui_.SetRange(3);
  session_.settings.Read(session_.paths.File(kLoginSettingsFile));
}

// The installation's protocol values over the built-in ones. A value that is refused keeps its
// built-in form, and the user learns which, since the servers may then not understand the client.
void Startup::LoadProtocol() {
  ProtocolConstants protocol = ProtocolConstants::Builtin();
  std::vector<std::string> refused;
  ProtocolConstants::LoadOverride(session_.paths.File(ProtocolConstants::kSettingsFile), protocol, &refused);
  ProtocolConstants::SetCurrent(protocol);
  if (refused.empty()) return;
  std::string names;
  for (const std::string& name : refused) names += (names.empty() ? "" : ", ") + name;
  ui_.ShowMessage(std::string(kProtocolRefusedText) + names, kMessageCaption, MsgIcon::Warning);
}

// Connects the login connection, offering the network settings as long as the user wants to
// retry.
bool Startup::ConnectLoginServer() {
  for (;;) {
    Progress("正在连接服务器，请稍等片刻...", 1);
    CMsgSocket& link = session_.loginLink;
    session_.settings.ApplyProxy(link);
    const ProtocolConstants protocol = ProtocolConstants::Current();
    const std::string& host = protocol.LoginHostFor(session_.settings.serverChoice);
    std::string error;
    const int rc = link.Connect(host, protocol.loginPort, kConnTcp, error);
    if (rc == 0) return true;
    if (rc == -1) {
      session_.exit.message = error;
      return false;
    }
    if (!OfferNetworkSettings(error)) return false;
    link.Close();
  }
}

// The captioned box after a failed connection; true when the user changed the network settings
// (they are saved and read back).
bool Startup::OfferNetworkSettings(const std::string& text) {
  ui_.Hide();
  if (ui_.CaptionedBox(text, kMessageCaption, kNetworkButtons, BoxButtons::kOkCancel,
                       MsgIcon::Warning, true) != BoxResult::kOk)
    return false;
  if (!ui_.RunNetworkSettings(session_.settings, NetworkDialogMode::kAtStartup)) return false;
  const std::string path = session_.paths.File(kLoginSettingsFile);
  // When the file cannot be written the user has been told; the input is used as it is.
  if (session_.settings.Save(path, &ui_)) session_.settings.Read(path);
  return true;
}

// Version check: a newer version may be installed through the updater before anything else.
bool Startup::CheckVersion() {
  Progress("正在检测是否有最新版本...", 2);
  using wire::VersionCheck;
  CNetMsg msg(VersionCheck::kKind);
  msg.Resize(VersionCheck::kRequestFields);
  msg.Set(VersionCheck::kClientMutex, wire::kClientMutexName);
  msg.Set(VersionCheck::kVersionText, kClientVersionText);
  msg.Set(VersionCheck::kCheckNumber, std::to_string(VersionCheckNumber(kClientVersionText)));
  const int result = Exchange(session_.loginLink, msg);
  if (result < 0) {
    ui_.Hide();
    if (ui_.CaptionedBox(kServerDownText, kMessageCaption, kNetworkButtons, BoxButtons::kOkCancel,
                         MsgIcon::Warning, true) == BoxResult::kOk &&
        ui_.RunNetworkSettings(session_.settings, NetworkDialogMode::kAtStartup)) {
      session_.settings.Save(session_.paths.File(kLoginSettingsFile), &ui_);
      session_.exit.command = RestartCommandLine(session_.paths);
    }
    return false;
  }
  if (result != VersionCheck::kCurrent && session_.startedByUpdater) {
    // Installed a moment ago and told again that an update exists: never loop through updates.
    session_.exit.message = msg.Get(VersionCheck::kAfterUpdateText);
    return false;
  }
  ApplyVersionReply(msg, session_.version, &session_.loginLink);
  if (result == VersionCheck::kCurrent) return true;

  ui_.Hide();
  switch (ui_.RunUpdateWindow(MakeUpdateOffer(session_.version, result), session_.version.bulletin)) {
    case UpdateChoice::kOk:
      session_.exit.command = UpdateCommandLine(session_.paths);
      return false;
    case UpdateChoice::kCancel:
      return false;
    case UpdateChoice::kOther:
      return true;
  }
  return true;
}

// Handshake: the server proves itself with the answer token and gives the run-time settings.
bool Startup::Handshake() {
  Progress("正在取得运行时数据...", 3);
  const ProtocolConstants protocol = ProtocolConstants::Current();
  CNetMsg msg(wire::Handshake::kKind);
  msg.Resize(wire::Handshake::kRequestFields);
  msg.Set(wire::Handshake::kClientToken, protocol.clientToken);
  if (Exchange(session_.loginLink, msg) != wire::Handshake::kAccepted) {
    session_.exit.message = msg.text;
    return false;
  }
  if (msg.Get(wire::Handshake::kAnswerToken) != protocol.answerToken) {
    session_.exit.message = kUnknownErrorText;
    return false;
  }
  ApplyHandshakeReply(msg, session_.handshake);
  return true;
}

bool Startup::LogIn() {
  LoginFlow flow(session_, options_.timing);
  if (!ui_.RunLoginDialog(flow)) return false;
  session_.handshake.stationTitle += kAccountSuffix + session_.account.displayName;
  return true;
}

// On OK the station data connection is open.
bool Startup::ChooseStation() {
  StationFlow flow(session_, ui_, options_.timing);
  return ui_.RunStationDialog(flow) && session_.stationChosen && session_.stationLink.IsOpen();
}

// The codes to load, and the warrant catalogue that follows them in the same frame.
bool Startup::LoadCodeList() {
  Progress("正在读取权证数据...", 2);
  CNetMsg msg(wire::CodeList::kKind);
  msg.Resize(wire::CodeList::kRequestFields);
  if (Exchange(session_.loginLink, msg) != wire::kSuccess) {
    session_.exit.message = msg.text;
    return false;
  }
  CStrList codes;
  codes.Split(msg.Get(wire::CodeList::kCodes), wire::kListSeparator);
  session_.store.codesToLoad.clear();
  for (int i = 0; i < codes.Count(); ++i) session_.store.codesToLoad.push_back(codes.Get(i));

  ByteReader* in = session_.loginLink.Reader();
  if (!in || !ReadCatalogue(*in, session_.store.catalogue)) {
    session_.exit.message = kCatalogueFailedText;
    return false;
  }
  return true;
}

bool Startup::LoadMarketData() {
  LoadIndicatorParams(session_.paths.File(kIndicatorFile));
  OpeningSession opening;
  opening.appFolder = session_.paths.folder;
  opening.displayName = session_.account.displayName;
  opening.loginValue = session_.account.realNumber;
  const std::string error = LoadOpeningData(session_.store, session_.stationLink, opening, ui_);
  if (error.empty()) return true;
  session_.exit.message = error;
  return false;
}

// Hints: the newest known goes to the server, which answers with the login number and the
// newer lines. The login connection ends here.
bool Startup::ExchangeHints() {
  ui_.SetRange(3);
  Progress("初始化登陆数据...", 1);
  const std::string path = session_.paths.File(kHintFile);
  session_.hints.Clear();
  session_.hints.LoadTextFile(path);

  using wire::HintExchange;
  CNetMsg msg(HintExchange::kKind);
  msg.Resize(HintExchange::kRequestFields);
  msg.Set(HintExchange::kStationName, session_.chosenStation.name);
  msg.Set(HintExchange::kNewestHint, NewestHint(session_.hints));
  const int result = Exchange(session_.loginLink, msg);
  ui_.SetPos(2);
  session_.loginLink.Close();
  if (result != wire::kSuccess) {
    session_.exit.message = msg.text;
    return false;
  }
  // Kept as 16 bits, whatever the decimal number.
  int number = 0;
  ParseDecimal(msg.Get(HintExchange::kLoginNumber), std::numeric_limits<int>::min(),
               std::numeric_limits<int>::max(), number);
  session_.loginNumber = static_cast<std::uint16_t>(number);
  if (AddNewHints(session_.hints, msg)) {
    session_.hints.SaveTextFile(path);  // hints that cannot be kept are still shown this time
    session_.newHints = true;
  }
  return true;
}

// Station login over the data connection, which then closes; the reply names the push port.
bool Startup::StationLogin() {
  ui_.SetPos(3);
  CNetMsg msg(wire::StationLogin::kKind);
  msg.Resize(wire::StationLogin::kRequestFields);
  msg.Set(wire::StationLogin::kSessionTicket, std::to_string(session_.account.sessionTicket));
  msg.Set(wire::StationLogin::kLoginNumber, std::to_string(session_.loginNumber));
  const int result = Exchange(session_.stationLink, msg);
  session_.stationLink.Close();
  if (result != wire::kSuccess) {
    session_.exit.message = msg.text;
    return false;
  }
  session_.pushPort = msg.Get(wire::StationLogin::kPushPort);
  return true;
}

void Startup::MakeMainTitle() {
  session_.mainTitle = session_.handshake.mainTitle + " - " + session_.chosenStation.name +
                       kAccountSuffix + session_.account.displayName;
}

// The indicator parameters are kept whenever the main window has run: however it ended (closed,
// sent away by the station, a re-login that starts the program again), the user's settings of
// this session stay.
void Startup::RunMainWindow() {
  ui_.Hide();
  ui_.RunMainWindow(session_);
  SaveIndicatorParams(session_.paths.File(kIndicatorFile), &ui_);
}

// Every path ends here.
void Startup::CleanUp() {
  session_.store.dayOnShow = nullptr;
  session_.store.boundDay = nullptr;
  session_.store.days.clear();
  ui_.Hide();
  session_.stationLink.Close();
  session_.loginLink.Close();
  if (socketsStarted_) platform::SocketsCleanup();
  socketsStarted_ = false;
}

// The end of the process: the command runs (the guard is let go first, so that the program it
// starts can take it), or else the message is shown. A command that cannot start is not passed
// over in silence: its own message is shown instead, or the updater is named.
void Startup::Exit() {
  const ExitActions& exit = session_.exit;
  if (!exit.command.empty()) {
    instance_.Release();
    if (ui_.StartProgram(exit.command)) return;
    ui_.ShowExitMessage(exit.message.empty() ? kStartFailedText + session_.paths.updater + " !" : exit.message);
    return;
  }
  if (!exit.message.empty()) ui_.ShowExitMessage(exit.message);
}

}  // namespace kv
