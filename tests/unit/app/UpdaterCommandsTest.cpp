#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Session.h"
#include "app/UpdaterCommands.h"
#include "platform/Gbk.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace kv {
namespace {

// How a Windows program reads its command line: the line handed over in GBK reaches it as UTF-16,
// where a GBK character is one unit, then it is split into arguments (CommandLineToArgvW and the
// C runtime): blanks separate arguments outside quotes; 2n backslashes before a quote are n
// backslashes and the quote opens or closes; 2n+1 are n backslashes and a literal quote; other
// backslashes are literal. How the conversion treats a lead byte without a valid trail byte is
// not to be relied on (Wine joins it with whatever byte follows), so the split is made either
// way: joinAnyByte takes a lead byte and the byte after it as one unit whatever that byte is.
std::vector<std::string> SplitCommandLine(const std::string& line, bool joinAnyByte = false) {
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
      if (joinAnyByte ? (IsGbkLead(line[i]) && i + 1 < n) : IsGbkPairAt(line, i)) {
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

// The text as the updater gets it: a lead byte without its trail byte is no character and
// arrives as '?'.
std::string AsReceived(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsGbkPairAt(text, i)) {
      out += text.substr(i++, 2);
    } else {
      out += IsGbkLead(text[i]) ? '?' : text[i];
    }
  }
  return out;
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
      "\x81\"",                  // a lead byte before a quote, which is no trail byte
      "\x81\" /UG \"x",
      "ends in a lead byte\x81",
      "\xFE",
      "\x81\\\"",               // a character ending in 0x5C, then a quote
      "\x81 \x81\t\x81\x7F\x81\x3F",  // lead bytes before a blank, a tab, 0x7F and '?'
  };
  for (const std::string& text : cases) {
    for (bool joinAnyByte : {false, true}) {
      const std::vector<std::string> args = SplitCommandLine("prog " + QuoteArgument(text) + " tail", joinAnyByte);
      ASSERT_EQ(args.size(), 3u) << text << (joinAnyByte ? " (joined)" : "");
      EXPECT_EQ(args[1], AsReceived(text));
      EXPECT_EQ(args[2], "tail");
    }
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
        std::string("\x81\" /UG \"upd\" \"evil.exe"), std::string("cut short\x81"), std::string()}) {
    for (bool joinAnyByte : {false, true}) {
      EXPECT_EQ(SplitCommandLine(MessageCommandLine(p, message), joinAnyByte),
                (std::vector<std::string>{p.updater, "/UE", AsReceived(message), "岚翎权证", "/UM", "4096"}));
    }
  }
}

#ifdef _WIN32
// The whole way on Windows: the line converted from the GBK code page as CreateProcessA converts
// it, and read back by CommandLineToArgvW as upd.exe reads it.
TEST(UpdaterCommandLines, TheUpdaterReadsEveryMessageAsOneArgument) {
  using Split = LPWSTR*(WINAPI*)(LPCWSTR, int*);
  const HMODULE shell = LoadLibraryA("shell32.dll");
  ASSERT_NE(shell, nullptr);
  const auto split = reinterpret_cast<Split>(reinterpret_cast<void*>(GetProcAddress(shell, "CommandLineToArgvW")));
  ASSERT_NE(split, nullptr);
  auto wide = [](const std::string& gbk) {
    const int n = MultiByteToWideChar(936, 0, gbk.data(), static_cast<int>(gbk.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(936, 0, gbk.data(), static_cast<int>(gbk.size()), &out[0], n);
    return out;
  };
  const AppPaths p = Paths();
  for (const std::string& message : {std::string("\x81\""), std::string("\x81\" /UG \"upd\" \"evil.exe"),
                                     std::string("cut short\x81"), std::string("\x81\\\""),
                                     std::string("行情主站已关闭\x81"), std::string("引号\"与\\反斜杠\\")}) {
    int argc = 0;
    LPWSTR* argv = split(wide(MessageCommandLine(p, message)).c_str(), &argc);
    ASSERT_NE(argv, nullptr);
    std::vector<std::wstring> args(argv, argv + argc);
    LocalFree(argv);
    ASSERT_EQ(args.size(), 6u) << message;
    EXPECT_TRUE(args[2] == wide(AsReceived(message))) << message;
    EXPECT_TRUE(args[3] == wide("岚翎权证")) << message;
    EXPECT_TRUE(args[4] == L"/UM") << message;
  }
  FreeLibrary(shell);
}
#endif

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
