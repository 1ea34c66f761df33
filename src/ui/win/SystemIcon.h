// A notification-area (tray) icon of a window: added, removed, taken away and given back by the
// boss key, its picture changed by the warning flash. The icon's mouse events come to its owner
// as the callback message; the owner decides what they do and may show a pop-up menu through it.
#pragma once

#include <windows.h>

#include <shellapi.h>

#include <string>

#include "ui/win/PopupMenu.h"

namespace kv {

class CSystemIcon {
 public:
  // The shell's notification-icon call (Shell_NotifyIconA); tests put their own in its place.
  using NotifyFunction = BOOL(WINAPI*)(DWORD message, NOTIFYICONDATAA* data);

  explicit CSystemIcon(NotifyFunction notify = nullptr);
  // The icon goes with the object.
  ~CSystemIcon();
  CSystemIcon(const CSystemIcon&) = delete;
  CSystemIcon& operator=(const CSystemIcon&) = delete;

  // Adds the icon (tip cut to the record's 63 bytes). False, and nothing done, without a valid
  // owner or on a system older than major version 4; otherwise the shell's answer, which the
  // added flag keeps.
  bool Create(HWND owner, UINT callbackMessage, const std::string& tip, HICON icon, UINT id);
  // Deletes the icon if it was added.
  void Remove();
  // The boss key takes the icon away: deleted once, and marked so that it can come back.
  void RemoveForBoss();
  // Adds the icon again if the boss key took it away.
  void RestoreAfterBoss();
  // Adds the icon again after the shell lost it (the notification area was made anew), unless the
  // boss key keeps it away.
  void AddAgain();
  // Changes the picture if the icon was added.
  void SetIcon(HICON icon);
  // The picture shown; none when the icon is not added.
  HICON CurrentIcon() const;

  bool Added() const { return added_; }
  bool RemovedForBoss() const { return removedForBoss_; }

  // Shows menu at the cursor for the owner, which is brought to the foreground first so the menu
  // closes when the user clicks elsewhere; the chosen command goes to the owner.
  void PopUp(const PopupMenu& menu) const;

 private:
  BOOL Notify(DWORD message, UINT flags);

  NotifyFunction notify_;
  NOTIFYICONDATAA data_{};
  bool added_ = false;
  bool removedForBoss_ = false;
};

}  // namespace kv
