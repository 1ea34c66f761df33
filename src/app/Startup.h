// The client's start-up, run once by the application object: single instance, sockets, login
// settings, the connection to the login server (with the offer of the network settings when it
// fails), the version check, the handshake, login and station choice, the code list and the
// warrant catalogue, the indicator parameters, the opening data, the hints, the station login and
// the main window's title; then the main window; then the ordered end, which runs the exit
// command or shows the exit message.
//
// Everything the user sees goes through StartupUi, which the Win32 client implements with its
// dialogs and tests implement with a script.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/LoginFlow.h"
#include "app/Session.h"
#include "base/Progress.h"
#include "net/ProtocolConstants.h"
#include "net/ServerFields.h"
#include "platform/SingleInstance.h"
#include "storage/MessageSink.h"

namespace kv {

inline constexpr char kAlreadyRunningText[] =
    "岚翎权证正在运行中……\r\n请先退出后再次尝试重新登陆，如果未找到软件主窗口，\r\n"
    "请用老板键将其弹出，或从任务管理器结束任务。";
inline constexpr char kNetworkButtons[] = "网络设置,退  出";
inline constexpr char kServerDownText[] = "服务器未开启，或您的网络需要设置！";
inline constexpr char kUnknownErrorText[] = "岚翎权证未知错误！";
inline constexpr char kCatalogueFailedText[] = "向服务器发送数据失败，连接已被断开！";
// Followed by the updater's path, when the exit command cannot be started.
inline constexpr char kStartFailedText[] = "无法启动程序 ";
// Followed by the names of the refused values of ini\protocol.cfg.
inline constexpr char kProtocolRefusedText[] = "ini\\protocol.cfg 中以下设置无效，已使用默认值：";

// A standard message box whose buttons carry the captions of one comma-separated text.
enum class BoxButtons { kOkCancel, kYesNoCancel };
enum class BoxResult { kOk, kCancel, kYes, kNo, kOther };
enum class UpdateChoice { kOk, kCancel, kOther };

// Progress (ProgressSink: setting a text shows the progress window; Hide hides it) and plain
// message boxes (MessageSink) are part of this interface.
class StartupUi : public ProgressSink, public MessageSink {
 public:
  // The captioned message box: for kOkCancel the first two captions replace OK and Cancel, for
  // kYesNoCancel the three replace Yes, No and Cancel.
  virtual BoxResult CaptionedBox(const std::string& text, const std::string& title,
                                 const std::string& captions, BoxButtons buttons, MsgIcon icon,
                                 bool systemModal) = 0;
  // The network settings dialog. True for OK, with the input in settings; Cancel leaves settings
  // as they were.
  virtual bool RunNetworkSettings(LoginSettings& settings, NetworkDialogMode mode) = 0;
  // The update window; the bulletin is shown in it too.
  virtual UpdateChoice RunUpdateWindow(const UpdateOffer& offer, const Bulletin& bulletin) = 0;
  // The login dialog over its model: true when it ended with OK.
  virtual bool RunLoginDialog(LoginFlow& flow) = 0;
  // The station selection dialog over its model: true when it ended with OK.
  virtual bool RunStationDialog(StationFlow& flow) = 0;
  // Hides the progress window, then creates the main window and runs it modally.
  virtual void RunMainWindow(ClientSession& session) = 0;
  // Starts a program with this command line, not waiting for it. False when it cannot start.
  virtual bool StartProgram(const std::string& commandLine) = 0;
  // The exit message: a box titled "岚翎权证", warning icon, system modal.
  virtual void ShowExitMessage(const std::string& text) = 0;
};

// Removes what saves cut short by the end of an earlier run left behind: the temporaries of
// WriteFileAtomic (platform::RemoveStaleTemporaries) last written before startedMs
// (platform::EpochMs), in the folders ini and db of the program folder and in each day folder of
// db (a folder named by a date). Nothing else is touched, in these folders or elsewhere. A commit
// of several files in db that a kill cut short (FileCommit) is finished before, so its temporaries
// become the files instead of being removed.
void RemoveLeftoverTemporaries(const std::string& appFolder, std::int64_t startedMs);

struct StartupOptions {
  std::string appFolder;  // the program's folder, with its trailing separator
  std::string exePath;    // the executable's file name, handed to the updater
  std::vector<std::string> args;  // the command-line arguments after the program name
  std::string instanceName = wire::kClientMutexName;
  FlowTiming timing = FlowTiming::System();
};

class Startup {
 public:
  Startup(StartupUi& ui, StartupOptions options);
  Startup(const Startup&) = delete;
  Startup& operator=(const Startup&) = delete;

  // Runs the whole life of the process and its end. Always false: the process ends after it.
  bool Run();

  ClientSession& Session() { return session_; }

 private:
  bool TakeInstance();
  bool StartSockets();
  void Prepare();
  void LoadProtocol();
  bool ConnectLoginServer();
  bool OfferNetworkSettings(const std::string& text);
  bool CheckVersion();
  bool Handshake();
  bool LogIn();
  bool ChooseStation();
  bool LoadCodeList();
  bool LoadMarketData();
  bool ExchangeHints();
  bool StationLogin();
  void MakeMainTitle();
  void RunMainWindow();
  void CleanUp();
  void Exit();

  void Progress(const std::string& text, int pos);
  // Sends a request and reads its reply into the same record: the signed result, or -2.
  static int Exchange(CMsgSocket& link, CNetMsg& msg);

  StartupUi& ui_;
  StartupOptions options_;
  ClientSession session_;
  platform::InstanceLock instance_;
  bool socketsStarted_ = false;
  // When start-up began, which is when the process began: the application runs it first.
  std::int64_t startedMs_;
};

}  // namespace kv
