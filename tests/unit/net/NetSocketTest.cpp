/*
 * Exercises CNetSocket against real loopback sockets: direct TCP and UDP connects, SOCKS5
 * negotiation and UDP relay through a scripted fake proxy, and the receive thread that drives
 * OnReceive and OnClose. Probe subclasses the socket so each test can script OnReceive with a
 * lambda, count OnClose calls and see whether ThreadLoop returned. Connect failures are checked by
 * result code and by the exact text written back, and after each one the socket must stay closed
 * and refuse to send. Every blocking wait is bounded by kWaitMs, so a hang fails its case instead
 * of stalling the run.
 */
#include "net/NetSocket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

#include "platform/DateTime.h"
#include "support/Latch.h"
#include "support/FakeSocks5.h"

namespace kv {
namespace {

using platform::Endpoint;
using test::FakeSocks5;
using test::LoopbackEndpoint;
using test::ScopedSocket;
using test::TcpListener;
using test::UdpPeer;

// Upper bound, in milliseconds, on each blocking wait here, so a socket that never answers fails
// its case instead of stalling the run.
constexpr int kWaitMs = 5000;

using test::Latch;

// A socket whose handlers the test scripts and watches.
class Probe : public CNetSocket {
 public:
  // Closing here, before the derived members are destroyed, ends the receive thread while
  // onReceive and the latches the overrides use still exist.
  ~Probe() override { Close(); }
  using CNetSocket::Handle;

  // Script for OnReceive; while it is empty the base handler runs instead, as the base-handler
  // test relies on.
  std::function<int(Probe&, int)> onReceive;
  // Tests expect 0 when the socket is closed from outside and 1 when the peer drops the link.
  std::atomic<int> closeCalls{0};
  Latch closeSeen;
  // Set only after the base ThreadLoop returns, so it stays false when Close abandons a thread
  // stuck inside a handler.
  std::atomic<bool> loopEnded{false};

