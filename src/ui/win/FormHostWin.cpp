/*
 * Implements the form host for a live dialog: each control is found by id and read or written with
 * the messages of its window class, so one call such as SetText works for edits, IP address
 * controls and date-time pickers. Combo boxes and list boxes share methods, with IsCombo choosing
 * between the CB_ and LB_ messages by class name. Date-time and IP controls take text by pulling
 * its numbers out with NumbersIn and checking their ranges. Window placement, style and screen
 * size come straight from the dialog handle and the system metrics.
 */
#include "ui/win/FormHostWin.h"

#include <commctrl.h>

#include <cctype>
#include <vector>

#include "base/StrList.h"

namespace kv {

namespace {

std::string ClassOf(HWND hwnd) {
  char name[64];
  const int n = GetClassNameA(hwnd, name, sizeof name);
  // A failed call gives an empty name, which matches no class compared against.
  return n > 0 ? std::string(name, static_cast<std::size_t>(n)) : std::string();
}

// The numbers in a text, in order ("2024-03-05" gives 2024, 3, 5).
std::vector<int> NumbersIn(const std::string& text) {
  std::vector<int> out;
  // -1 means no digit run is pending; each run becomes one number, capped at 99999 so a long run
  // cannot overflow, e.g. "12:30:15" gives 12, 30, 15 and "abc" gives nothing.
  long value = -1;
  for (char ch : text) {
    if (std::isdigit(static_cast<unsigned char>(ch))) {
      value = (value < 0 ? 0 : value) * 10 + (ch - '0');
      if (value > 99999) value = 99999;
    } else if (value >= 0) {
      out.push_back(static_cast<int>(value));
      value = -1;
    }
  }
  // A run that reaches the end of the text has no separator after it, so it is pushed here.
  if (value >= 0) out.push_back(static_cast<int>(value));
  return out;
}

// A date-time picker shows its value as text but takes it only as a time: the saved text is read
// back as year, month, day (or hour, minute, second for a time picker).
void SetDateTimeText(HWND dtp, const std::string& text) {
  const std::vector<int> n = NumbersIn(text);
  SYSTEMTIME st{};
  // Fields not taken from the text keep the control's current value, or the local time when it
  // holds none, so setting a time leaves the date part as it was.
  if (SendMessageA(dtp, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st)) != GDT_VALID) {
    GetLocalTime(&st);
  }
  const bool isTime = (GetWindowLongPtrA(dtp, GWL_STYLE) & DTS_TIMEFORMAT) == DTS_TIMEFORMAT;
  if (isTime) {
    // Text out of range leaves the control unchanged; "8:05" sets 08:05:00, because a missing
    // second becomes 0.
    if (n.size() < 2 || n[0] > 23 || n[1] > 59 || (n.size() > 2 && n[2] > 59)) return;
    st.wHour = static_cast<WORD>(n[0]);
    st.wMinute = static_cast<WORD>(n[1]);
    st.wSecond = static_cast<WORD>(n.size() > 2 ? n[2] : 0);
  } else {
    // Fewer than three numbers, or any outside these ranges, leave the control unchanged.
    if (n.size() < 3 || n[0] < 1601 || n[0] > 9999 || n[1] < 1 || n[1] > 12 || n[2] < 1 || n[2] > 31) {
      return;
    }
    st.wYear = static_cast<WORD>(n[0]);
    st.wMonth = static_cast<WORD>(n[1]);
    st.wDay = static_cast<WORD>(n[2]);
  }
  st.wMilliseconds = 0;
  SendMessageA(dtp, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
}

void SetIpAddressText(HWND ip, const std::string& text) {
  const std::vector<int> n = NumbersIn(text);
  if (n.size() != 4 || n[0] > 255 || n[1] > 255 || n[2] > 255 || n[3] > 255) {
    SendMessageA(ip, IPM_CLEARADDRESS, 0, 0);
    return;
  }
  SendMessageA(ip, IPM_SETADDRESS, 0, MAKEIPADDRESS(n[0], n[1], n[2], n[3]));
}

std::string IpAddressText(HWND ip) {
  DWORD addr = 0;
  // IPM_GETADDRESS answers the number of filled fields; 0 means a blank control, read as empty
  // text, so a cleared control reads back as empty.
  if (SendMessageA(ip, IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&addr)) == 0) return std::string();
  return std::to_string(FIRST_IPADDRESS(addr)) + "." + std::to_string(SECOND_IPADDRESS(addr)) + "." +
         std::to_string(THIRD_IPADDRESS(addr)) + "." + std::to_string(FOURTH_IPADDRESS(addr));
}

}  // namespace

std::string WindowText(HWND hwnd) {
  const int n = GetWindowTextLengthA(hwnd);
  if (n <= 0) return std::string();
  std::vector<char> buf(static_cast<std::size_t>(n) + 1);
  const int got = GetWindowTextA(hwnd, buf.data(), n + 1);
  // got can be smaller than the reported length, so only the copied characters are kept.
  return std::string(buf.data(), got > 0 ? static_cast<std::size_t>(got) : 0);
}

std::string CFormHostWin::ControlClass(int id) const {
  HWND h = Item(id);
  return h ? ClassOf(h) : std::string();
}

std::uint32_t CFormHostWin::ControlStyle(int id) const {
  return static_cast<std::uint32_t>(GetWindowLongPtrA(Item(id), GWL_STYLE));
}

bool CFormHostWin::IsCombo(int id) const { return EqualsNoCase(ControlClass(id), WC_COMBOBOXA); }

