/*
 * Sets both exit actions: the updater command carrying text, and text as the fallback message.
 */
#include "app/Session.h"

#include "app/UpdaterCommands.h"

namespace kv {

void ExitActions::QuitWithMessage(const AppPaths& paths, const std::string& text) {
  command = MessageCommandLine(paths, text);
  message = text;
}

}  // namespace kv
