// Record file reader and writer on arbitrary file contents: opening, section lookup, key and
// record reads, edits and saving must never crash or allocate without bound, and a saved file
// must read back as the lines that were written.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/StrList.h"
#include "storage/RecFile.h"

namespace {

class SilentSink : public kv::MessageSink {
 public:
  void ShowMessage(const std::string&, const std::string&, kv::MsgIcon) override {}
};

// One private folder per fuzzing process, standing in for the program folder.
const std::string& WorkFolder() {
  static const std::string folder = [] {
    std::random_device rd;
    const auto base = std::filesystem::temp_directory_path() /
                      ("kvfuzz_recfile_" + std::to_string(rd()) + "_" + std::to_string(rd()));
    std::filesystem::create_directories(base);
    static const std::string toRemove = base.string();
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(toRemove, ec);
    });
    return base.string() + "/";
  }();
  return folder;
}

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
  const std::string folder = WorkFolder();
  const std::string input(reinterpret_cast<const char*>(data), size);
  {
    std::ofstream out(folder + "in.cfg", std::ios::binary | std::ios::trunc);
    out.write(input.data(), static_cast<std::streamsize>(input.size()));
    if (!out) return 0;
  }

  SilentSink sink;
  kv::RecFile f(&sink, folder);
  if (f.Open("in.cfg") != 1) return 0;
  if (f.Count() != static_cast<int>(kv::SplitTextLines(input).size())) std::abort();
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
  if (f.Save("out.cfg") != 1) return 0;

  // What was written is every line but the signature, so reading it gives those lines, less the
  // empty ones at the end.
  std::vector<std::string> expected;
  for (int i = 0; i < f.Count(); ++i)
    if (f.Get(i) != kv::RecFile::kSignature) expected.push_back(f.Get(i));
  while (!expected.empty() && expected.back().empty()) expected.pop_back();
  kv::RecFile g(&sink, folder);
  if (g.Open("out.cfg") != 1 || g.Count() != static_cast<int>(expected.size())) std::abort();
  for (int i = 0; i < g.Count(); ++i)
    if (g.Get(i) != expected[static_cast<std::size_t>(i)]) std::abort();
  return 0;
}
