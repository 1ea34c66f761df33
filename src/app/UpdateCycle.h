// The main window's update cycle as data: every message the station link hands over is merged
// here, on the window thread, into the day on show, and then the cycle runs over it: the
// composite index and the signals, the per-update engines (warnings, trading) over the warrants
// it updated, the quote list's rows, and the list of what the window must redraw. The day list of
// the main window (the loaded trading days, newest first, and the one on show) lives here too,
// with the switch to another day and the opening of a new trading day.
//
// Everything here runs on the window thread, one message at a time: a message that arrives while a
// cycle runs (an engine's trade lets the window pump its messages) waits in the live session's
// queue until that cycle is over, so no reader of the day lists ever meets a merge half done.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "display/HqListModel.h"
#include "market/HqData.h"
#include "feed/OpeningData.h"
#include "feed/HqClient.h"
#include "feed/UpdateEngine.h"

namespace kv {

// What the window does once a cycle or a day switch is over.
enum class WindowRequest {
  kSelectionChanged,     // another warrant is current: its code into 1202, the chart and the main
                         // window redrawn, the trade panel given its day list
  kLocateFirstWarning,   // select the warning window's first line and locate its warrant
  kRedrawQuoteList,
  kRepaintQuoteHeaders,  // the market headers of the quote list window
  kRedrawChart,
  kRedrawSidePanel,      // the current warrant received data
  kRefreshTradePrice,    // likewise; acted on when the trade panel is shown with its option
                         // "价格跟随行情实时更新" checked
  kRefreshTimeSales,     // line count timeSalesLines, scrolled to the top
  kDayListChanged,       // a day was added to the day list or another one is on show
  kQuit,                 // quit with the message quitText
};

struct CycleRequests {
  std::vector<WindowRequest> list;  // each at most once, in the order first asked
  int timeSalesLines = 0;
  std::string quitText;

  bool Has(WindowRequest r) const;
  void Add(WindowRequest r);
  // Adds what other asks too (the later line count wins; the first quit text stays).
  void Merge(const CycleRequests& other);
  bool Empty() const { return list.empty(); }
};

// Opens a new trading day in the store, making it the day on show; empty or the error text.
class NewDayOpener {
 public:
  virtual ~NewDayOpener() = default;
  virtual std::string OpenDay(MarketStore& store, const std::string& date, int spreadMs) = 0;
};

// The station's way: waits its share of the spread time, then loads the opening data over a
// connection of its own to the station's data port (the station names the days to load).
class StationNewDayOpener : public NewDayOpener {
 public:
  StationNewDayOpener(DataPortTarget target, OpeningSession session, ProgressSink& progress, NewDayHooks& hooks)
      : target_(std::move(target)), session_(std::move(session)), progress_(progress), hooks_(hooks) {}
  std::string OpenDay(MarketStore& store, const std::string& date, int spreadMs) override;

 private:
  DataPortTarget target_;
  OpeningSession session_;
  ProgressSink& progress_;
  NewDayHooks& hooks_;
};

// The station link's part of the main window's 500 ms timer, and the disconnection prompt it
// leads to. Offline mode, once chosen, lasts as long as the process.
class LinkWatch {
 public:
  enum Choice { kLogInAgain = 0, kOfflineMode = 1, kIgnoreForNow = 2 };

  // The first step of a tick. Unless offline mode is on or the prompt is open, asks the link
  // whether data arrived within its silence limit; true when not: the window then posts 0x3545
  // and ends this tick (no blinking, no flashing).
  bool TickFindsSilence(PushLink& link);
  // 0x3545: false when the prompt is already open (nothing more is shown); true when the window
  // is to show it now.
  bool OpenPrompt();
  // The prompt closed with the user's choice; logging in again is the window's to do.
  void ClosePrompt(Choice choice);
  bool Offline() const { return offline_; }
  bool PromptOpen() const { return promptOpen_; }

 private:
  bool offline_ = false;
  bool promptOpen_ = false;
};

class UpdateCycle {
 public:
  // opener: none while no station is there to open a new day (a new-day message is then ignored).
  UpdateCycle(MarketStore& store, HqListModel& list, NewDayOpener* opener);
  UpdateCycle(const UpdateCycle&) = delete;
  UpdateCycle& operator=(const UpdateCycle&) = delete;

  // Engines run in the order added, each once per merged message that updated a warrant.
  void AddEngine(UpdateEngine& engine) { engines_.push_back(&engine); }

  // ---- Day list ----------------------------------------------------------------------------

  // The loaded trading days, newest first; nothing selected yet.
  void FillDayList();
  const std::vector<std::string>& Days() const { return days_; }
  int SelectedDay() const { return selectedDay_; }
  // Puts a day on show (the user's choice, or the new day): the quote list is rebuilt from it
  // and re-sorted and the current warrant is located in it again.
  CycleRequests SelectDay(int index);

  // ---- Station messages --------------------------------------------------------------------

  // Takes over one message of the station link: quotes are merged into the day on show and the
  // cycle runs; a new day is opened and shown; a dismissal asks the window to quit. Never called
  // from inside a cycle (the live session sees to it).
  CycleRequests OnPush(std::unique_ptr<HqPush> push);
  // The warrants (kinds 2 and 3) that received data in the last cycle, in table order.
  const std::vector<CHqSeries*>& UpdatedWarrants() const { return updated_; }

 private:
  // False (nothing touched) when the message is not for the day on show.
  bool Merge(HqPush& push);
  void Run(CycleRequests& out);
  CycleRequests NewDay(const std::string& date, int spreadMs);

  MarketStore& store_;
  HqListModel& list_;
  NewDayOpener* opener_;
  std::vector<UpdateEngine*> engines_;
  std::vector<std::string> days_;
  int selectedDay_ = -1;
  std::vector<CHqSeries*> updated_;
};

}  // namespace kv
