/*
 * Scrambles and frames the bytes of a message connection. CMsgStream writes records through
 * CCommWriter, whose full or flushed buffer becomes one chunk for CCommFile::Write, and reads them
 * through CCommReader, whose every refill is one CCommFile::Read. The send and receive keys hold
 * for one frame: StartSendFrame and StartRecvFrame zero them, so the next chunk must carry a
 * header from which the key is set again.
 */
#include "net/CommFile.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/Random.h"

namespace kv {

namespace {
void XorBytes(std::uint8_t* p, std::size_t n, std::uint8_t key) {
  for (std::size_t i = 0; i < n; ++i) p[i] ^= key;
}
}  // namespace

// A table that fails the validity check is replaced by the built-in one, so KeyFor always indexes
// a table that passed it; the three constants are copied and can be replaced later.
CCommFile::CCommFile(CommLink& link, const ProtocolConstants& proto)
    : link_(&link),
      keyTable_(ProtocolConstants::IsValidKeyTable(proto.keyTable)
                    ? proto.keyTable
                    : ProtocolConstants::Builtin().keyTable),
      c0_(proto.c0),
      c1_(proto.c1),
      c2_(proto.c2) {}

void CCommFile::SetHeaderConstants(std::uint8_t c0, std::uint8_t c1, std::uint8_t c2) {
  c0_ = c0;
  c1_ = c1;
  c2_ = c2;
}

// Header bytes 0, 1 and 3 select the entry, taken modulo the table size; for example 0x10 ^ 0x05 ^
// 0x22 = 0x37 picks entry 55 of a 256-entry table.
std::uint8_t CCommFile::KeyFor(const std::uint8_t* header) const {
  const unsigned index = static_cast<unsigned>(header[0] ^ header[1] ^ header[3]);
  return keyTable_[index % keyTable_.size()];
}

bool CCommFile::Write(std::uint8_t* chunk, std::size_t n) {
  if (!link_ || n == 0 || n > static_cast<std::size_t>(INT_MAX)) return false;
  // A zero send key means this chunk opens a frame; whatever the caller put in header bytes 0 to 4
  // is overwritten here.
  if (sendKey_ == 0) {
    if (n < kHeaderSize) return false;
    // The random bytes stay within 1 to 254; for example r0 = 0x10 and C0 = 0x20 give byte 4 =
    // 0x30, which the reader checks as byte 0 ^ C0.
    const auto r0 = static_cast<std::uint8_t>(RandomBetween(1, 254));
    const auto r3 = static_cast<std::uint8_t>(RandomBetween(1, 254));
    chunk[0] = r0;
    chunk[3] = r3;
    chunk[4] = static_cast<std::uint8_t>(r0 ^ c0_);
    chunk[2] = static_cast<std::uint8_t>(r3 ^ c1_);
    chunk[1] = static_cast<std::uint8_t>(chunk[4] ^ chunk[2] ^ c2_);
    // The key comes from the finished header; the header goes out plain and only the bytes after
    // it are XORed.
    sendKey_ = KeyFor(chunk);
    XorBytes(chunk + kHeaderSize, n - kHeaderSize, sendKey_);
  } else {
    XorBytes(chunk, n, sendKey_);
  }
  // A short send counts as a failure; the chunk is already scrambled in place, so the caller's
  // buffer no longer holds the plain bytes.
  return link_->Send(chunk, static_cast<int>(n)) == static_cast<int>(n);
}

int CCommFile::Read(std::uint8_t* buffer, std::size_t capacity) {
  if (!link_ || capacity == 0) return -1;
  const int cap = static_cast<int>(std::min<std::size_t>(capacity, INT_MAX));
  const int got = link_->Receive(buffer, cap);
  // A count above the capacity that was asked for is treated as a link fault.
  if (got <= 0 || got > cap) return -1;
  const auto n = static_cast<std::size_t>(got);
  if (recvKey_ != 0) {
    XorBytes(buffer, n, recvKey_);
    return got;
  }
  // The first chunk of a frame must satisfy the three relations Write built; on failure the key
  // stays 0, so the next chunk is checked as a header again.
  if (n < kHeaderSize) return -1;
  if (buffer[4] != (buffer[0] ^ c0_) || buffer[2] != (buffer[3] ^ c1_) ||
      buffer[1] != (buffer[2] ^ buffer[4] ^ c2_))
    return -1;
  recvKey_ = KeyFor(buffer);
  XorBytes(buffer + kHeaderSize, n - kHeaderSize, recvKey_);
  return got;
}

bool CCommReader::ReadBytes(void* dst, std::size_t n) {
  auto* out = static_cast<std::uint8_t*>(dst);
  while (n > 0) {
    // The window is emptied before the refill, so a failed read leaves nothing buffered and a
    // record cut short fails instead of reading stale bytes.
    if (next_ == limit_) {
      next_ = limit_ = nullptr;
      const int got = file_.Read(buffer_.data(), buffer_.size());
      if (got <= 0) return false;
      next_ = buffer_.data();
      limit_ = next_ + got;
    }
    const std::size_t take = std::min(n, Buffered());
    std::memcpy(out, next_, take);
    next_ += take;
    out += take;
    n -= take;
  }
  return true;
}

bool CCommWriter::WriteBytes(const void* src, std::size_t n) {
  const auto* in = static_cast<const std::uint8_t*>(src);
  while (n > 0) {
    // The buffer goes down only when it is full and more bytes follow, so a record that exactly
    // fills it stays buffered until the next write or Flush.
    if (used_ == buffer_.size() && !Flush()) return false;
    const std::size_t take = std::min(n, buffer_.size() - used_);
    std::memcpy(buffer_.data() + used_, in, take);
    used_ += take;
    in += take;
    n -= take;
  }
  return true;
}

bool CCommWriter::Flush() {
  if (used_ == 0) return true;
  const bool ok = file_.Write(buffer_.data(), used_);
  // Cleared even when the write failed, so a failed chunk is never sent again.
  used_ = 0;
  return ok;
}

CMsgStream::CMsgStream(CommLink& link, const ProtocolConstants& proto)
    : file_(link, proto), reader_(file_), writer_(file_), m1_(proto.m1), m2_(proto.m2) {}

int CMsgStream::SendMsg(CNetMsg& msg, bool flush, bool newFrame) {
  if (msg.type == 0) return 0;
  bool ok = true;
  if (newFrame) {
    // Bytes of the previous frame still waiting go out under that frame's key, never as the
    // start of this one.
    ok = writer_.Flush();
    // With the key zeroed, the next chunk Write gets, the one that starts with this header, builds
    // the header and picks the key.
    file_.StartSendFrame();
    // Bytes 0 to 4 are placeholders that Write fills in.
    const std::uint8_t header[CCommFile::kHeaderSize] = {0, 0, 0, 0, 0, m1_, m2_};
    ok = ok && writer_.WriteBytes(header, sizeof header);
  }
  ok = ok && msg.Encode(writer_);
  if (ok && flush) ok = writer_.Flush();
  if (!ok) {
    // Bytes of the failed record still buffered are dropped so they cannot go out ahead of a later
    // record.
    writer_.Discard();
    msg.text = kMsgSendFailedText;
    return -2;
  }
  return 0;
}

int CMsgStream::RecvMsg(CNetMsg& msg, bool newFrame) {
  if (newFrame) {
    // A new frame always starts with a fresh chunk: a datagram's unread rest is dropped.
    reader_.Discard();
    file_.StartRecvFrame();
    std::uint8_t header[CCommFile::kHeaderSize];
    if (!reader_.ReadBytes(header, sizeof header)) {
      msg.text = kMsgRecvFailedText;
      return -2;
    }
    // A marker mismatch returns -2 and leaves msg.text as it was.
    if (header[5] != m1_ || header[6] != m2_) return -2;
  }
  if (!msg.Decode(reader_)) {
    msg.text = kMsgRecvFailedText;
    return -2;
  }
  // The result byte is read as signed, so a result of 255 comes back as -1.
  return static_cast<std::int8_t>(msg.result);
}

void CMsgStream::SetConnectionConstants(std::uint8_t c1, std::uint8_t m1, std::uint8_t c2,
                                        std::uint8_t m2, std::uint8_t c0) {
  // The arguments arrive as C1, M1, C2, M2, C0 and are passed on reordered as C0, C1, C2.
  file_.SetHeaderConstants(c0, c1, c2);
  m1_ = m1;
  m2_ = m2;
}

}  // namespace kv
