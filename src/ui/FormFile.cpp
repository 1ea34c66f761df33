/*
 * Saves and restores a dialog's control values and window place in a record file. FormRuleFor maps
 * a control's class and style to how its value is kept. LoadControl and SaveControl apply that
 * rule to each registered control through FormHost. LoadFrom and SaveTo walk the CtrlData section
 * and then the WinPos section. Load and Save wrap these two by opening and writing the file at
 * Path().
 */
#include "ui/FormFile.h"

#include <algorithm>
#include <utility>

#include "base/StrList.h"
#include "storage/RecFile.h"

namespace kv {

namespace {

// Window style bits the rules look at (stable values of the Windows headers).
constexpr std::uint32_t kComboTypeMask = 0x3;        // CBS_SIMPLE 1, CBS_DROPDOWN 2, CBS_DROPDOWNLIST 3
constexpr std::uint32_t kComboDropDown = 0x2;        // the editable drop-down
// This style bit also decides whether a choice box keeps its items in the file.
constexpr std::uint32_t kComboNoIntegralHeight = 0x400;
// A button style with both low bits clear keeps no value.
constexpr std::uint32_t kButtonCheckBits = 0x3;      // check boxes and the like have one of these

constexpr char kItemSeparator = '\t';

// Item texts must not contain a tab: JoinItems writes them as they are, and this splits at every
// tab.
std::vector<std::string> SplitItems(const std::string& joined) {
  CStrList list;
  list.Split(joined, kItemSeparator);
  std::vector<std::string> items;
  items.reserve(static_cast<std::size_t>(list.Count()));
  for (int i = 0; i < list.Count(); ++i) items.push_back(list.Get(i));
  return items;
}

std::string JoinItems(const std::vector<std::string>& items) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += kItemSeparator;
    out += items[i];
  }
  return out;
}

}  // namespace

// Class names are compared regardless of case. An unknown class gives Ignored and keeps no items.
FormValueRule FormRuleFor(const std::string& cls, std::uint32_t style) {
  FormValueRule r;
  if (EqualsNoCase(cls, "Edit")) {
    r.value = FormValue::Text;
  } else if (EqualsNoCase(cls, "ComboBox")) {
    r.value = (style & kComboTypeMask) == kComboDropDown ? FormValue::Text : FormValue::Index;
    r.keepsItems = (style & kComboNoIntegralHeight) != 0;
  } else if (EqualsNoCase(cls, "ListBox")) {
    r.value = FormValue::Items;
    r.keepsItems = true;
  } else if (EqualsNoCase(cls, "Button")) {
    if (style & kButtonCheckBits) r.value = FormValue::Check;
  } else if (EqualsNoCase(cls, "SysListView32")) {
    r.value = FormValue::ListViewSel;
  } else if (EqualsNoCase(cls, "SysIPAddress32")) {
    r.value = FormValue::IpAddress;
  } else if (EqualsNoCase(cls, "SysDateTimePick32")) {
    r.value = FormValue::DateTime;
  } else if (EqualsNoCase(cls, "msctls_hotkey32")) {
    r.value = FormValue::HotKey;
  }
  return r;
}

std::string FormKey(const std::string& windowClass, int id) {
  return windowClass + std::to_string(id);
}

// Example: on a 1920x1080 screen, a place with left 1900 and top -50 becomes left 1820 and top -4.
Rect ClampFormPlace(const Rect& place, UiSize screen) {
  const int left = std::max(-4, std::min(place.left, screen.cx - 100));
  const int top = std::max(-4, std::min(place.top, screen.cy - 140));
  return place.MovedTo(left, top);
}

FormFile::FormFile(int resourceId, std::string programFolder, MessageSink* sink)
    : resourceId_(resourceId), programFolder_(std::move(programFolder)), sink_(sink) {
  path_ = programFolder_ + "ini\\" + std::to_string(resourceId_) + ".frm";
}

void FormFile::RegisterControl(int id, int def) { controls_.push_back({id, def}); }

bool FormFile::Load(FormHost& host, bool withPosition) const {
  RecFile file(sink_, programFolder_);
  // Values are loaded even when Open does not return 1, which is how a missing file still applies
  // the defaults.
  const bool read = file.Open(path_) == 1;
  LoadFrom(file, host, withPosition);
  return read;
}

bool FormFile::Save(FormHost& host, bool withPosition) const {
  RecFile file(sink_, programFolder_);
  // The file is rewritten whole; lines of keys that are no longer registered stay as they were.
  file.Open(path_);
  SaveTo(file, host, withPosition);
  // True only when the record file's Save reports 1.
  return file.Save(path_) == 1;
}

void FormFile::LoadFrom(RecFile& file, FormHost& host, bool withPosition) const {
  file.SelectSection(kCtrlSection, true);
  for (const Control& c : controls_) LoadControl(file, host, c);
  if (!withPosition) return;

  file.SelectSection(kPosSection, true);
  const Rect now = host.WindowPlace();
  // A missing Left or Top reads as 0, which is why a window with no saved place moves to the
  // origin. A missing size keeps the current one.
  Rect place = now.MovedTo(file.GetInt("Left", 0), file.GetInt("Top", 0));
  if (host.IsResizable()) {
    place.right = place.left + file.GetInt("Width", now.Width());
    place.bottom = place.top + file.GetInt("Height", now.Height());
  }
  // The clamp only moves the window; a saved Width and Height are applied as they are.
  host.MoveWindow(ClampFormPlace(place, host.ScreenSize()));
}

