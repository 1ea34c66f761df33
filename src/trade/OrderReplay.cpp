#include "trade/OrderReplay.h"

#include <algorithm>
#include <cstdlib>

#include "base/StrList.h"
#include "platform/Gbk.h"

namespace kv {

namespace {

constexpr char kApplicationClass[] = "TApplication";

// A '\' that is a character of its own, not the trail byte of a double-byte character.
bool HasBackslash(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsGbkPairAt(text, i)) {
      ++i;
    } else if (text[i] == '\\') {
      return true;
    }
  }
  return false;
}

struct Match {
  WindowId window;
  std::string title;
};

}  // namespace

bool GbkContains(const std::string& text, const std::string& needle) {
  if (needle.empty()) return true;
  for (std::size_t i = 0; i + needle.size() <= text.size(); ++i) {
    if (text.compare(i, needle.size(), needle) == 0) return true;
    if (IsGbkPairAt(text, i)) ++i;
  }
  return false;
}

TraderWindowFind FindTraderWindow(TraderDesktop& desktop, const std::string& titleSetting) {
  TraderWindowFind found;
  std::string wanted = Trim(titleSetting);
  int ordinal = 0;  // 0: no suffix
  // A '#' that starts the setting is part of the title; the suffix is the first one after it.
  const std::size_t hash = wanted.find('#', 1);
  if (hash != std::string::npos) {
    ordinal = std::max(1, std::atoi(wanted.c_str() + hash + 1));
    wanted.erase(hash);
  }
  if (wanted.empty()) {
    found.result = 1;
    found.reason = kNoTitleText;
    return found;
  }

  std::vector<Match> matches;
  for (WindowId w : desktop.TopLevelWindows()) {
    const std::string title = desktop.Title(w);
    if (title.empty()) continue;
    std::string cut = title;
    const std::size_t space = title.find(' ');
    if (space != std::string::npos && title[0] != '*') cut.erase(space);
    if (!GbkContains(cut, wanted) || desktop.Parent(w) != 0 || HasBackslash(title)) continue;
    // Asked only of the few windows whose title matches: each question about a window of another
    // program is a round trip to the window system.
    if (desktop.ClassName(w) == kApplicationClass) continue;
    const WindowId owner = desktop.Owner(w);
    if (owner && desktop.ClassName(owner) == kApplicationClass && !desktop.Visible(w))
      desktop.SendRestoreCommand(owner);
    if (!desktop.Visible(w)) continue;
    matches.push_back({w, cut});
  }
  // Without a suffix a title equal to the setting chooses among near ones, when it is the only
  // one; with a suffix the number chooses.
  if (ordinal == 0 && matches.size() > 1) {
    std::vector<Match> exact;
    for (const Match& m : matches)
      if (m.title == wanted) exact.push_back(m);
    if (!exact.empty()) matches = std::move(exact);
  }

  if (matches.empty()) {
    found.result = -1;
    found.reason =
        "交易未能完成！可能是由于以下原因之一导致：\n1、您没有启动本地的下单程序\n2、[下单程序标题]没有设置正确";
    return found;
  }
  if (ordinal == 0 && matches.size() > 1) {
    found.result = 1;
    found.reason = "以下软件窗口标题冲突：\r\n";
    for (const Match& m : matches) found.reason += "“" + m.title + "”\r\n";
    found.reason += "这些窗口标题上都含有“" + wanted + "”文字，请适当调整[下单程序标题<包含文字>]。";
    return found;
  }
  const Match* chosen = &matches.back();
  if (ordinal > 0) {
    std::sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) { return a.window < b.window; });
    chosen = &matches[std::min<std::size_t>(static_cast<std::size_t>(ordinal), matches.size()) - 1];
  }
  found.result = 0;
  found.window = chosen->window;
  found.title = chosen->title;
  return found;
}

namespace {

enum Modifier { kCtrl = 0, kShift = 1, kAlt = 2 };
constexpr int kModifierKeys[3] = {kVkCtrl, kVkShift, kVkAlt};

int ModifierOf(int vk) {
  for (int m = 0; m < 3; ++m)
    if (kModifierKeys[m] == vk) return m;
  return -1;
}

class Replay {
 public:
  Replay(TraderDesktop& desktop, const ReplayRequest& request) : d_(desktop), r_(request) {}

