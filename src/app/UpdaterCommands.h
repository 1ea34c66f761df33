// The command lines that hand over to the external updater upd.exe when the client ends: install
// an update, restart, or show a message after the client has gone.
//
// Every argument is quoted by the rule that Windows programs use to split their command line
// (CommandLineToArgvW and the C runtime), so that no text, a server's message included, can end
// its argument early and add one of its own.
#pragma once

#include <string>
#include <vector>

#include "net/ClientVersion.h"

namespace kv {

struct AppPaths;

inline constexpr char kUpdaterName[] = "upd.exe";
inline constexpr char kUpdatedSwitch[] = "/UP";

// One argument, quoted: inside double quotes, a quote becomes \" and the backslashes before a
// quote or before the closing quote are doubled. The second byte of a GBK character (Gbk.h) is
// never taken for a backslash, and a quote is never taken for the second byte of one: a lead
// byte without a trail byte becomes '?', so the line is whole GBK characters and single bytes
// however it is converted. NUL bytes, which would cut the command line, become spaces.
std::string QuoteArgument(const std::string& arg);

// Installs the staged files and starts the client again with "/UP".
std::string UpdateCommandLine(const AppPaths& paths);
// Starts the client again (after a network settings change).
std::string RestartCommandLine(const AppPaths& paths);
// Shows text in a box after the client has quit.
std::string MessageCommandLine(const AppPaths& paths, const std::string& text);

// The client was started by the updater after an update: "/UP" (any case) is the first argument.
bool StartedByUpdater(const std::vector<std::string>& args);

}  // namespace kv
