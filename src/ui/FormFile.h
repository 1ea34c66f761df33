// The form file of a dialog: the values of its chosen controls and its place on screen, kept in
// ini\<resource id>.frm beside the program as a record file with two sections:
//   "CtrlData"  one key per registered control, named by its window class and id ("Button1170"),
//               plus "<key>_" with every item (tab-joined) for list boxes and item-keeping choice
//               boxes;
//   "WinPos"    "Left", "Top" and, for resizable windows, "Width" and "Height".
// The rules of which value each class keeps live here; the dialog only answers FormHost.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "storage/MessageSink.h"
#include "ui/Geometry.h"

namespace kv {

class RecFile;

// What the form rules need of a dialog: its controls by id and its window on the screen.
class FormHost {
 public:
  virtual ~FormHost() = default;

  // The control's window class ("Edit", "Button", ...), empty when the dialog has no such control.
  virtual std::string ControlClass(int id) const = 0;
  virtual std::uint32_t ControlStyle(int id) const = 0;

  virtual std::string GetText(int id) const = 0;
  virtual void SetText(int id, const std::string& text) = 0;
  virtual int GetCheck(int id) const = 0;
  virtual void SetCheck(int id, int state) = 0;

  // Choice boxes and list boxes share these: selection (-1 none) and item texts.
  virtual int GetCurSel(int id) const = 0;
  virtual void SetCurSel(int id, int index) = 0;
  virtual std::vector<std::string> GetItems(int id) const = 0;
  virtual void AddItem(int id, const std::string& text) = 0;

  // List views: the first selected item (-1 none), the item count, selecting one item.
  virtual int GetListViewSel(int id) const = 0;
  virtual int GetListViewCount(int id) const = 0;
  virtual void SetListViewSel(int id, int index) = 0;

  // Hot-key controls: modifier flags and virtual key.
  virtual void GetHotKey(int id, int& modifiers, int& vk) const = 0;
  virtual void SetHotKey(int id, int modifiers, int vk) = 0;

  // The window: its screen rectangle, whether the user can size it, whether it is minimised, and
  // the primary screen's size.
  virtual Rect WindowPlace() const = 0;
  virtual void MoveWindow(const Rect& place) = 0;
  virtual bool IsResizable() const = 0;
  virtual bool IsMinimised() const = 0;
  virtual UiSize ScreenSize() const = 0;
};

// How a control's value is kept, by its window class and style.
enum class FormValue {
  Ignored,      // a class the form file does not keep
  Text,         // edit box, editable drop-down choice box: the text
  Index,        // drop-down list or simple choice box: the selected index
  Items,        // list box: the items only
  Check,        // check box, radio button and the like: the check state
  ListViewSel,  // list view: the first selected item
  IpAddress,    // IP address control: the text, a private address by default
  DateTime,     // date-time picker: the text, nothing set by default
  HotKey,       // hot-key control: modifiers * 65536 + virtual key
};

struct FormValueRule {
  FormValue value = FormValue::Ignored;
  bool keepsItems = false;  // a "<key>_" line with every item as well
};

// The rule for a control of the given class and style.
FormValueRule FormRuleFor(const std::string& windowClass, std::uint32_t style);

// "Button" and 1170 give "Button1170".
std::string FormKey(const std::string& windowClass, int id);

// Keeps a saved place on the screen: the left edge within [-4, screen width - 100], the top within
// [-4, screen height - 140]; the size is left alone.
Rect ClampFormPlace(const Rect& place, UiSize screen);

// The address an IP address control shows when its form file has none.
inline constexpr char kDefaultIpAddress[] = "192.168.0.1";

class FormFile {
 public:
  struct Control {
    int id = 0;
    int def = 0;  // default index or check state
  };

  // programFolder ends with a separator; messages of the record file (a folder that cannot be
  // made, a failed write) go to sink.
  FormFile(int resourceId, std::string programFolder, MessageSink* sink);

  int ResourceId() const { return resourceId_; }
  // programFolder + "ini\<id>.frm".
  const std::string& Path() const { return path_; }

  // Appends a control whose value goes into the file; keys are written in registration order.
  void RegisterControl(int id, int def);
  const std::vector<Control>& Controls() const { return controls_; }

  // Sets every registered control from the file (or its default) and, with position, moves the
  // window to its saved place held on the screen. True when the file was read; a missing or
  // unreadable file leaves values at their defaults and moves a position-keeping window to the
  // origin.
  bool Load(FormHost& host, bool withPosition) const;
  // Writes every registered control that exists and, with position and unless the window is
  // minimised, its place; replaces the file. False when it could not be written (the user has
  // been told through the sink).
  bool Save(FormHost& host, bool withPosition) const;

  // The same rules on a record file already open, for callers that keep more in it.
  void LoadFrom(RecFile& file, FormHost& host, bool withPosition) const;
  void SaveTo(RecFile& file, FormHost& host, bool withPosition) const;

  static constexpr char kCtrlSection[] = "CtrlData";
  static constexpr char kPosSection[] = "WinPos";

 private:
  void LoadControl(RecFile& file, FormHost& host, const Control& c) const;
  void SaveControl(RecFile& file, FormHost& host, const Control& c) const;

  int resourceId_;
  std::string programFolder_;
  std::string path_;
  MessageSink* sink_;
  std::vector<Control> controls_;
};

}  // namespace kv
