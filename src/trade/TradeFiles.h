// The trade data kept under db\: the positions (tradepts.dat), the trade records of every day
// (tradelist.dat) and the tick lists of the day on show (timetick.dat).
//
// Positions and trades are written whenever they change, so a crash or a kill loses nothing that
// was booked; every file is replaced whole through a temporary file, so a cut write leaves the old
// one. The files are outside input: a file that does not read as this system writes it is refused
// whole (nothing of it is taken) and kept aside as <name>.bad, so the next write cannot destroy
// what it held.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "trade/TradeBook.h"

namespace kv {

class CHqData;
struct MarketStore;

enum class FileStatus {
  kLoaded,    // read and taken
  kMissing,   // no such file: the data stay as they were
  kOtherDay,  // ticks of another day: ignored
  kRefused,   // malformed: nothing taken, the file kept aside
};

struct LoadResult {
  FileStatus status = FileStatus::kMissing;
  std::string reason;  // for kRefused: what was wrong, for the user
};

// ---- The bytes of each file (no disk) ---------------------------------------------------------

// One section per open position, named by the warrant's six digits: SS, BP, BQ (the filled
// shares, at the average price BP), F1 and BD (the buy date, so a holding over night counts its
// time right), and for shares ordered and not yet seen filled OQ and OP (their number and limit),
// so that an order entered just before a crash is not forgotten.
std::string PositionsBytes(const TradeBook& book);
// Takes the positions of the file: held when BQ is above 0, else ordered. A section's six digits name the warrant of that
// number in the day on show, or else in the other loaded days (newest first); a warrant listed in
// none of them is no longer traded and is left out. A position without BD was bought on the day
// on show. All or nothing: a malformed file changes nothing.
LoadResult ParsePositions(const std::string& bytes, const MarketStore& store, TradeBook& book);

// The trades of every day of the book that has any, and every section of the old file's bytes that
// names another day (or anything else), kept line for line: days not loaded in this run are never
// dropped. Sections in ascending name order, so days run from the oldest to the newest. Names and
// conditions are written with their blanks as full-width ones, so each record reads back with its
// ten fields.
std::string TradeListBytes(const TradeBook& book, const std::string& oldBytes);
// For each of the days, the section of that date (when present) replaces the day's trade list.
// Other sections are not read. All or nothing.
LoadResult ParseTradeList(const std::string& bytes, const std::vector<std::string>& days, TradeBook& book);

// Header: the date of the day on show; then per warrant of the day (table order) its 16-byte code,
// its tick count and the ticks.
std::string TicksBytes(const CHqData& day);
// Puts the file's ticks of each warrant in front of the ticks that arrived live since the start,
// dropping live ticks that the file already holds. A file of another day is ignored (kOtherDay).
LoadResult ParseTicks(const std::string& bytes, CHqData& day);

// ---- The files --------------------------------------------------------------------------------

class TradeFiles {
 public:
  static constexpr const char* kPositionsFile = "db\\tradepts.dat";
  static constexpr const char* kTradesFile = "db\\tradelist.dat";
  static constexpr const char* kTicksFile = "db\\timetick.dat";
  static constexpr const char* kRefusedSuffix = ".bad";
  // No file of these comes near it; a bigger one is refused before it is read.
  static constexpr std::size_t kMaxFileBytes = 64u << 20;

  // programFolder: the folder of the program (db\ is under it).
  explicit TradeFiles(std::string programFolder);

  LoadResult LoadTicks(CHqData& dayOnShow) const;
  LoadResult LoadPositions(const MarketStore& store, TradeBook& book) const;
  // The loaded days' trade lists.
  LoadResult LoadTrades(const MarketStore& store, TradeBook& book) const;

  // True when written (or, for the trades, when there was nothing to write); false keeps the old
  // file and leaves the reason in *error.
  bool SaveTicks(const CHqData& dayOnShow, std::string* error) const;
  bool SavePositions(const TradeBook& book, std::string* error) const;
  // Writes only when some day has a trade; the old file's other days are kept.
  bool SaveTrades(const TradeBook& book, std::string* error) const;

  std::string PathOf(const char* relative) const;

 private:
  // Reads the file: false with result kMissing or kRefused (too big) when there is nothing to parse.
  bool Read(const char* relative, std::string& bytes, LoadResult& result) const;
  // Keeps the refused file as <name>.bad and adds where it went to the reason.
  void SetAside(const char* relative, const std::string& bytes, LoadResult& result) const;
  bool Write(const char* relative, const std::string& bytes, std::string* error) const;

  std::string folder_;
};

}  // namespace kv
