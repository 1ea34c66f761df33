// Warnings: one named set of conditions on a warrant's live data with what happens when they all
// hold, and the ordered list of them whose first four entries are the system warnings of the four
// trading signals. The list lives in ini\warn.cfg; one warning travels alone in a .wrn file.
//
// Every stored field is declared once, in the key table of WarnDef.cpp (key, member, type,
// default, group); the constructor, loading, saving, import and export all walk that table, so a
// key can never be read and forgotten on write.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kv {

class CHqSeries;
class WarnContext;

// What a warning is: a user warning or the system warning of one trading signal.
enum WarnType : int {
  kWarnUser = 0,
  kWarnEntry = 1,   // "信号_入！"
  kWarnExit = 2,    // "信号_出！"
  kWarnChase = 3,   // "信号_追！"
  kWarnEscape = 4,  // "信号_逃！"
};

struct WarnDef {
  // Every stored field takes its default from the key table.
  WarnDef();

  std::string name;  // NAME: at most kMaxNameBytes, no blank or control byte
  int type;          // TYPE: WarnType
  int inUse;         // INUSE: 1 takes part in evaluation

  // Conditions (-1 or 0 off, see each). Values outside a field's choices make its condition fail.
  int rankOn;               // B2_UD flag
  int rankKind;             // B2_ST: 0 by change, 1 by turnover, 2 both
  int rankFrom, rankTo;     // B2_FR, B2_TO: places, 1 the top, negative from the bottom
  int changeMode;           // C1_UD: 0 <, 1 >, 2 crosses above, 3 crosses below
  float changeThreshold;    // C1_RS: fraction
  int speedMode;            // C2_UD: 0 below, 1 above
  int speedRef;             // C2_MS: 0..2 the average of ma1..ma3, 3 the day's average price
  float speedThreshold;     // C2_RS: fraction
  int volSpeedMode;         // C4_UD: 0 below, 1 above
  int volSpeedRef;          // C4_MS2: 0 the 15-minute rate, 1 the 30-minute rate
  float volSpeedThreshold;  // C4_RS: fraction
  int lineMode;             // C5_UD: 0 crosses above, 1 crosses below, 2 above, 3 below
  int lineA;                // C5_MS1: 0 price, 1..3 ma1..ma3
  int lineB;                // C5_MS2: 0..2 ma1..ma3, 3 day's average price (never below lineA)
  int volLineMode;          // C6_UD: as lineMode
  int volLineA;             // C6_MS1: 0 the 5-minute rate, 1 the 15-minute rate
  int volLineB;             // C6_MS2: 0 the 15-minute rate, 1 the 30-minute rate (never below volLineA)
  int extremeMode;          // C7_UD: 0 new high, 1 new low
  int extremeWindow;        // C7_MIN: 0..3 within 5/15/30/60 minutes, 4 the day, 5 today and yesterday
  int macdMode;             // C8_UD: 0 DIF crosses above DEA, 1 crosses below, 2 DIF > DEA, 3 DIF < DEA
  int difFilter;            // C8_DIF: 0 any, 1 not below 0, 2 not above 0, 3 rising, 4 falling
  int deaFilter;            // C8_DEA: the same for DEA
  int kdjOn;                // C9_UD flag
  int kMode;                // C9_KN: 0 K >, 1 K <
  float kValue;             // C9_KV
  int dMode;                // C9_DN: 0 >, 1 <, 2 crosses above, 3 crosses below
  float dValue;             // C9_DV
  int jMode;                // C9_JN: as dMode, 4 J crosses above K, 5 J crosses below K
  float jValue;             // C9_JV
  int bollOn;               // C10_UD flag
  int upperTrend;           // C10_TP: 0 any, 1 rising, 2 falling
  int midTrend;             // C10_MD
  int lowerTrend;           // C10_BM
  int priceZone;            // C10_AR: 0 any, 1 above U, 2 U-B, 3 B-L, 4 below L

  // Colour and actions.
  std::uint32_t colour;   // CL_WN: Windows colour value 0x00BBGGRR
  int chartMark;          // C_SHOW flag
  int speakerOn;          // PC_UD flag
  int speakerHz;          // PC_FR: kMinSpeakerHz..kMaxSpeakerHz
  int speakerRepeats;     // PC_TM: 1..kMaxTones
  int wavOn;              // WAV_UD flag
  std::string wavPath;    // WAV_FN
  int autoBuy;            // AB_UD flag
  int buyThenStrategy;    // AB_F1 flag
  int buyQuantity;        // AB_QT: shares or yuan, not negative
  int buyUnit;            // AB_UN: 0 shares, 1 yuan
  int rebuySeconds;       // AB_MN: 0..kMaxRebuySeconds; 0 only once the holding is sold
  int autoSell;           // AS_UD flag
  float sellPercent;      // AS_PR: percent of the holding, 0..100 (above 0 with automatic sell)

