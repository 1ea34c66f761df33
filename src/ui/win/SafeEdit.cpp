#include "ui/win/SafeEdit.h"

#include <vector>

namespace kv {

namespace {

// The process-wide reading-allowed mark: a nesting count, raised only around the program's own
// synchronous reads. While it is up the thread runs nothing but that read (no message is taken from
// the queue), so a request from another thread or process can never be answered under it.
int g_readScopes = 0;

}  // namespace

CSafeEdit::ReadScope::ReadScope() { ++g_readScopes; }
CSafeEdit::ReadScope::~ReadScope() { --g_readScopes; }

bool CSafeEdit::ReadingAllowed() { return g_readScopes > 0; }

std::string CSafeEdit::ReadText(HWND edit) {
  ReadScope scope;
  const int n = GetWindowTextLengthA(edit);
  if (n <= 0) return std::string();
  std::vector<char> buf(static_cast<std::size_t>(n) + 1);
  const int got = GetWindowTextA(edit, buf.data(), n + 1);
  std::string text(buf.data(), got > 0 ? static_cast<std::size_t>(got) : 0);
  SecureZeroMemory(buf.data(), buf.size());
  return text;
}

LRESULT CSafeEdit::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_GETTEXT:
      if (!ReadingAllowed()) {
        // An empty answer; the subclass sees the wide form of the message where the window
        // procedure is a wide one.
        if (lParam && wParam > 0) {
          if (IsWindowUnicode(Hwnd())) {
            *reinterpret_cast<wchar_t*>(lParam) = L'\0';
          } else {
            *reinterpret_cast<char*>(lParam) = '\0';
          }
        }
        return 0;
      }
      break;
    case EM_GETLINE:
    case WM_GETTEXTLENGTH:  // the length alone tells another program how long the password is
      if (!ReadingAllowed()) return 0;
      break;
    default:
      break;
  }
  return Default(msg, wParam, lParam);
}

}  // namespace kv
