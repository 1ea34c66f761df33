// Reads frames and records from arbitrary bytes through the receive path of a message connection:
// chunked reads, header checks, descrambling, marker test and record decoding. Nothing may crash,
// hang or allocate more than the bytes that actually arrived can justify.
//
// Input layout: byte 0 selects the mode (bit 0) and byte 1 and 2 the chunk sizes; the rest is the
// payload. Mode 0 hands the payload to the reader as wire bytes. Mode 1 treats it as the plain
// body of a frame and scrambles it first, so the decoder is reached without solving the header.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "net/CommFile.h"
#include "net/NetMsg.h"
#include "net/ProtocolConstants.h"

namespace {

// Hands the payload out in chunks of the chosen sizes, then reads as a closed peer.
class FuzzLink : public kv::CommLink {
 public:
  FuzzLink(std::string data, std::size_t firstChunk, std::size_t laterChunk)
      : data_(std::move(data)), next_(firstChunk), later_(laterChunk) {}

  int Send(const void* data, int len) override {
    sent_.append(static_cast<const char*>(data), static_cast<std::size_t>(len));
    return len;
  }

  int Receive(void* buffer, int capacity) override {
    if (pos_ >= data_.size()) return -1;
    const std::size_t n = std::min({next_, data_.size() - pos_, static_cast<std::size_t>(capacity)});
    std::copy(data_.data() + pos_, data_.data() + pos_ + n, static_cast<char*>(buffer));
    pos_ += n;
    next_ = later_;
    return static_cast<int>(n);
  }

  const std::string& Sent() const { return sent_; }

 private:
  std::string data_;
  std::size_t pos_ = 0;
  std::size_t next_;
  std::size_t later_;
  std::string sent_;
};

// A decoded record holds C strings only: no NUL inside its text or any field.
void CheckNoNul(const kv::CNetMsg& msg) {
  if (msg.text.find('\0') != std::string::npos) std::abort();
  for (int i = 0; i < msg.Count(); ++i)
    if (msg.Get(i).find('\0') != std::string::npos) std::abort();
}

// Scrambles body as one frame, the way a peer sends it.
std::string ScrambledFrame(const kv::ProtocolConstants& proto, const std::string& body) {
  FuzzLink capture("", 1, 1);
  kv::CMsgStream sender(capture, proto);
  sender.File().StartSendFrame();
  const std::uint8_t header[kv::CCommFile::kHeaderSize] = {0, 0, 0, 0, 0, proto.m1, proto.m2};
  sender.Writer().WriteBytes(header, sizeof header);
  sender.Writer().WriteBytes(body.data(), body.size());
  sender.Flush();
  return capture.Sent();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const bool plainBody = (data[0] & 1) != 0;
  const std::size_t firstChunk = 1 + data[1];
  const std::size_t laterChunk = 1 + static_cast<std::size_t>(data[2]) * 17;
  const std::string payload(reinterpret_cast<const char*>(data) + 3, size - 3);

  const kv::ProtocolConstants& proto = kv::ProtocolConstants::Builtin();
  std::string wire = plainBody ? ScrambledFrame(proto, payload) : payload;
  FuzzLink link(std::move(wire), plainBody ? std::max<std::size_t>(firstChunk, 7) : firstChunk,
                laterChunk);
  kv::CMsgStream receiver(link, proto);

  // At most a few frames, each with as many records as decode; every read consumes bytes, so the
  // loops end when the input does.
  for (int frame = 0; frame < 4; ++frame) {
    kv::CNetMsg msg(0);
    int rc = receiver.RecvMsg(msg, true);
    for (int record = 0; rc != -2 && record < 1000; ++record) {
      CheckNoNul(msg);
      std::uint32_t value = 0;
      if ((data[0] & 2) && !receiver.Reader().ReadU32(value)) break;
      rc = receiver.RecvMsg(msg, false);
    }
  }
  return 0;
}
