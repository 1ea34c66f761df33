// The live side of the main window, without the window: the station's push link and the queue
// between its receive thread and the window thread, the watch over the link's silence, the update
// cycle with the day list, the opening of a new trading day and the per-update engines. The main
// window forwards its messages here and applies what comes back: Open when it opens, Drain on
// 0x414, TickFindsSilence on its 500 ms timer, the prompt on 0x3545, Close when it is destroyed.
//
// Everything here runs on the window thread, except that the link's receive thread fills the
// queue and calls the wake function.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Session.h"
#include "app/TickToScreen.h"
#include "app/UpdateCycle.h"
#include "base/Progress.h"
#include "display/HqListModel.h"
#include "feed/HqClient.h"
#include "feed/OpeningData.h"
#include "feed/UpdateEngine.h"

namespace kv {

// Open's text for a push port that is no port (1 to 65535): the text of a failed connect.
inline constexpr char kPushPortRefusedText[] = "无法与远程服务器建立连接！";

class LiveSession {
 public:
  // Makes the push link that hands what its receive thread decodes to sink.
  using LinkMaker = std::function<std::unique_ptr<PushLink>(PushSink& sink)>;

  // The station's link: a CHqClient.
  static LinkMaker StationLink();
  // The session of the program: the station's link, and new days opened over a connection of
  // their own to the chosen station's data port (through the proxy of the login settings).
  static std::unique_ptr<LiveSession> ForStation(ClientSession& session, HqListModel& list,
                                                 ProgressSink& progress, NewDayHooks& hooks,
                                                 std::function<void()> wake);

  // wake: called on the receive thread whenever a message has been queued (the window posts
  // 0x414 there). opener: none while no station can open a new day (a new-day message then
  // changes nothing).
  LiveSession(MarketStore& store, HqListModel& list, const LinkMaker& makeLink, std::unique_ptr<NewDayOpener> opener,
              std::function<void()> wake);
  // Ends the link's receive thread; nothing is sent and the store stays as it is.
  ~LiveSession();
  LiveSession(const LiveSession&) = delete;
  LiveSession& operator=(const LiveSession&) = delete;

  // Engines run in the order added, each once per merged message that updated a warrant.
  void AddEngine(UpdateEngine& engine) { cycle_.AddEngine(engine); }

  // ---- Day list (the loaded trading days, newest first) --------------------------------------

  void FillDayList() { cycle_.FillDayList(); }
  const std::vector<std::string>& Days() const { return cycle_.Days(); }
  int SelectedDay() const { return cycle_.SelectedDay(); }
  // Puts a day on show: the quote list is rebuilt from it and the current warrant located again.
  CycleRequests SelectDay(int index) { return cycle_.SelectDay(index); }

  // ---- The link --------------------------------------------------------------------------------

  // Link up: connects to the station's push port, starts the receive thread and sends the online
  // notice. Empty on success, else the text to show (the link is down again).
  std::string Open(const PushLinkSetup& setup);
  bool IsOpen() const { return state_ == State::kOpen; }

  // 0x414: takes every queued message in the order it arrived. Quotes are merged into the day on
  // show and the cycle runs once per message; a new day is opened and shown; a dismissal or a new
  // day that cannot be opened asks the window to quit, and what is still queued then waits. The
  // window's requests of all of them, merged; none once the session is closed. A Drain while one
  // is under way takes nothing and asks for nothing: the one under way takes what came.
  CycleRequests Drain();

  // The tick-to-screen figure of the quote messages Drain merges: off unless the program's is
  // taken from the environment (ForStation does) or a test gives one.
  void SetTickToScreen(std::unique_ptr<TickToScreen> measure) { tickToScreen_ = std::move(measure); }
  TickToScreen& TickToScreenFigure() { return *tickToScreen_; }

  // The station link's step of the 500 ms timer: true when the link has been silent for longer
  // than its limit (the window then posts 0x3545 and ends the tick). Never while the link is
  // down, offline mode is on or the prompt is open; sends the keep-alive when it is due.
  bool TickFindsSilence();
  // 0x3545: true when the window is to show the prompt now (none is open).
  bool OpenPrompt() { return watch_.OpenPrompt(); }
  // The prompt closed with the user's choice; logging in again is the window's to do.
  void ClosePrompt(LinkWatch::Choice choice) { watch_.ClosePrompt(choice); }
  bool Offline() const { return watch_.Offline(); }

  // The end, in this order: the offline notice, the link down (its receive thread gone), then the
  // quote list's rows cleared and every day table freed. A Close that comes while a message is
  // being handled (an engine let the window run its messages) takes the link down at once and
  // frees the tables once that handling is over. Nothing happens on a second call.
  void Close();
  bool IsClosed() const { return state_ == State::kClosed; }
  // A Drain is under way (the update cycle and its engines run).
  bool Draining() const { return draining_; }

 private:
  enum class State { kReady, kOpen, kClosed };
  void FreeStore();

  MarketStore& store_;
  HqListModel& list_;
  PushQueue queue_;                      // before the link: the receive thread fills it
  std::unique_ptr<PushLink> link_;
  std::unique_ptr<NewDayOpener> opener_;
  LinkWatch watch_;
  UpdateCycle cycle_;
  std::unique_ptr<TickToScreen> tickToScreen_ = std::make_unique<TickToScreen>();
  State state_ = State::kReady;
  bool draining_ = false;     // a Drain is under way (an engine may let the window ask again)
  bool storeToFree_ = false;  // closed during a drain
};

// The push link's setup from what start-up left in the session: the chosen station's address,
// the push port of the station login (0 when the text is no port), the proxy of the login
// settings, the login number, the station's name and the handshake's intervals.
PushLinkSetup PushSetupOf(const ClientSession& session);

}  // namespace kv
