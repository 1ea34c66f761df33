/*
 * Tests FindTraderWindow, which picks the broker's window from a title setting, and RunSteps,
 * which replays a TradeScript into that window on a FakeDesktop. A script is made of keys,
 * characters, field inputs, delays and clicks. The window search is checked with a table of
 * settings against window lists given top of Z order first, with fixed ids. The replay tests read
 * d_.calls and d_.inputs for the exact order of waits, raises, pop-up handling and key events.
 * They read the ReplayReport for how and where a replay ended.
 */
#include "trade/OrderReplay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeDesktop.h"

namespace kv {
namespace {

using test::FakeDesktop;
using test::FakeWindow;

// Pairs a window with a chosen id, so that a case can give handles whose order differs from the Z
// order.
struct Win {
  WindowId id;
  FakeWindow w;
};

FakeWindow Titled(const std::string& title) {
  FakeWindow w;
  w.title = title;
  return w;
}

TEST(FindTraderWindow, Cases) {
  FakeWindow app = Titled("网上交易");
  app.cls = "TApplication";
  FakeWindow hiddenForm = Titled("网上交易");
  hiddenForm.owner = 50;
  hiddenForm.visible = false;
  FakeWindow child = Titled("网上交易");
  child.parent = 7;
  FakeWindow invisible = Titled("网上交易");
  invisible.visible = false;
  // result 0 means a window was chosen, 1 means a refusal with a reason (a conflict or a blank
  // setting) and -1 means none was found. inReason lists texts that the reason must contain.
  const struct {
    const char* what;
    const char* setting;
    std::vector<Win> windows;  // top of the Z order first
    int result;
    WindowId chosen;
    std::vector<std::string> inReason;
  } cases[] = {
      {"#2 of three counts by handle, not Z order", "网上交易#2",
       {{12, Titled("网上交易C")}, {10, Titled("网上交易A")}, {11, Titled("网上交易B")}}, 0, 11, {}},
      {"#2 with one window takes it", "网上交易#2", {{12, Titled("网上交易C")}}, 0, 12, {}},
      {"#5 beyond the matches takes the last", "网上交易#5", {{11, Titled("网上交易B")}, {10, Titled("网上交易A")}}, 0, 11, {}},
      {"#0 counts as #1", "网上交易#0", {{11, Titled("网上交易B")}, {10, Titled("网上交易A")}}, 0, 10, {}},
      {"a suffix skips the exact-title stop", "网上交易#2", {{10, Titled("网上交易")}, {11, Titled("网上交易B")}}, 0, 11, {}},
      {"the exact title wins", "网上交易", {{10, Titled("网上交易A")}, {11, Titled("网上交易")}}, 0, 11, {}},
      {"blanks around the setting are cut", "  网上交易 ", {{10, Titled("网上交易")}}, 0, 10, {}},
      {"two near titles conflict", "网上交易", {{10, Titled("网上交易A")}, {11, Titled("网上交易B")}}, 1, 0,
       {"以下软件窗口标题冲突：\r\n“网上交易A”\r\n“网上交易B”\r\n", "含有“网上交易”"}},
      {"a backslash is never chosen", "网上交易", {{10, Titled("网上交易\\1")}, {11, Titled("C:\\网上交易")}}, -1, 0,
       {"您没有启动本地的下单程序"}},
      {"the part after a space is not matched", "网上交易 账户", {{10, Titled("网上交易 账户")}}, -1, 0, {}},
      {"a title with an asterisk is matched whole", "网上交易 账户", {{10, Titled("*网上交易 账户")}}, 0, 10, {}},
      {"the application window is skipped", "网上交易", {{10, app}}, -1, 0, {}},
      {"a hidden form of an application is restored", "网上交易", {{50, app}, {10, hiddenForm}}, 0, 10, {}},
      {"child and invisible windows are skipped", "网上交易", {{10, child}, {11, invisible}}, -1, 0, {}},
      {"an empty setting", "   ", {{10, Titled("网上交易")}}, 1, 0, {"请先设置[下单程序标题]！"}},
      {"a leading # is part of the title", "#2", {{10, Titled("#2号")}}, 0, 10, {}},
      {"a # after the first character is the suffix", "#A#2",
       {{12, Titled("#A甲")}, {10, Titled("#B乙")}, {11, Titled("#A丙")}, {13, Titled("#A丁")}}, 0, 12, {}},
      // Two copies of the same broker program (two accounts): the Z order must not choose.
      {"two windows titled exactly as the setting conflict", "网上交易",
       {{10, Titled("网上交易")}, {11, Titled("网上交易A")}, {12, Titled("网上交易")}}, 1, 0,
       {"以下软件窗口标题冲突：\r\n“网上交易”\r\n“网上交易”\r\n这些"}},
      {"a suffix chooses between equal titles", "网上交易#2", {{11, Titled("网上交易")}, {10, Titled("网上交易")}}, 0, 11,
       {}},
  };
  // Worked example: "#A#2" matches the titles containing "#A", with handles 12, 11 and 13. In
  // handle order these are 11, 12, 13, so #2 picks 12 whatever the Z order.
  for (const auto& c : cases) {
    FakeDesktop d;
    // Windows are added in list order, so the first one listed is the top.
    for (const Win& w : c.windows) d.Add(w.w, w.id);
    const TraderWindowFind found = FindTraderWindow(d, c.setting);
    EXPECT_EQ(found.result, c.result) << c.what;
    if (c.result == 0) {
      EXPECT_EQ(found.window, c.chosen) << c.what;
    }
    // Reasons are checked part by part, so the text around those parts may vary.
    for (const std::string& part : c.inReason) EXPECT_NE(found.reason.find(part), std::string::npos) << c.what;
  }
}

// Raising the chosen window must not make the next order pick another one.
TEST(FindTraderWindow, ANumberedWindowStaysChosenWhenRaised) {
  FakeDesktop d;
  d.Add(Titled("网上交易 一"), 20);
  d.Add(Titled("网上交易 二"), 21);
  // Numbered choices count by handle, so raising 21 and then the chosen window leaves #1 at id 20
  // on every pass.
  for (int order = 0; order < 3; ++order) {
    const TraderWindowFind found = FindTraderWindow(d, "网上交易#1");
    ASSERT_EQ(found.result, 0);
    EXPECT_EQ(found.window, 20u);
    d.BringToFront(21);  // another program, or the user, raises the other account
    d.BringToFront(found.window);
  }
}

// One broker window, id 1, in front. Run replays a script with code 580001, price 0.873 and
// quantity 100. It keeps the script in script_ because the request holds only a pointer to it.
class ReplayTest : public ::testing::Test {
 protected:
  ReplayTest() {
    broker_ = d_.Add(Titled("模拟网上交易"));
    d_.SetForeground(broker_);
  }
  ReplayReport Run(const TradeScript& steps, bool runAfter = true) {
    script_ = steps;
    ReplayRequest r;
    r.steps = &script_;
    r.window = broker_;
    r.code = "580001";
    r.price = "0.873";
    r.quantity = "100";
    r.runAfterBoundary = runAfter;
    return RunSteps(d_, r);
  }
  // A down then an up for each key, the shape of an ordinary press.
  static std::vector<std::string> Keys(std::initializer_list<int> vks) {
    std::vector<std::string> out;
    for (int vk : vks) {
      out.push_back("down " + std::to_string(vk));
      out.push_back("up " + std::to_string(vk));
    }
    return out;
  }
  static std::vector<std::string> Join(std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  }

