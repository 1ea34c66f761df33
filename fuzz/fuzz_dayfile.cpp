// A day file (or a whole day list of the station's opening data) from arbitrary bytes: reading it
// must never crash, hang or allocate from the record count it claims.
#include <cstddef>
#include <cstdint>
#include <string>

#include "feed/DayFile.h"
#include "market/HqData.h"
#include "base/ByteStream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kv;
  CHqData table;
  table.SetDate("2024-03-05");
  auto s = std::make_unique<CHqSeries>();
  s->day = table.dateText;
  MemoryReader in(std::string(reinterpret_cast<const char*>(data), size));
  if (ReadDayList(in, *s, nullptr) == DayListRead::kHeaderFailed) return 0;
  s->SetCurrentPos(static_cast<int>(s->records.size()) - 1);
  CHqSeries* added = table.AddSeries(std::move(s));
  // What was read must write back and read again.
  MemoryWriter out;
  WriteDayListTo(out, *added);
  CHqSeries again;
  again.day = table.dateText;
  MemoryReader back(out.Data());
  ReadDayList(back, again, nullptr);
  return 0;
}
