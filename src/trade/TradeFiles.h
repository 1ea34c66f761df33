// The trade data kept under db\: the positions (tradepts.dat), the trade records of every day
// (tradelist.dat) and the tick lists of the day on show (timetick.dat).
//
// Positions and trades are written whenever they change, so a crash or a kill loses nothing that
// was booked. The files of one save are replaced together (FileCommit): after a kill at any moment
// the positions and the trades agree, both old or both new. The files are outside input: what
// does not read as this system writes it is skipped and named, the rest is taken; a file with
// anything skipped is first copied aside as <name>.bad. What is skipped is either kept in the
// file as it is (a position's section, a trade-list section none of whose records reads) or, for
// single trade records among readable ones, lives on in the .bad copy. The writers write only what
// the readers take back.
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
  kPartial,   // read and taken, but for what the reason names (the file kept aside)
  kRefused,   // not readable at all: nothing taken, the file kept aside
};

struct LoadResult {
  FileStatus status = FileStatus::kMissing;
  std::string reason;  // for kPartial and kRefused: what was wrong, for the user
};

// ---- The bytes of each file (no disk) ---------------------------------------------------------

// One section per open position, named by the warrant's six digits: SS, BP, BQ (the filled
// shares, at the average price BP), F1 and BD (the buy date, so a holding over night counts its
// time right), for shares ordered and not yet seen filled OQ and OP (their number and limit),
// so that an order entered just before a crash is not forgotten, and HR, the best profit rate seen
// since the buy, from which the strategy's fall-back stop measures. Before the first section,
// where a reader of positions never looks, automatic trading's memory in wall-clock milliseconds:
// "AB = ms code" (the last automatic buy of a warrant), "AT = ms code warning" (an automatic buy
// tried for a warning), "SF = ms code" (a failed automatic sell). Then the sections the book kept.
// Prices are written so that they read back as the same float, within the reader's range.
std::string PositionsBytes(const TradeBook& book);
// Takes the positions of the file: held when BQ is above 0, else ordered. A section's six digits
// name the warrant of that number in the day on show, or else in the other loaded days (newest
// first). A section whose warrant is in none of them, or that does not read, is kept in the book
// (KeptPositions) and written back as it is; one that does not read is named. A position without
// BD was bought on the day on show. The memory lines replace the book's.
LoadResult ParsePositions(const std::string& bytes, const MarketStore& store, TradeBook& book);

// The trades of every day of the book that has any, each section ending with its empty line, and
// every other section of the old file's bytes (another day, another name, a second section of a
// name, a header the reader does not find) kept line for line: days not loaded in this run are
// never dropped. Sections in ascending name order, so days run from the oldest to the newest.
// Names (at most 8 bytes) and conditions are cut at a whole character, written with their blanks
// as full-width ones and without bytes that are no character, so each record reads back with its
// ten fields.
std::string TradeListBytes(const TradeBook& book, const std::string& oldBytes);
// For each of the days, the readable records of the section of that date (when present) replace
// the day's trade list; the others are skipped and named. A section none of whose records reads
// leaves the day's list alone and is kept (KeptTradeLines). Other sections are not read.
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
  LoadResult LoadTrades(const MarketStore& store, TradeBook& book);

  // The commit mark (tradefiles.kvcommit) and the order log, both in the db folder.
  static constexpr const char* kCommitMark = "tradefiles";
  static constexpr const char* kOrderLog = "orders.log";

  // Writes the positions, the trades (only when some day has a trade; the old file's other days
  // are kept) and, when ticksOf is given, its ticks, together in one commit. When the day on
  // show has trades that no save wrote yet, the commit adds a line to db\orders.log naming its
  // newest one, so the log says whether a booked order reached the files. True when written;
  // false keeps the old files (or leaves the commit for the next start to finish) and leaves the
  // reason in *error.
  bool Save(const TradeBook& book, const CHqData* ticksOf, std::string* error);

  std::string PathOf(const char* relative) const;
  // The file name of one of the paths above, without db\\.
  static std::string NameOf(const char* relative);

 private:
  // Reads the file: false with result kMissing or kRefused (too big) when there is nothing to parse.
  bool Read(const char* relative, std::string& bytes, LoadResult& result) const;
  // Keeps the refused file as <name>.bad and adds where it went to the reason.
  void SetAside(const char* relative, const std::string& bytes, LoadResult& result) const;

  std::string folder_;
  // Trades of the newest day that the last save wrote: a save with more names the newest.
  std::string savedDay_;
  std::size_t savedTrades_ = 0;
};

}  // namespace kv
