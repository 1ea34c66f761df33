// The warning window's list as data: one text line per firing or trade notice, newest first, the
// blinking of the newest block, and the day's lines kept in db\warnlist.dat across a restart.
//
// A line is five fields separated by single blanks: the time of the warrant's newest quote
// ("%H:%M"), the first characters (at most 4 bytes) of its short name, the text (a warning's name
// or a trade notice), the colour as a decimal Windows colour value, and the warrant's code. The
// code is not drawn; it is what locating a line selects by. Lines written before the code was
// kept have four fields and still read. No field ever holds a blank: a blank or control byte
// becomes '_' and an empty field "-".
#pragma once

#include <cstdint>
#include <deque>
#include <string>

namespace kv {

class CHqSeries;
struct CHqRecord;

// Drawing of a line (Windows colour values 0x00BBGGRR).
inline constexpr int kWarnLineHeight = 16;
inline constexpr std::uint32_t kWarnLineBack = 0x000000;        // black
inline constexpr std::uint32_t kNewestBlockFill = 0x000080;     // dark red: red 128
inline constexpr std::uint32_t kWarnTimeColour = 0xFFFFFF;      // white, at x + 2
inline constexpr std::uint32_t kWarnNameColour = 0x00FFFF;      // yellow, at x + 36
inline constexpr std::uint32_t kWarnNoColourText = 0xFFFFFF;    // text of a line without colour, at x + 63
inline constexpr std::uint32_t kBuyNoticeColour = 255;          // red
inline constexpr std::uint32_t kSellNoticeColour = 65280;       // green

// The blink of the newest block. Adding a line starts it at 1; each tick of the 500 ms timer
// advances a running counter and stops it (0) once it passes 7. The block is filled dark red
// while the counter is even (0 included): plain, red, ..., plain for seven ticks, then red until
// the next line.
class LineBlink {
 public:
  void Start() { counter_ = 1; }
  // True when the list must be redrawn.
  bool Tick();
  int Counter() const { return counter_; }
  bool Filled() const { return counter_ % 2 == 0; }

 private:
  int counter_ = 0;
};

struct WarnLineFields {
  int count = 0;  // fields found
  std::string time;
  std::string name;
  std::string text;
  bool hasColour = false;
  std::uint32_t colour = kWarnNoColourText;  // the text's colour (white without a fourth field)
  std::string code;                           // empty on a line without a fifth field
};

class WarnLines {
 public:
  // Inserts the line at the top and starts the blink.
  void Add(const std::string& time, const std::string& name, const std::string& text, std::uint32_t colour,
           const std::string& code);
  // The same for a warrant: the time of its newest record, its name and its code.
  void AddFor(const CHqSeries& warrant, const std::string& text, std::uint32_t colour);
  // Appends a line read back from the day's file, below the others, without blinking.
  void AppendRestored(const std::string& line);
  void Clear();

  int Count() const { return static_cast<int>(lines_.size()); }
  // Line 0 is the newest.
  const std::string& Line(int i) const { return lines_[static_cast<std::size_t>(i)]; }
  static WarnLineFields Parse(const std::string& line);

  // Lines from the top whose time, name and code equal line 0's; it stops at the first line that
  // differs or has fewer than two fields.
  int NewestBlockSize() const;
  // Whether line i is drawn on the dark red fill (given the block size, counted once a paint).
  bool Filled(int i, int newestBlock) const { return i < newestBlock && blink_.Filled(); }
  // The 500 ms timer: true when the list must be redrawn.
  bool Tick() { return blink_.Tick(); }
  const LineBlink& Blink() const { return blink_; }

  // What a selected line points at: the warrant's code, or for a line without one the name
  // field (the quote list then looks for a name containing it); both empty for a line of fewer
  // than two fields.
  struct Target {
    std::string code;
    std::string name;
  };
  Target Locate(int i) const;

 private:
  std::deque<std::string> lines_;
  LineBlink blink_;
};

// "%H:%M" of a record's time.
std::string LineTime(const CHqRecord& record);
// The name field of a warrant's short name: whole characters within its first 4 bytes.
std::string LineName(const std::string& shortName);

// db\warnlist.dat under the program folder (which ends with its separator).
std::string WarnListPath(const std::string& programFolder);
// Writes the day's date text and then every line, newest first, through a temporary file.
bool SaveWarnLines(const std::string& path, const std::string& dayText, const WarnLines& lines);
// Appends the file's lines when its first line is the day's date text; a file of another day,
// a missing, unreadable or oversized one adds nothing. True when lines of the day were read.
bool LoadWarnLines(const std::string& path, const std::string& dayText, WarnLines& lines);

// A warnlist.dat bigger than this is not one.
inline constexpr std::size_t kMaxWarnListBytes = 8u << 20;

}  // namespace kv
