// The warning window's list as it draws its lines, and the warning settings dialog on a real
// window: adding, deleting, importing and exporting within the limits, the re-buy interval, and
// a settings file that cannot be written.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/warn.h"
#include "support/TempDir.h"
#include "ui/win/Gdi.h"
#include "ui/win/SubclassedControl.h"
#include "unit/uiwin/WinTestSupport.h"
#include "warn/WarnDef.h"
#include "warn/WarnLines.h"
#include "warn/win/WarnSetDlg.h"
#include "warn/win/WarnWndDlg.h"

namespace kv {
namespace {

// ---- The warning window's list --------------------------------------------------------------------

class Host : public WarnWndHost {
 public:
  HWND MainWindow() const override { return nullptr; }
  void OnWarnLineChosen(const WarnLines::Target& target) override { chosen.push_back(target); }
  std::vector<WarnLines::Target> chosen;
};

// Draws line i of the window's list into a bitmap of its own, as the list's owner asks it to.
class LinePicture {
 public:
  static constexpr int kWidth = 180;
  LinePicture(HWND list, int i, bool selected) : screen_(nullptr), pic_(screen_.Get(), kWidth, kWarnLineHeight) {
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_LISTBOX;
    dis.itemID = static_cast<UINT>(i);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = selected ? ODS_SELECTED : 0;
    dis.hwndItem = list;
    dis.hDC = pic_.Dc();
    dis.rcItem = {0, 0, kWidth, kWarnLineHeight};
    SendMessageA(list, kReflectDrawItem, 0, reinterpret_cast<LPARAM>(&dis));
  }
  COLORREF At(int x, int y) const { return GetPixel(pic_.Dc(), x, y); }
  // Whether any pixel of the columns [from, to) has exactly this colour.
  bool Has(int from, int to, COLORREF colour) const {
    for (int x = from; x < to; ++x)
      for (int y = 0; y < kWarnLineHeight; ++y)
        if (At(x, y) == colour) return true;
    return false;
  }

 private:
  gdi::WindowDC screen_;
  gdi::MemoryBitmap pic_;
};

TEST(WarnListBox, DrawsTheFieldsInTheirColoursAndBlinksTheNewestBlock) {
  WarnLines lines;
  lines.Add("10:10", "兰亭", "信号_出！", 65280, "sh580033");
  lines.Add("10:12", "金石", "KVTEST", 255, "sh580994");
  lines.Add("10:12", "金石", "信号_入！", 0xFF8000, "sh580994");  // the same minute and warrant
  lines.AppendRestored("09:31 旧行 手记");                          // no colour: drawn white
  Host host;
  CWarnWndDlg wnd(lines, host);
  ASSERT_TRUE(wnd.Create());
  HWND list = wnd.List().Hwnd();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 4);

  const COLORREF black = RGB(0, 0, 0), darkRed = RGB(128, 0, 0);
  // Just added: the block of the two newest lines is plain, the older lines too.
  for (int i : {0, 1, 2, 3}) EXPECT_EQ(LinePicture(list, i, false).At(33, 3), black) << i;
  ASSERT_TRUE(lines.Tick());
  EXPECT_EQ(LinePicture(list, 0, false).At(33, 3), darkRed);
  EXPECT_EQ(LinePicture(list, 1, false).At(33, 3), darkRed);
  EXPECT_EQ(LinePicture(list, 2, false).At(33, 3), black) << "another warrant's line is not in the block";
  for (int i = 0; i < 6; ++i) lines.Tick();
  EXPECT_EQ(lines.Blink().Counter(), 0);
  EXPECT_EQ(LinePicture(list, 0, false).At(33, 3), darkRed) << "steady after the blink";

  const LinePicture newest(list, 1, false);
  EXPECT_TRUE(newest.Has(2, 34, RGB(255, 255, 255))) << "time in white";
  EXPECT_TRUE(newest.Has(36, 62, RGB(255, 255, 0))) << "name in yellow";
  EXPECT_TRUE(newest.Has(63, LinePicture::kWidth, RGB(255, 0, 0))) << "text in the warning's colour";
  EXPECT_FALSE(newest.Has(63, LinePicture::kWidth, RGB(0, 255, 0)));
  EXPECT_TRUE(LinePicture(list, 2, false).Has(63, LinePicture::kWidth, RGB(0, 255, 0)));
  EXPECT_TRUE(LinePicture(list, 3, false).Has(63, LinePicture::kWidth, RGB(255, 255, 255)));
  const LinePicture selected(list, 2, true);
  EXPECT_EQ(selected.At(0, 0), RGB(255, 255, 255)) << "the selected line's outline";
  EXPECT_EQ(selected.At(LinePicture::kWidth - 1, kWarnLineHeight - 1), RGB(255, 255, 255));

