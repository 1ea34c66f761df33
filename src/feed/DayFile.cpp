#include "feed/DayFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "market/Catalogue.h"
#include "market/TradingClock.h"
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
// The records a trading day's list holds: one per slot of the trading day and of the call auction
// before the open.
constexpr int kSlotSeconds = 30;
constexpr int kAuctionSeconds = 15 * 60;
constexpr std::size_t kSlotsPerDay = (TradingClock::kDayLength + kAuctionSeconds) / kSlotSeconds;
const char kDayFileExt[] = ".hq";

// A day file read a buffer at a time: one read call brings in a whole day of records, while a
// file far longer than any day is never held whole. The stream itself is unbuffered, so every
// byte is copied once.
class FileReader : public ByteReader {
 public:
  explicit FileReader(const std::string& path) : f_(std::fopen(platform::NativePath(path).c_str(), "rb")) {
    if (f_) std::setvbuf(f_, nullptr, _IONBF, 0);
  }
  ~FileReader() override {
    if (f_) std::fclose(f_);
  }
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  bool IsOpen() const { return f_ != nullptr; }
  bool ReadBytes(void* dst, std::size_t n) override {
    auto* out = static_cast<unsigned char*>(dst);
    while (n > 0) {
      if (next_ == end_ && !Refill()) return false;
      const std::size_t take = std::min(n, end_ - next_);
      std::memcpy(out, buffer_.get() + next_, take);
      next_ += take;
      out += take;
      n -= take;
    }
    return true;
  }

 private:
  static constexpr std::size_t kBufferBytes = 32 * 1024;

  bool Refill() {
    if (!f_) return false;
    if (!buffer_) buffer_.reset(new unsigned char[kBufferBytes]);  // filled by the read, not zeroed
    next_ = 0;
    end_ = std::fread(buffer_.get(), 1, kBufferBytes, f_);
    return end_ > 0;
  }

  std::FILE* f_;
  std::unique_ptr<unsigned char[]> buffer_;
  std::size_t next_ = 0;
  std::size_t end_ = 0;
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

namespace {

// prevDay is taken only when derive is set.
DayListRead ReadDayListAs(ByteReader& in, CHqSeries& s, const CHqSeries* prevDay, std::uint32_t maxCount,
                          bool derive) {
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
  if (!in.ReadU32(count) || count > maxCount) return DayListRead::kHeaderFailed;

  // Room for the records of a trading day at most: the count is not trusted.
  const std::size_t room = std::min<std::size_t>(count, kSlotsPerDay);
  s.records.reserve(room);
  if (IsWarrantKind(s.kind)) s.ticks.reserve(room);
  for (std::uint32_t i = 0; i < count; ++i) {
    auto r = std::make_unique<CHqRecord>();
    const RecordRead got = ReadRecord(in, day, *r);
    if (got == RecordRead::kFailed) return DayListRead::kRecordsCut;
    if (got != RecordRead::kOk || !sameDay) continue;
    if (derive) {
      MergeRecord(s, std::move(r), prevDay);
    } else {
      s.records.push_back(std::move(r));
    }
  }
  return DayListRead::kOk;
}

}  // namespace

DayListRead ReadDayList(ByteReader& in, CHqSeries& s, const CHqSeries* prevDay, std::uint32_t maxCount) {
  return ReadDayListAs(in, s, prevDay, maxCount, true);
}

DayListRead ReadStoredRecords(ByteReader& in, CHqSeries& s, std::uint32_t maxCount) {
  return ReadDayListAs(in, s, nullptr, maxCount, false);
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

namespace {

// Reads the first of names (in name order) that is a file of code: "code_name.hq" with the code as
// the whole part before the first "_" (so sz0310012_x.hq is not a file of sz031001) and a name
// that may stand in a file name. Names that are no such file are passed over; the first one that
// is decides.
CHqSeries* LoadFirstDayFile(CHqData& table, const std::string& dayFolder, const std::string& code,
                            const std::vector<std::string>& names, const CHqSeries* prevDay) {
  for (const std::string& file : names) {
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

}  // namespace

CHqSeries* LoadDayListFromFolder(CHqData& table, const std::string& dayFolder, const std::string& code,
                                 const CHqSeries* prevDay) {
  if (!IsValidCode(code)) return nullptr;
  std::vector<std::string> names = platform::ListFiles(dayFolder, code + "*" + kDayFileExt);
  std::sort(names.begin(), names.end());
  return LoadFirstDayFile(table, dayFolder, code, names, prevDay);
}

DayFolderFiles::DayFolderFiles(const std::string& dayFolder)
    : folder_(dayFolder), names_(platform::ListFiles(dayFolder, std::string("*") + kDayFileExt)) {
  std::sort(names_.begin(), names_.end());
}

std::vector<std::string> DayFolderFiles::NamesOf(const std::string& code) const {
  // Only a name that begins with the code itself and "_" can pass LoadFirstDayFile.
  const std::string prefix = code + "_";
  std::vector<std::string> out;
  for (auto it = std::lower_bound(names_.begin(), names_.end(), prefix);
       it != names_.end() && it->compare(0, prefix.size(), prefix) == 0; ++it)
    out.push_back(*it);
  return out;
}

CHqSeries* LoadDayListFromFolder(CHqData& table, const DayFolderFiles& files, const std::string& code,
                                 const CHqSeries* prevDay) {
  if (!IsValidCode(code)) return nullptr;
  return LoadFirstDayFile(table, files.Folder(), code, files.NamesOf(code), prevDay);
}

bool WriteCloseMarker(const std::string& dayFolder) {
  if (!platform::DirectoryExists(dayFolder) && !platform::CreateFolders(dayFolder, nullptr)) return false;
  return platform::WriteFileAtomic(dayFolder + kCloseMarkerName, std::string());
}

bool HasCloseMarker(const std::string& dayFolder) { return platform::FileExists(dayFolder + kCloseMarkerName); }

}  // namespace kv