  int OnReceive(int n) override { return onReceive ? onReceive(*this, n) : CNetSocket::OnReceive(n); }
  void OnClose() override {
    ++closeCalls;
    closeSeen.Set();
  }
  void ThreadLoop() override {
    CNetSocket::ThreadLoop();
    loopEnded = true;
  }
};

// A port on 127.0.0.1 where nothing listens (connections are refused).
std::uint16_t ClosedPort() {
  // Binding to port 0 lets the system pick a free port; the socket closes when s goes out of
  // scope, leaving that port with no listener.
  ScopedSocket s(platform::SocketCreate(false));
  platform::SocketBind(s.Get(), LoopbackEndpoint(0));
  Endpoint local;
  platform::SocketLocalEndpoint(s.Get(), local);
  return test::HostPort(local);
}

// Lets protocol bytes such as 0 or 0xFF be written as numbers, including embedded zeros a string
// literal would cut short.
std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s.push_back(static_cast<char>(v));
  return s;
}

// The four address bytes, then the two port bytes, exactly as the Endpoint holds them; the SOCKS5
// checks compare this with wire bytes, so they rely on that layout matching wire order.
std::string EndpointBytes(const Endpoint& e) {
  return std::string(reinterpret_cast<const char*>(&e.addr), 4) +
         std::string(reinterpret_cast<const char*>(&e.port), 2);
}

std::string ReceiveString(CNetSocket& s, int capacity = 4096) {
  std::string buf(static_cast<size_t>(capacity), '\0');
  // The markers let an expectation tell a wait that ran out from a failing Receive, e.g. a 10-byte
  // datagram read with capacity 5 gives "<error>".
  if (s.WaitReadable(kWaitMs) <= 0) return "<timeout>";
  const int n = s.Receive(&buf[0], capacity);
  return n < 0 ? "<error>" : buf.substr(0, static_cast<size_t>(n));
}

// Reads exactly n bytes from a plain socket (the test's side of a connection).
std::string ReadFrom(platform::SocketHandle s, size_t n) {
  std::string out;
  char buf[256];
  while (out.size() < n && platform::SocketWaitReadable(s, kWaitMs) > 0) {
    // Never asks for more than is still missing or than the buffer holds, so it stops at exactly n
    // bytes; a timeout or a closed or failing peer ends the loop early with fewer.
    const int k = platform::SocketRecv(s, buf, static_cast<int>(std::min(n - out.size(), sizeof buf)));
    if (k <= 0) break;
    out.append(buf, static_cast<size_t>(k));
  }
  return out;
}

// Label for failure messages; every kind other than kConnUdp is shown as TCP.
std::string ProxyTarget(int kind) { return kind == kConnUdp ? "UDP" : "TCP"; }

// ---- Connect without a proxy --------------------------------------------------------------------

TEST(NetSocketConnect, TcpConnectsAndBothSidesExchangeBytes) {
  // Both stream kinds must behave the same in everything checked below.
  for (int kind : {kConnTcp, kConnTcpNoBind}) {
    TcpListener listener;
    CNetSocket client;
    // Prefilled so the next check proves a successful Connect clears the text rather than leaving
    // it alone.
    std::string text = "stale";
    ASSERT_EQ(client.Connect("127.0.0.1", listener.Port(), kind, text), 0) << kind;
    EXPECT_EQ(text, "");
    EXPECT_TRUE(client.IsOpen());
    EXPECT_FALSE(client.IsDatagram());
    EXPECT_EQ(client.RemoteAddress(), LoopbackEndpoint(listener.Port()));

    CNetSocket server;
    ScopedSocket accepted(listener.Accept(kWaitMs));
    ASSERT_TRUE(accepted.Valid());
    // Release hands the accepted handle to server, so ScopedSocket no longer closes it.
    ASSERT_TRUE(server.Attach(accepted.Release(), false, Endpoint{}));
    // Attach refuses when the socket already holds a connection.
    EXPECT_FALSE(server.Attach(platform::SocketCreate(false), false, Endpoint{}))
        << "an open connection adopts nothing";

    EXPECT_EQ(client.Send("request", 7), 7);
    EXPECT_EQ(ReceiveString(server), "request");
    EXPECT_EQ(server.Send("answer", 6), 6);
    EXPECT_EQ(ReceiveString(client), "answer");

    server.Close();
    // An orderly hang-up by the peer reads as a negative Receive result, not as zero bytes.
    EXPECT_EQ(ReceiveString(client), "<error>") << "a peer that hung up reads as an error";
  }
}

TEST(NetSocketConnect, ConnectOnOpenSocketFailsWithoutTouchingIt) {
  TcpListener listener;
  Probe client;
  std::string text;
  ASSERT_EQ(client.Connect("127.0.0.1", listener.Port(), kConnTcp, text), 0);
  ScopedSocket accepted(listener.Accept(kWaitMs));
  ASSERT_TRUE(accepted.Valid());
  const platform::SocketHandle before = client.Handle();

  for (int kind : {kConnTcp, kConnUdp, kConnTcpNoBind}) {
    // An open socket gives -1, unlike the 1 of other failures, for every kind, and keeps its
    // handle, kind, remote and data path as checked below.
    EXPECT_EQ(client.Connect("127.0.0.1", 1, kind, text), -1);
    EXPECT_EQ(text, "建立连接前连接尚未断开！");
  }
  EXPECT_EQ(client.Handle(), before);
  EXPECT_FALSE(client.IsDatagram()) << "the open connection keeps its kind";
  EXPECT_EQ(client.RemoteAddress(), LoopbackEndpoint(listener.Port()));
  EXPECT_EQ(client.Send("still", 5), 5);
  EXPECT_EQ(ReadFrom(accepted.Get(), 5), "still");
}

TEST(NetSocketConnect, FailuresGiveTheirTextAndCodeAndLeaveTheSocketClosed) {
  // Every case targets this refused port as its remote, so only the proxy settings and the host
  // decide which text comes back.
  const std::uint16_t refused = ClosedPort();
  struct Case {
    const char* what;
    int proxyKind;
    std::string proxyHost;
    int proxyPort;
    std::string host;
    int kind;
    int result;
    std::string text;
  };
  // An empty proxy host and a proxy port of 0, negative or above 65535 all give one text. An
  // unresolvable proxy host gives the resolve text over TCP but the connect text over UDP, so the
  // two paths report differently.
  const Case cases[] = {
      {"proxy without host", kProxySocks5, "", 1080, "127.0.0.1", kConnTcp, 1,
       "代理服务器地址或端口不能为空！"},
      {"proxy port 0", kProxySocks5, "127.0.0.1", 0, "127.0.0.1", kConnTcp, 1,
       "代理服务器地址或端口不能为空！"},
      {"proxy port 0, UDP", kProxySocks5, "127.0.0.1", 0, "127.0.0.1", kConnUdp, 1,
       "代理服务器地址或端口不能为空！"},
      {"proxy port negative", kProxySocks5, "127.0.0.1", -1080, "127.0.0.1", kConnTcp, 1,
       "代理服务器地址或端口不能为空！"},
      {"proxy port too large", kProxySocks5, "127.0.0.1", 70000, "127.0.0.1", kConnTcp, 1,
       "代理服务器地址或端口不能为空！"},
      {"broadcast never resolves", kProxyNone, "", 0, "255.255.255.255", kConnTcp, 1,
       "无法解析远程服务器域名！"},
      {"broadcast never resolves, UDP", kProxyNone, "", 0, "255.255.255.255", kConnUdp, 1,
       "无法解析远程服务器域名！"},
      {"proxy host unresolvable", kProxySocks5, "255.255.255.255", 1080, "127.0.0.1", kConnTcp, 1,
       "无法解析代理服务器域名！"},
      {"proxy host unresolvable, UDP", kProxySocks5, "255.255.255.255", 1080, "127.0.0.1",
       kConnUdp, 1, "无法与代理服务器建立连接！"},
      {"remote refuses", kProxyNone, "", 0, "127.0.0.1", kConnTcp, 1, "无法与远程服务器建立连接！"},
      {"proxy refuses", kProxySocks5, "127.0.0.1", refused, "127.0.0.1", kConnTcp, 1,
       "无法与代理服务器建立连接！"},
      {"proxy refuses, UDP", kProxySocks5, "127.0.0.1", refused, "127.0.0.1", kConnUdp, 1,
       "无法与代理服务器建立连接！"},
  };
  for (const Case& c : cases) {
    CNetSocket s;
    // Cases with kProxyNone still pass a host and credentials, which must not matter.
    s.SetProxy(c.proxyKind, c.proxyHost, c.proxyPort, "user", "password");
    std::string text;
    EXPECT_EQ(s.Connect(c.host, refused, c.kind, text), c.result) << c.what;
    EXPECT_EQ(text, c.text) << c.what;
    // Whatever failed, the socket stays closed, has no relay and refuses to send.
    EXPECT_FALSE(s.IsOpen()) << c.what;
    EXPECT_EQ(s.RelayAddress(), nullptr) << c.what;
    EXPECT_EQ(s.Send("x", 1), -1) << c.what;
  }
}

TEST(NetSocketConnect, UdpSendsToTheRemoteAndReadsWholeDatagramsOnly) {
  UdpPeer peer;
  CNetSocket client;
  std::string text;
  ASSERT_EQ(client.Connect("127.0.0.1", peer.Port(), kConnUdp, text), 0);
  EXPECT_TRUE(client.IsDatagram());

  EXPECT_EQ(client.Send("notice", 6), 6);
  std::string got;
  Endpoint from;
  ASSERT_TRUE(peer.Receive(got, from, kWaitMs));
  EXPECT_EQ(got, "notice");

  // Over the capacity is an error, never a cut datagram; the next one reads whole.
  ASSERT_TRUE(peer.Send("0123456789", from));
  ASSERT_TRUE(peer.Send("01234", from));
  // A 10-byte datagram into a 5-byte buffer is an error and is dropped whole, so the next read
  // gets "01234" rather than the rest of the first.
  EXPECT_EQ(ReceiveString(client, 5), "<error>");
  EXPECT_EQ(ReceiveString(client, 5), "01234");

  client.Close();
  // Close resets the remote to a default Endpoint, and every I/O call afterwards returns -1.
  EXPECT_EQ(client.RemoteAddress(), Endpoint{});
  char buf[8];
  EXPECT_EQ(client.Receive(buf, sizeof buf), -1);
  EXPECT_EQ(client.Send("x", 1), -1);
  EXPECT_EQ(client.WaitReadable(0), -1);
  EXPECT_EQ(client.WaitWritable(0), -1);
}

TEST(NetSocketConnect, AttachedDatagramSocketSendsToItsPeer) {
  UdpPeer client;
  ScopedSocket bound(platform::SocketCreate(true));
  ASSERT_TRUE(platform::SocketBind(bound.Get(), LoopbackEndpoint(0)));
  Endpoint serverAt;
  ASSERT_TRUE(platform::SocketLocalEndpoint(bound.Get(), serverAt));
  CNetSocket server;
  // Attaching a bound datagram socket together with a peer makes Send address that peer.
  ASSERT_TRUE(server.Attach(bound.Release(), true, LoopbackEndpoint(client.Port())));
  EXPECT_TRUE(server.IsDatagram());

  EXPECT_EQ(server.Send("push", 4), 4);
  std::string got;
  Endpoint from;
  ASSERT_TRUE(client.Receive(got, from, kWaitMs));
  EXPECT_EQ(got, "push");
  // The reply address equals the bound local endpoint, so sends leave through the adopted socket
  // itself.
  EXPECT_EQ(from, serverAt);
  ASSERT_TRUE(client.Send("online", from));
  EXPECT_EQ(ReceiveString(server), "online");
}

// ---- SOCKS5 -------------------------------------------------------------------------------------

TEST(NetSocketSocks5, ConnectWithMethodNoneSkipsAuthenticationAndKeepsTheFirstServerBytes) {
  FakeSocks5::Script script;
  // Bytes the fake sends straight after its CONNECT reply on the same stream.
  script.afterReply = "server speaks first";
  FakeSocks5 proxy(script);
  CNetSocket client;
  client.SetProxy(kProxySocks5, "127.0.0.1", proxy.Port(), "trader", "secret");
  std::string text;
  ASSERT_EQ(client.Connect("127.0.0.1", 7381, kConnTcp, text), 0) << text;
  EXPECT_EQ(text, "");
  EXPECT_EQ(client.ProxyKind(), kProxySocks5);

  const FakeSocks5::Seen seen = proxy.seen();
  // Version 5, two methods offered: 0 for no authentication and 2 for user name and password; the
  // default script picks 0.
  EXPECT_EQ(seen.greeting, Bytes({5, 2, 0, 2}));
  EXPECT_EQ(seen.auth, "") << "method 0 goes straight to the request";
  // Version 5, command 1 (CONNECT), reserved 0, address type 1 (IPv4), then the target address and
  // port.
  EXPECT_EQ(seen.request, Bytes({5, 1, 0, 1}) + EndpointBytes(LoopbackEndpoint(7381)));

  // Whatever followed the reply is the server's data, not part of the negotiation.
  EXPECT_EQ(ReceiveString(client, 19), "server speaks first");
  EXPECT_EQ(client.Send("ping", 4), 4);
  EXPECT_EQ(ReceiveString(client), "ping");
}

TEST(NetSocketSocks5, UserNameAndPasswordAreSentWhenTheProxyAsksForThem) {
  FakeSocks5::Script script;
  // A method reply choosing 2 makes the client send its credentials.
  script.methodReply = Bytes({5, 2});
  FakeSocks5 proxy(script);
  // The same fake serves a TCP connect and then a UDP association; both must authenticate the same
  // way.
  for (int kind : {kConnTcp, kConnUdp}) {
    CNetSocket client;
    client.SetProxy(kProxySocks5, "localhost", proxy.Port(), "trader", "p@ss");
    std::string text;
    ASSERT_EQ(client.Connect("127.0.0.1", 7381, kind, text), 0) << ProxyTarget(kind) << text;
    const FakeSocks5::Seen seen = proxy.seen();
    // Sub-negotiation version 1, name length 6, name, password length 4, password.
    EXPECT_EQ(seen.auth, Bytes({1, 6}) + "trader" + Bytes({4}) + "p@ss") << ProxyTarget(kind);
    EXPECT_EQ(seen.user, "trader");
    EXPECT_EQ(seen.password, "p@ss");
  }
}

TEST(NetSocketSocks5, UserNameLongerThanTheMethodAllowsIsNotSent) {
  FakeSocks5::Script script;
  script.methodReply = Bytes({5, 2});
  FakeSocks5 proxy(script);
  CNetSocket client;
  // A 256-byte name cannot fit the one-byte length field, whose limit is 255, so Connect fails
  // before sending any authentication.
  client.SetProxy(kProxySocks5, "127.0.0.1", proxy.Port(), std::string(256, 'u'), "p");
  std::string text;
  EXPECT_EQ(client.Connect("127.0.0.1", 7381, kConnTcp, text), 1);
  EXPECT_EQ(text, "向代理服务器发送用户认证请求失败！");
  // Waits until the fake has finished its one connection, so seen() holds its final state.
  ASSERT_TRUE(proxy.WaitConnectionsDone(1, kWaitMs));
  EXPECT_EQ(proxy.seen().auth, "");
}

TEST(NetSocketSocks5, RefusalsGiveTheirTextClearTheProxyAndARetryConnectsDirectly) {
  // Four address bytes and two port bytes, completing an IPv4 reply of full length.
  const std::string zeros6(6, '\0');
  struct Case {
    const char* what;
    std::string methodReply;
    std::string authReply;
    std::string requestReply;
    std::string text;
  };
  // The first missing or bad reply decides the text: 0xFF or a version other than 5 is a refusal,
  // a cut method or authentication reply reads as no reply, a non-zero code or wrong version in
  // the request reply means the proxy could not reach the target, and a reply without its full
  // address or with an unknown address type reads as no reply. The same texts hold for TCP and
  // UDP.
  const Case cases[] = {
      {"method refused", Bytes({5, 0xFF}), "", "", "代理服务器拒绝远程连接请求！"},
      {"wrong version", Bytes({4, 0}), "", "", "代理服务器拒绝远程连接请求！"},
      {"short method reply", Bytes({5}), "", "", "未从代理服务器读取到请求应答！"},
      {"no method reply", "", "", "", "未从代理服务器读取到请求应答！"},
      {"password rejected", Bytes({5, 2}), Bytes({1, 1}), "", "用户名/密码未通过代理服务器验证！"},
      {"short auth reply", Bytes({5, 2}), Bytes({1}), "", "未从代理服务器读取到用户认证应答！"},
      {"reply code not 0", Bytes({5, 0}), "", Bytes({5, 5, 0, 1}) + zeros6,
       "代理服务器无法连接到远程服务器！"},
      {"reply version not 5", Bytes({5, 0}), "", Bytes({4, 0, 0, 1}) + zeros6,
       "代理服务器无法连接到远程服务器！"},
      {"reply of 4 bytes", Bytes({5, 0}), "", Bytes({5, 0, 0, 1}),
       "未从代理服务器读取到TCP连接应答！"},
      {"reply cut inside the address", Bytes({5, 0}), "", Bytes({5, 0, 0, 1, 127, 0}),
       "未从代理服务器读取到TCP连接应答！"},
      {"unknown address type", Bytes({5, 0}), "", Bytes({5, 0, 0, 9}) + zeros6,
       "未从代理服务器读取到TCP连接应答！"},
  };
  for (int kind : {kConnTcp, kConnUdp}) {
    for (const Case& c : cases) {
      const std::string what = ProxyTarget(kind) + ": " + c.what;
      FakeSocks5::Script script;
      script.methodReply = c.methodReply;
      script.authReply = c.authReply;
      script.requestReply = c.requestReply;
      FakeSocks5 proxy(script);
      TcpListener target;

      CNetSocket client;
      client.SetProxy(kProxySocks5, "127.0.0.1", proxy.Port(), "trader", "secret");
      std::string text;
      EXPECT_EQ(client.Connect("127.0.0.1", target.Port(), kind, text), 1) << what;
      EXPECT_EQ(text, c.text) << what;
      EXPECT_FALSE(client.IsOpen()) << what;
      // A failed negotiation drops the proxy settings as well as the connection.
      EXPECT_EQ(client.ProxyKind(), kProxyNone) << what;
      EXPECT_EQ(client.RelayAddress(), nullptr) << what;
      // Confirms the client let go of its control connection before the retry below.
      ASSERT_TRUE(proxy.WaitConnectionsDone(1, kWaitMs)) << what << ": the proxy was not let go";

      // The settings are gone: the next attempt goes straight to the target.
      EXPECT_EQ(client.Connect("127.0.0.1", target.Port(), kind, text), 0) << what << text;
      // Only TCP leaves a connection to accept; a UDP connect sends nothing.
      if (kind == kConnTcp) {
        ScopedSocket accepted(target.Accept(kWaitMs));
        EXPECT_TRUE(accepted.Valid()) << what;
      }
      EXPECT_EQ(proxy.seen().connections, 1) << what;
    }
  }
}

// ---- UDP through the relay ----------------------------------------------------------------------

class NetSocketRelay : public ::testing::Test {
 protected:
  // Sets up an association with the given script and sends one datagram through the relay,
  // recording in clientAt_ where the relay saw it come from so tests can answer the client.
  void Associate(const FakeSocks5::Script& script) {
    proxy_ = std::make_unique<FakeSocks5>(script);
    client_.SetProxy(kProxySocks5, "127.0.0.1", proxy_->Port(), "", "");
    std::string text;
    ASSERT_EQ(client_.Connect("127.0.0.1", target_.Port(), kConnUdp, text), 0) << text;
    // The client's own UDP port, which the association request must name.
    ASSERT_TRUE(platform::SocketLocalEndpoint(client_.Handle(), clientLocal_));
    // The client announces itself through the relay; the relay learns where it sits.
    ASSERT_EQ(client_.Send("hello", 5), 5);
    std::string got;
    ASSERT_TRUE(proxy_->RelayReceive(got, clientAt_, kWaitMs));
    // Relay header of ten bytes: reserved 0 0, fragment 0, address type 1, the target's address
    // and port; the payload follows.
    ASSERT_EQ(got, Bytes({0, 0, 0, 1}) + EndpointBytes(LoopbackEndpoint(target_.Port())) + "hello");
  }

