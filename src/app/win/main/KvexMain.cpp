// kvex.exe: the warrant client.
#include <windows.h>

#include <commctrl.h>

#include "app/win/ClientApp.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES | ICC_PROGRESS_CLASS |
                                           ICC_LISTVIEW_CLASSES | ICC_INTERNET_CLASSES | ICC_DATE_CLASSES |
                                           ICC_HOTKEY_CLASS};
  InitCommonControlsEx(&icc);
  LoadLibraryA("riched20.dll");  // registers the rich edit class before any dialog template names it
  kv::CClientApp app(instance);
  return app.Run(kv::CommandLineArguments());
}
