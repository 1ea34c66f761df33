// Messages of the portable core shown as standard message boxes.
#pragma once

#include <windows.h>

#include "storage/MessageSink.h"

namespace kv {

class MessageBoxSink : public MessageSink {
 public:
  explicit MessageBoxSink(HWND owner = nullptr) : owner_(owner) {}
  void SetOwner(HWND owner) { owner_ = owner; }
  void ShowMessage(const std::string& text, const std::string& caption, MsgIcon icon) override;

  static UINT IconFlags(MsgIcon icon);

 private:
  HWND owner_;
};

}  // namespace kv