std::string CFormHostWin::GetText(int id) const {
  HWND h = Item(id);
  const std::string cls = ClassOf(h);
  // IP controls are read as dotted text; every other class, date-time pickers included, gives its
  // window text.
  if (EqualsNoCase(cls, WC_IPADDRESSA)) return IpAddressText(h);
  return WindowText(h);
}

void CFormHostWin::SetText(int id, const std::string& text) {
  HWND h = Item(id);
  const std::string cls = ClassOf(h);
  if (EqualsNoCase(cls, DATETIMEPICK_CLASSA)) {
    SetDateTimeText(h, text);
  } else if (EqualsNoCase(cls, WC_IPADDRESSA)) {
    SetIpAddressText(h, text);
  } else {
    SetWindowTextA(h, text.c_str());
  }
}

int CFormHostWin::GetCheck(int id) const { return static_cast<int>(IsDlgButtonChecked(dlg_, id)); }
void CFormHostWin::SetCheck(int id, int state) {
  CheckDlgButton(dlg_, id, static_cast<UINT>(state));
}

int CFormHostWin::GetCurSel(int id) const {
  const LRESULT r = SendDlgItemMessageA(dlg_, id, IsCombo(id) ? CB_GETCURSEL : LB_GETCURSEL, 0, 0);
  // LB_ERR and CB_ERR are negative, so no selection and an error both read as -1.
  return r < 0 ? -1 : static_cast<int>(r);
}

void CFormHostWin::SetCurSel(int id, int index) {
  SendDlgItemMessageA(dlg_, id, IsCombo(id) ? CB_SETCURSEL : LB_SETCURSEL,
                      static_cast<WPARAM>(index), 0);
}

std::vector<std::string> CFormHostWin::GetItems(int id) const {
  const bool combo = IsCombo(id);
  std::vector<std::string> items;
  const LRESULT count = SendDlgItemMessageA(dlg_, id, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
  // A negative count runs no iterations; an item whose length query fails is skipped, so the
  // result can hold fewer entries than count.
  for (LRESULT i = 0; i < count; ++i) {
    const LRESULT len =
        SendDlgItemMessageA(dlg_, id, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
    if (len < 0) continue;
    std::vector<char> buf(static_cast<std::size_t>(len) + 1);
    const LRESULT got = SendDlgItemMessageA(dlg_, id, combo ? CB_GETLBTEXT : LB_GETTEXT,
                                            static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf.data()));
    // A failed copy gives an empty string for that item, keeping later items at their positions.
    items.emplace_back(buf.data(), got > 0 ? static_cast<std::size_t>(got) : 0);
  }
  return items;
}

void CFormHostWin::AddItem(int id, const std::string& text) {
  SendDlgItemMessageA(dlg_, id, IsCombo(id) ? CB_ADDSTRING : LB_ADDSTRING, 0,
                      reinterpret_cast<LPARAM>(text.c_str()));
}

int CFormHostWin::GetListViewSel(int id) const {
  // A start of -1 searches from the first item; the answer is the first selected index, or -1 when
  // none is selected.
  return static_cast<int>(
      SendDlgItemMessageA(dlg_, id, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

int CFormHostWin::GetListViewCount(int id) const {
  return static_cast<int>(SendDlgItemMessageA(dlg_, id, LVM_GETITEMCOUNT, 0, 0));
}

void CFormHostWin::SetListViewSel(int id, int index) {
  LVITEMA item{};
  // Setting both state and mask makes the item selected and focused; it is then scrolled fully
  // into view.
  item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  item.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendDlgItemMessageA(dlg_, id, LVM_SETITEMSTATE, static_cast<WPARAM>(index),
                      reinterpret_cast<LPARAM>(&item));
  SendDlgItemMessageA(dlg_, id, LVM_ENSUREVISIBLE, static_cast<WPARAM>(index), FALSE);
}

void CFormHostWin::GetHotKey(int id, int& modifiers, int& vk) const {
  const LRESULT v = SendDlgItemMessageA(dlg_, id, HKM_GETHOTKEY, 0, 0);
  // HKM_GETHOTKEY packs the key in the low byte of the low word and the modifier flags in the high
  // byte; SetHotKey packs them the same way, so a read pair writes back unchanged.
  vk = LOBYTE(LOWORD(v));
  modifiers = HIBYTE(LOWORD(v));
}

void CFormHostWin::SetHotKey(int id, int modifiers, int vk) {
  SendDlgItemMessageA(dlg_, id, HKM_SETHOTKEY,
                      MAKEWORD(static_cast<BYTE>(vk), static_cast<BYTE>(modifiers)), 0);
}

Rect CFormHostWin::WindowPlace() const {
  RECT rc{};
  GetWindowRect(dlg_, &rc);
  // Screen coordinates of the whole window, frame included, in the same form MoveWindow takes.
  return {rc.left, rc.top, rc.right, rc.bottom};
}

void CFormHostWin::MoveWindow(const Rect& place) {
  // Z-order and activation stay as they were; only position and size change.
  SetWindowPos(dlg_, nullptr, place.left, place.top, place.Width(), place.Height(),
               SWP_NOZORDER | SWP_NOACTIVATE);
}

bool CFormHostWin::IsResizable() const {
  return (GetWindowLongPtrA(dlg_, GWL_STYLE) & WS_THICKFRAME) != 0;
}

bool CFormHostWin::IsMinimised() const { return IsIconic(dlg_) != FALSE; }

UiSize CFormHostWin::ScreenSize() const {
  // The size of the primary screen in pixels.
  return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

}  // namespace kv
