// Finding the broker's order window and replaying a script into it.
//
// Everything the replay does to the desktop goes through TraderDesktop, so the rules are tested
// against a recorded fake and the Windows build makes the real calls. The replay types only while
// the foreground window belongs to the broker window's process: a synthesised key goes to whatever
// has the focus, and one that lands in another program can cost the user money. Before the first
// input the broker may be raised once more when it is slow to come forward; once input has been
// sent, a foreground that left the broker stops the replay, because keys sent around the change may
// have been lost or have gone to another field, and an order form typed on from there could carry
// a wrong code or price.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "trade/TradeScript.h"

namespace kv {

using WindowId = std::uintptr_t;

class TraderDesktop {
 public:
  virtual ~TraderDesktop() = default;
  // Top-level windows from the top of the Z order down.
  virtual std::vector<WindowId> TopLevelWindows() = 0;
  virtual std::string Title(WindowId w) = 0;  // at most 127 bytes
  virtual std::string ClassName(WindowId w) = 0;
  // The parent, or for a pop-up its owner (what GetParent answers); 0 for none.
  virtual WindowId Parent(WindowId w) = 0;
  virtual WindowId Owner(WindowId w) = 0;  // 0 for none
  virtual bool Exists(WindowId w) = 0;
  virtual bool Visible(WindowId w) = 0;
  virtual bool Minimised(WindowId w) = 0;
  virtual std::uint32_t ProcessOf(WindowId w) = 0;  // 0 for a window that is gone
  virtual WindowId Foreground() = 0;
  // The window under a point given in w's client coordinates (0 for none).
  virtual WindowId WindowAtClientPoint(WindowId w, int x, int y) = 0;

  virtual void Restore(WindowId w) = 0;              // shows a minimised window again
  virtual void SendRestoreCommand(WindowId w) = 0;   // the system command that restores
  virtual void RequestClose(WindowId w) = 0;         // a close request, answered or not in time
  virtual void BringToFront(WindowId w) = 0;
  virtual void KeyDown(int vk) = 0;
  virtual void KeyUp(int vk) = 0;
  // Left button down and up at a point in w's client coordinates; the cursor goes back to where it
  // was.
  virtual void ClickAt(WindowId w, int x, int y) = 0;
  virtual void Sleep(int ms) = 0;
};

// The answer for a TITLE setting that is empty or blanks only.
inline constexpr char kNoTitleText[] = "请先设置[下单程序标题]！";

// Answers of FindTraderWindow: 0 found, 1 conflict or no title, -1 no match.
struct TraderWindowFind {
  int result = -1;
  WindowId window = 0;
  std::string title;   // of the window found
  std::string reason;  // when result != 0
};

// The broker's main window for a TITLE setting. With a suffix "#n" (a '#' after the first
// character) the n-th matching window is taken in the order of the windows' handles, which raising a
// window does not change, so orders in a row reach the same window. Without one, a single match is
// taken, or among several the one window whose title equals the setting; two such windows (two
// copies of the same broker program) are a conflict like any other, as the Z order would otherwise
// decide which account gets the order.
TraderWindowFind FindTraderWindow(TraderDesktop& desktop, const std::string& titleSetting);

// Whether the GBK text holds needle at a character boundary.
bool GbkContains(const std::string& text, const std::string& needle);

struct ReplayRequest {
  const TradeScript* steps = nullptr;
  WindowId window = 0;
  std::string code;      // six digits
  std::string price;     // digits and at most one '.'
  std::string quantity;  // digits
  bool runAfterBoundary = true;
  // The automatic order's notice, shown for 500 ms after the first wait; empty: none.
  std::string notice;
  std::function<void(const std::string& text)> progress;  // shows the notice; "" hides it
};

enum class ReplayEnd {
  kNothingToRun,   // no step at all (or only empty ones)
  kCompleted,      // every step ran
  kAtBoundary,     // stopped at the boundary as asked
  kWindowGone,     // the broker window vanished
  kNotInFront,     // the broker could not be brought to the front before the first input
  kFocusLost,      // the foreground left the broker after input had been sent
  kClickElsewhere, // a click point lies over another program's window
};

struct ReplayReport {
  ReplayEnd end = ReplayEnd::kNothingToRun;
  bool broughtForward = false;
  int stepsRun = 0;    // non-empty steps started
  int stepsTotal = 0;  // non-empty steps of the script
  int waitedMs = 0;    // the fixed waits and the script's delays
  std::string stopStep;  // text form of the step at which the replay stopped, when it did
  // The title of the window that held the foreground (kNotInFront, kFocusLost) or covered the click
  // point (kClickElsewhere) when the replay stopped; empty when it had none.
  std::string otherWindow;
};

// Clears a pop-up the broker left open, restores a minimised window and replays the script.
ReplayReport RunSteps(TraderDesktop& desktop, const ReplayRequest& request);

// Why a replay stopped short, for the user ("" for the ends that are not a stop).
std::string ReplayStopReason(const ReplayReport& report);

}  // namespace kv
