/*
 * Turns the warrants' chart lines into record-file records and back. WriteLines gives each warrant
 * that has lines a section named by its six digits and stores one record per line, in order;
 * ReadLines walks the catalogue again, finds each section and rebuilds the lines from its records.
 * LineListBytes and ParseLineList do this in memory. LoadLineList and SaveLineList do it on the
 * file under the program folder.
 */
#include "feed/LineList.h"

#include <cstdio>

#include "base/Number.h"
#include "base/StrList.h"
#include "storage/RecFile.h"

namespace kv {

namespace {

// A record written by LineRecord splits into eight fields: "L", three for the first point, three
// for the second, and the trailing zero, which is never read back.
constexpr int kLineFields = 8;
// Both days are cut to this many bytes on write and on read, so longer day texts still compare and
// fit the buffer.
constexpr std::size_t kDateBytes = 10;

std::string LineRecord(const ChartLine& line) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "L %s %d %.3f %s %d %.3f %.3f", line.firstDay.substr(0, kDateBytes).c_str(),
                line.firstSecond, static_cast<double>(line.firstPrice), line.secondDay.substr(0, kDateBytes).c_str(),
                line.secondSecond, static_cast<double>(line.secondPrice), 0.0);
  return buf;
}

// Record indexes restart at 0 in each section. The section is selected with true, and a warrant
// whose section cannot be selected is skipped.
void WriteLines(RecFile& file, const std::vector<WarrantInfo>& catalogue) {
  for (const WarrantInfo& w : catalogue) {
    // No digits would name no section: the lines would land before the first one.
    const std::string section = SixDigitsOf(w.code);
    if (w.lines.empty() || section.empty() || !file.SelectSection(section, true)) continue;
    for (std::size_t i = 0; i < w.lines.size(); ++i) file.SetRecord(static_cast<int>(i), LineRecord(w.lines[i]));
  }
}

// Each section is read independently, and a warrant's lines are cleared only once its section is
// found. Records with the wrong field count, or with either day before oldestDay (compared as
// text), are dropped without stopping the read.
int ReadLines(RecFile& file, const std::string& oldestDay, std::vector<WarrantInfo>& catalogue) {
  int taken = 0;
  CStrList fields;
  for (WarrantInfo& w : catalogue) {
    const std::string section = SixDigitsOf(w.code);
    if (section.empty() || !file.SelectSection(section)) continue;
    w.lines.clear();
    for (int i = 0; i < file.RecordCount(); ++i) {
      if (file.GetRecordFields(i, fields) != kLineFields) continue;
      ChartLine line;
      line.firstDay = fields.Get(1).substr(0, kDateBytes);
      line.secondDay = fields.Get(4).substr(0, kDateBytes);
      if (line.firstDay < oldestDay || line.secondDay < oldestDay) continue;
      line.firstSecond = DecimalPrefix(fields.Get(2));
      line.firstPrice = static_cast<float>(RealPrefix(fields.Get(3)));
      line.secondSecond = DecimalPrefix(fields.Get(5));
      line.secondPrice = static_cast<float>(RealPrefix(fields.Get(6)));
      w.lines.push_back(line);
      ++taken;
    }
  }
  return taken;
}

}  // namespace

std::string LineListBytes(const std::vector<WarrantInfo>& catalogue) {
  RecFile file;
  WriteLines(file, catalogue);
  return file.Serialize();
}

int ParseLineList(const std::string& bytes, const std::string& oldestDay, std::vector<WarrantInfo>& catalogue) {
  RecFile file;
  if (!file.Parse(bytes)) return 0;
  return ReadLines(file, oldestDay, catalogue);
}

bool LoadLineList(const std::string& programFolder, const std::string& oldestDay,
                  std::vector<WarrantInfo>& catalogue) {
  RecFile file(nullptr, programFolder);
  if (!file.Open(kLineListFile)) return false;
  // The count is dropped: a file that opened is success even when no line passed the filters.
  ReadLines(file, oldestDay, catalogue);
  return true;
}

bool SaveLineList(const std::string& programFolder, const std::vector<WarrantInfo>& catalogue, std::string* error) {
  RecFile file(nullptr, programFolder);
  WriteLines(file, catalogue);
  if (file.Save(kLineListFile)) return true;
  if (error) *error = std::string("无法写入 ") + kLineListFile;
  return false;
}

}  // namespace kv
