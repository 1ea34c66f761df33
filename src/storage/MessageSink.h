// Where the portable core reports something the user must see. The Windows build shows a message
// box; tests record the messages; a null sink shows nothing.
#pragma once

#include <string>

namespace kv {

enum class MsgIcon { None, Info, Warning, Error };

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  virtual void ShowMessage(const std::string& text, const std::string& caption, MsgIcon icon) = 0;
};

// The caption of every message box of the client.
inline constexpr char kMessageCaption[] = "岚翎权证";

}  // namespace kv
