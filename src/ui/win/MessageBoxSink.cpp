#include "ui/win/MessageBoxSink.h"

namespace kv {

UINT MessageBoxSink::IconFlags(MsgIcon icon) {
  switch (icon) {
    case MsgIcon::Info: return MB_ICONINFORMATION;
    case MsgIcon::Warning: return MB_ICONWARNING;
    case MsgIcon::Error: return MB_ICONERROR;
    case MsgIcon::None: break;
  }
  return 0;
}

void MessageBoxSink::ShowMessage(const std::string& text, const std::string& caption, MsgIcon icon) {
  // The texts are shown as texts: nothing in them is taken as a format.
  MessageBoxA(owner_ && IsWindow(owner_) ? owner_ : nullptr, text.c_str(),
              caption.empty() ? kMessageCaption : caption.c_str(), MB_OK | IconFlags(icon));
}

}  // namespace kv
