/*
 * Checks FormFile, which keeps a dialog's control values and window place in a record file named
 * ini\<id>.frm, and reaches the dialog only through the FormHost interface. Here FakeHost stands
 * in for that dialog. Controls are registered in order with a default, then Load fills them from
 * [CtrlData] and can also place the window from [WinPos], and Save writes both back. FormRuleFor
 * decides from the class and style what each control keeps, FormKey names its entry, and
 * ClampFormPlace holds a restored window on the screen. Failures are reported through a
 * MessageSink.
 */
#include "ui/FormFile.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "storage/RecFile.h"
#include "support/TempDir.h"

namespace kv {
namespace {

// Window style bits as the Windows headers give them.
constexpr std::uint32_t kBsPushButton = 0x0, kBsDefPushButton = 0x1, kBsAutoCheckBox = 0x3,
                        kBsRadioButton = 0x4, kBsAuto3State = 0x6;
// Only the low two bits select a combo box's kind. 0x400 is a flag laid over them, and the rules
// below keep the item list when it is set.
constexpr std::uint32_t kCbsSimple = 0x1, kCbsDropDown = 0x2, kCbsDropDownList = 0x3,
                        kCbsNoIntegralHeight = 0x400;

// Keeps only the message text and drops the caption and icon, so tests can check whether anything
// was reported and what it said.
class RecordingSink : public MessageSink {
 public:
  void ShowMessage(const std::string& text, const std::string&, MsgIcon) override {
    messages.push_back(text);
  }
  std::vector<std::string> messages;
};

// A dialog in memory: controls by id with the state the form rules read and write.
class FakeHost : public FormHost {
 public:
  // One control's state. sel serves both the combo box and the list view accessors. setTextCalls
  // lets a test tell text that was left alone from text rewritten with the same value.
  struct Control {
    std::string cls;
    std::uint32_t style = 0;
    std::string text;
    int check = 0;
    int sel = -1;
    std::vector<std::string> items;
    int listViewCount = 0;
    int modifiers = 0;
    int vk = 0;
    int setTextCalls = 0;
  };

  // Uses the map's operator[] to create the control. The returned reference stays valid as more
  // controls are added, because std::map nodes do not move, so callers can set state after the
  // call.
  Control& Add(int id, const std::string& cls, std::uint32_t style = 0) {
    Control& c = controls[id];
    c.cls = cls;
    c.style = style;
    return c;
  }

  // The accessors below use at(), which throws std::out_of_range for an unknown id, but this one
  // returns an empty class. The save test registers id 4242 with no control and expects neither an
  // entry nor a failure.
  std::string ControlClass(int id) const override {
    auto it = controls.find(id);
    return it == controls.end() ? std::string() : it->second.cls;
  }
  std::uint32_t ControlStyle(int id) const override { return controls.at(id).style; }
  std::string GetText(int id) const override { return controls.at(id).text; }
  void SetText(int id, const std::string& text) override {
    controls.at(id).text = text;
    ++controls.at(id).setTextCalls;
  }
  int GetCheck(int id) const override { return controls.at(id).check; }
  void SetCheck(int id, int state) override { controls.at(id).check = state; }
  int GetCurSel(int id) const override { return controls.at(id).sel; }
  void SetCurSel(int id, int index) override { controls.at(id).sel = index; }
  std::vector<std::string> GetItems(int id) const override { return controls.at(id).items; }
  void AddItem(int id, const std::string& text) override { controls.at(id).items.push_back(text); }
  int GetListViewSel(int id) const override { return controls.at(id).sel; }
  int GetListViewCount(int id) const override { return controls.at(id).listViewCount; }
  void SetListViewSel(int id, int index) override { controls.at(id).sel = index; }
  void GetHotKey(int id, int& modifiers, int& vk) const override {
    modifiers = controls.at(id).modifiers;
    vk = controls.at(id).vk;
  }
  void SetHotKey(int id, int modifiers, int vk) override {
    controls.at(id).modifiers = modifiers;
    controls.at(id).vk = vk;
  }
  Rect WindowPlace() const override { return place; }
  // Counts moves, so a test can tell that Load left the window alone.
  void MoveWindow(const Rect& p) override {
    place = p;
    ++moves;
  }
  bool IsResizable() const override { return resizable; }
  bool IsMinimised() const override { return minimised; }
  UiSize ScreenSize() const override { return screen; }

