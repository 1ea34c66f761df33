// The message-level connection: CNetMsg records in scrambled frames over a CNetSocket. The same
// class serves both ends: a client connects, a server (the station, a test peer) attaches an
// accepted socket, and each end scrambles what it sends and checks what it receives alike.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "net/CommFile.h"
#include "net/NetMsg.h"
#include "net/NetSocket.h"
#include "net/ProtocolConstants.h"

namespace kv {

class CMsgSocket : public CNetSocket {
 public:
  CMsgSocket();
  ~CMsgSocket() override;

  // The socket's connect; on success the frame stream is created with the protocol's initial
  // constants and markers.
  int Connect(const std::string& host, int port, int kind, std::string& errorText) override;
  // The socket's close, then the frame stream is dropped; unsent bytes are lost.
  void Close() override;
  bool Attach(platform::SocketHandle s, bool datagram, const platform::Endpoint& remote) override;

  // See CMsgStream (CommFile.h). A closed connection fails with -2 and the failure text.
  virtual int SendMsg(CNetMsg& msg, bool flush = true, bool newFrame = true);
  // Also starts the message clock of the receive limits (CNetSocket::SetReceiveLimits): the
  // record and the data the caller reads after it from Reader() make one message. A receive
  // that runs out of time fails like any other, with -2 and the failure text.
  virtual int RecvMsg(CNetMsg& msg, bool newFrame = true);
  // Hands down what SendMsg without flush or direct writes left buffered. False when closed.
  bool Flush();

  // The stream of the open connection (data that follows a record inside a frame); null while
  // closed.
  ByteReader* Reader();
  ByteWriter* Writer();
  // Bytes of the chunk last read (one whole datagram on UDP) that the reads so far have left; 0
  // while closed. Reading no more than this keeps a record cut short from running on into the
  // next datagram.
  std::size_t Buffered() const { return stream_ ? stream_->Reader().Buffered() : 0; }

  // Replaces C1, M1, C2, M2 and C0 of the open connection from its next frame on; the next
  // connection starts again from the protocol's values. Ignored while closed.
  void SetConnectionConstants(std::uint8_t c1, std::uint8_t m1, std::uint8_t c2, std::uint8_t m2,
                              std::uint8_t c0);
  // The protocol values used from the next connect or attach on; without a call, the process's
  // current set (ProtocolConstants::Current) at that time.
  void SetProtocol(const ProtocolConstants& proto);

 private:
  class SocketLink : public CommLink {
   public:
    explicit SocketLink(CNetSocket& socket) : socket_(socket) {}
    int Send(const void* data, int len) override { return socket_.Send(data, len); }
    int Receive(void* buffer, int capacity) override { return socket_.Receive(buffer, capacity); }

   private:
    CNetSocket& socket_;
  };

  void OpenStream();

  SocketLink link_;
  std::optional<ProtocolConstants> protocol_;
  std::unique_ptr<CMsgStream> stream_;
};

}  // namespace kv
