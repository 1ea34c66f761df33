/*
 * Holds the warning window's lines as blank-separated text, newest first, with a blink counter
 * that each added line restarts. Parse splits a line back into fields for the block fill and for
 * locating a warrant. SaveWarnLines and LoadWarnLines keep the day's lines in a file headed by the
 * day's date text.
 */
#include "warn/WarnLines.h"

#include <cstdio>

#include "base/Number.h"
#include "base/StrList.h"
#include "market/HqData.h"
#include "platform/DateTime.h"
#include "platform/Gbk.h"
#include "platform/Platform.h"

namespace kv {

namespace {

// Start sets the counter to 1 and Tick counts up. Passing this value stops the blink at 0.
constexpr int kBlinkEnd = 7;
constexpr std::size_t kNameFieldBytes = 4;

// A field as the line keeps it: no blank or control byte, never empty.
std::string FieldOf(const std::string& text) {
  // No field keeps a blank and none is empty, so splitting on single blanks in Parse finds each
  // field in its place.
  std::string out = text;
  for (char& c : out)
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F) c = '_';
  if (out.empty()) out = "-";
  return out;
}

}  // namespace

bool LineBlink::Tick() {
  if (counter_ <= 0) return false;
  // Trace from Start: ticks take the counter to 2 through 7, then the seventh tick passes 7 and
  // sets 0, all seven returning true. Later ticks return false.
  if (++counter_ > kBlinkEnd) counter_ = 0;
  return true;
}

std::string LineTime(const CHqRecord& record) {
  const CivilTime t = FromDays(record.time);
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d", t.hour, t.minute);
  return text;
}

std::string LineName(const std::string& shortName) {
  std::size_t end = 0;
  while (end < shortName.size()) {
    // A GBK lead byte with a byte after it takes two bytes, so a character is never cut. Example:
    // one ASCII byte then two double-byte characters keeps 3 bytes, because the second character
    // would end at byte 5.
    const std::size_t step = (IsGbkLead(shortName[end]) && end + 1 < shortName.size()) ? 2 : 1;
    if (end + step > kNameFieldBytes) break;
    end += step;
  }
  return shortName.substr(0, end);
}

void WarnLines::Add(const std::string& time, const std::string& name, const std::string& text, std::uint32_t colour,
                    const std::string& code) {
  // Only the low 24 bits of the colour are written.
  lines_.push_front(FieldOf(time) + " " + FieldOf(name) + " " + FieldOf(text) + " " +
                    std::to_string(colour & 0x00FFFFFFu) + " " + FieldOf(code));
  blink_.Start();
}

void WarnLines::AddFor(const CHqSeries& warrant, const std::string& text, std::uint32_t colour) {
  const CHqRecord* r = warrant.LastRecord();
  Add(r ? LineTime(*r) : std::string(), LineName(warrant.name), text, colour, warrant.code);
}

void WarnLines::AppendRestored(const std::string& line) {
  const std::string kept = TrimRight(line);
  if (!kept.empty()) lines_.push_back(kept);
}

void WarnLines::Clear() {
  lines_.clear();
  blink_ = LineBlink();
}

WarnLineFields WarnLines::Parse(const std::string& line) {
  CStrList parts;
  parts.Split(line, ' ');
  WarnLineFields f;
  f.count = parts.Count();
  f.time = parts.Get(0);
  f.name = parts.Get(1);
  f.text = parts.Get(2);
  if (f.count >= 4) {
    f.hasColour = true;
    f.colour = static_cast<std::uint32_t>(DecimalPrefix64(parts.Get(3))) & 0x00FFFFFFu;
  }
  f.code = parts.Get(4);
  return f;
}

int WarnLines::NewestBlockSize() const {
  if (lines_.empty()) return 0;
  const WarnLineFields top = Parse(lines_.front());
  if (top.count < 2) return 0;
  int n = 0;
  for (const std::string& line : lines_) {
    const WarnLineFields f = Parse(line);
    if (f.count < 2 || f.time != top.time || f.name != top.name || f.code != top.code) break;
    ++n;
  }
  return n;
}

WarnLines::Target WarnLines::Locate(int i) const {
  if (i < 0 || i >= Count()) return {};
  const WarnLineFields f = Parse(Line(i));
  if (f.count < 2) return {};
  // A line with a code locates by that code. An older four-field line falls back to its name.
  if (!f.code.empty()) return {f.code, std::string()};
  return {std::string(), f.name};
}

// ---- db\warnlist.dat ---------------------------------------------------------------------------

std::string WarnListPath(const std::string& programFolder) { return programFolder + "db\\warnlist.dat"; }

bool SaveWarnLines(const std::string& path, const std::string& dayText, const WarnLines& lines) {
  CStrList file;
  file.Add(dayText);
  for (int i = 0; i < lines.Count(); ++i) file.Add(lines.Line(i));
  return file.SaveTextFile(platform::NativePath(path));
}

bool LoadWarnLines(const std::string& path, const std::string& dayText, WarnLines& lines) {
  const std::string native = platform::NativePath(path);
  std::string bytes;
  if (!platform::FileExists(native) || !platform::ReadWholeFile(native, bytes, kMaxWarnListBytes)) return false;
  const std::vector<std::string> fileLines = SplitTextLines(bytes);
  // The day's lines are appended below any lines already held. A file of another day, or an empty
  // day text, adds none.
  if (fileLines.empty() || dayText.empty() || TrimRight(fileLines.front()) != dayText) return false;
  for (std::size_t i = 1; i < fileLines.size(); ++i) lines.AppendRestored(fileLines[i]);
  return true;
}

}  // namespace kv