  std::map<int, Control> controls;
  // 300 by 300, which is the size the missing-file test expects at the origin.
  Rect place{100, 50, 400, 350};
  bool resizable = false;
  bool minimised = false;
  UiSize screen{1024, 768};
  int moves = 0;
};

class FormFileTest : public ::testing::Test {
 protected:
  // The id is 195 unless given. The file sits under dir as ini\<id>.frm, and messages go to sink.
  FormFile Form(int id = 195) { return FormFile(id, dir.Path(), &sink); }
  std::string FileText(const FormFile& f) { return test::ReadBytes(f.Path()); }
  void WriteForm(const FormFile& f, const std::string& text) { test::WriteBytes(f.Path(), text); }

  test::TempDir dir;
  RecordingSink sink;
};

// A plain concatenation, so a class that ends in digits runs straight into the id.
TEST(FormRules, KeyIsClassAndIdWithoutSeparator) {
  EXPECT_EQ(FormKey("Button", 1170), "Button1170");
  EXPECT_EQ(FormKey("SysListView32", 1040), "SysListView321040");
}

// A button keeps its check state when either of the low two style bits is set (3, 6 and even 1),
// and is ignored for 0 and 4. A combo box keeps an index for kinds 1 and 3 and text for kind 2,
// and 0x400 adds its item list. A list box always keeps its items.
TEST(FormRules, ValueKeptByClassAndStyle) {
  struct Case {
    const char* cls;
    std::uint32_t style;
    FormValue value;
    bool keepsItems;
  } cases[] = {
      {"Edit", 0, FormValue::Text, false},
      {"ComboBox", kCbsDropDownList, FormValue::Index, false},
      {"ComboBox", kCbsSimple, FormValue::Index, false},
      {"ComboBox", kCbsDropDown, FormValue::Text, false},
      {"ComboBox", kCbsDropDown | kCbsNoIntegralHeight, FormValue::Text, true},
      {"ComboBox", kCbsDropDownList | kCbsNoIntegralHeight, FormValue::Index, true},
      {"ListBox", 0, FormValue::Items, true},
      {"Button", kBsAutoCheckBox, FormValue::Check, false},
      {"Button", kBsAuto3State, FormValue::Check, false},
      {"Button", kBsDefPushButton, FormValue::Check, false},  // low bit set: kept as the rule says
      {"Button", kBsPushButton, FormValue::Ignored, false},
      {"Button", kBsRadioButton, FormValue::Ignored, false},  // neither of the two low bits
      {"SysListView32", 0, FormValue::ListViewSel, false},
      {"SysIPAddress32", 0, FormValue::IpAddress, false},
      {"SysDateTimePick32", 0, FormValue::DateTime, false},
      {"msctls_hotkey32", 0, FormValue::HotKey, false},
      {"msctls_progress32", 0, FormValue::Ignored, false},
      {"Static", 0, FormValue::Ignored, false},
      {"BUTTON", kBsAutoCheckBox, FormValue::Check, false},  // class names ignore case
  };
  for (const Case& c : cases) {
    const FormValueRule r = FormRuleFor(c.cls, c.style);
    EXPECT_EQ(r.value, c.value) << c.cls << " style " << c.style;
    EXPECT_EQ(r.keepsItems, c.keepsItems) << c.cls << " style " << c.style;
  }
}

// Left is held within -4 .. 1024 - 100 = 924 and top within -4 .. 768 - 140 = 628. The size never
// changes.
TEST(FormRules, SavedPlaceIsHeldOnTheScreen) {
  const UiSize screen{1024, 768};
  struct Case {
    int left, top, wantLeft, wantTop;
  } cases[] = {
      {5000, 200, 924, 200},  // a window saved at x 5000 opens at screen width - 100
      {924, 628, 924, 628},   // exactly at both limits
      {925, 629, 924, 628},
      {-4, -4, -4, -4},
      {-5, -300, -4, -4},
      {100, 5000, 100, 628},  // screen height - 140
      {300, 200, 300, 200},
  };
  for (const Case& c : cases) {
    const Rect got = ClampFormPlace(Rect{c.left, c.top, c.left + 300, c.top + 200}, screen);
    EXPECT_EQ(got, (Rect{c.wantLeft, c.wantTop, c.wantLeft + 300, c.wantTop + 200}))
        << c.left << "," << c.top;
  }
}

TEST_F(FormFileTest, PathIsIniResourceIdFrm) {
  EXPECT_EQ(Form(102).Path(), dir.Path() + "ini\\102.frm");
}

// With no file, Load returns false and applies each registered default: -1 leaves a check box
// unchecked, 1 checks it, and 2 selects the third combo item. The edit and the date keep their
// text with no SetText call, and the address gets kDefaultIpAddress. The list view keeps no
// selection, the window goes to the origin at its own size, and nothing is reported.
TEST_F(FormFileTest, MissingFileLeavesDefaultsAndPutsWindowAtOrigin) {
  FakeHost host;
  host.Add(1, "Button", kBsAutoCheckBox).check = 1;
  host.Add(2, "Button", kBsAutoCheckBox);
  host.Add(3, "ComboBox", kCbsDropDownList).items = {"a", "b", "c"};
  host.Add(4, "Edit").text = "typed";
  host.Add(5, "SysIPAddress32");
  host.Add(6, "SysDateTimePick32").text = "2024-03-05";
  host.Add(7, "SysListView32").listViewCount = 5;
  host.Add(8, "msctls_hotkey32");
  FormFile f = Form();
  f.RegisterControl(1, -1);  // a check box registered with -1 comes up unchecked
  f.RegisterControl(2, 1);
  f.RegisterControl(3, 2);
  f.RegisterControl(4, 0);
  f.RegisterControl(5, 0);
  f.RegisterControl(6, 0);
  f.RegisterControl(7, 0);
  f.RegisterControl(8, 0);

  EXPECT_FALSE(f.Load(host, true));
  EXPECT_EQ(host.controls[1].check, 0);
  EXPECT_EQ(host.controls[2].check, 1);
  EXPECT_EQ(host.controls[3].sel, 2);
  EXPECT_EQ(host.controls[4].text, "typed");
  EXPECT_EQ(host.controls[4].setTextCalls, 0);  // the current text stays, untouched
  EXPECT_EQ(host.controls[5].text, kDefaultIpAddress);
  EXPECT_EQ(host.controls[6].setTextCalls, 0);
  EXPECT_EQ(host.controls[7].sel, -1);
  EXPECT_EQ(host.controls[8].vk, 0);
  EXPECT_EQ(host.place, (Rect{0, 0, 300, 300}));
  EXPECT_TRUE(sink.messages.empty());
}

// Passing false leaves the window unmoved, even when there is no file to read.
TEST_F(FormFileTest, WithoutPositionTheWindowStays) {
  FakeHost host;
  FormFile f = Form();
  f.Load(host, false);
  EXPECT_EQ(host.moves, 0);
}

// Entries follow registration order rather than id order, so Button1170 comes first. The push
// button and id 4242 write nothing. An item-keeping combo writes its text plus a second key ending
// in _ with its items joined by tabs, and a list box writes only that second key. The hot key is
// stored as modifiers * 65536 + key, and WinPos holds the size 400 by 300 taken from {120, 80,
// 520, 380}.
TEST_F(FormFileTest, SavesEveryClassInRegistrationOrderAndReadsItBack) {
  FakeHost a;
  a.Add(1170, "Button", kBsAutoCheckBox).check = 1;
  a.Add(1001, "Edit").text = "账号 12345";
  a.Add(1002, "ComboBox", kCbsDropDownList).sel = 2;
  a.Add(1003, "ComboBox", kCbsDropDown).text = "上海";
  auto& keep = a.Add(1004, "ComboBox", kCbsDropDown | kCbsNoIntegralHeight);
  keep.text = "b";
  keep.items = {"a", "b", "c"};
  a.Add(1005, "ListBox").items = {"one", "two"};
  a.Add(1006, "SysListView32").sel = 3;
  a.Add(1007, "SysIPAddress32").text = "10.1.2.3";
  a.Add(1008, "SysDateTimePick32").text = "2024-03-05";
  auto& hot = a.Add(1009, "msctls_hotkey32");
  hot.modifiers = 0x06;  // control + alt
  hot.vk = 0x51;         // Q
  a.Add(1010, "Button", kBsPushButton).text = "确定";
  a.place = {120, 80, 520, 380};
  a.resizable = true;

  FormFile f = Form();
  for (int id : {1170, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010, 4242}) f.RegisterControl(id, 0);
  ASSERT_TRUE(f.Save(a, true));

  EXPECT_EQ(FileText(f),
            "[CtrlData]\r\n"
            "Button1170 = 1\r\n"
            "Edit1001 = 账号 12345\r\n"
            "ComboBox1002 = 2\r\n"
            "ComboBox1003 = 上海\r\n"
            "ComboBox1004 = b\r\n"
            "ComboBox1004_ = a\tb\tc\r\n"
            "ListBox1005_ = one\ttwo\r\n"
            "SysListView321006 = 3\r\n"
            "SysIPAddress321007 = 10.1.2.3\r\n"
            "SysDateTimePick321008 = 2024-03-05\r\n"
            "msctls_hotkey321009 = 393297\r\n"  // 6 * 65536 + 0x51
            "\r\n"
            "[WinPos]\r\n"
            "Left = 120\r\n"
            "Top = 80\r\n"
            "Width = 400\r\n"
            "Height = 300\r\n");

  // A fresh dialog of the same template: the choice box already has one of the saved items, the
  // list view holds only three items, so the saved index 3 is out of range.
  FakeHost b;
  b.Add(1170, "Button", kBsAutoCheckBox);
  b.Add(1001, "Edit");
  b.Add(1002, "ComboBox", kCbsDropDownList).items = {"x", "y", "z"};
  b.Add(1003, "ComboBox", kCbsDropDown);
  b.Add(1004, "ComboBox", kCbsDropDown | kCbsNoIntegralHeight).items = {"c"};
  b.Add(1005, "ListBox");
  b.Add(1006, "SysListView32").listViewCount = 3;
  b.Add(1007, "SysIPAddress32");
  b.Add(1008, "SysDateTimePick32");
  b.Add(1009, "msctls_hotkey32");
  b.Add(1010, "Button", kBsPushButton).text = "确定";
  b.resizable = true;
  // Load reports true when the file exists.
  EXPECT_TRUE(f.Load(b, true));

  EXPECT_EQ(b.controls[1170].check, 1);
  EXPECT_EQ(b.controls[1001].text, "账号 12345");
  EXPECT_EQ(b.controls[1002].sel, 2);
  EXPECT_EQ(b.controls[1003].text, "上海");
  // Items already in the control stay first, and saved items not yet present are appended after
  // them: c, then a and b.
  EXPECT_EQ(b.controls[1004].items, (std::vector<std::string>{"c", "a", "b"}));
  EXPECT_EQ(b.controls[1004].text, "b");
  EXPECT_EQ(b.controls[1005].items, (std::vector<std::string>{"one", "two"}));
  // Index 3 is out of range for three items, so the selection stays at -1.
  EXPECT_EQ(b.controls[1006].sel, -1);
  EXPECT_EQ(b.controls[1007].text, "10.1.2.3");
  EXPECT_EQ(b.controls[1008].text, "2024-03-05");
  EXPECT_EQ(b.controls[1009].modifiers, 6);
  EXPECT_EQ(b.controls[1009].vk, 0x51);
  // The push button's text is untouched by Load.
  EXPECT_EQ(b.controls[1010].text, "确定");
  EXPECT_EQ(b.place, (Rect{120, 80, 520, 380}));
}

// The file has no Width and the window is not resizable, so only the clamped left and the top
// change.
TEST_F(FormFileTest, AWindowSavedAtX5000OpensAtScreenWidthMinus100) {
  FormFile f = Form();
  WriteForm(f, "[WinPos]\r\nLeft = 5000\r\nTop = 200\r\n");
  FakeHost host;
  host.screen = {1024, 768};
  EXPECT_TRUE(f.Load(host, true));
  EXPECT_EQ(host.place.left, 924);
  EXPECT_EQ(host.place.top, 200);
  EXPECT_EQ(host.place.Width(), 300);  // a fixed-size window keeps its size
}

// Only Width is saved, so a resizable window takes 640 and keeps its own height of 300. That gives
// right 10 + 640 = 650 and bottom 20 + 300 = 320.
TEST_F(FormFileTest, ResizableWindowTakesSavedSizeOrKeepsItsOwn) {
  FormFile f = Form();
  WriteForm(f, "[WinPos]\r\nLeft = 10\r\nTop = 20\r\nWidth = 640\r\n");
  FakeHost host;
  host.resizable = true;
  f.Load(host, true);
  EXPECT_EQ(host.place, (Rect{10, 20, 650, 320}));
}

TEST_F(FormFileTest, ListViewIndexWithinItsItemsIsSelected) {
  FormFile f = Form();
  f.RegisterControl(7, 0);
  WriteForm(f, "[CtrlData]\r\nSysListView327 = 2\r\n");
  FakeHost host;
  host.Add(7, "SysListView32").listViewCount = 3;
  f.Load(host, false);
  EXPECT_EQ(host.controls[7].sel, 2);
}

// While the window is minimised, the host's place at -32000 is not written and the file keeps 33
// and 44. An empty CtrlData section is added because nothing was registered.
TEST_F(FormFileTest, MinimisedWindowKeepsItsSavedPlace) {
  FormFile f = Form();
  WriteForm(f, "[WinPos]\r\nLeft = 33\r\nTop = 44\r\n");
  FakeHost host;
  host.minimised = true;
  host.place = {-32000, -32000, -31840, -31970};
  ASSERT_TRUE(f.Save(host, true));
  // The saved place stays; the empty line of a file's end is not kept by the record file.
  EXPECT_EQ(FileText(f), "[WinPos]\r\nLeft = 33\r\nTop = 44\r\n[CtrlData]\r\n");
}

// Edit99 is not registered but survives, and Button1 is updated in place. Passing false writes no
// WinPos section.
TEST_F(FormFileTest, SaveKeepsKeysItDoesNotKnow) {
  FormFile f = Form();
  f.RegisterControl(1, 0);
  WriteForm(f, "[CtrlData]\r\nEdit99 = other\r\nButton1 = 0\r\n");
  FakeHost host;
  host.Add(1, "Button", kBsAutoCheckBox).check = 1;
  ASSERT_TRUE(f.Save(host, false));
  EXPECT_EQ(FileText(f), "[CtrlData]\r\nEdit99 = other\r\nButton1 = 1");
}

// The saved -1 overrides both the registered default of 1 and the current check, leaving the box
// unchecked.
TEST_F(FormFileTest, NegativeSavedCheckStateIsUnchecked) {
  FormFile f = Form();
  f.RegisterControl(1, 1);
  WriteForm(f, "[CtrlData]\r\nButton1 = -1\r\n");
  FakeHost host;
  host.Add(1, "Button", kBsAutoCheckBox).check = 1;
  f.Load(host, false);
  EXPECT_EQ(host.controls[1].check, 0);
}

// Save returns false and sends exactly one message to the sink, carrying the text checked below.
TEST_F(FormFileTest, UnwritableFolderIsReportedAndSaveFails) {
  // A file where the ini folder should be: the folder cannot be made.
  test::WriteBytes(dir.File("ini"), "not a folder");
  FormFile f = Form();
  FakeHost host;
  EXPECT_FALSE(f.Save(host, true));
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_NE(sink.messages[0].find("无法创建目录"), std::string::npos) << sink.messages[0];
}

}  // namespace
}  // namespace kv
