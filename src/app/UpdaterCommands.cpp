#include "app/UpdaterCommands.h"

#include "app/Session.h"
#include "net/StrList.h"

namespace kv {

namespace {

bool IsGbkLead(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b >= 0x81 && b <= 0xFE;
}

// Leading decimal digits, as the C runtime's atoi reads them ("07" is 7, "x" is 0).
std::uint32_t LeadingDecimal(const std::string& text) {
  std::uint32_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    v = v * 10u + static_cast<std::uint32_t>(c - '0');
  }
  return v;
}

}  // namespace

std::uint32_t VersionCheckNumber(const std::string& versionText) {
  CStrList parts;
  parts.Split(versionText, '.');
  std::uint32_t product = 1;
  for (int i = 0; i < parts.Count(); ++i)
    product *= static_cast<std::uint32_t>(i + 1) * LeadingDecimal(parts.Get(i));
  return product;
}

std::string QuoteArgument(const std::string& arg) {
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (std::size_t i = 0; i < arg.size(); ++i) {
    char c = arg[i];
    if (IsGbkLead(c) && i + 1 < arg.size()) {
      out += c;
      out += arg[++i];
      backslashes = 0;
      continue;
    }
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