  // A new line scrolls to the top; the one chosen with the keys is located by its code.
  lines.Add("10:13", "华岳", "KVTEST", 255, "sh580940");
  wnd.LinesAdded();
  EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 5);
  EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 0);
  const WarnLines::Target newestTarget = wnd.SelectNewest();
  EXPECT_EQ(newestTarget.code, "sh580940");
  EXPECT_TRUE(host.chosen.empty()) << "selecting from the program is no choice of the user";
  SendMessageA(list, LB_SETCURSEL, 2, 0);
  SendMessageA(wnd.Hwnd(), WM_COMMAND, MAKEWPARAM(IDC_WARNWND_LIST, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
  ASSERT_EQ(host.chosen.size(), 1u);
  EXPECT_EQ(host.chosen[0].code, "sh580994");
}

TEST(WarnWndDlg, DocksAsAChildAndFloatsTopmostAgain) {
  WarnLines lines;
  Host host;
  test::TestDialog quoteWindow(IDD_WARNWND, nullptr);  // any window can host it
  ASSERT_TRUE(quoteWindow.Create());
  CWarnWndDlg wnd(lines, host);
  ASSERT_TRUE(wnd.Create());
  EXPECT_TRUE(GetWindowLongA(wnd.Hwnd(), GWL_EXSTYLE) & WS_EX_TOPMOST);
  RECT floating{};
  GetWindowRect(wnd.Hwnd(), &floating);

  wnd.Dock(quoteWindow.Hwnd());
  EXPECT_TRUE(wnd.Docked());
  EXPECT_EQ(GetParent(wnd.Hwnd()), quoteWindow.Hwnd());
  const LONG style = GetWindowLongA(wnd.Hwnd(), GWL_STYLE);
  EXPECT_TRUE(style & WS_CHILD);
  EXPECT_FALSE(style & WS_CAPTION);

  wnd.Float(true);
  EXPECT_FALSE(wnd.Docked());
  EXPECT_EQ(GetParent(wnd.Hwnd()), nullptr);
  EXPECT_TRUE(GetWindowLongA(wnd.Hwnd(), GWL_STYLE) & WS_CAPTION);
  EXPECT_TRUE(GetWindowLongA(wnd.Hwnd(), GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_TRUE(wnd.EdgeHidingEnabled());
  RECT back{};
  GetWindowRect(wnd.Hwnd(), &back);
  EXPECT_EQ(back.left, floating.left);
  EXPECT_EQ(back.top, floating.top);
  EXPECT_EQ(back.right - back.left, floating.right - floating.left);
}

// ---- The settings dialog --------------------------------------------------------------------------

class Recorder : public MessageSink {
 public:
  void ShowMessage(const std::string& text, const std::string&, MsgIcon) override { texts.push_back(text); }
  std::vector<std::string> texts;
};

class SilentPlayer : public AlarmPlayer {
 public:
  void Tone(std::uint32_t, int) override { ++tones; }
  void Wav(const std::string&) override {}
  void Pause(int) override {}
  int tones = 0;
};

// The dialog with the common dialogs answered by the test.
class TestSetDlg : public CWarnSetDlg {
 public:
  using CWarnSetDlg::CWarnSetDlg;
  std::string fileAnswer;  // empty: the user cancels
  WarnFileChoice asked;

  void Command(int id, int code = BN_CLICKED) {
    SendMessageA(Hwnd(), WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(Item(id)));
  }
  void Click(int id) {
    SendMessageA(Item(id), BM_CLICK, 0, 0);
  }
  void Select(int position) {
    SendMessageA(Item(IDC_WARNSET_LIST), LB_SETCURSEL, static_cast<WPARAM>(position), 0);
    Command(IDC_WARNSET_LIST, LBN_SELCHANGE);
  }

 protected:
  std::optional<std::string> ChooseFile(const WarnFileChoice& choice) override {
    asked = choice;
    if (fileAnswer.empty()) return std::nullopt;
    return fileAnswer;
  }
  std::optional<COLORREF> ChooseColour(COLORREF) override { return RGB(0, 0, 255); }
};

class WarnSetDlgTest : public ::testing::Test {
 protected:
  void Open() {
    dlg_ = std::make_unique<TestSetDlg>(list_, dir_.File("warn.cfg"), 5, 15, 30, player_, nullptr);
    dlg_->SetFormFolder(dir_.Path());
    dlg_->SetMessageSink(&messages_);
    ASSERT_TRUE(dlg_->Create());
    ShowWindow(dlg_->Hwnd(), SW_SHOWNA);
  }
  void AddUsers(int n) {
    for (int i = 0; i < n; ++i) ASSERT_TRUE(list_.Add(std::make_unique<WarnDef>()).ok);
  }
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(dir_.File(name), std::ios::binary) << text;
  }

  test::TempDir dir_;
  WarnDefList list_;
  Recorder messages_;
  SilentPlayer player_;
  std::unique_ptr<TestSetDlg> dlg_;
};

TEST_F(WarnSetDlgTest, AddCopiesTheFormWithinTheLimitAndDeleteSparesTheSystemWarnings) {
  Open();
  EXPECT_EQ(dlg_->Current(), 0);
  EXPECT_FALSE(IsWindowEnabled(dlg_->Item(IDC_WARNSET_CHANGE))) << "a system warning's conditions are fixed";

  dlg_->Command(IDC_WARNSET_ADD);
  ASSERT_EQ(list_.Count(), 5);
  EXPECT_EQ(dlg_->Current(), 4);
  EXPECT_EQ(list_.At(4).type, kWarnUser);
  EXPECT_EQ(list_.At(4).name, "预警1");
  EXPECT_TRUE(IsWindowEnabled(dlg_->Item(IDC_WARNSET_CHANGE)));

  // A ticked change row gets its defaults; automatic buy and sell exclude each other.
  dlg_->Click(IDC_WARNSET_CHANGE);
  EXPECT_EQ(dlg_->GetItemText(IDC_WARNSET_CHANGE_VALUE), "-5.0");
  EXPECT_EQ(dlg_->GetComboSel(IDC_WARNSET_CHANGE_MODE), 0);
  dlg_->Click(IDC_WARNSET_BUY);
  dlg_->SetItemText(IDC_WARNSET_BUY_MINUTES, "0.5");
  dlg_->Command(IDC_WARNSET_APPLY);
  EXPECT_EQ(list_.At(4).changeMode, 0);
  EXPECT_FLOAT_EQ(list_.At(4).changeThreshold, -0.05f);
  EXPECT_EQ(list_.At(4).autoBuy, 1);
  EXPECT_EQ(list_.At(4).rebuySeconds, 30);
  dlg_->SetItemText(IDC_WARNSET_BUY_MINUTES, "50000");
  dlg_->Command(IDC_WARNSET_APPLY);
  EXPECT_EQ(list_.At(4).rebuySeconds, WarnDef::kMaxRebuySeconds) << "held to a day";

  // The copy: conditions yes, automatic buy no.
  dlg_->Command(IDC_WARNSET_ADD);
  ASSERT_EQ(list_.Count(), 6);
  EXPECT_EQ(list_.At(5).changeMode, 0);
  EXPECT_EQ(list_.At(5).autoBuy, 0);
  EXPECT_EQ(list_.At(5).name, "预警2");

  dlg_->Select(4);
  EXPECT_EQ(dlg_->GetItemText(IDC_WARNSET_BUY_MINUTES), "1440");
  dlg_->SetItemText(IDC_WARNSET_BUY_MINUTES, "0.5");
  dlg_->Click(IDC_WARNSET_SELL);
  EXPECT_EQ(dlg_->GetCheck(IDC_WARNSET_BUY), BST_UNCHECKED) << "ticking sell unticks buy";
  dlg_->Click(IDC_WARNSET_SELL);

  // Delete: inert on a system warning; a user warning goes and the one before it is shown.
  dlg_->Select(2);
  dlg_->Command(IDC_WARNSET_DELETE);
  EXPECT_EQ(list_.Count(), 6);
  dlg_->Select(5);
  dlg_->Command(IDC_WARNSET_DELETE);
  EXPECT_EQ(list_.Count(), 5);
  EXPECT_EQ(dlg_->Current(), 4);

  AddUsers(WarnDefList::kMaxWarnings - list_.Count());
  dlg_->Command(IDC_WARNSET_ADD);
  EXPECT_EQ(list_.Count(), WarnDefList::kMaxWarnings);
  ASSERT_EQ(messages_.texts.size(), 1u);
  EXPECT_EQ(messages_.texts[0], WarnLimitText());
  DestroyWindow(dlg_->Hwnd());
}

TEST_F(WarnSetDlgTest, ImportAndExportGoThroughTheFileChoiceAndSayWhatWentWrong) {
  Open();
  // Export of a system warning is refused before any file is asked for.
  dlg_->fileAnswer = dir_.File("out.wrn");
  dlg_->Command(IDC_WARNSET_EXPORT);
  ASSERT_EQ(messages_.texts.size(), 1u);
  EXPECT_EQ(messages_.texts[0], kWarnExportChoiceText);
  EXPECT_TRUE(dlg_->asked.title.empty());

  // The proposal names the warning as kept; what the form shows goes in before the file is written.
  dlg_->Command(IDC_WARNSET_ADD);
  dlg_->SetItemText(IDC_WARNSET_NAME, "突破");
  dlg_->Command(IDC_WARNSET_EXPORT);
  EXPECT_TRUE(dlg_->asked.save);
  EXPECT_EQ(dlg_->asked.fileName, "预警1.wrn");
  EXPECT_EQ(dlg_->asked.extension, "wrn");
  EXPECT_EQ(list_.At(4).name, "突破");

  // The exported file comes back as a fresh warning at the end, selected.
  dlg_->fileAnswer = dir_.File("out.wrn");
  dlg_->Command(IDC_WARNSET_IMPORT);
  EXPECT_FALSE(dlg_->asked.save);
  ASSERT_EQ(list_.Count(), 6);
  EXPECT_EQ(dlg_->Current(), 5);
  EXPECT_NE(list_.At(5).name, "突破") << "the name is taken";

  // A file that is no warning changes nothing and says so; so does a cancelled choice.
  Write("junk.wrn", std::string("\x01\x02\x03junk\0more", 12));
  dlg_->fileAnswer = dir_.File("junk.wrn");
  const std::size_t told = messages_.texts.size();
  dlg_->Command(IDC_WARNSET_IMPORT);
  EXPECT_EQ(list_.Count(), 6);
  EXPECT_EQ(messages_.texts.size(), told + 1);
  dlg_->fileAnswer.clear();
  dlg_->Command(IDC_WARNSET_IMPORT);
  EXPECT_EQ(list_.Count(), 6);

  // A full list takes no import (loading would keep it, the next start would lose it).
  AddUsers(WarnDefList::kMaxWarnings - list_.Count());
  dlg_->fileAnswer = dir_.File("out.wrn");
  dlg_->Command(IDC_WARNSET_IMPORT);
  EXPECT_EQ(list_.Count(), WarnDefList::kMaxWarnings);
  EXPECT_EQ(messages_.texts.back(), WarnLimitText());
  DestroyWindow(dlg_->Hwnd());
}

TEST_F(WarnSetDlgTest, ClosingWritesTheSettingsOrSaysThatItCouldNot) {
  Open();
  dlg_->Command(IDC_WARNSET_ADD);
  dlg_->Command(IDCANCEL);
  EXPECT_TRUE(dlg_->Saved());
  EXPECT_TRUE(messages_.texts.empty());
  WarnDefList back;
  ASSERT_TRUE(back.Load(dir_.File("warn.cfg")).ok);
  EXPECT_EQ(back.Count(), 5);

  // A folder where the file should be: the old settings stay and the user is told.
  list_.Remove(4);
  ASSERT_TRUE(CreateDirectoryA(dir_.File("blocked.cfg").c_str(), nullptr));
  dlg_ = std::make_unique<TestSetDlg>(list_, dir_.File("blocked.cfg"), 5, 15, 30, player_, nullptr);
  dlg_->SetFormFolder(dir_.Path());
  dlg_->SetMessageSink(&messages_);
  ASSERT_TRUE(dlg_->Create());
  dlg_->Command(IDCANCEL);
  EXPECT_FALSE(dlg_->Saved());
  EXPECT_EQ(messages_.texts.size(), 1u);
}

}  // namespace
}  // namespace kv
