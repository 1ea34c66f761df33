/*
 * Shows a standard message box and relabels its buttons. CaptionedMessageBox splits the
 * comma-separated captions, picks the button IDs for the box type, hooks the thread and calls
 * MessageBoxA. When the box is activated, the hook sets each button's text in order, unhooks
 * itself and clears the shared t_pending. Any hook still left after MessageBoxA returns is removed
 * there.
 */
#include "app/win/CaptionedBox.h"

#include <vector>

namespace kv {

namespace {

// One box at a time per thread: the hook lives from just before MessageBox creates its window
// until that window is activated.
struct PendingCaptions {
  HHOOK hook = nullptr;
  std::vector<std::string> captions;
  std::vector<int> buttons;
};
thread_local PendingCaptions t_pending;

// The handle is read before t_pending is reset, because CallNextHookEx still needs it. The loop
// stops at the shorter list, so extra captions are ignored and a missing one leaves the standard
// text.
LRESULT CALLBACK CaptionHook(int code, WPARAM wParam, LPARAM lParam) {
  HHOOK hook = t_pending.hook;
  if (code == HCBT_ACTIVATE) {
    HWND box = reinterpret_cast<HWND>(wParam);
    for (std::size_t i = 0; i < t_pending.buttons.size() && i < t_pending.captions.size(); ++i) {
      SetDlgItemTextA(box, t_pending.buttons[i], t_pending.captions[i].c_str());
    }
    UnhookWindowsHookEx(hook);
    t_pending = PendingCaptions();
  }
  return CallNextHookEx(hook, code, wParam, lParam);
}

// Empty pieces are kept: "a,,b" gives "a", "" and "b", and an empty text gives one empty caption.
std::vector<std::string> SplitCaptions(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    out.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) return out;
    start = comma + 1;
  }
}

}  // namespace

int CaptionedMessageBox(HWND owner, const std::string& text, const std::string& title,
                        const std::string& captions, UINT type) {
  if (t_pending.hook) {  // a box of this thread that never came up: its hook must not linger
    UnhookWindowsHookEx(t_pending.hook);
    t_pending = PendingCaptions();
  }
  PendingCaptions pending;
  pending.captions = SplitCaptions(captions);
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
      pending.buttons = {IDOK, IDCANCEL};
      break;
    case MB_YESNOCANCEL:
      pending.buttons = {IDYES, IDNO, IDCANCEL};
      break;
    default:
      break;
  }
  // Only OK/Cancel and Yes/No/Cancel boxes are hooked; any other type keeps its standard buttons.
  if (!pending.buttons.empty()) {
    pending.hook = SetWindowsHookExA(WH_CBT, CaptionHook, nullptr, GetCurrentThreadId());
    t_pending = std::move(pending);
  }
  const int result = MessageBoxA(owner, text.c_str(), title.c_str(), type);
  if (t_pending.hook) {
    UnhookWindowsHookEx(t_pending.hook);
    t_pending = PendingCaptions();
  }
  return result;
}

}  // namespace kv
