/*
 * Ties the socket to a frame stream: each successful connect or attach creates a fresh CMsgStream
 * over a link that routes chunks back to this socket's own Send and Receive, and Close drops it.
 * Sends, receives and flushes go to the stream while one exists and fail with the failure text
 * otherwise.
 */
#include "net/MsgSocket.h"

namespace kv {

// The link only stores a reference to this object, so it can be built before any connection
// exists.
CMsgSocket::CMsgSocket() : link_(*this) {}

CMsgSocket::~CMsgSocket() { Close(); }

void CMsgSocket::OpenStream() {
  // The protocol is chosen anew at each open, so values set by SetConnectionConstants last only
  // until the next connection.
  stream_ = std::make_unique<CMsgStream>(link_, protocol_ ? *protocol_ : ProtocolConstants::Current());
}

int CMsgSocket::Connect(const std::string& host, int port, int kind, std::string& errorText) {
  const int rc = CNetSocket::Connect(host, port, kind, errorText);
  if (rc == 0) OpenStream();
  return rc;
}

bool CMsgSocket::Attach(platform::SocketHandle s, bool datagram, const platform::Endpoint& remote) {
  if (!CNetSocket::Attach(s, datagram, remote)) return false;
  OpenStream();
  return true;
}

void CMsgSocket::Close() {
  // The socket's close ends the receive thread before the stream it reads from goes away.
  CNetSocket::Close();
  stream_.reset();
}

int CMsgSocket::SendMsg(CNetMsg& msg, bool flush, bool newFrame) {
  // An empty record reports success even while closed, as the stream itself would.
  if (msg.type == 0) return 0;
  if (!stream_) {
    msg.text = kMsgSendFailedText;
    return -2;
  }
  return stream_->SendMsg(msg, flush, newFrame);
}

int CMsgSocket::RecvMsg(CNetMsg& msg, bool newFrame) {
  if (!stream_) {
    msg.text = kMsgRecvFailedText;
    return -2;
  }
  // One message is the record and whatever the caller then reads after it from the stream.
  StartMessageClock();
  return stream_->RecvMsg(msg, newFrame);
}

bool CMsgSocket::Flush() { return stream_ && stream_->Flush(); }

ByteReader* CMsgSocket::Reader() { return stream_ ? &stream_->Reader() : nullptr; }

ByteWriter* CMsgSocket::Writer() { return stream_ ? &stream_->Writer() : nullptr; }

void CMsgSocket::SetConnectionConstants(std::uint8_t c1, std::uint8_t m1, std::uint8_t c2,
                                        std::uint8_t m2, std::uint8_t c0) {
  if (stream_) stream_->SetConnectionConstants(c1, m1, c2, m2, c0);
}

void CMsgSocket::SetProtocol(const ProtocolConstants& proto) { protocol_ = proto; }

}  // namespace kv
