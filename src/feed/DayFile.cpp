#include "feed/DayFile.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "market/Catalogue.h"
#include "analysis/Merge.h"
#include "market/RecordCodec.h"
#include "market/SafeNames.h"
#include "platform/DateTime.h"
#include "platform/Platform.h"

namespace kv {

const char kDayFileSignature[] = "KVEX_HQ_v2.1";
const char kCloseMarkerName[] = "close.hq";

namespace {

constexpr std::size_t kHeaderText = 16;
const char kDayFileExt[] = ".hq";

// A day file read a buffer at a time, so a file far longer than any day is never held whole.
class FileReader : public ByteReader {
 public:
  explicit FileReader(const std::string& path) : f_(std::fopen(platform::NativePath(path).c_str(), "rb")) {}
  ~FileReader() override {
    if (f_) std::fclose(f_);
  }
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  bool IsOpen() const { return f_ != nullptr; }
  bool ReadBytes(void* dst, std::size_t n) override { return n == 0 || (f_ && std::fread(dst, 1, n, f_) == n); }

 private:
  std::FILE* f_;
};

bool ReadText(ByteReader& in, std::string& out) {
  char buf[kHeaderText];
  if (!in.ReadBytes(buf, sizeof buf)) return false;
  out = FixedText(buf, sizeof buf);
  return true;
}

bool WriteText(ByteWriter& out, const std::string& text) {
  char buf[kHeaderText];
  PutFixedText(buf, sizeof buf, text);
  return out.WriteBytes(buf, sizeof buf);
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

std::string DayFolder(const std::string& appFolder, const std::string& dateText) {
  return appFolder + "db\\" + dateText + "\\";
}

std::string DayFilePath(const std::string& dayFolder, const std::string& code, const std::string& name) {
  if (!IsValidCode(code) || !IsSafeName(name)) return {};
  return dayFolder + code + "_" + name;
}

DayListRead ReadDayList(ByteReader& in, CHqSeries& s, const CHqSeries* prevDay) {
  std::string signature, date, code, name;
  float open = 0, prevClose = 0;
  std::uint32_t count = 0;
  if (!ReadText(in, signature) || !ReadText(in, date) || !ReadText(in, code) || !ReadText(in, name) ||
      !in.ReadF32(open) || !in.ReadF32(prevClose))
    return DayListRead::kHeaderFailed;
  s.SetCode(code);
  s.name = name;
  // Everything that was derived from the old records goes with them, so a list read again does
  // not count its ticks and depth twice.
  s.records.clear();
  s.replaced.clear();
  s.ticks.clear();
  s.signals.clear();
  s.firstDepthSum = s.secondDepthSum = 0;
  s.compositeCursor = 0;
  s.currentPos = -1;
  const bool sameDay = date == s.day;
  double day = 0;
  if (sameDay && !ParseDate(s.day, day)) return DayListRead::kHeaderFailed;
  s.openPrice = sameDay ? open : 0.0f;
  s.prevClose = sameDay ? prevClose : 0.0f;
  s.dayHigh = s.dayLow = s.openPrice;
  if (!in.ReadU32(count)) return DayListRead::kHeaderFailed;

  for (std::uint32_t i = 0; i < count; ++i) {
    auto r = std::make_unique<CHqRecord>();
    const RecordRead got = ReadRecord(in, day, *r);
    if (got == RecordRead::kFailed) return DayListRead::kRecordsCut;
    if (got == RecordRead::kOk && sameDay) MergeRecord(s, std::move(r), prevDay);
  }
  return DayListRead::kOk;
}

bool ReadDayListFile(CHqSeries& s, const std::string& pathNoExt, const CHqSeries* prevDay) {
  FileReader in(pathNoExt + kDayFileExt);
  if (!in.IsOpen() || ReadDayList(in, s, prevDay) == DayListRead::kHeaderFailed) return false;
  s.filePath = pathNoExt;
  s.SetCurrentPos(static_cast<int>(s.records.size()) - 1);
  return true;
}

bool WriteDayListTo(ByteWriter& out, const CHqSeries& s) {
  if (!WriteText(out, kDayFileSignature) || !WriteText(out, s.day) || !WriteText(out, s.code) ||
      !WriteText(out, s.name) || !out.WriteF32(s.openPrice) || !out.WriteF32(s.prevClose) ||
      !out.WriteU32(static_cast<std::uint32_t>(s.records.size())))
    return false;
  const bool levels = KindCarriesLevels(s.kind);
  for (const auto& r : s.records)
    if (!WriteRecord(out, *r, levels)) return false;
  return true;
}

bool WriteDayList(const CHqSeries& s, bool force) {
  if (!force && s.records.size() <= 1) return true;
  if (s.name.empty() || s.name[0] == 's') return true;
  if (s.filePath.empty()) return false;
  MemoryWriter bytes;
  if (!WriteDayListTo(bytes, s)) return false;
  const std::string folder = FolderOf(s.filePath);
  if (!folder.empty() && !platform::DirectoryExists(folder) && !platform::CreateFolders(folder, nullptr))
    return false;
  return platform::WriteFileAtomic(s.filePath + kDayFileExt, bytes.Data());
}

CHqSeries* LoadDayListFromFolder(CHqData& table, const std::string& dayFolder, const std::string& code,
                                 const CHqSeries* prevDay) {
  if (!IsValidCode(code)) return nullptr;
  std::vector<std::string> names = platform::ListFiles(dayFolder, code + "*" + kDayFileExt);
  std::sort(names.begin(), names.end());
  for (const std::string& file : names) {
    // "code_name.hq": the code must be the whole part before the first "_" (so sz0310012_x.hq is
    // not a file of sz031001), and the name may not be refused as a file name.
    const std::size_t cut = file.find('_');
    if (cut != code.size() || !EndsWith(file, kDayFileExt)) continue;
    const std::string name = file.substr(cut + 1, file.size() - cut - 1 - (sizeof kDayFileExt - 1));
    const std::string path = DayFilePath(dayFolder, file.substr(0, cut), name);
    if (path.empty()) continue;
    auto s = std::make_unique<CHqSeries>();
    s->SetCode(code);
    s->name = name;
    s->day = table.dateText;
    // A file whose header names another security is not this code's file.
    if (!ReadDayListFile(*s, path, prevDay) || s->code != code) return nullptr;
    return table.AddSeries(std::move(s));
  }
  return nullptr;
}

bool WriteCloseMarker(const std::string& dayFolder) {
  if (!platform::DirectoryExists(dayFolder) && !platform::CreateFolders(dayFolder, nullptr)) return false;
  return platform::WriteFileAtomic(dayFolder + kCloseMarkerName, std::string());
}

bool HasCloseMarker(const std::string& dayFolder) { return platform::FileExists(dayFolder + kCloseMarkerName); }

}  // namespace kv
