// The cost of one pushed update on each side of the link: a kPushQuotes record naming kRecords
// warrants, followed in the same frame by kRecords quote records with two order-book levels per
// side (about 3.4 KB, one datagram), encoded and scrambled by the sender, descrambled and decoded
// by the receiver.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "feed/HqClient.h"
#include "net/CommFile.h"
#include "net/NetMsg.h"
#include "net/ProtocolConstants.h"

namespace {

constexpr int kRecords = 100;

// Sends into nothing but counts; receives the same prepared datagram again on every frame.
class LoopLink : public kv::CommLink {
 public:
  int Send(const void* data, int len) override {
    sent += static_cast<std::size_t>(len);
    last.assign(static_cast<const char*>(data), static_cast<std::size_t>(len));
    return len;
  }
  int Receive(void* buffer, int capacity) override {
    if (datagram.size() > static_cast<std::size_t>(capacity)) return -1;
    std::copy(datagram.begin(), datagram.end(), static_cast<char*>(buffer));
    return static_cast<int>(datagram.size());
  }
  std::size_t sent = 0;
  std::string last;
  std::string datagram;
};

kv::CNetMsg PushHead() {
  kv::CNetMsg head(kv::kPushQuotes);
  head.result = 0;
  std::string keys;
  for (int i = 0; i < kRecords; ++i) {
    keys.push_back(static_cast<char>(1 + i / 255));
    keys.push_back(static_cast<char>(1 + i % 255));
  }
  head.AddSeveral({"2026-12-14", keys});
  return head;
}

// A quote record in its stream form: time word, level counts, price, volume, turnover, levels.
void WriteQuote(kv::ByteWriter& w, int i) {
  w.WriteU16(static_cast<std::uint16_t>((2 << 12) | (15 << 6) | (i % 60)));
  w.WriteU8(0x22);
  w.WriteF32(0.512f + 0.001f * static_cast<float>(i));
  w.WriteU32(100000u + static_cast<std::uint32_t>(i));
  w.WriteU32(51200u + static_cast<std::uint32_t>(i));
  for (int level = 0; level < 4; ++level) w.WriteU32((static_cast<std::uint32_t>(level) << 24) | 500u);
}

bool ReadQuote(kv::ByteReader& r, float& price) {
  std::uint16_t time;
  std::uint8_t levels;
  std::uint32_t volume, turnover, level;
  if (!r.ReadU16(time) || !r.ReadU8(levels) || !r.ReadF32(price) || !r.ReadU32(volume) ||
      !r.ReadU32(turnover))
    return false;
  for (int i = 0; i < (levels & 0x0F) + (levels >> 4); ++i)
    if (!r.ReadU32(level)) return false;
  return true;
}

bool SendPush(kv::CMsgStream& stream, kv::CNetMsg& head) {
  if (stream.SendMsg(head, false, true) != 0) return false;
  for (int i = 0; i < kRecords; ++i) WriteQuote(stream.Writer(), i);
  return stream.Flush();
}

void BM_EncodeAndScramblePush(benchmark::State& state) {
  LoopLink link;
  kv::CMsgStream stream(link, kv::ProtocolConstants::Builtin());
  kv::CNetMsg head = PushHead();
  for (auto _ : state) {
    if (!SendPush(stream, head)) state.SkipWithError("send failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(link.sent));
  state.counters["frame_bytes"] = static_cast<double>(link.last.size());
}
BENCHMARK(BM_EncodeAndScramblePush);

void BM_DescrambleAndDecodePush(benchmark::State& state) {
  LoopLink link;
  kv::CMsgStream sender(link, kv::ProtocolConstants::Builtin());
  kv::CNetMsg head = PushHead();
  if (!SendPush(sender, head) || link.sent != link.last.size()) {
    state.SkipWithError("the push frame does not fit one datagram");
    return;
  }
  link.datagram = link.last;
  kv::CMsgStream receiver(link, kv::ProtocolConstants::Builtin());
  for (auto _ : state) {
    kv::CNetMsg msg(0);
    if (receiver.RecvMsg(msg, true) != 0) state.SkipWithError("receive failed");
    float price = 0;
    for (int i = 0; i < kRecords; ++i)
      if (!ReadQuote(receiver.Reader(), price)) state.SkipWithError("quote read failed");
    benchmark::DoNotOptimize(price);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * link.datagram.size()));
}
BENCHMARK(BM_DescrambleAndDecodePush);

}  // namespace
