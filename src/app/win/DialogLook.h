// What the start-up dialogs share: their colours, the bulletin's font, web pages opened in the
// browser, and the warning box of a refusal.
#pragma once

#include <windows.h>

#include <string>

#include "app/Session.h"
#include "ui/win/BitmapButtonEx.h"
#include "ui/win/Gdi.h"

namespace kv {

// Background colours of the dialogs.
constexpr COLORREF kLoginBackground = RGB(255, 220, 220);     // 146 login, 148 update, 209 station
constexpr COLORREF kSettingsBackground = RGB(250, 200, 200);  // 147 progress, 234 network settings
// Texts on them.
constexpr COLORREF kNoticeColour = RGB(100, 100, 100);
constexpr COLORREF kProgressTextColour = RGB(0, 64, 128);
constexpr COLORREF kLinkColour = RGB(0, 0, 255);
constexpr COLORREF kSkinTextColour = RGB(0, 0, 0);

// The bulletin's font made from the control's own (the face is kept when the bulletin names none).
gdi::Font MakeBulletinFont(HWND control, const Bulletin& bulletin);
COLORREF BulletinColour(const Bulletin& bulletin);

// Opens a web page in the default browser, maximised; only http:// and https:// addresses.
void OpenWebPage(const std::string& address);

// A refusal or failure told in a warning box titled "岚翎权证".
void WarningBox(HWND owner, const std::string& text);

// The window icons (big and small) of a dialog.
void SetDialogIcons(HWND dialog);

// The opening the login and station dialogs share: their icons, kept on top, the flow's caption
// (when it has one) and the skinned OK (the default) and Cancel buttons.
void OpenStartupDialog(HWND dialog, const std::string& caption, CBitmapButtonEx& ok, CBitmapButtonEx& cancel);

// Shows the bulletin in control id in its own font; the dialog keeps the returned font alive.
// Call before a link label is registered on it (a link keeps the font it had then).
gdi::Font ShowBulletin(HWND dialog, int id, const Bulletin& bulletin);

}  // namespace kv
