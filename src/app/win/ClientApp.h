// The application object of kvex.exe: runs the portable start-up sequence with the Win32 windows
// of start-up (progress, network settings, update, login, station selection, message boxes) and
// ends the process with the exit command or the exit message.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Startup.h"
#include "app/win/ProgressDlg.h"

namespace kv {

class CMainDlg;

class CClientApp : public StartupUi {
 public:
  explicit CClientApp(HINSTANCE instance);
  CClientApp(const CClientApp&) = delete;
  CClientApp& operator=(const CClientApp&) = delete;

  // The whole life of the process; the exit code of the program.
  int Run(const std::vector<std::string>& args);

  // ProgressSink
  void SetText(const std::string& text) override { progress_.SetText(text); }
  void SetRange(int n) override { progress_.SetRange(n); }
  void SetPos(int pos) override { progress_.SetPos(pos); }
  void Hide() override { progress_.Hide(); }
  // MessageSink
  void ShowMessage(const std::string& text, const std::string& caption, MsgIcon icon) override;
  // StartupUi
  BoxResult CaptionedBox(const std::string& text, const std::string& title,
                         const std::string& captions, BoxButtons buttons, MsgIcon icon,
                         bool systemModal) override;
  bool RunNetworkSettings(LoginSettings& settings, NetworkDialogMode mode) override;
  UpdateChoice RunUpdateWindow(const UpdateOffer& offer, const Bulletin& bulletin) override;
  bool RunLoginDialog(LoginFlow& flow) override;
  bool RunStationDialog(StationFlow& flow) override;
  void RunMainWindow(ClientSession& session) override;
  bool StartProgram(const std::string& commandLine) override;
  void ShowExitMessage(const std::string& text) override;

 private:
  // The download page offered by the network settings dialog: the service's home page once the
  // handshake has named it, else the built-in one.
  std::string DownloadPage() const;
  // One message of the main window's loop, through its keys and its dialogs' navigation.
  static void Dispatch(CMainDlg& main, MSG& msg);

  HINSTANCE instance_;
  CProgressDlg progress_;
  std::unique_ptr<Startup> startup_;
};

// The arguments of the command line after the program's name, split as Windows programs split
// them (GBK texts).
std::vector<std::string> CommandLineArguments();

}  // namespace kv
