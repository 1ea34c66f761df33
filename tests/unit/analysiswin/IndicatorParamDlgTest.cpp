// The indicator parameter dialog on real windows: what it shows, the defaults button, Enter, and
// the main window's apply loop driven from this thread's message loop as a user would drive it.
#include "analysis/win/IndicatorParamDlg.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "analysis/IndicatorForm.h"
#include "dialogs/indicator.h"
#include "market/HqData.h"
#include "base/Progress.h"
#include "unit/analysis/PrintParams.h"

namespace kv {
namespace {

std::string TextOf(HWND dialog, int id) {
  char buf[256] = "";
  GetDlgItemTextA(dialog, id, buf, sizeof buf);
  return buf;
}

std::map<int, std::string> EditTexts(HWND dialog) {
  std::map<int, std::string> texts;
  for (const IndicatorEdit& e : kIndicatorEdits) texts[e.id] = TextOf(dialog, e.id);
  return texts;
}

std::map<int, std::string> Shown(const IndicatorParams& p) {
  std::map<int, std::string> texts;
  for (const IndicatorEdit& e : kIndicatorEdits) texts[e.id] = IndicatorEditText(p, e.field);
  return texts;
}

void Click(HWND dialog, int id) {
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// Enter pressed in the focused control, as the dialog manager sees it.
bool PressEnter(HWND dialog) {
  MSG m{};
  m.hwnd = GetFocus();
  m.message = WM_KEYDOWN;
  m.wParam = VK_RETURN;
  m.lParam = 0x001C0001;
  return IsDialogMessageA(dialog, &m) != FALSE;
}

IndicatorParams Edited() {
  IndicatorParams p;
  p.ma1 = 7; p.ma2 = 21; p.ma3 = 99;
  p.macdShort = 6.9f; p.macdLong = 40; p.macdMid = 5;
  p.kdjN = 14; p.kdjM1 = 4.5f; p.kdjM2 = 2;
  p.bollN = 33;
  return p;
}

class IndicatorDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dlg.Create());
    ShowWindow(dlg.Hwnd(), SW_SHOW);
  }

  IndicatorParams params = Edited();
  CIndicatorParamDlg dlg{params, nullptr};
};

TEST_F(IndicatorDialogTest, ShowsEveryFieldAsAWholeNumberInItsEdit) {
  HWND h = dlg.Hwnd();
  char caption[64] = "";
  GetWindowTextA(h, caption, sizeof caption);
  EXPECT_EQ(std::string(caption), "指标参数设置(单位:分钟)");
  EXPECT_EQ(EditTexts(h), (std::map<int, std::string>{{1367, "7"}, {1368, "21"}, {1369, "99"}, {1360, "6"},
                                                        {1361, "40"}, {1362, "5"}, {1363, "14"}, {1364, "4"},
                                                        {1365, "2"}, {1366, "33"}}));
  EXPECT_EQ(TextOf(h, IDC_IND_DEFAULTS), "默  认");
  EXPECT_EQ(TextOf(h, IDOK), "应  用");
  EXPECT_EQ(TextOf(h, IDCANCEL), "返  回");
  for (const IndicatorEdit& e : kIndicatorEdits) EXPECT_TRUE(IsWindowVisible(GetDlgItem(h, e.id))) << e.id;
  // The volume average row is in the form but never shown.
  for (int id : {IDC_IND_VOL1, IDC_IND_VOL2, IDC_IND_VOL3}) {
    ASSERT_NE(GetDlgItem(h, id), nullptr) << id;
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(h, id))) << id;
  }

  HDC dc = GetDC(h);
  HBRUSH b = reinterpret_cast<HBRUSH>(
      SendMessageA(h, WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(h)));
  ReleaseDC(h, dc);
  ASSERT_NE(b, nullptr);
  LOGBRUSH lb{};
  GetObjectA(b, sizeof lb, &lb);
  EXPECT_EQ(lb.lbColor, RGB(255, 220, 220));
}

TEST_F(IndicatorDialogTest, DefaultsGoIntoTheSetAtOnceAndIntoTheEdits) {
  SetDlgItemTextA(dlg.Hwnd(), IDC_IND_MA1, "50");  // typed, then thrown away by the defaults
  SendMessageA(dlg.Hwnd(), WM_COMMAND, MAKEWPARAM(IDC_IND_DEFAULTS, BN_CLICKED), 0);
  EXPECT_EQ(params, IndicatorParams());
  EXPECT_EQ(EditTexts(dlg.Hwnd()), Shown(IndicatorParams()));
  EXPECT_TRUE(IsWindow(dlg.Hwnd()));  // the dialog stays open
}

