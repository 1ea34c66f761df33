// CNetSocket through a real SOCKS5 server: Dante (Debian's dante-server) started on loopback with a
// configuration of its own, once with the method "none" and once with "username".
//
// Dante checks user names and passwords against the system's user database. So that no user is
// ever added to the machine, the "username" instance runs in a private mount namespace where a
// throwaway passwd and shadow pair, holding one test user with a password made up for this run,
// is mounted over /etc/passwd and /etc/shadow. That needs root (as CI runs) or unprivileged user
// namespaces; where neither is allowed that case is skipped, the method being covered by the
// scripted proxy of the unit tests.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "net/NetSocket.h"
#include "support/FakeSocks5.h"
#include "support/TempDir.h"

namespace kv {
namespace {

using test::LoopbackEndpoint;
using test::ScopedSocket;

constexpr int kWaitMs = 5000;
constexpr int kStartMs = 15000;

std::string FindExecutable(const std::vector<std::string>& names) {
  std::vector<std::string> dirs{"/usr/sbin", "/usr/local/sbin", "/sbin"};
  if (const char* path = std::getenv("PATH")) {
    std::string p(path);
    for (size_t start = 0; start <= p.size();) {
      const size_t end = p.find(':', start);
      dirs.push_back(p.substr(start, end == std::string::npos ? std::string::npos : end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  for (const auto& name : names) {
    for (const auto& dir : dirs) {
      const std::string candidate = dir + "/" + name;
      if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
  }
  return std::string();
}

// Debian installs the server as danted; upstream calls it sockd.
std::string DanteExecutable() { return FindExecutable({"sockd", "danted"}); }

std::uint16_t FreeLoopbackPort() {
  ScopedSocket s(platform::SocketCreate(false));
  platform::Endpoint local;
  if (!platform::SocketBind(s.Get(), LoopbackEndpoint(0)) ||
      !platform::SocketLocalEndpoint(s.Get(), local)) {
    return 0;
  }
  return test::HostPort(local);
}

std::string RandomText(size_t n) {
  static const char kAlphabet[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789./";
  std::random_device rd;
  std::string out;
  for (size_t i = 0; i < n; ++i) out.push_back(kAlphabet[rd() % 64]);
  return out;
}

// SHA-512 crypt of a password, through the libcrypt that Dante itself links.
std::string CryptHash(const std::string& password) {
  void* lib = ::dlopen("libcrypt.so.1", RTLD_NOW);
  if (!lib) return std::string();
  using CryptFn = char* (*)(const char*, const char*);
  auto fn = reinterpret_cast<CryptFn>(::dlsym(lib, "crypt"));
  const std::string salt = "$6$" + RandomText(16) + "$";
  const char* hash = fn ? fn(password.c_str(), salt.c_str()) : nullptr;
  std::string out = hash && hash[0] == '$' ? hash : "";
  ::dlclose(lib);
  return out;
}

// Runs a command with its output discarded; true if it exits with 0.
bool Succeeds(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// One Dante server on 127.0.0.1. It runs under a supervisor process that holds the read end of a
// pipe from this process: when that pipe closes (the destructor, or this process dying in any
// way) the supervisor ends the server's whole process group and then itself.
class DanteServer {
 public:
  enum class Method { kNone, kUserName };

  DanteServer() = default;
  ~DanteServer() { Stop(); }
  DanteServer(const DanteServer&) = delete;
  DanteServer& operator=(const DanteServer&) = delete;

  // On failure, error says why (with Dante's own output).
  bool Start(Method method, const std::string& user, const std::string& password,
             std::string& error) {
    const std::string dante = DanteExecutable();
    port_ = FreeLoopbackPort();
    if (dante.empty() || port_ == 0) {
      error = "no Dante server or no free port";
      return false;
    }
    const bool root = ::geteuid() == 0;
    const bool userName = method == Method::kUserName;
    // Inside a user namespace only root is mapped, so Dante runs as that root throughout.
    std::string users;
    if (root) {
      users = "user.privileged: root\nuser.unprivileged: nobody\n";
    } else if (userName) {
      users = "user.privileged: root\nuser.unprivileged: root\n";
    }
    const std::string conf = dir_.File("danted.conf");
    test::WriteBytes(conf,
                     "logoutput: " + dir_.File("danted.log") + "\n"
                     "internal: 127.0.0.1 port = " + std::to_string(port_) + "\n"
                     "external: 127.0.0.1\n"
                     "clientmethod: none\n"
                     "socksmethod: " + std::string(userName ? "username" : "none") + "\n" +
                     users +
                     "client pass {\n  from: 127.0.0.0/8 to: 0.0.0.0/0\n}\n"
                     "socks pass {\n  from: 127.0.0.0/8 to: 0.0.0.0/0\n"
                     "  command: connect udpassociate\n}\n"
                     "socks pass {\n  from: 0.0.0.0/0 to: 127.0.0.0/8\n  command: udpreply\n}\n");
    const std::string pidFile = dir_.File("danted.pid");

    std::vector<std::string> args;
    if (!userName) {
      args = {dante, "-f", conf, "-p", pidFile, "-N", "1"};
    } else {
      const std::string hash = CryptHash(password);
      const std::string unshare = FindExecutable({"unshare"});
      if (hash.empty() || unshare.empty()) {
        error = "no libcrypt or no unshare for the private user database";
        return false;
      }
      const std::string passwdFile = dir_.File("passwd");
      const std::string shadowFile = dir_.File("shadow");
      test::WriteBytes(passwdFile,
                       "root:x:0:0:root:/root:/bin/sh\n"
                       "nobody:x:65534:65534:nobody:/nonexistent:/usr/sbin/nologin\n" +
                           user + ":x:64999:64999::/nonexistent:/usr/sbin/nologin\n");
      test::WriteBytes(shadowFile, "root:*:19000:0:99999:7:::\nnobody:*:19000:0:99999:7:::\n" +
                                       user + ":" + hash + ":19000:0:99999:7:::\n");
      ::chmod(passwdFile.c_str(), 0644);
      ::chmod(shadowFile.c_str(), 0600);
      std::vector<std::string> ns{unshare};
      if (!root) ns.insert(ns.end(), {"--user", "--map-root-user"});
      ns.insert(ns.end(), {"--mount", "--propagation", "private"});
      std::vector<std::string> probe = ns;
      probe.insert(probe.end(), {"/bin/sh", "-c", "exit 0"});
      if (!Succeeds(probe)) {
        skipReason_ = "this machine allows no private mount namespace (needs root or user "
                      "namespaces), so Dante cannot be given a test user without adding one to "
                      "the system; the user-name method is covered by the scripted proxy";
        return false;
      }
      args = ns;
      args.insert(args.end(),
                  {"/bin/sh", "-c",
                   "mount --bind \"$1\" /etc/passwd && mount --bind \"$2\" /etc/shadow && "
                   "exec \"$3\" -f \"$4\" -p \"$5\" -N 1",
                   "sh", passwdFile, shadowFile, dante, conf, pidFile});
    }
    if (!Spawn(args)) {
      error = "cannot start " + dante;
      return false;
    }
    if (!WaitReady()) {
      Stop();
      error = "Dante did not start:\n" + test::ReadBytes(dir_.File("danted.out")) +
              test::ReadBytes(dir_.File("danted.log"));
      return false;
    }
    return true;
  }

  void Stop() {
    if (lifeline_ >= 0) {
      ::close(lifeline_);
      lifeline_ = -1;
    }
    if (supervisor_ > 0) {
      int status = 0;
      ::waitpid(supervisor_, &status, 0);
      supervisor_ = -1;
    }
  }

  std::uint16_t Port() const { return port_; }
  const std::string& SkipReason() const { return skipReason_; }

 private:
  bool Spawn(const std::vector<std::string>& args) {
    // Everything the forked processes use is made here: after fork only system calls follow.
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const std::string outPath = dir_.File("danted.out");
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    int pipeFds[2];
    if (out < 0 || null < 0 || ::pipe2(pipeFds, O_CLOEXEC) != 0) {
      if (out >= 0) ::close(out);
      if (null >= 0) ::close(null);
      return false;
    }
    const pid_t pid = ::fork();
    if (pid == 0) Supervise(pipeFds, out, null, argv.data());
    ::close(pipeFds[0]);
    ::close(out);
    ::close(null);
    if (pid < 0) {
      ::close(pipeFds[1]);
      return false;
    }
    supervisor_ = pid;
    lifeline_ = pipeFds[1];
    return true;
  }

  [[noreturn]] static void Supervise(int pipeFds[2], int out, int null, char** argv) {
    ::close(pipeFds[1]);
    const pid_t server = ::fork();
    if (server == 0) {
      ::setpgid(0, 0);
      ::dup2(null, 0);
      ::dup2(out, 1);
      ::dup2(out, 2);
      ::execv(argv[0], argv);
      ::_exit(127);
    }
    if (server < 0) ::_exit(1);
    ::setpgid(server, server);
    bool serverGone = false;
    for (;;) {
      pollfd p{pipeFds[0], POLLIN, 0};
      if (::poll(&p, 1, 100) > 0) break;  // the test is done with it (or has died)
      if (::waitpid(server, nullptr, WNOHANG) == server) {
        serverGone = true;
        break;
      }
    }
    ::kill(-server, SIGTERM);
    for (int i = 0; i < 150 && !serverGone; ++i) {
      if (::waitpid(server, nullptr, WNOHANG) == server) serverGone = true;
      timespec ts{0, 20 * 1000 * 1000};
      ::nanosleep(&ts, nullptr);
    }
    // Whatever is left of the group (the server or its children) goes now.
    ::kill(-server, SIGKILL);
    if (!serverGone) ::waitpid(server, nullptr, 0);
    ::_exit(0);
  }

  // Polls the port until the server takes connections or its supervisor has given up.
  bool WaitReady() {
    const std::uint32_t start = platform::TickMs();
    while (platform::TickMs() - start < static_cast<std::uint32_t>(kStartMs)) {
      ScopedSocket probe(platform::SocketCreate(false));
      if (platform::SocketConnect(probe.Get(), LoopbackEndpoint(port_))) return true;
      if (::waitpid(supervisor_, nullptr, WNOHANG) == supervisor_) {
        supervisor_ = -1;
        return false;
      }
      platform::SleepMs(20);
    }
    return false;
  }

  test::TempDir dir_;
  std::uint16_t port_ = 0;
  pid_t supervisor_ = -1;
  int lifeline_ = -1;
  std::string skipReason_;
};

class Socks5Dante : public ::testing::Test {
 protected:
  void SetUp() override {
    if (DanteExecutable().empty()) {
      GTEST_SKIP() << "the Dante SOCKS server (sockd/danted, Debian package dante-server) is "
                      "not installed";
    }
  }

  // Starts the server or skips/fails the test.
  void StartDante(DanteServer::Method method, const std::string& user = "",
                  const std::string& password = "") {
    std::string error;
    if (!dante_.Start(method, user, password, error)) {
      if (!dante_.SkipReason().empty()) GTEST_SKIP() << dante_.SkipReason();
      FAIL() << error;
    }
  }

  DanteServer dante_;
};

std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return s;
}

// Sends bytes over TCP and reads the same number back.
void ExpectTcpEcho(CNetSocket& s, const std::string& bytes) {
  ASSERT_EQ(s.Send(bytes.data(), static_cast<int>(bytes.size())),
            static_cast<int>(bytes.size()));
  std::string back;
  std::vector<char> buf(8192);
  while (back.size() < bytes.size()) {
    ASSERT_GT(s.WaitReadable(kWaitMs), 0) << "after " << back.size() << " bytes";
    const int n = s.Receive(buf.data(), static_cast<int>(buf.size()));
    ASSERT_GT(n, 0);
    back.append(buf.data(), static_cast<size_t>(n));
  }
  EXPECT_TRUE(back == bytes) << "the echo differs";
}

// One datagram out through the relay, the peer's echo back without the relay header.
void ExpectUdpEcho(CNetSocket& s, const std::string& bytes) {
  ASSERT_EQ(s.Send(bytes.data(), static_cast<int>(bytes.size())),
            static_cast<int>(bytes.size()));
  std::vector<char> buf(bytes.size());
  ASSERT_GT(s.WaitReadable(kWaitMs), 0) << "no datagram came back";
  const int n = s.Receive(buf.data(), static_cast<int>(buf.size()));
  ASSERT_EQ(n, static_cast<int>(bytes.size()));
  EXPECT_TRUE(std::string(buf.data(), buf.size()) == bytes) << "the datagram differs";
}

TEST_F(Socks5Dante, MethodNoneCarriesTcpStreamsAndReportsUnreachableTargets) {
  ASSERT_NO_FATAL_FAILURE(StartDante(DanteServer::Method::kNone));
  test::TcpEchoPeer echo;
  CNetSocket s;
  s.SetProxy(kProxySocks5, "127.0.0.1", dante_.Port(), "", "");
  std::string text;
  ASSERT_EQ(s.Connect("127.0.0.1", echo.Port(), kConnTcp, text), 0) << text;
  EXPECT_EQ(s.ProxyKind(), kProxySocks5);
  ExpectTcpEcho(s, "ping");
  ExpectTcpEcho(s, Pattern(65536));
  s.Close();

  // A target where nothing listens: Dante reports it, and the settings are gone afterwards.
  const std::uint16_t nobody = FreeLoopbackPort();
  s.SetProxy(kProxySocks5, "localhost", dante_.Port(), "", "");
  EXPECT_EQ(s.Connect("127.0.0.1", nobody, kConnTcp, text), 1);
  EXPECT_EQ(text, "代理服务器无法连接到远程服务器！");
  EXPECT_EQ(s.ProxyKind(), kProxyNone);
  EXPECT_FALSE(s.IsOpen());
}

TEST_F(Socks5Dante, MethodNoneRelaysDatagramsBothWays) {
  ASSERT_NO_FATAL_FAILURE(StartDante(DanteServer::Method::kNone));
  test::UdpEchoPeer echo;
  struct : CNetSocket {
    using CNetSocket::Handle;
  } s;
  s.SetProxy(kProxySocks5, "127.0.0.1", dante_.Port(), "", "");
  std::string text;
  ASSERT_EQ(s.Connect("127.0.0.1", echo.Port(), kConnUdp, text), 0) << text;
  ASSERT_NE(s.RelayAddress(), nullptr);
  EXPECT_NE(s.RelayAddress()->port, LoopbackEndpoint(dante_.Port()).port) << "the relay has its own port";

  ExpectUdpEcho(s, "online");
  // The peer heard from the relay, not from the client's own socket.
  platform::Endpoint own;
  ASSERT_TRUE(platform::SocketLocalEndpoint(s.Handle(), own));
  EXPECT_NE(echo.LastSender().port, own.port);
  ExpectUdpEcho(s, Pattern(4096));
  ExpectUdpEcho(s, std::string(1, '\0'));
}

TEST_F(Socks5Dante, UserNameMethodAcceptsTheRightPasswordOnly) {
  const std::string user = "kvproxytest";
  const std::string password = RandomText(20);
  ASSERT_NO_FATAL_FAILURE(StartDante(DanteServer::Method::kUserName, user, password));
  if (IsSkipped()) return;

  test::TcpEchoPeer tcpEcho;
  test::UdpEchoPeer udpEcho;
  std::string text;
  {
    CNetSocket s;
    s.SetProxy(kProxySocks5, "127.0.0.1", dante_.Port(), user, password);
    ASSERT_EQ(s.Connect("127.0.0.1", tcpEcho.Port(), kConnTcp, text), 0) << text;
    ExpectTcpEcho(s, "login");
  }
  {
    CNetSocket s;
    s.SetProxy(kProxySocks5, "127.0.0.1", dante_.Port(), user, password);
    ASSERT_EQ(s.Connect("127.0.0.1", udpEcho.Port(), kConnUdp, text), 0) << text;
    ExpectUdpEcho(s, "online");
  }
  for (int kind : {kConnTcp, kConnUdp}) {
    CNetSocket s;
    s.SetProxy(kProxySocks5, "127.0.0.1", dante_.Port(), user, password + "x");
    EXPECT_EQ(s.Connect("127.0.0.1", tcpEcho.Port(), kind, text), 1) << kind;
    EXPECT_EQ(text, "用户名/密码未通过代理服务器验证！") << kind;
    EXPECT_EQ(s.ProxyKind(), kProxyNone) << kind;
    EXPECT_FALSE(s.IsOpen()) << kind;
  }
}

}  // namespace
}  // namespace kv
