// The day files: one folder per trading day under db\, one file per security and day, and the
// empty close.hq that marks a day the station reported closed.
//
// A day file (and a whole day list in the station's opening data) is, little-endian:
//   0  16  signature "KVEX_HQ_v2.1", NUL-padded (written, not checked)
//  16  16  date text of the day, NUL-padded
//  32  16  code, NUL-padded
//  48  16  name, NUL-padded
//  64   4  open price, 32-bit real
//  68   4  previous close, 32-bit real
//  72   4  record count
//  76      the records (see RecordCodec.h); indices and stocks carry no order-book levels
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "market/HqData.h"
#include "base/ByteStream.h"

namespace kv {

constexpr std::size_t kDayFileHeaderBytes = 76;
// The most records a day list can hold: one per 30-second slot of the hours a record's time can
// name (8:00 to 23:59:59, RecordCodec.h), and one for a slot cut at its start. A count above it,
// in a header or a message, cannot be a day list's.
constexpr std::uint32_t kMaxDayRecords = (24 - 8) * 3600 / 30 + 1;
extern const char kDayFileSignature[];
extern const char kCloseMarkerName[];  // "close.hq"

// appFolder + "db\" + date text + "\". The date text must have passed IsValidDateText.
std::string DayFolder(const std::string& appFolder, const std::string& dateText);
// folder + code + "_" + name (without extension), or empty when the code or the name may not
// stand in a file name (IsValidCode, IsSafeName): such a day list stays in memory only.
std::string DayFilePath(const std::string& dayFolder, const std::string& code, const std::string& name);

enum class DayListRead {
  kOk,
  kHeaderFailed,   // the stream ended inside the header, or its count is above the limit: the
                   // day list is unusable
  kRecordsCut,     // the header and some records were read, then the stream ended
};
// A day file cut short keeps the records before the cut: the request for the day then names the
// time of its last record and the station sends what follows. A whole day list from the station
// that is cut short is no day list at all: its reader drops it (see ApplyDayMessage).

// Reads a day list in the layout above into s, whose `day` is already its table's date text.
// Code, name, open and previous close come from the header; the records (and what was derived from
// them: ticks, signals, depth sums) are freed and then read, each merged with prevDay for
// continuity. Records dated another day than s's are read (so a stream
// stays in step) and dropped, and so are the header's open and previous close: they belong to
// that other day. The record count is never trusted: reading stops where the stream ends. A count
// above maxCount is refused before any record is read: the station's day lists are read with
// kMaxDayRecords, so that a peer cannot hold the reader with a count no day list can have.
DayListRead ReadDayList(ByteReader& in, CHqSeries& s, const CHqSeries* prevDay,
                        std::uint32_t maxCount = UINT32_MAX);

// The same without deriving anything: the header and the records as the file holds them, each
// with its inputs only (price, volume, turnover, levels, time), for a replay that merges them
// into a day list of its own.
DayListRead ReadStoredRecords(ByteReader& in, CHqSeries& s, std::uint32_t maxCount = UINT32_MAX);

// Opens pathNoExt + ".hq" and reads it; false when it cannot be opened or its header is cut.
// On success s's current position is its last record and its file path is pathNoExt.
bool ReadDayListFile(CHqSeries& s, const std::string& pathNoExt, const CHqSeries* prevDay);

// The header and records of s (the form of a day file and of a whole day list on the wire).
bool WriteDayListTo(ByteWriter& out, const CHqSeries& s);

// Writes s to its file path + ".hq" through a temporary file, creating missing folders. Without
// force a day list with at most one record is left alone; one without a name, or whose name
// begins with "s", is never written. Result false only when the file could not be written (also
// when s has no file path, as for a code or name refused as a file name).
bool WriteDayList(const CHqSeries& s, bool force);

// Finds the first file of dayFolder named code + "_" + anything + ".hq" (in name order), reads it
// into a new day list of table and adds it. The part of the file name after the first "_" must be
// a safe name, and the header must name the same code. None (and nothing added) when there is no
// such file or it cannot be read.
CHqSeries* LoadDayListFromFolder(CHqData& table, const std::string& dayFolder, const std::string& code,
                                 const CHqSeries* prevDay);

// The ".hq" files of one day folder, listed once in name order, so that loading a day looks every
// code up in one listing instead of listing the folder once per code.
class DayFolderFiles {
 public:
  explicit DayFolderFiles(const std::string& dayFolder);
  const std::string& Folder() const { return folder_; }
  // The names that begin with code + "_", in name order.
  std::vector<std::string> NamesOf(const std::string& code) const;

 private:
  std::string folder_;
  std::vector<std::string> names_;
};

// The same as above with the files of the folder listed before: the same file is found.
CHqSeries* LoadDayListFromFolder(CHqData& table, const DayFolderFiles& files, const std::string& code,
                                 const CHqSeries* prevDay);

// Creates the empty close marker in dayFolder (and the folder when missing).
bool WriteCloseMarker(const std::string& dayFolder);
bool HasCloseMarker(const std::string& dayFolder);

}  // namespace kv
