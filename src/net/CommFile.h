// The byte stream of a message connection: CCommFile scrambles every chunk it hands to the
// connection and descrambles every chunk it reads from it; CCommReader and CCommWriter buffer
// kBufferSize bytes over it, so a chunk is one buffer fill or one buffer flush; CMsgStream frames
// CNetMsg records on top of them.
//
// A frame starts with a header of CCommFile::kHeaderSize bytes. On the first chunk of a frame the
// writer fills header bytes 0 to 4 from two random bytes and the constants C0, C1, C2, and picks
// the frame's key from the key table by bytes 0, 1 and 3; every later byte of the frame is XORed
// with that key. The reader checks the same relations on the first chunk it reads for a frame and
// derives the key the same way. Bytes 5 and 6 (the markers) stay plain.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/ByteStream.h"
#include "net/NetMsg.h"
#include "net/ProtocolConstants.h"

namespace kv {

// Where the chunks go: a socket, or a scripted peer in tests.
class CommLink {
 public:
  virtual ~CommLink() = default;
  // Sends all len bytes as one unit (one datagram on UDP); the length, or -1.
  virtual int Send(const void* data, int len) = 0;
  // Reads what is available (one datagram on UDP); 1 or more bytes, or -1 on an error or a peer
  // that has closed.
  virtual int Receive(void* buffer, int capacity) = 0;
};

class CCommFile {
 public:
  static constexpr std::size_t kHeaderSize = 7;

  // An invalid key table in proto (programming error) is replaced by the built-in one.
  CCommFile(CommLink& link, const ProtocolConstants& proto);
  CCommFile(const CCommFile&) = delete;
  CCommFile& operator=(const CCommFile&) = delete;

  // The next chunk written starts a new frame.
  void StartSendFrame() { sendKey_ = 0; }
  // The next chunk read starts a new frame.
  void StartRecvFrame() { recvKey_ = 0; }

  // Scrambles the chunk in place and sends it whole. The first chunk of a frame must hold the
  // whole header. False on a short first chunk or a failed send.
  bool Write(std::uint8_t* chunk, std::size_t n);
  // Reads one chunk of at most capacity bytes and descrambles it in place. The first chunk of a
  // frame must hold a header that passes the checks. Bytes read, or -1.
  int Read(std::uint8_t* buffer, std::size_t capacity);
  // Detaches the connection; every later read and write fails.
  void Close() { link_ = nullptr; }

  void SetHeaderConstants(std::uint8_t c0, std::uint8_t c1, std::uint8_t c2);
  std::uint8_t C0() const { return c0_; }
  std::uint8_t C1() const { return c1_; }
  std::uint8_t C2() const { return c2_; }
  // 0 while the current frame has not been keyed.
  std::uint8_t SendKey() const { return sendKey_; }
  std::uint8_t RecvKey() const { return recvKey_; }

 private:
  std::uint8_t KeyFor(const std::uint8_t* header) const;

  CommLink* link_;
  std::vector<std::uint8_t> keyTable_;
  std::uint8_t c0_;
  std::uint8_t c1_;
  std::uint8_t c2_;
  std::uint8_t sendKey_ = 0;
  std::uint8_t recvKey_ = 0;
};

// Reads through a buffer of kBufferSize bytes; each refill is one chunk read from the file. The
// buffered bytes are the reader's window, so the typed reads of a record take them without a call.
class CCommReader : public ByteReader {
 public:
  static constexpr std::size_t kBufferSize = 4096;

  explicit CCommReader(CCommFile& file) : file_(file), buffer_(kBufferSize) {}
  bool ReadBytes(void* dst, std::size_t n) override;
  // Drops whatever is still buffered, so the next read starts with a fresh chunk.
  void Discard() { next_ = limit_ = nullptr; }

 private:
  CCommFile& file_;
  std::vector<std::uint8_t> buffer_;
};

// Writes through a buffer of kBufferSize bytes; a full buffer is handed to the file as one chunk
// when more bytes arrive, and Flush hands down what is left.
class CCommWriter : public ByteWriter {
 public:
  static constexpr std::size_t kBufferSize = 4096;

  explicit CCommWriter(CCommFile& file) : file_(file), buffer_(kBufferSize) {}
  bool WriteBytes(const void* src, std::size_t n) override;
  // Hands down the buffered bytes, if any. A failed chunk is dropped.
  bool Flush();
  // Drops the buffered bytes unsent.
  void Discard() { used_ = 0; }
  std::size_t Pending() const { return used_; }

 private:
  CCommFile& file_;
  std::vector<std::uint8_t> buffer_;
  std::size_t used_ = 0;
};

// Failure texts of an exchange, put into the record's text.
inline constexpr char kMsgSendFailedText[] = "向服务器发送数据失败，连接已被断开！";
inline constexpr char kMsgRecvFailedText[] = "服务器未响应，连接已被断开！";

// Framing of records over any link: the scrambling file, its buffered reader and writer and the
// frame markers. CMsgSocket runs one per open connection; tests and tools run one over a
// scripted link.
class CMsgStream {
 public:
  CMsgStream(CommLink& link, const ProtocolConstants& proto);
  CMsgStream(const CMsgStream&) = delete;
  CMsgStream& operator=(const CMsgStream&) = delete;

  // 0, or -2 with the send failure text in msg.text. A record of type 0 is not sent (0).
  // newFrame starts a frame (header, new key); flush hands everything buffered to the link.
  int SendMsg(CNetMsg& msg, bool flush, bool newFrame);
  // The result byte read as signed 8 bits, or -2: with the receive failure text when reading
  // failed (link, header check, limits), with the text unchanged when the markers differ.
  // Without newFrame the next record of the current frame is read.
  int RecvMsg(CNetMsg& msg, bool newFrame);
  bool Flush() { return writer_.Flush(); }

  // Values of this connection, in the order the servers send them; used from the next frame on.
  // Set them between frames: the header of a frame still waiting in the writer is made when it
  // goes out.
  void SetConnectionConstants(std::uint8_t c1, std::uint8_t m1, std::uint8_t c2, std::uint8_t m2,
                              std::uint8_t c0);

  CCommFile& File() { return file_; }
  CCommReader& Reader() { return reader_; }
  CCommWriter& Writer() { return writer_; }
  std::uint8_t M1() const { return m1_; }
  std::uint8_t M2() const { return m2_; }

 private:
  CCommFile file_;
  CCommReader reader_;
  CCommWriter writer_;
  std::uint8_t m1_;
  std::uint8_t m2_;
};

}  // namespace kv