TEST_F(IndicatorDialogTest, EnterMovesTheFocusOnInsteadOfApplying) {
  HWND h = dlg.Hwnd();
  SetFocus(GetDlgItem(h, IDC_IND_MA1));
  ASSERT_EQ(GetFocus(), GetDlgItem(h, IDC_IND_MA1));
  SetDlgItemTextA(h, IDC_IND_MA1, "0");
  EXPECT_TRUE(PressEnter(h));
  EXPECT_EQ(GetFocus(), GetDlgItem(h, IDC_IND_MA2));

  // From the last edit past the hidden row to the buttons; on the apply button too it only moves.
  SetFocus(GetDlgItem(h, IDC_IND_BOLL_N));
  EXPECT_TRUE(PressEnter(h));
  EXPECT_EQ(GetFocus(), GetDlgItem(h, IDC_IND_DEFAULTS));
  SetFocus(GetDlgItem(h, IDOK));
  EXPECT_TRUE(PressEnter(h));
  EXPECT_EQ(GetFocus(), GetDlgItem(h, IDCANCEL));

  EXPECT_TRUE(IsWindow(h));
  EXPECT_EQ(params, Edited());  // nothing stored
}

TEST_F(IndicatorDialogTest, BackLeavesTheSetAsItWas) {
  SetDlgItemTextA(dlg.Hwnd(), IDC_IND_MA1, "50");
  SendMessageA(dlg.Hwnd(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  EXPECT_EQ(params, Edited());
  EXPECT_FALSE(IsWindow(dlg.Hwnd()));
}

// ---- The apply loop ---------------------------------------------------------------------------

class RecordingProgress : public ProgressSink {
 public:
  void SetText(const std::string& t) override { texts.push_back(t); }
  void SetRange(int r) override { ranges.push_back(r); }
  void SetPos(int) override {}
  std::vector<std::string> texts;
  std::vector<int> ranges;
};

// Plays a user at the dialogs that the loop opens, one step per dialog, from a timer of this
// thread: the loop's modal message loop runs it. A step gets the open dialog and returns once it
// has ended it. Past the deadline every dialog is cancelled, so a broken loop cannot hang the test.
class DialogPlayer {
 public:
  using Step = std::function<void(HWND dialog)>;

  explicit DialogPlayer(std::vector<Step> steps) : steps_(std::move(steps)) {
    current_ = this;
    deadline_ = GetTickCount() + 20000;
    timer_ = SetTimer(nullptr, 0, 20, &DialogPlayer::Tick);
  }
  ~DialogPlayer() {
    KillTimer(nullptr, timer_);
    current_ = nullptr;
  }

  std::size_t StepsPlayed() const { return next_; }
  // True when a dialog had to be cancelled: one more than the steps, or the deadline passed.
  bool Forced() const { return forced_; }

 private:
  static BOOL CALLBACK FindDialog(HWND h, LPARAM found) {
    if (IsWindowVisible(h) && GetDlgItem(h, IDC_IND_MA1)) {
      *reinterpret_cast<HWND*>(found) = h;
      return FALSE;
    }
    return TRUE;
  }

  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    DialogPlayer* self = current_;
    if (!self) return;
    HWND dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), &DialogPlayer::FindDialog, reinterpret_cast<LPARAM>(&dialog));
    // A dialog that a step has ended may still show until its loop sees the end.
    if (!dialog || dialog == self->ended_) return;
    if (GetTickCount() > self->deadline_ || self->next_ >= self->steps_.size()) {
      self->forced_ = true;
      self->ended_ = dialog;
      Click(dialog, IDCANCEL);
      return;
    }
    self->ended_ = dialog;
    self->steps_[self->next_++](dialog);
  }

  static DialogPlayer* current_;
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  HWND ended_ = nullptr;
  DWORD deadline_ = 0;
  UINT_PTR timer_ = 0;
  bool forced_ = false;
};
DialogPlayer* DialogPlayer::current_ = nullptr;

class IndicatorLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetIndicatorParams();
    auto day = std::make_unique<CHqData>();
    auto series = std::make_unique<CHqSeries>();
    series->SetCode("sh580001");
    series->prevClose = 1.0f;
    auto record = std::make_unique<CHqRecord>();
    record->price = 1.25f;
    record->emaShort = 99.0f;  // not what any derivation gives: shows whether the day was recomputed
    series->records.push_back(std::move(record));
    day->AddSeries(std::move(series));
    store.days.push_back(std::move(day));
  }
  void TearDown() override { ResetIndicatorParams(); }

  float EmaShort() const { return store.days[0]->series[0]->records[0]->emaShort; }

  MarketStore store;
  RecordingProgress progress;
  int redraws = 0;
};

TEST_F(IndicatorLoopTest, ApplyRecomputesRedrawsAndOpensAgainUntilBack) {
  std::map<int, std::string> secondShows;
  bool resetAtOnce = false;
  int redrawsBeforeSecond = -1;
  std::map<int, std::string> firstShows;
  DialogPlayer player({
      [&](HWND d) {
        firstShows = EditTexts(d);
        SetDlgItemTextA(d, IDC_IND_MA1, "10");
        SetDlgItemTextA(d, IDC_IND_MA2, "5");
        SetDlgItemTextA(d, IDC_IND_MACD_SHORT, "-3");
        SetDlgItemTextA(d, IDC_IND_BOLL_N, "abc");
        Click(d, IDOK);
      },
      [&](HWND d) {
        redrawsBeforeSecond = redraws;
        secondShows = EditTexts(d);
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDC_IND_DEFAULTS, BN_CLICKED), 0);
        resetAtOnce = TheIndicatorParams() == IndicatorParams();
        Click(d, IDCANCEL);
      },
  });
  RunIndicatorParamLoop(nullptr, GetModuleHandleA(nullptr), store, progress, [&] { ++redraws; });

  EXPECT_FALSE(player.Forced());
  EXPECT_EQ(player.StepsPlayed(), 2u);
  EXPECT_EQ(firstShows, Shown(IndicatorParams()));
  // Stored clamped: M2 above M1, SHORT at its floor, BOLL from no number to its floor.
  IndicatorParams applied;
  applied.ma1 = 10;
  applied.ma2 = 11;
  applied.macdShort = 2;
  applied.bollN = 5;
  EXPECT_EQ(secondShows, Shown(applied));
  EXPECT_EQ(redrawsBeforeSecond, 1);  // recomputed and redrawn before the dialog came back
  EXPECT_EQ(progress.texts, std::vector<std::string>{"正在应用设置，请稍后..."});
  EXPECT_EQ(progress.ranges, std::vector<int>{1});
  EXPECT_EQ(EmaShort(), 1.25f);

  // The defaults were taken at once; back recomputed nothing more.
  EXPECT_TRUE(resetAtOnce);
  EXPECT_EQ(TheIndicatorParams(), IndicatorParams());
  EXPECT_EQ(redraws, 1);
  EXPECT_EQ(progress.texts.size(), 1u);
}

TEST_F(IndicatorLoopTest, BackAtOnceChangesNothing) {
  TheIndicatorParams().bollN = 40;
  DialogPlayer player({[](HWND d) {
    SetDlgItemTextA(d, IDC_IND_BOLL_N, "60");
    Click(d, IDCANCEL);
  }});
  RunIndicatorParamLoop(nullptr, GetModuleHandleA(nullptr), store, progress, [&] { ++redraws; });
  EXPECT_EQ(player.StepsPlayed(), 1u);
  EXPECT_EQ(TheIndicatorParams().bollN, 40);
  EXPECT_EQ(redraws, 0);
  EXPECT_TRUE(progress.texts.empty());
  EXPECT_EQ(EmaShort(), 99.0f);
}

TEST_F(IndicatorLoopTest, ADialogThatCannotBeMadeEndsTheLoop) {
  // A module without the template: the dialog fails to open, which must not read as "apply".
  RunIndicatorParamLoop(nullptr, GetModuleHandleA("kernel32.dll"), store, progress, [&] { ++redraws; });
  EXPECT_EQ(redraws, 0);
  EXPECT_TRUE(progress.texts.empty());
}

}  // namespace
}  // namespace kv
