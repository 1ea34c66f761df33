/*
 * Stateless helpers of the start-up dialogs. They cover the bulletin's font and colour, opening a
 * web page, the warning box, the window icons and the opening shared by the login and station
 * dialogs. Each one works on a window or control handle the caller passes. A font made here is
 * handed back for the caller to keep alive.
 */
#include "app/win/DialogLook.h"

#include <shellapi.h>

#include "app/ServerReplies.h"
#include "resource.h"
#include "storage/MessageSink.h"

namespace kv {

gdi::Font MakeBulletinFont(HWND control, const Bulletin& bulletin) {
  LOGFONTA lf{};
  // The bulletin's font starts from the control's current font, or the stock GUI font when there
  // is none. Fields the bulletin does not set, such as the character set, therefore stay as they
  // were.
  HFONT current = reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0));
  if (!current || GetObjectA(current, sizeof lf, &lf) == 0) {
    GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
  }
  lf.lfHeight = bulletin.height;
  lf.lfWidth = bulletin.width;
  lf.lfWeight = bulletin.weight;
  lf.lfItalic = bulletin.italic ? TRUE : FALSE;
  lf.lfUnderline = bulletin.underline ? TRUE : FALSE;
  // lstrcpynA cuts the face to LF_FACESIZE bytes, including the NUL.
  if (!bulletin.face.empty()) lstrcpynA(lf.lfFaceName, bulletin.face.c_str(), LF_FACESIZE);
  return gdi::MakeFont(lf);
}

COLORREF BulletinColour(const Bulletin& bulletin) {
  // Only the low 24 bits are kept, so the top byte of the stored colour never reaches the
  // COLORREF.
  return bulletin.hasColour ? static_cast<COLORREF>(bulletin.colour & 0xFFFFFFu) : kSkinTextColour;
}

void OpenWebPage(const std::string& address) {
  if (!IsWebAddress(address)) return;
  ShellExecuteA(nullptr, "open", address.c_str(), nullptr, nullptr, SW_SHOWMAXIMIZED);
}

void WarningBox(HWND owner, const std::string& text) {
  MessageBoxA(owner, text.c_str(), kMessageCaption, MB_OK | MB_ICONWARNING);
}

void SetDialogIcons(HWND dialog) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  // Both icons are loaded with LR_SHARED, so they belong to the system and are not destroyed here.
  HICON big = static_cast<HICON>(LoadImageA(instance, MAKEINTRESOURCEA(IDI_MAIN), IMAGE_ICON,
                                            GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), LR_SHARED));
  HICON small = static_cast<HICON>(LoadImageA(instance, MAKEINTRESOURCEA(IDI_MAIN), IMAGE_ICON,
                                              GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_SHARED));
  if (big) SendMessageA(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
  if (small) SendMessageA(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
}

void OpenStartupDialog(HWND dialog, const std::string& caption, CBitmapButtonEx& ok, CBitmapButtonEx& cancel) {
  SetDialogIcons(dialog);
  SetWindowPos(dialog, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  if (!caption.empty()) SetWindowTextA(dialog, caption.c_str());
  ok.Attach(dialog, IDOK);
  ok.LoadStandardBitmaps();
  ok.SetDefault(true);
  cancel.Attach(dialog, IDCANCEL);
  cancel.LoadStandardBitmaps();
}

gdi::Font ShowBulletin(HWND dialog, int id, const Bulletin& bulletin) {
  gdi::Font font = MakeBulletinFont(GetDlgItem(dialog, id), bulletin);
  // When no font could be made, the control keeps its old font but still gets the text.
  if (font) SendDlgItemMessageA(dialog, id, WM_SETFONT, reinterpret_cast<WPARAM>(font.Get()), FALSE);
  SetDlgItemTextA(dialog, id, bulletin.text.c_str());
  return font;
}

}  // namespace kv