  ReplayReport Run() {
    const TradeScript& steps = *r_.steps;
    for (const TradeStep& s : steps)
      if (s.kind != StepKind::kEmpty) ++report_.stepsTotal;
    if (steps.empty()) return report_;
    Wait(10);
    if (!r_.notice.empty()) {
      if (r_.progress) r_.progress(r_.notice);
      Wait(500);
      if (r_.progress) r_.progress("");
    }
    process_ = d_.ProcessOf(r_.window);
    ClearPopup();
    if (d_.Minimised(r_.window)) {
      d_.Restore(r_.window);
      Wait(10);
    }
    bool stopped = false;
    for (const TradeStep& step : steps) {
      if (step.kind == StepKind::kEmpty) continue;
      if (!d_.Exists(r_.window)) {
        Stop(ReplayEnd::kWindowGone, step);
        stopped = true;
        break;
      }
      if (!report_.broughtForward) {
        d_.BringToFront(r_.window);
        Wait(50);
        report_.broughtForward = true;
      }
      ++report_.stepsRun;
      if (!RunStep(step)) {
        stopped = true;
        break;
      }
      Wait(1);
    }
    for (int m = 0; m < 3; ++m) {
      if (held_[m] != 0) {
        d_.KeyUp(kModifierKeys[m]);
        held_[m] = 0;
      }
    }
    if (!stopped) report_.end = report_.stepsRun > 0 ? ReplayEnd::kCompleted : ReplayEnd::kNothingToRun;
    return report_;
  }

 private:
  // False when the replay stops at this step.
  bool RunStep(const TradeStep& step) {
    for (int& h : held_)
      if (h == 1) h = 2;
    bool go = true;
    if (step.kind == StepKind::kKey || step.kind == StepKind::kChar) {
      const int modifier = ModifierOf(step.value);
      if (modifier >= 0) {
        if (held_[modifier] == 0) {
          go = InFront();
          if (go) {
            d_.KeyDown(step.value);
            held_[modifier] = 1;
            sentInput_ = true;
          }
        }
      } else {
        const bool repeated = step.kind == StepKind::kKey && (step.value == kVkDel || step.value == kVkBack);
        for (int i = 0; go && i < (repeated ? 6 : 1); ++i) go = Press(step.value);
      }
    }
    // A modifier acts on the key right after it and is up before any typing, click or pause.
    for (int m = 0; m < 3; ++m) {
      if (held_[m] == 2) {
        d_.KeyUp(kModifierKeys[m]);
        held_[m] = 0;
      }
    }
    if (!go) {
      Stop(FrontEnd(), step);
      return false;
    }
    switch (step.kind) {
      case StepKind::kDelay:
        Wait(step.value);
        break;
      case StepKind::kInput:
        if (step.value == kInputBoundary) {
          if (!r_.runAfterBoundary) {
            report_.end = ReplayEnd::kAtBoundary;
            return false;
          }
        } else if (!Type(step.value == kInputCode ? r_.code : step.value == kInputPrice ? r_.price : r_.quantity)) {
          Stop(FrontEnd(), step);
          return false;
        }
        break;
      case StepKind::kClick: {
        const int x = ClickX(step.value), y = ClickY(step.value);
        if (!InFront()) {
          Stop(FrontEnd(), step);
          return false;
        }
        const WindowId under = d_.WindowAtClientPoint(r_.window, x, y);
        if (under == 0 || d_.ProcessOf(under) != process_) {
          Stop(ReplayEnd::kClickElsewhere, step);
          report_.otherWindow = TopTitle(under);
          return false;
        }
        d_.ClickAt(r_.window, x, y);
        sentInput_ = true;
        break;
      }
      default:
        break;
    }
    return true;
  }

  bool Type(const std::string& text) {
    for (char c : text)
      if (!Press(c == '.' ? kVkDecimal : static_cast<unsigned char>(c))) return false;
    return true;
  }

  bool Press(int vk) {
    if (!InFront()) return false;
    d_.KeyDown(vk);
    d_.KeyUp(vk);
    sentInput_ = true;
    return true;
  }