  UdpPeer target_;
  std::unique_ptr<FakeSocks5> proxy_;
  Probe client_;
  Endpoint clientLocal_;
  Endpoint clientAt_;
};

TEST_F(NetSocketRelay, AssociationNamesTheLocalUdpPortAndTheRelayAddressIsKept) {
  ASSERT_NO_FATAL_FAILURE(Associate({}));
  EXPECT_EQ(proxy_->seen().request,
            Bytes({5, 3, 0, 1, 0, 0, 0, 0}) + EndpointBytes(clientLocal_).substr(4));
  ASSERT_NE(client_.RelayAddress(), nullptr);
  EXPECT_EQ(*client_.RelayAddress(), proxy_->RelayEndpoint());
  // The remote stays the target even though datagrams go to the relay.
  EXPECT_EQ(client_.RemoteAddress(), LoopbackEndpoint(target_.Port()));
  std::string got;
  Endpoint from;
  // A zero wait: the target must not have received anything directly.
  EXPECT_FALSE(target_.Receive(got, from, 0)) << "nothing went around the relay";

  client_.Close();
  EXPECT_EQ(client_.RelayAddress(), nullptr);
  EXPECT_EQ(client_.ProxyKind(), kProxyNone);
  // Closing the UDP socket also ends its TCP control connection to the proxy.
  EXPECT_TRUE(proxy_->WaitConnectionsDone(1, kWaitMs)) << "the control connection ends with it";
}

TEST_F(NetSocketRelay, UnspecifiedRelayAddressMeansTheProxyItself) {
  FakeSocks5::Script script;
  // The fake names an unspecified relay address; the client must still end up with the fake's
  // relay endpoint.
  script.relayUnspecified = true;
  ASSERT_NO_FATAL_FAILURE(Associate(script));
  ASSERT_NE(client_.RelayAddress(), nullptr);
  EXPECT_EQ(*client_.RelayAddress(), proxy_->RelayEndpoint());
}

TEST_F(NetSocketRelay, HeaderIsStrippedOnlyFromLongerDatagramsStartingWithTwoZeros) {
  ASSERT_NO_FATAL_FAILURE(Associate({}));
  const std::string header = Bytes({0, 0, 0, 1}) + EndpointBytes(LoopbackEndpoint(target_.Port()));
  struct Case {
    const char* what;
    std::string sent;
    int capacity;
    std::string delivered;
  };
  // Only a datagram longer than ten bytes that starts with two zero bytes loses its first ten.
  // Capacity counts the payload left after stripping, so header plus 5 bytes fits a 5-byte buffer
  // and header plus 6 does not. Each oversized datagram is dropped whole, leaving the next case
  // unaffected.
  const Case cases[] = {
      {"exactly ten bytes", Bytes({0, 0}) + "abcdefgh", 64, Bytes({0, 0}) + "abcdefgh"},
      {"the header alone", header, 64, header},
      {"relayed data", header + "quote", 64, "quote"},
      {"first bytes not zero", "xy" + header + "z", 64, "xy" + header + "z"},
      {"relayed data filling the buffer", header + "12345", 5, "12345"},
      {"relayed data over the buffer", header + "123456", 5, "<error>"},
      {"short datagram over the buffer", "1234567", 5, "<error>"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(proxy_->RelaySend(c.sent, clientAt_)) << c.what;
    EXPECT_EQ(ReceiveString(client_, c.capacity), c.delivered) << c.what;
  }
}

// ---- Receive thread -----------------------------------------------------------------------------

TEST(NetSocketThread, StartsOnlyOnAnOpenSocketAndOnlyOnce) {
  Probe closed;
  // A closed socket cannot start a thread.
  EXPECT_FALSE(closed.StartThread(100));

  UdpPeer peer;
  Probe s;
  std::string text;
  ASSERT_EQ(s.Connect("127.0.0.1", peer.Port(), kConnUdp, text), 0);
  Latch entered;
  // Reads whatever is readable, so the loop does not keep reporting the same data.
  s.onReceive = [&](Probe& self, int) {
    entered.Set();
    char buf[64];
    return self.Receive(buf, sizeof buf);
  };
  // The argument is the loop's wait in milliseconds; other tests pass -1 for no limit and 0.
  ASSERT_TRUE(s.StartThread(100));
  ASSERT_TRUE(entered.Wait(kWaitMs));
  // A second start is refused while the first thread runs.
  EXPECT_FALSE(s.StartThread(100)) << "one receive thread per socket";
}

TEST(NetSocketThread, LastActivityIsSetAtStartAndAfterEveryHandledRead) {
  for (int kind : {kConnTcp, kConnUdp}) {
    TcpListener listener;
    UdpPeer peer;
    Probe s;
    std::string text;
    const std::uint16_t port = kind == kConnTcp ? listener.Port() : peer.Port();
    ASSERT_EQ(s.Connect("127.0.0.1", port, kind, text), 0);
    // Only TCP has a server side; for UDP an invalid handle is held instead.
    ScopedSocket accepted(kind == kConnTcp ? listener.Accept(kWaitMs) : platform::kInvalidSocket);
    Endpoint clientAt;
    if (kind == kConnUdp) {
      std::string got;
      // The peer learns the client's address from this datagram, which it needs to send "tick"
      // back.
      ASSERT_EQ(s.Send("hi", 2), 2);
      ASSERT_TRUE(peer.Receive(got, clientAt, kWaitMs));
    }

    // Turn 0 notes the start value and plants a marker; turn 1 reads the data; turn 2 sees
    // what the loop made of it.
    Latch ready, done;
    int turn = 0;
    double atStart = 0, afterData = 0;
    std::string read;
    // The loop calls the handler also when its 20 ms wait runs out with nothing readable; turn 0
    // relies on this, since it runs before any data is sent.
    s.onReceive = [&](Probe& self, int n) {
      if (turn == 0) {
        atStart = self.LastActivity();
        // If the loop did not refresh the time after the handled read, afterData would still be
        // 1.0 and fail the bounds below.
        self.SetLastActivity(1.0);
        turn = 1;
        ready.Set();
        return 0;
      }
      if (turn == 1) {
        // Timeouts with nothing to read are passed over until the data arrives.
        if (n <= 0) return 0;
        char buf[64];
        const int r = self.Receive(buf, sizeof buf);
        if (r > 0) read.assign(buf, static_cast<size_t>(r));
        turn = 2;
        return r;
      }
      if (turn == 2) {
        afterData = self.LastActivity();
        turn = 3;
        done.Set();
      }
      return 0;
    };
    // Cleared so atStart can meet its bounds only if StartThread set it.
    s.SetLastActivity(0);
    const double before = NowDays();
    ASSERT_TRUE(s.StartThread(20));
    ASSERT_TRUE(ready.Wait(kWaitMs));
    if (kind == kConnUdp) {
      ASSERT_TRUE(peer.Send("tick", clientAt));
    } else {
      ASSERT_EQ(platform::SocketSend(accepted.Get(), "tick", 4), 4);
    }
    const bool finished = done.Wait(kWaitMs);
    const double after = NowDays();
    ASSERT_TRUE(finished) << ProxyTarget(kind);
    // One second expressed in days, the unit NowDays and LastActivity use.
    const double slack = 1.0 / 86400;
    EXPECT_GE(atStart, before - slack) << ProxyTarget(kind);
    EXPECT_LE(atStart, after + slack) << ProxyTarget(kind);
    EXPECT_EQ(read, "tick") << ProxyTarget(kind);
    EXPECT_GE(afterData, before - slack) << ProxyTarget(kind) << ": the marker was not replaced";
    EXPECT_LE(afterData, after + slack) << ProxyTarget(kind);
    s.Close();
    EXPECT_TRUE(s.loopEnded);
    // Closing from outside ends the loop without calling OnClose.
    EXPECT_EQ(s.closeCalls, 0) << "closing from outside is not the link dropping";
  }
}

TEST(NetSocketThread, ClosingWhileTheThreadIsBlockedEndsIt) {
  for (int kind : {kConnTcp, kConnUdp}) {
    TcpListener listener;
    UdpPeer peer;
    Probe s;
    std::string text;
    const std::uint16_t port = kind == kConnTcp ? listener.Port() : peer.Port();
    ASSERT_EQ(s.Connect("127.0.0.1", port, kind, text), 0);
    ScopedSocket accepted(kind == kConnTcp ? listener.Accept(kWaitMs) : platform::kInvalidSocket);

    Latch entered;
    std::atomic<int> lastResult{0};
    s.onReceive = [&](Probe& self, int n) {
      char buf[64];
      if (kind == kConnTcp) {
        // Reads the one byte sent below, then the loop waits without limit for more.
        const int r = n > 0 ? self.Receive(buf, sizeof buf) : n;
        entered.Set();
        return r;
      }
      entered.Set();
      const int r = self.Receive(buf, sizeof buf);  // blocks until closed
      lastResult = r;
      return r;
    };
    // -1 makes the loop wait without limit, so only Close can end it.
    ASSERT_TRUE(s.StartThread(-1));
    if (kind == kConnTcp) {
      ASSERT_EQ(platform::SocketSend(accepted.Get(), "x", 1), 1);
    }
    ASSERT_TRUE(entered.Wait(kWaitMs));

    const auto t0 = std::chrono::steady_clock::now();
    s.Close();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - t0).count();
    EXPECT_TRUE(s.loopEnded) << ProxyTarget(kind) << ": the thread was ended by force";
    // Close must end the thread well within its join limit, not by waiting the limit out.
    EXPECT_LT(ms, CNetSocket::kThreadJoinMs) << ProxyTarget(kind);
    EXPECT_EQ(s.closeCalls, 0) << ProxyTarget(kind);
    if (kind == kConnUdp) {
      // The blocked Receive returns -1 once the socket is closed.
      EXPECT_EQ(lastResult, -1);
    }
  }
}

TEST(NetSocketThread, PeerHangingUpEndsTheLoopThroughTheCloseHandler) {
  TcpListener listener;
  Probe s;
  std::string text;
  ASSERT_EQ(s.Connect("127.0.0.1", listener.Port(), kConnTcp, text), 0);
  ScopedSocket accepted(listener.Accept(kWaitMs));
  ASSERT_TRUE(accepted.Valid());
  s.onReceive = [&](Probe& self, int n) {
    if (n <= 0) return 0;
    char buf[64];
    return self.Receive(buf, sizeof buf);
  };
  ASSERT_TRUE(s.StartThread(1000));
  // Closing the accepted end hangs up the peer; the handler's failing Receive returns a negative
  // result and the loop ends through OnClose.
  accepted.Reset();
  ASSERT_TRUE(s.closeSeen.Wait(kWaitMs));
  s.Close();
  EXPECT_TRUE(s.loopEnded);
  // Exactly one OnClose: the Close from outside afterwards does not add another.
  EXPECT_EQ(s.closeCalls, 1);
}

TEST(NetSocketThread, BaseHandlerHasNothingToReadAndEndsTheLoop) {
  TcpListener listener;
  Probe s;  // no script: the base handler runs
  std::string text;
  ASSERT_EQ(s.Connect("127.0.0.1", listener.Port(), kConnTcp, text), 0);
  // The base OnReceive has nothing to read, and its result ends the loop through OnClose although
  // the link is still up.
  ASSERT_TRUE(s.StartThread(0));
  ASSERT_TRUE(s.closeSeen.Wait(kWaitMs));
  s.Close();
  EXPECT_TRUE(s.loopEnded);
  EXPECT_EQ(s.closeCalls, 1);
}

TEST(NetSocketThread, HandlerThatNeverReturnsIsEndedByForce) {
  TcpListener listener;
  Probe s;
  std::string text;
  ASSERT_EQ(s.Connect("127.0.0.1", listener.Port(), kConnTcp, text), 0);
  Latch entered;
  s.onReceive = [&](Probe&, int) {
    entered.Set();
    for (;;) platform::SleepMs(20);  // deaf to the socket closing
    return 0;
  };
  ASSERT_TRUE(s.StartThread(0));
  ASSERT_TRUE(entered.Wait(kWaitMs));
  const auto t0 = std::chrono::steady_clock::now();
  s.Close();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - t0).count();
  // Close waits about kThreadJoinMs for the thread and then gives up on it; the bounds allow 100
  // ms of timer slack below and 5 s above.
  EXPECT_GE(ms, CNetSocket::kThreadJoinMs - 100);
  EXPECT_LT(ms, CNetSocket::kThreadJoinMs + 5000);
  // ThreadLoop never returns, so loopEnded stays false, yet the socket is closed.
  EXPECT_FALSE(s.loopEnded);
  EXPECT_FALSE(s.IsOpen());
}

}  // namespace
}  // namespace kv
