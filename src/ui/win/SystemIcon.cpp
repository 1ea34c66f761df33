#include "ui/win/SystemIcon.h"

namespace kv {

namespace {

// The first form of the record: owner, id, flags, message, icon and a tip of 64 bytes, which every
// shell since the first one with a notification area reads.
constexpr DWORD kRecordSize = NOTIFYICONDATAA_V1_SIZE;
constexpr std::size_t kTipBytes = 64;

bool ShellHasNotificationArea() {
  const DWORD version = GetVersion();
  return LOBYTE(LOWORD(version)) >= 4;
}

// The tip cut to what the record holds, never in the middle of a double-byte character.
void CopyTip(const std::string& tip, char (&out)[128]) {
  std::size_t n = 0;
  while (n < tip.size()) {
    const std::size_t width = IsDBCSLeadByte(static_cast<BYTE>(tip[n])) ? 2 : 1;
    if (n + width > kTipBytes - 1 || n + width > tip.size()) break;
    n += width;
  }
  tip.copy(out, n);
  out[n] = '\0';
}

}  // namespace

CSystemIcon::CSystemIcon(NotifyFunction notify) : notify_(notify ? notify : Shell_NotifyIconA) {}

CSystemIcon::~CSystemIcon() { Remove(); }

BOOL CSystemIcon::Notify(DWORD message, UINT flags) {
  NOTIFYICONDATAA record = data_;
  record.cbSize = kRecordSize;
  record.uFlags = flags;
  return notify_(message, &record);
}

bool CSystemIcon::Create(HWND owner, UINT callbackMessage, const std::string& tip, HICON icon, UINT id) {
  if (!ShellHasNotificationArea() || !owner || !IsWindow(owner)) return false;
  Remove();
  data_ = NOTIFYICONDATAA{};
  data_.hWnd = owner;
  data_.uID = id;
  data_.uCallbackMessage = callbackMessage;
  data_.hIcon = icon;
  CopyTip(tip, data_.szTip);
  removedForBoss_ = false;
  added_ = Notify(NIM_ADD, NIF_ICON | NIF_TIP | NIF_MESSAGE) != FALSE;
  return added_;
}

void CSystemIcon::Remove() {
  if (!added_) return;
  // Taken away by the boss key, the icon is no longer the shell's to delete.
  if (!removedForBoss_) Notify(NIM_DELETE, 0);
  added_ = false;
  removedForBoss_ = false;
}

void CSystemIcon::RemoveForBoss() {
  if (!added_ || removedForBoss_) return;
  Notify(NIM_DELETE, 0);
  removedForBoss_ = true;
}

void CSystemIcon::RestoreAfterBoss() {
  if (!added_ || !removedForBoss_) return;
  Notify(NIM_ADD, NIF_ICON | NIF_TIP | NIF_MESSAGE);
  removedForBoss_ = false;
}

void CSystemIcon::AddAgain() {
  if (!added_ || removedForBoss_) return;
  Notify(NIM_ADD, NIF_ICON | NIF_TIP | NIF_MESSAGE);
}

void CSystemIcon::SetIcon(HICON icon) {
  if (!added_) return;
  data_.hIcon = icon;
  // While the boss key keeps it away, the new picture waits for its return.
  if (!removedForBoss_) Notify(NIM_MODIFY, NIF_ICON);
}

HICON CSystemIcon::CurrentIcon() const { return added_ ? data_.hIcon : nullptr; }

void CSystemIcon::PopUp(const PopupMenu& menu) const {
  HWND owner = data_.hWnd;
  if (!owner || !menu) return;
  POINT cursor{};
  GetCursorPos(&cursor);
  SetForegroundWindow(owner);
  menu.Track(owner, cursor, TPM_RIGHTBUTTON | TPM_LEFTALIGN | TPM_BOTTOMALIGN);
  // The menu of a notification icon needs a message after it, or it may not close next time.
  PostMessageA(owner, WM_NULL, 0, 0);
}

}  // namespace kv