  // Monotonic clock reading (ms) of the last firing; not stored.
  std::int64_t lastFired = kNeverFired;

  bool IsSystem() const { return type != kWarnUser; }

  // 1 when the warning holds for the warrant's newest record, else 0. No side effects beyond
  // the context's ranking, which it builds once per context.
  int Evaluate(const CHqSeries& warrant, WarnContext& context) const;

  static constexpr std::size_t kMaxNameBytes = 18;
  static constexpr int kMinSpeakerHz = 100;
  static constexpr int kMaxSpeakerHz = 5000;
  static constexpr int kMaxTones = 5;
  static constexpr int kMaxRebuySeconds = 86400;
  static constexpr std::uint32_t kDefaultColour = 33023;  // orange: red 255, green 128
  static constexpr std::int64_t kNeverFired = -60000;
};

// The re-buy interval from the minutes the settings dialog shows (decimals allowed: 0.5 is 30 s):
// cut to whole seconds and held within 0..kMaxRebuySeconds.
int RebuySecondsFromMinutes(double minutes);
// The sell percentage as kept: a value not above 0.00001 or above 100 (or no number) is 100.
float SellPercentOf(double percent);

// What a file operation gives the window: ok, or the text to show the user (caption
// kMessageCaption).
struct WarnFileResult {
  bool ok = true;
  std::string text;
};

class WarnDefList {
 public:
  static constexpr int kSystemCount = 4;
  // Sections read from warn.cfg.
  static constexpr int kMaxLoaded = 40;
  // Warnings, system ones included, that Add and Import allow.
  static constexpr int kMaxWarnings = 30;
  // Files bigger than these are not warning files.
  static constexpr std::size_t kMaxSettingsBytes = 1u << 20;
  static constexpr std::size_t kMaxExchangeBytes = 64u << 10;

  // The four system warnings.
  WarnDefList();

  int Count() const { return static_cast<int>(defs_.size()); }
  WarnDef& At(int i) { return *defs_[static_cast<std::size_t>(i)]; }
  const WarnDef& At(int i) const { return *defs_[static_cast<std::size_t>(i)]; }

  // Appends a user warning (type forced to user), normalised. Refused, with the text to show,
  // when the list already holds kMaxWarnings. The result's index is the new position.
  WarnFileResult Add(std::unique_ptr<WarnDef> def, int* index = nullptr);
  // Removes a user warning; positions below kSystemCount or out of range are ignored.
  void Remove(int index);

  // Empties the list and reads warn.cfg (sections W1..W40, stopping at the first missing one),
  // then puts the system warnings back in front where they are missing. A missing file gives
  // the four system warnings. A file that is not a settings file (too big, binary) gives them
  // too, and the result carries the text to show.
  WarnFileResult Load(const std::string& path);
  // Appends the warning of a .wrn file as a user warning in use, with its name, conditions and
  // colour only (no actions). A file that is not a warning file, or a full list, changes nothing
  // and the result says why.
  WarnFileResult Import(const std::string& path);
  // Writes every warning to warn.cfg; a failure keeps the old file and says why.
  WarnFileResult Save(const std::string& path) const;
  // Writes the user warning at index alone to a .wrn file.
  WarnFileResult Export(const std::string& path, int index) const;

  // Applies the consistency rules to def, which may or may not be in the list: a name with a
  // blank or control byte is dropped, a long one cut at a whole character within kMaxNameBytes,
  // an empty or duplicate one (ASCII case ignored) replaced by "预警n" with the next free n; every
  // value held within its range. 1 when the name changed, else 0.
  int Normalise(WarnDef& def) const;

  // The system warning as first start gives it.
  static std::unique_ptr<WarnDef> SystemWarning(int type);

 private:
  void RepairSystem();
  std::vector<std::unique_ptr<WarnDef>> defs_;
};

// "预警数量不能大于30条！": what Add and Import say when the list is full.
std::string WarnLimitText();
// What Export says for a position that is no user warning.
inline constexpr char kWarnExportChoiceText[] = "请先在左侧列表中选择要导出的自定义预警！";

}  // namespace kv