  FakeDesktop d_;
  WindowId broker_ = 0;
  TradeScript script_;
};

TEST_F(ReplayTest, KeysModifiersAndTexts) {
  const auto code = Keys({'5', '8', '0', '0', '0', '1'});
  // A modifier key is held down until the next key is up. Del and Back are pressed six times, a
  // character once, and the price's point is sent as keypad 0x6E. A click value holds y times
  // 10000 plus x, so 410234 is x 234, y 41.
  const struct {
    const char* what;
    TradeScript steps;
    std::vector<std::string> inputs;
  } cases[] = {
      {"Alt+R, then the code with Alt up",
       {{StepKind::kKey, kVkAlt}, {StepKind::kChar, 'R'}, {StepKind::kInput, kInputCode}},
       Join({{"down 18", "down 82", "up 82", "up 18"}, code})},
      {"Del six times, a digit once", {{StepKind::kKey, kVkDel}, {StepKind::kChar, '1'}},
       Join({Keys({46, 46, 46, 46, 46, 46}), Keys({49})})},
      {"Back six times", {{StepKind::kKey, kVkBack}}, Keys({8, 8, 8, 8, 8, 8})},
      {"the price's point is the keypad key", {{StepKind::kInput, kInputPrice}}, Keys({'0', 0x6E, '8', '7', '3'})},
      {"a held Ctrl is not pressed twice, and is up after the next key",
       {{StepKind::kKey, kVkCtrl}, {StepKind::kKey, kVkCtrl}, {StepKind::kKey, kVkEnter}},
       {"down 17", "up 17", "down 13", "up 13"}},
      {"Shift before a delay is up before the pause", {{StepKind::kKey, kVkShift}, {StepKind::kDelay, 100}},
       {"down 16", "up 16"}},
      {"a modifier as the last step is released", {{StepKind::kInput, kInputQuantity}, {StepKind::kKey, kVkCtrl}},
       Join({Keys({'1', '0', '0'}), {"down 17", "up 17"}})},
      {"empty steps are skipped", {{StepKind::kEmpty, 0}, {StepKind::kKey, 9}, {StepKind::kEmpty, 0}}, Keys({9})},
      {"a click", {{StepKind::kClick, 410234}}, {"click 234,41"}},
  };
  for (const auto& c : cases) {
    d_.inputs.clear();
    // Run replaces the script but clears nothing else, so the inputs are cleared by hand before
    // each case.
    const ReplayReport report = Run(c.steps);
    EXPECT_EQ(report.end, ReplayEnd::kCompleted) << c.what;
    EXPECT_EQ(d_.inputs, c.inputs) << c.what;
  }
}

// The six code digits make 12 events. Without runAfterBoundary the replay ends at kAtBoundary
// before the Enter. With it, the Enter adds 2 events and all 3 steps are counted, the boundary
// included.
TEST_F(ReplayTest, TheBoundaryStopsAUserOrderOnly) {
  const TradeScript steps = {{StepKind::kInput, kInputCode}, {StepKind::kInput, kInputBoundary}, {StepKind::kKey, 13}};
  ReplayReport r = Run(steps, false);
  EXPECT_EQ(r.end, ReplayEnd::kAtBoundary);
  EXPECT_EQ(d_.inputs.size(), 12u);
  d_.inputs.clear();
  r = Run(steps, true);
  EXPECT_EQ(r.end, ReplayEnd::kCompleted);
  EXPECT_EQ(d_.inputs.size(), 14u);
  EXPECT_EQ(r.stepsRun, 3);
}

// Before the first step the replay waits 10 ms, raises window 1 and waits 50 ms. A delay step
// sleeps its value, and 1 ms follows each step.
TEST_F(ReplayTest, WaitsAndOrderOfTheFirstStep) {
  Run({{StepKind::kDelay, 400}, {StepKind::kKey, 13}});
  EXPECT_EQ(d_.calls, (std::vector<std::string>{"sleep 10", "front 1", "sleep 50", "sleep 400", "sleep 1",
                                                "down 13", "up 13", "sleep 1"}));
  // A script with no steps, or with only empty ones, ends kNothingToRun without raising the
  // broker.
  EXPECT_EQ(Run({}).end, ReplayEnd::kNothingToRun);
  const ReplayReport onlyEmpty = Run({{StepKind::kEmpty, 0}});
  EXPECT_EQ(onlyEmpty.end, ReplayEnd::kNothingToRun);
  EXPECT_FALSE(onlyEmpty.broughtForward);
}

// The automatic order's notice is shown after the first 10 ms and stays for 500 ms, before the
// pop-up is cleared and the broker raised.
TEST_F(ReplayTest, TheNoticeOfAnAutomaticOrderComesAfterTheFirstWait) {
  // Only a notice and a progress callback are set, so no fields are typed. The notice is cleared
  // with an empty text after its 500 ms and before the broker is raised.
  script_ = {{StepKind::kKey, 13}};
  ReplayRequest r;
  r.steps = &script_;
  r.window = broker_;
  r.notice = "自动买入100股580001，请稍等...";
  r.progress = [this](const std::string& text) { d_.calls.push_back("notice " + text); };
  const ReplayReport report = RunSteps(d_, r);
  EXPECT_EQ(d_.calls, (std::vector<std::string>{"sleep 10", "notice 自动买入100股580001，请稍等...", "sleep 500",
                                                "notice ", "front 1", "sleep 50", "down 13", "up 13", "sleep 1"}));
  // 10 + 500 + 50, plus 1 for the single step, = 561.
  EXPECT_EQ(report.waitedMs, 10 + 500 + 50 + 1);
}

// A pop-up owned by the broker that ignores the close request is raised and answered with N (78).
// The minimised broker is then restored and raised, each move followed by its own wait.
TEST_F(ReplayTest, APopUpIsClosedAndAMinimisedWindowRestoredFirst) {
  FakeWindow stubborn = Titled("确认");
  stubborn.owner = broker_;
  stubborn.closesOnRequest = false;
  const WindowId popup = d_.Add(stubborn);
  d_.At(broker_).minimised = true;
  Run({{StepKind::kKey, 13}});
  // The pop-up ignores the close request and takes N; then the window is restored and raised.
  const std::vector<std::string> expected = {"sleep 10", "close 2", "sleep 10", "front 2", "sleep 30", "down 78",
                                             "up 78", "sleep 10", "restore 1", "sleep 10", "front 1", "sleep 50",
                                             "down 13", "up 13", "sleep 1"};
  EXPECT_EQ(d_.calls, expected);
  EXPECT_FALSE(d_.Exists(popup));
  EXPECT_FALSE(d_.At(broker_).minimised);
}

TEST_F(ReplayTest, APopUpOfTheApplicationWindowIsClosed) {
  FakeWindow app = Titled("模拟网上交易");
  app.cls = "TApplication";
  app.visible = false;
  const WindowId appId = d_.Add(app);
  FakeWindow popup = Titled("提示");
  popup.owner = appId;
  const WindowId popupId = d_.Add(popup);
  // The hidden application window shares the broker's title. Its pop-up is closed in the second
  // call, right after the first 10 ms wait.
  Run({{StepKind::kKey, 13}});
  EXPECT_EQ(d_.calls[1], "close " + std::to_string(popupId));
  EXPECT_FALSE(d_.Exists(popupId));
}

TEST_F(ReplayTest, AWindowThatVanishesStopsTheReplayWithModifiersUp) {
  int events = 0;
  d_.onInput = [&] {
    if (++events == 2) d_.Remove(broker_);
  };
  // The broker disappears after the downs of Alt and Shift, so Enter is never sent. Both held
  // modifiers are released in the order they were pressed, and stopStep names the step that could
  // not run.
  const ReplayReport r = Run({{StepKind::kKey, kVkAlt}, {StepKind::kKey, kVkShift}, {StepKind::kKey, 13}});
  EXPECT_EQ(r.end, ReplayEnd::kWindowGone);
  EXPECT_EQ(r.stepsRun, 2);
  EXPECT_EQ(r.stopStep, "key 13");
  EXPECT_EQ(d_.inputs, (std::vector<std::string>{"down 18", "down 16", "up 18", "up 16"}));
  EXPECT_NE(ReplayStopReason(r).find("交易软件窗口已关闭"), std::string::npos);
}

// No input reaches a window of another program. Before the first input the broker is raised once
// more if it is slow to come forward; a foreground lost after input was sent stops the replay, as
// keys around the change may have been lost and the form may hold a wrong code.
TEST_F(ReplayTest, KeysGoOnlyToTheBroker) {
  const struct {
    const char* what;
    bool thiefFirst;      // the other window is in front when the order starts
    int refusedRaises;    // raises of the broker that fail
    int stealAfter;       // input events before the other window takes the focus (0: never)
    ReplayEnd end;
    std::size_t inputs;
  } cases[] = {
      {"another window in front at the start", true, 0, 0, ReplayEnd::kCompleted, 2u + 12u + 6u},
      {"a broker slow to come forward is raised again", true, 1, 0, ReplayEnd::kCompleted, 2u + 12u + 6u},
      {"a broker that never comes forward gets nothing", true, 2, 0, ReplayEnd::kNotInFront, 0u},
      {"the focus taken mid-script stops the order", false, 0, 2, ReplayEnd::kFocusLost, 2u},
      {"the focus taken after the last key", false, 0, 20, ReplayEnd::kCompleted, 2u + 12u + 6u},
  };
  // The broker is process 100 and the other window process 200. Ctrl makes 2 events, the code
  // 580001 makes 12 and the price 1.5 makes 6 (1, keypad point, 5), 20 in all.
  for (const auto& c : cases) {
    FakeDesktop d;
    const WindowId broker = d.Add(Titled("模拟网上交易"));
    FakeWindow thiefWindow = Titled("记事本");
    thiefWindow.process = 200;
    const WindowId thief = d.Add(thiefWindow);
    d.SetForeground(c.thiefFirst ? thief : broker);
    // One refused raise is made up by a second raise before the first input; after two refused
    // raises nothing is sent.
    d.refuseFrontTimes = c.refusedRaises;
    int events = 0;
    d.onInput = [&] {
      // Takes the foreground after the given number of events. At 2 the replay stops with those 2
      // sent; at 20 every input is already out and the replay completes.
      if (++events == c.stealAfter) d.SetForeground(thief);
    };
    TradeScript steps = {{StepKind::kKey, kVkCtrl}, {StepKind::kInput, kInputCode}, {StepKind::kInput, kInputPrice}};
    ReplayRequest request;
    request.steps = &steps;
    request.window = broker;
    request.code = "580001";
    request.price = "1.5";
    const ReplayReport r = RunSteps(d, request);
    // In no case does an input event land on a window of a process other than the broker's.
    EXPECT_EQ(d.StrayInputs(100), 0) << c.what;
    EXPECT_EQ(r.end, c.end) << c.what;
    EXPECT_EQ(d.inputs.size(), c.inputs) << c.what;
  }
  FakeDesktop d;
  // A report with only its end set is enough for ReplayStopReason to give the lost-focus text.
  ReplayReport lost;
  lost.end = ReplayEnd::kFocusLost;
  EXPECT_NE(ReplayStopReason(lost).find("失去了焦点"), std::string::npos);
}

TEST_F(ReplayTest, AClickOverAnotherProgramIsNotMade) {
  FakeWindow cover = Titled("置顶窗口");
  cover.process = 300;
  const WindowId coverId = d_.Add(cover);
  // Every point below y 100 is covered by the other program's window. The click at (234, 41) is
  // made. The second, 1510282, is x 282, y 151, so it is refused and the replay stops before the
  // Enter.
  d_.coverAt = [&](int x, int y) { return y > 100 ? coverId : broker_; };
  const ReplayReport r = Run({{StepKind::kClick, 410234}, {StepKind::kClick, 1510282}, {StepKind::kKey, 13}});
  EXPECT_EQ(r.end, ReplayEnd::kClickElsewhere);
  EXPECT_EQ(d_.inputs, (std::vector<std::string>{"click 234,41"}));
  // The refusal names the window in the way.
  EXPECT_NE(ReplayStopReason(r).find("被“置顶窗口”遮住"), std::string::npos) << ReplayStopReason(r);
}

// A click is made only while the broker is in front: the point is checked against the broker's
// window, but the click goes to whatever has the foreground.
TEST_F(ReplayTest, NoClickWhenTheFocusWasTakenBeforeIt) {
  FakeWindow thiefWindow = Titled("记事本");
  thiefWindow.process = 200;
  const WindowId thief = d_.Add(thiefWindow);
  // After Enter's down and up the other window takes the foreground, so the click is refused and
  // the report names that window.
  d_.onInput = [&] {
    if (d_.inputs.size() == 2) d_.SetForeground(thief);
  };
  const ReplayReport r = Run({{StepKind::kKey, 13}, {StepKind::kClick, 410234}});
  EXPECT_EQ(r.end, ReplayEnd::kFocusLost);
  EXPECT_EQ(d_.inputs, (std::vector<std::string>{"down 13", "up 13"}));
  EXPECT_EQ(r.otherWindow, "记事本");
  EXPECT_NE(ReplayStopReason(r).find("焦点被“记事本”取走"), std::string::npos) << ReplayStopReason(r);
}

// The N that answers a stubborn pop-up is pressed only while the broker's process is in front: a
// pop-up that could not be raised leaves another program in front, which must not get the key.
TEST_F(ReplayTest, TheNKeyOfAPopUpGoesOnlyToTheBroker) {
  FakeWindow thiefWindow = Titled("记事本");
  thiefWindow.process = 200;
  const WindowId thief = d_.Add(thiefWindow);
  FakeWindow stubborn = Titled("确认");
  stubborn.owner = broker_;
  stubborn.closesOnRequest = false;
  d_.Add(stubborn);
  d_.SetForeground(thief);
  // The pop-up's raise fails and the other program stays in front, so N is never pressed. The next
  // raise brings the broker forward and only the Enter is sent.
  d_.refuseFrontTimes = 1;  // the pop-up does not come forward
  const ReplayReport r = Run({{StepKind::kKey, 13}});
  EXPECT_EQ(d_.StrayInputs(100), 0);
  EXPECT_EQ(d_.inputs, (std::vector<std::string>{"down 13", "up 13"}));
  EXPECT_EQ(r.end, ReplayEnd::kCompleted);
}

}  // namespace
}  // namespace kv
