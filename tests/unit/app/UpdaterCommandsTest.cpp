#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Session.h"
#include "app/UpdaterCommands.h"

namespace kv {
namespace {

// How a Windows program splits its command line into arguments (CommandLineToArgvW and the C
// runtime): blanks separate arguments outside quotes; 2n backslashes before a quote are n
// backslashes and the quote opens or closes; 2n+1 are n backslashes and a literal quote; other
// backslashes are literal. The command line reaches the program as UTF-16, where a GBK character
// is one unit, so its second byte is never a backslash or a quote.
std::vector<std::string> SplitCommandLine(const std::string& line) {
  std::vector<std::string> args;
  std::size_t i = 0;
  const std::size_t n = line.size();
  for (;;) {
    while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= n) break;
    std::string arg;
    bool quoted = false;
    while (i < n) {
      const auto c = static_cast<unsigned char>(line[i]);
      if (c >= 0x81 && c <= 0xFE && i + 1 < n) {
        arg += line.substr(i, 2);
        i += 2;
      } else if (c == '\\') {
        std::size_t k = 0;
        while (i < n && line[i] == '\\') ++k, ++i;
        if (i < n && line[i] == '"') {
          arg.append(k / 2, '\\');
          if (k % 2) {
            arg += '"';
            ++i;
          }
        } else {
          arg.append(k, '\\');
        }
      } else if (c == '"') {
        quoted = !quoted;
        ++i;
      } else if ((c == ' ' || c == '\t') && !quoted) {
        break;
      } else {
        arg += static_cast<char>(c);
        ++i;
      }
    }
    args.push_back(arg);
  }
  return args;
}

AppPaths Paths() {
  AppPaths p;
  p.folder = "C:\\Program Files\\岚翎\\";
  p.updater = p.folder + "upd.exe";
  p.exePath = p.folder + "kvex.exe";
  return p;
}

TEST(QuoteArgument, EveryTextComesBackAsOneArgument) {
  const std::string cases[] = {
      "",
      "plain",
      "with space",
      "C:\\dir\\",
      "a\\\\b",
      "say \"hi\"",
      "\\\"",
      "end\\\\",
      "x\" /UG \"evil",
      "x\\\" /UG \\\"evil",
      "tab\there",
      "\x81\\",                 // a GBK character whose second byte is 0x5C, at the end
      "\xB1\\\" /RL \"",        // the same inside, before a quote
      "岚翎权证正在运行中……\r\n请先退出",
  };
  for (const std::string& text : cases) {
    const std::vector<std::string> args = SplitCommandLine("prog " + QuoteArgument(text) + " tail");
    ASSERT_EQ(args.size(), 3u) << text;
    EXPECT_EQ(args[1], text);
    EXPECT_EQ(args[2], "tail");
  }
}

TEST(QuoteArgument, NulBytesBecomeBlanks) {
  const std::string text("a\0b", 3);
  const std::vector<std::string> args = SplitCommandLine(QuoteArgument(text));
  ASSERT_EQ(args.size(), 1u);
  EXPECT_EQ(args[0], "a b");
}

TEST(UpdaterCommandLines, HaveExactlyTheirArguments) {
  const AppPaths p = Paths();
  EXPECT_EQ(SplitCommandLine(UpdateCommandLine(p)),
            (std::vector<std::string>{p.updater, "/UG", "upd", "kvex.exe", "/UP", p.exePath}));
  EXPECT_EQ(SplitCommandLine(RestartCommandLine(p)),
            (std::vector<std::string>{p.updater, "/RL", "/NL", "/NL", "/NL", p.exePath}));
  EXPECT_EQ(UpdateCommandLine(p),
            "\"" + p.updater + "\" /UG \"upd\" \"kvex.exe\" /UP \"" + p.exePath + "\"");
}

TEST(UpdaterCommandLines, ServerMessageCannotAddAnArgument) {
  const AppPaths p = Paths();
  for (const std::string& message :
       {std::string("维护中"), std::string("x\" /UG \"upd\" \"evil.exe"), std::string("trail\\"),
        std::string("\\\" /RL \\\""), std::string("行情主站<上海一号>已关闭，请重新运行软件选择其它主站登陆！"),
        std::string("a \"quoted\" part"), std::string("ends with two\\\\"), std::string("line\r\nbreak"),
        std::string("\x95\\\""),  // a GBK character whose second byte is a backslash, then a quote
        std::string()}) {
    EXPECT_EQ(SplitCommandLine(MessageCommandLine(p, message)),
              (std::vector<std::string>{p.updater, "/UE", message, "岚翎权证", "/UM", "4096"}));
  }
}

TEST(StartedByUpdater, OnlyAsTheFirstArgumentInAnyCase) {
  using Args = std::vector<std::string>;
  EXPECT_TRUE(StartedByUpdater(Args{"/UP"}));
  EXPECT_TRUE(StartedByUpdater(Args{"/up"}));
  EXPECT_TRUE(StartedByUpdater(Args{"/Up", "more"}));
  EXPECT_FALSE(StartedByUpdater(Args{}));
  EXPECT_FALSE(StartedByUpdater(Args{"x", "/UP"}));
  EXPECT_FALSE(StartedByUpdater(Args{"/UPX"}));
}

}  // namespace
}  // namespace kv
