/*
 * The Win32 side of start-up. Run creates the hidden progress window, fills StartupOptions with
 * the executable's folder, its path and the arguments, and runs Startup, which calls back into
 * this object for each window and box it needs. Startup lives only while Run runs, so DownloadPage
 * and the login and station dialogs reach the session through it only during that time. Every
 * dialog is modal and built on the stack. RunMainWindow instead pumps its own message loop until
 * GetMessageA stops.
 */
#include "app/win/ClientApp.h"

#include <shellapi.h>

#include "app/win/CaptionedBox.h"
#include "app/win/LoginDlg.h"
#include "app/win/NetSetDlg.h"
#include "app/win/SiteDlg.h"
#include "app/win/UpdateDlg.h"
#include "app/win/MainDlg.h"
#include "net/ServerFields.h"
#include "platform/Platform.h"
#include "ui/win/MessageBoxSink.h"

namespace kv {

namespace {

constexpr char kBuiltinDownloadPage[] = "https://www.example.com/kvex/";

// Converts to the ANSI code page in two passes. The first pass returns the size including the
// terminating NUL, so an n of 1 means an empty text. The result then drops that NUL.
std::string Narrow(const wchar_t* text) {
  const int n = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return std::string();
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, -1, &out[0], n, nullptr, nullptr);
  out.resize(static_cast<std::size_t>(n - 1));
  return out;
}

std::string ModulePath() {
  char path[MAX_PATH * 2] = {};
  // A return equal to the buffer size means the path was cut, so only a path that fits is kept;
  // otherwise the result is empty.
  const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  return n > 0 && n < sizeof path ? std::string(path, n) : std::string();
}

}  // namespace

std::vector<std::string> CommandLineArguments() {
  std::vector<std::string> args;
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv) return args;
  // The loop starts at 1 to skip the program's own name.
  for (int i = 1; i < argc; ++i) args.push_back(Narrow(argv[i]));
  LocalFree(argv);
  return args;
}

CClientApp::CClientApp(HINSTANCE instance) : instance_(instance) {}

int CClientApp::Run(const std::vector<std::string>& args) {
  progress_.SetInstance(instance_);
  progress_.Create();  // hidden until the first text
  StartupOptions options;
  options.appFolder = platform::ExecutableFolder();
  options.exePath = ModulePath();
  options.args = args;
  startup_ = std::make_unique<Startup>(*this, std::move(options));
  startup_->Run();
  startup_.reset();
  if (progress_.Hwnd()) DestroyWindow(progress_.Hwnd());
  return 0;
}

void CClientApp::ShowMessage(const std::string& text, const std::string& caption, MsgIcon icon) {
  MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_OK | MessageBoxSink::IconFlags(icon));
}

BoxResult CClientApp::CaptionedBox(const std::string& text, const std::string& title,
                                   const std::string& captions, BoxButtons buttons, MsgIcon icon,
                                   bool systemModal) {
  // Any value other than kOkCancel is shown as Yes/No/Cancel.
  UINT type = buttons == BoxButtons::kOkCancel ? MB_OKCANCEL : MB_YESNOCANCEL;
  type |= MessageBoxSink::IconFlags(icon);
  if (systemModal) type |= MB_SYSTEMMODAL;
  switch (CaptionedMessageBox(nullptr, text, title, captions, type)) {
    case IDOK:
      return BoxResult::kOk;
    case IDCANCEL:
      return BoxResult::kCancel;
    case IDYES:
      return BoxResult::kYes;
    case IDNO:
      return BoxResult::kNo;
    // This also covers MessageBox's 0 when the box could not be shown.
    default:
      return BoxResult::kOther;
  }
}

std::string CClientApp::DownloadPage() const {
  if (startup_) {
    const std::string& home = startup_->Session().handshake.webPages[wire::Handshake::kHomePage];
    if (!home.empty()) return home;
  }
  return kBuiltinDownloadPage;
}

bool CClientApp::RunNetworkSettings(LoginSettings& settings, NetworkDialogMode mode) {
  // The dialog works on a copy, so a cancelled dialog leaves the caller's settings untouched.
  LoginSettings edited = settings;
  CNetSetDlg dlg(edited, mode, DownloadPage(), nullptr);
  dlg.SetInstance(instance_);
  if (dlg.DoModal() != IDOK) return false;
  settings = edited;
  return true;
}

UpdateChoice CClientApp::RunUpdateWindow(const UpdateOffer& offer, const Bulletin& bulletin) {
  CUpdateDlg dlg(offer, bulletin, nullptr);
  dlg.SetInstance(instance_);
  switch (dlg.DoModal()) {
    case IDOK:
      return UpdateChoice::kOk;
    case IDCANCEL:
      return UpdateChoice::kCancel;
    default:
      return UpdateChoice::kOther;
  }
}

// The progress window steps back while a dialog waits for the user; the next text brings it back.
bool CClientApp::RunLoginDialog(LoginFlow& flow) {
  progress_.Hide();
  CLoginDlg dlg(flow, startup_->Session(), nullptr);
  dlg.SetInstance(instance_);
  return dlg.DoModal() == IDOK;
}

bool CClientApp::RunStationDialog(StationFlow& flow) {
  progress_.Hide();
  CSiteDlg dlg(flow, startup_->Session(), nullptr);
  dlg.SetInstance(instance_);
  return dlg.DoModal() == IDOK;
}

// The main window runs until it has gone; what it leaves in the session's exit actions (a
// restart, a message) is the start-up's to carry out.
void CClientApp::RunMainWindow(ClientSession& session) {
  progress_.Hide();
  CMainDlg main(session, *this, instance_);
  // Without a main window no loop runs, and the start-up is left with an exit message to show.
  if (!main.Create()) {
    session.exit.message = kUnknownErrorText;
    return;
  }
  MSG msg;
  // GetMessageA returns 0 on WM_QUIT and -1 on error; either one ends the loop.
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    Dispatch(main, msg);
    main.AfterMessage();
  }
}

// The order matters. The main window's own key handling goes first. Next comes dialog navigation
// for the dialog that owns the target window, or else its root window. Only a message neither of
// these takes is translated and dispatched.
void CClientApp::Dispatch(CMainDlg& main, MSG& msg) {
  if (main.PreTranslate(msg)) return;
  HWND dialog = main.DialogOf(msg.hwnd);
  if (!dialog) dialog = GetAncestor(msg.hwnd, GA_ROOT);
  if (dialog && IsDialogMessageA(dialog, &msg)) return;
  TranslateMessage(&msg);
  DispatchMessageA(&msg);
}

bool CClientApp::StartProgram(const std::string& commandLine) {
  // CreateProcessA may write into its command line, so it gets a writable, NUL-terminated copy.
  std::vector<char> line(commandLine.begin(), commandLine.end());
  line.push_back('\0');
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return false;
  // Both handles are closed at once: the program is started and never waited for.
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return true;
}

void CClientApp::ShowExitMessage(const std::string& text) {
  MessageBoxA(nullptr, text.c_str(), kMessageCaption, MB_OK | MB_ICONWARNING | MB_SYSTEMMODAL);
}

}  // namespace kv