  bool OursInFront() {
    const WindowId fg = d_.Foreground();
    return fg != 0 && process_ != 0 && d_.ProcessOf(fg) == process_;
  }

  // The foreground belongs to the broker's process; before the first input after one more attempt
  // to bring it forward.
  bool InFront() {
    if (OursInFront()) return true;
    if (sentInput_ || !d_.Exists(r_.window)) return false;
    d_.BringToFront(r_.window);
    Wait(50);
    return OursInFront();
  }

  void ClearPopup() {
    const std::string brokerTitle = d_.Title(r_.window);
    for (WindowId w : d_.TopLevelWindows()) {
      if (!d_.Visible(w)) continue;
      const WindowId owner = d_.Owner(w);
      if (owner == 0) continue;
      if (d_.ClassName(owner) == kApplicationClass && d_.Title(owner) == brokerTitle) {
        d_.RequestClose(w);
        Wait(10);
        return;
      }
      if (owner == r_.window) {
        d_.RequestClose(w);
        Wait(10);
        if (d_.Exists(w)) {
          d_.BringToFront(w);
          Wait(30);
          // The N answers the pop-up only while the broker is in front; otherwise the replay's own
          // checks stop before anything is typed.
          if (OursInFront()) {
            d_.KeyDown(kVkN);
            d_.KeyUp(kVkN);
          }
          Wait(10);
        }
        return;
      }
    }
  }

  // The end of a replay stopped because the broker is not in front, naming the window that is.
  ReplayEnd FrontEnd() {
    report_.otherWindow = TopTitle(d_.Foreground());
    return sentInput_ ? ReplayEnd::kFocusLost : ReplayEnd::kNotInFront;
  }

  // The title the user sees for a window: a child's (a control's) top-level window's.
  std::string TopTitle(WindowId w) {
    for (int depth = 0; w != 0 && depth < 32; ++depth) {
      const WindowId parent = d_.Parent(w);
      if (parent == 0 || d_.Owner(w) == parent) break;
      w = parent;
    }
    return w != 0 ? d_.Title(w) : std::string();
  }

  void Stop(ReplayEnd end, const TradeStep& step) {
    report_.end = end;
    report_.stopStep = StepText(step);
  }

  void Wait(int ms) {
    d_.Sleep(ms);
    report_.waitedMs += ms;
  }

  TraderDesktop& d_;
  const ReplayRequest& r_;
  ReplayReport report_;
  std::uint32_t process_ = 0;
  int held_[3] = {0, 0, 0};
  bool sentInput_ = false;
};

}  // namespace

ReplayReport RunSteps(TraderDesktop& desktop, const ReplayRequest& request) {
  return Replay(desktop, request).Run();
}

namespace {

// "，焦点被“记事本”取走": the window named when it has a title, a window without one said so.
std::string Named(const char* before, const std::string& title, const char* after = "") {
  return std::string(before) + (title.empty() ? std::string("另一个无标题窗口") : "“" + title + "”") + after;
}

}  // namespace

std::string ReplayStopReason(const ReplayReport& report) {
  std::string what;
  switch (report.end) {
    case ReplayEnd::kWindowGone:
      what = "交易软件窗口已关闭";
      break;
    case ReplayEnd::kNotInFront:
      what = "交易软件窗口不在最前面" + Named("，最前面的是", report.otherWindow) + "，为免按键落入其他程序，已停止输入";
      break;
    case ReplayEnd::kFocusLost:
      what = "输入过程中交易软件窗口失去了焦点" + Named("，焦点被", report.otherWindow, "取走") +
             "，已输入的内容可能不完整，已停止输入，请在交易软件中检查";
      break;
    case ReplayEnd::kClickElsewhere:
      what = "要单击的位置不在交易软件窗口上" + Named("，被", report.otherWindow, "遮住") + "，已停止输入";
      break;
    default:
      return {};
  }
  return what + "（已执行" + std::to_string(report.stepsRun) + "/" + std::to_string(report.stepsTotal) +
         "步，停在“" + report.stopStep + "”）";
}

}  // namespace kv
