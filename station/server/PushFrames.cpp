#include "server/PushFrames.h"

#include <cassert>
#include <cstring>

#include "base/ByteStream.h"
#include "feed/HqClient.h"
#include "net/CommFile.h"
#include "net/ServerFields.h"

namespace kv::station {

namespace {

// Collects what the frame stream hands down: one chunk per flush of at most 4096 bytes.
class CaptureLink : public CommLink {
 public:
  int Send(const void* data, int len) override {
    chunks.emplace_back(static_cast<const char*>(data), static_cast<std::size_t>(len));
    return len;
  }
  int Receive(void*, int) override { return -1; }
  std::vector<std::string> chunks;
};

// Hands one datagram to the frame stream, once.
class DatagramLink : public CommLink {
 public:
  DatagramLink(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  int Send(const void*, int len) override { return len; }
  int Receive(void* buffer, int capacity) override {
    if (done_ || size_ == 0 || size_ > static_cast<std::size_t>(capacity)) return -1;
    std::memcpy(buffer, data_, size_);
    done_ = true;
    return static_cast<int>(size_);
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  bool done_ = false;
};

// Bytes of an encoded quote message with empty text and its two fields: kind, result, the empty
// text's length, the field count, then each field with its length prefix.
std::size_t QuoteMessageBytes(const std::string& date, std::size_t keys) {
  return 1 + 1 + LengthPrefixSize(0) + LengthPrefixSize(wire::PushQuotes::kKeys + 1) + LengthPrefixSize(date.size()) +
         date.size() + LengthPrefixSize(2 * keys) + 2 * keys;
}

// The frame of msg followed by extra bytes, as one datagram; empty if it took more than one.
std::string Frame(const CNetMsg& msg, const std::string& extra, const ProtocolConstants& proto) {
  CaptureLink link;
  CMsgStream stream(link, proto);
  CNetMsg copy(msg);
  if (stream.SendMsg(copy, false, true) != 0) return std::string();
  if (!extra.empty() && !stream.Writer().WriteBytes(extra.data(), extra.size())) return std::string();
  if (!stream.Flush() || link.chunks.size() != 1) return std::string();
  return link.chunks.front();
}

}  // namespace

std::string EncodeDatagram(const CNetMsg& msg, const ProtocolConstants& proto) {
  return Frame(msg, std::string(), proto);
}

std::vector<std::string> BuildQuoteDatagrams(const MarketTick& tick, const ProtocolConstants& proto) {
  std::vector<std::string> out;
  const std::size_t fixed = CCommFile::kHeaderSize;
  for (const std::vector<PushItem>& round : tick.rounds) {
    std::size_t i = 0;
    while (i < round.size()) {
      std::string keys;
      std::string records;
      std::size_t n = 0;
      for (; i < round.size(); ++i) {
        const PushItem& item = round[i];
        const std::size_t size =
            fixed + QuoteMessageBytes(tick.date, n + 1) + records.size() + item.record.size();
        if (size > kMaxDatagram) {
          if (n == 0) ++i;  // a record that can never fit alone is skipped, not looped on
          break;
        }
        if (item.keyNumber < 0 || item.keyNumber > kMaxKeyNumber) continue;
        std::uint8_t b0 = 0, b1 = 0;
        KeyOfWarrantNumber(item.keyNumber, b0, b1);
        keys += static_cast<char>(b0);
        keys += static_cast<char>(b1);
        records += item.record;
        ++n;
      }
      if (n == 0) continue;
      CNetMsg msg(wire::PushQuotes::kKind);
      msg.result = wire::kSuccess;
      msg.Set(wire::PushQuotes::kDate, tick.date);
      msg.Set(wire::PushQuotes::kKeys, keys);
      std::string datagram = Frame(msg, records, proto);
      assert(datagram.size() == fixed + QuoteMessageBytes(tick.date, n) + records.size());
      if (!datagram.empty()) out.push_back(std::move(datagram));
    }
  }
  return out;
}

bool DecodeDatagram(const std::uint8_t* data, std::size_t size, const ProtocolConstants& proto, CNetMsg& msg) {
  DatagramLink link(data, size);
  CMsgStream stream(link, proto);
  return stream.RecvMsg(msg, true) != -2;
}

}  // namespace kv::station