void FormFile::SaveTo(RecFile& file, FormHost& host, bool withPosition) const {
  file.SelectSection(kCtrlSection, true);
  for (const Control& c : controls_) SaveControl(file, host, c);
  // A minimised window's rectangle is not its normal place, so the WinPos the file already holds
  // is left alone.
  if (!withPosition || host.IsMinimised()) return;

  file.SelectSection(kPosSection, true);
  const Rect place = host.WindowPlace();
  file.SetInt("Left", place.left);
  file.SetInt("Top", place.top);
  if (host.IsResizable()) {
    file.SetInt("Width", place.Width());
    file.SetInt("Height", place.Height());
  }
}

void FormFile::LoadControl(RecFile& file, FormHost& host, const Control& c) const {
  const std::string cls = host.ControlClass(c.id);
  // An id the dialog lacks gives an empty class; it is skipped, and the file is not touched for
  // it.
  if (cls.empty()) return;
  const FormValueRule rule = FormRuleFor(cls, host.ControlStyle(c.id));
  const std::string key = FormKey(cls, c.id);
  std::string text;
  // The value key is looked up once here; the Text, IpAddress and DateTime cases below use the
  // result.
  const bool found = file.FindKey(key, &text) >= 0;

  // Items are restored before the value, so a saved index or text can refer to an item that only
  // the file supplies.
  if (rule.keepsItems) {
    std::string joined;
    if (file.FindKey(key + "_", &joined) >= 0) {
      const std::vector<std::string> saved = SplitItems(joined);
      // List boxes append every saved item, duplicates included. Choice boxes add only items they
      // lack: saving "a" and "b" into a box that holds "b" adds only "a".
      if (rule.value == FormValue::Items) {
        for (const std::string& item : saved) host.AddItem(c.id, item);
      } else {
        std::vector<std::string> have = host.GetItems(c.id);
        for (const std::string& item : saved) {
          if (std::find(have.begin(), have.end(), item) != have.end()) continue;
          host.AddItem(c.id, item);
          have.push_back(item);
        }
      }
    }
  }

  switch (rule.value) {
    case FormValue::Text:
      // The default is the control's current text: only a saved text changes it.
      if (found) host.SetText(c.id, text);
      break;
    case FormValue::Index:
      // When the key is missing, the registered default index is used.
      host.SetCurSel(c.id, file.GetInt(key, c.def));
      break;
    case FormValue::Check: {
      // A negative default (the "unset" mark of registrations) or saved state is unchecked.
      const int state = file.GetInt(key, c.def);
      host.SetCheck(c.id, state < 0 ? 0 : state);
      break;
    }
    case FormValue::ListViewSel: {
      const int index = file.GetInt(key, -1);
      // A saved index outside the list view's current count is ignored, and the selection stays as
      // it is.
      if (index >= 0 && index < host.GetListViewCount(c.id)) host.SetListViewSel(c.id, index);
      break;
    }
    case FormValue::IpAddress:
      host.SetText(c.id, found ? text : std::string(kDefaultIpAddress));
      break;
    case FormValue::DateTime:
      if (found && !text.empty()) host.SetText(c.id, text);
      break;
    case FormValue::HotKey: {
      const int v = file.GetInt(key, 0);
      // This undoes modifiers * 65536 + vk: bits 16 to 23 are the modifiers and the low byte is
      // the key. Example: 131137 gives modifiers 2 and vk 65.
      host.SetHotKey(c.id, (v >> 16) & 0xFF, v & 0xFF);
      break;
    }
    case FormValue::Items:
    case FormValue::Ignored:
      break;
  }
}

void FormFile::SaveControl(RecFile& file, FormHost& host, const Control& c) const {
  const std::string cls = host.ControlClass(c.id);
  if (cls.empty()) return;
  const FormValueRule rule = FormRuleFor(cls, host.ControlStyle(c.id));
  const std::string key = FormKey(cls, c.id);

  switch (rule.value) {
    case FormValue::Text:
    case FormValue::IpAddress:
    case FormValue::DateTime:
      file.SetString(key, host.GetText(c.id));
      break;
    case FormValue::Index:
      file.SetInt(key, host.GetCurSel(c.id));
      break;
    case FormValue::Check:
      file.SetInt(key, host.GetCheck(c.id));
      break;
    case FormValue::ListViewSel:
      file.SetInt(key, host.GetListViewSel(c.id));
      break;
    case FormValue::HotKey: {
      int modifiers = 0;
      int vk = 0;
      host.GetHotKey(c.id, modifiers, vk);
      // Example: modifiers 2 and vk 65 are stored as 131137.
      file.SetInt(key, modifiers * 65536 + vk);
      break;
    }
    case FormValue::Items:
    case FormValue::Ignored:
      break;
  }
  // The items line follows the value for every item-keeping control, including list boxes, whose
  // value case writes nothing.
  if (rule.keepsItems) file.SetString(key + "_", JoinItems(host.GetItems(c.id)));
}

}  // namespace kv
