// Record file reader and writer on arbitrary file contents, in memory: parsing, section lookup, key
// and record reads, edits and serialising must never crash or allocate without bound, and what is
// serialised must parse back as the lines that were written. Open and Save only move these bytes
// to and from the disk.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/StrList.h"
#include "storage/RecFile.h"

namespace {

class SilentSink : public kv::MessageSink {
 public:
  void ShowMessage(const std::string&, const std::string&, kv::MsgIcon) override {}
};

// The first header-looking line gives a section name that exists in the input.
std::string FirstHeaderName(const kv::RecFile& f) {
  for (int i = 0; i < f.Count(); ++i) {
    const std::string& line = f.Get(i);
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']')
      return line.substr(1, line.size() - 2);
  }
  return "SOFT";
}

void ReadSection(kv::RecFile& f) {
  static const char* const kKeys[] = {"TITLE", "AB", "a", "", "C1_UD", "loginserver"};
  for (const char* key : kKeys) {
    std::string value;
    f.FindKey(key, &value);
    (void)f.GetInt(key, -1);
    (void)f.GetBool(key, -1);
    (void)f.GetDouble(key, -1.0);
    (void)f.GetString(key, "d");
  }
  kv::CStrList fields;
  const int n = f.RecordCount();
  for (int r = -1; r <= n && r < 64; ++r) {
    if (f.GetRecordFields(r, fields) != fields.Count()) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  SilentSink sink;
  // No program folder: nothing here may touch the disk.
  kv::RecFile f(&sink, "");
  if (f.Parse(input) != 1) return 0;
  // Every line is a C string: it ended at its first NUL.
  for (int i = 0; i < f.Count(); ++i)
    if (f.Get(i).find('\0') != std::string::npos) std::abort();

  const std::string sections[] = {"", "SOFT", FirstHeaderName(f), "login"};
  for (const auto& name : sections) {
    if (f.SelectSection(name)) ReadSection(f);
  }
  if (f.SelectSection(FirstHeaderName(f), true)) {
    f.SetRecord(-1, "r 1 2 3");
    f.SetRecord(3, "r3");
    f.SetDouble("D", 1234567.0);
    f.SetString("FUZZ", "value = 1");
    if (f.GetString("FUZZ", "") != "value = 1") std::abort();
    ReadSection(f);
  }

  // What is written is every line but the signature, so parsing it gives those lines, less the
  // empty ones at the end.
  kv::RecFile g(&sink, "");
  if (g.Parse(f.Serialize()) != 1) std::abort();
  int next = 0;
  for (int i = 0; i < f.Count(); ++i) {
    const std::string& line = f.Get(i);
    if (line == kv::RecFile::kSignature) continue;
    if (next < g.Count() ? g.Get(next) != line : !line.empty()) std::abort();
    ++next;
  }
  if (next < g.Count()) std::abort();
  if (!f.Path().empty() || !g.Path().empty()) std::abort();
  return 0;
}
