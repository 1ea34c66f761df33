#include "app/UpdaterCommands.h"

#include "platform/Gbk.h"

#include "app/Session.h"
#include "base/StrList.h"

namespace kv {

std::string QuoteArgument(const std::string& arg) {
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (std::size_t i = 0; i < arg.size(); ++i) {
    if (IsGbkPairAt(arg, i)) {
      out += arg[i];
      out += arg[++i];
      backslashes = 0;
      continue;
    }
    char c = arg[i];
    // A lead byte without its trail byte is no character. Left as it is, the conversion of the
    // command line to UTF-16 could join it with the byte after it (an escaping backslash, or the
    // closing quote) and so change what the updater reads; as a '?' it can join nothing.
    if (IsGbkLead(c)) c = '?';
    if (c == '\0') c = ' ';
    if (c == '\\') {
      ++backslashes;
    } else if (c == '"') {
      out.append(backslashes + 1, '\\');  // double the run, then escape the quote
      backslashes = 0;
    } else {
      backslashes = 0;
    }
    out += c;
  }
  out.append(backslashes, '\\');  // a run before the closing quote is doubled
  out += '"';
  return out;
}

std::string UpdateCommandLine(const AppPaths& paths) {
  return QuoteArgument(paths.updater) + " /UG " + QuoteArgument("upd") + " " +
         QuoteArgument("kvex.exe") + " /UP " + QuoteArgument(paths.exePath);
}

std::string RestartCommandLine(const AppPaths& paths) {
  return QuoteArgument(paths.updater) + " /RL /NL /NL /NL " + QuoteArgument(paths.exePath);
}

std::string MessageCommandLine(const AppPaths& paths, const std::string& text) {
  return QuoteArgument(paths.updater) + " /UE " + QuoteArgument(text) + " " +
         QuoteArgument("岚翎权证") + " /UM 4096";
}

bool StartedByUpdater(const std::vector<std::string>& args) {
  return !args.empty() && EqualsNoCase(args.front(), kUpdatedSwitch);
}

}  // namespace kv
