// A scripted user in front of start-up: every window start-up opens is recorded, and each
// answers as the test says (by default the way a user who wants to get in would).
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "app/Startup.h"

namespace kv::test {

// Each override writes what start-up asked into the Record fields, then answers from the Script
// fields. A script left empty means the user backs out: boxes and the update window get Cancel,
// and the dialogs return false.
class FakeStartupUi : public StartupUi {
 public:
  // One captioned box exactly as start-up asked for it, kept so a test can check its text, button
  // captions, icon and modality.
  struct Box {
    std::string text, title, captions;
    BoxButtons buttons;
    MsgIcon icon;
    bool systemModal;
  };
  // A snapshot of the session taken when the main window opens. The counts are the sizes of the
  // session's store, and loadedLists is the series count of the first day, left at 0 when there
  // are no days.
  struct MainWindowView {
    std::string pushPort, title, stationTitle;
    std::uint16_t loginNumber = 0;
    bool newHints = false;
    std::size_t days = 0, catalogue = 0, codes = 0, loadedLists = 0;
  };

  // ProgressSink
  void SetText(const std::string& text) override { events.push_back("text " + text); }
  void SetRange(int n) override { events.push_back("range " + std::to_string(n)); }
  void SetPos(int pos) override { events.push_back("pos " + std::to_string(pos)); }
  void Hide() override { events.push_back("hide"); }

  // MessageSink
  void ShowMessage(const std::string& text, const std::string& caption, MsgIcon) override {
    messages.push_back(caption + "|" + text);
  }

  BoxResult CaptionedBox(const std::string& text, const std::string& title, const std::string& captions,
                         BoxButtons buttons, MsgIcon icon, bool systemModal) override {
    // Every box is recorded, including those asked for after the scripted answers have run out.
    boxes.push_back({text, title, captions, buttons, icon, systemModal});
    // Once boxAnswers is empty, every further box is answered Cancel, so a test scripts only the
    // boxes it expects.
    if (boxAnswers.empty()) return BoxResult::kCancel;
    // Answers are used in order, one per box, and each is removed once given.
    const BoxResult r = boxAnswers.front();
    boxAnswers.pop_front();
    return r;
  }

  bool RunNetworkSettings(LoginSettings& settings, NetworkDialogMode mode) override {
    networkModes.push_back(mode);
    // With no script the user closes the network dialog without saving.
    return networkSettings ? networkSettings(settings) : false;
  }

  UpdateChoice RunUpdateWindow(const UpdateOffer& offer, const Bulletin& bulletin) override {
    offers.push_back(offer);
    bulletins.push_back(bulletin);
    // The default kCancel declines every offer unless the test sets another choice.
    return updateChoice;
  }

  bool RunLoginDialog(LoginFlow& flow) override {
    ++loginDialogs;
    // With no script the user leaves the login dialog, so start-up goes no further than the login.
    return login ? login(flow) : false;
  }

  bool RunStationDialog(StationFlow& flow) override {
    ++stationDialogs;
    return station ? station(flow) : false;
  }

  void RunMainWindow(ClientSession& s) override {
    MainWindowView v;
    v.pushPort = s.pushPort;
    v.title = s.mainTitle;
    v.stationTitle = s.handshake.stationTitle;
    v.loginNumber = s.loginNumber;
    v.newHints = s.newHints;
    v.days = s.store.days.size();
    v.catalogue = s.store.catalogue.size();
    v.codes = s.store.codesToLoad.size();
    // front() is read only when the store has at least one day.
    if (!s.store.days.empty()) v.loadedLists = s.store.days.front()->series.size();
    mainWindows.push_back(v);
    // The snapshot is taken before the test's hook runs, so it holds the session as start-up
    // handed it over and not as the hook left it.
    if (mainWindow) mainWindow(s);
  }

  bool StartProgram(const std::string& commandLine) override {
    programs.push_back(commandLine);
    // Setting programsStart to false plays a program that cannot be started; the command line is
    // still recorded.
    return programsStart;
  }

  void ShowExitMessage(const std::string& text) override { exitMessages.push_back(text); }

  // Script
  std::deque<BoxResult> boxAnswers;
  std::function<bool(LoginSettings&)> networkSettings;
  UpdateChoice updateChoice = UpdateChoice::kCancel;
  std::function<bool(LoginFlow&)> login;
  std::function<bool(StationFlow&)> station;
  std::function<void(ClientSession&)> mainWindow;
  bool programsStart = true;

  // Record
  std::vector<std::string> events;
  std::vector<std::string> messages;
  std::vector<Box> boxes;
  std::vector<NetworkDialogMode> networkModes;
  std::vector<UpdateOffer> offers;
  std::vector<Bulletin> bulletins;
  int loginDialogs = 0;
  int stationDialogs = 0;
  std::vector<MainWindowView> mainWindows;
  std::vector<std::string> programs;
  std::vector<std::string> exitMessages;
};

// A user who types an account and a password once.
inline std::function<bool(LoginFlow&)> LogInAs(const std::string& account, const std::string& password) {
  // Captures by value so the returned function keeps its own copies of the strings. It tries one
  // login and is true only when the outcome is kLoggedIn.
  return [=](LoginFlow& flow) {
    flow.Open();
    return flow.Login(account, password).outcome == LoginFlow::Outcome::kLoggedIn;
  };
}

// A user who picks the station of this name.
inline std::function<bool(StationFlow&)> ChooseStation(const std::string& name) {
  // The name is typed once into the dialog; any outcome other than kConnected makes the function
  // false.
  return [=](StationFlow& flow) {
    flow.Open(name);
    return flow.Choose().outcome == StationFlow::Outcome::kConnected;
  };
}

}  // namespace kv::test
