// A stream of quote records from arbitrary bytes, as the station pushes them and as its opening
// data carry them after each message: decoding and merging must never crash, hang or
// over-allocate, whatever the counts, times and levels say.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "market/HqData.h"
#include "analysis/Merge.h"
#include "feed/OpeningData.h"
#include "market/RecordCodec.h"
#include "base/ByteStream.h"
#include "net/NetMsg.h"

namespace {

std::unique_ptr<kv::CHqSeries> Series(const kv::CHqData& table, const char* code) {
  auto s = std::make_unique<kv::CHqSeries>();
  s->SetCode(code);
  s->name = code;
  s->day = table.dateText;
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kv;
  if (size == 0) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  CHqData table;
  table.SetDate("2024-03-05");
  table.AddSeries(Series(table, "sh000001"));
  table.AddSeries(Series(table, "sz000001"));
  table.AddSeries(Series(table, "sz031001"));

  if (data[0] & 1) {
    // Pushed records: one after another until the stream ends.
    MemoryReader in(bytes);
    CHqSeries* warrant = table.FindByCode("sz031001");
    for (;;) {
      auto r = std::make_unique<CHqRecord>();
      const RecordRead got = ReadRecord(in, table.date, *r);
      if (got == RecordRead::kFailed) break;
      if (got == RecordRead::kOk) MergeRecord(*warrant, std::move(r), nullptr);
    }
  } else {
    // Opening data: messages, each followed by a whole day list or by its records.
    MemoryReader in(bytes);
    for (int i = 0; i < 64; ++i) {
      CNetMsg msg;
      if (!msg.Decode(in) || msg.result != 0) break;
      if (!ApplyDayMessage(table, nullptr, std::string(), msg, in, nullptr)) break;
    }
  }
  return 0;
}
