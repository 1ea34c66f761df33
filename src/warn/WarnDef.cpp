/*
 * Keeps warnings and the list of them in record files through one table of keys, each tying a key
 * name to a WarnDef member, a group and a default. Construction, loading, saving, import and
 * export walk that table and choose keys by group. std::visit on the member's type picks the
 * RecFile call for strings, reals, colours, flags and integers. Load, Add and Import pass each
 * warning through Normalise before it enters the list. RepairSystem keeps the list's first four
 * places as the system warnings.
 */
#include "warn/WarnDef.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <type_traits>
#include <variant>

#include "base/Number.h"
#include "base/StrList.h"
#include "platform/Gbk.h"
#include "platform/Platform.h"
#include "storage/MessageSink.h"
#include "storage/RecFile.h"

namespace kv {

namespace {

// ---- The key table ---------------------------------------------------------------------------

// Which operations read or write a key: loading reads the conditions of user warnings only,
// import and export carry the name, the conditions and the colour but no type, switch or action.
enum class Group { kName, kKind, kCondition, kColour, kAction };

using Member = std::variant<int WarnDef::*, float WarnDef::*, std::uint32_t WarnDef::*, std::string WarnDef::*>;

// One stored field; def is the number SetDefault gives a numeric member.
struct Key {
  const char* key;
  Member member;
  bool flag;  // an int written "1"/"0"
  Group group;
  double def;  // numbers; texts default to empty
};

Key Field(const char* key, Member member, Group group, double def) { return Key{key, member, false, group, def}; }
// A flag's default is always 0.
Key Flag(const char* key, int WarnDef::*member, Group group) { return Key{key, member, true, group, 0}; }

// In file order. Condition keys run from B2_UD to C10_AR, action keys from C_SHOW to AS_PR.
const Key kKeys[] = {
    Field("NAME", &WarnDef::name, Group::kName, 0),
    Field("TYPE", &WarnDef::type, Group::kKind, 0),
    Field("INUSE", &WarnDef::inUse, Group::kKind, 1),
    Flag("B2_UD", &WarnDef::rankOn, Group::kCondition),
    Field("B2_ST", &WarnDef::rankKind, Group::kCondition, -1),
    Field("B2_FR", &WarnDef::rankFrom, Group::kCondition, 1),
    Field("B2_TO", &WarnDef::rankTo, Group::kCondition, 1),
    Field("C1_UD", &WarnDef::changeMode, Group::kCondition, -1),
    Field("C1_RS", &WarnDef::changeThreshold, Group::kCondition, 0),
    Field("C2_UD", &WarnDef::speedMode, Group::kCondition, -1),
    Field("C2_MS", &WarnDef::speedRef, Group::kCondition, -1),
    Field("C2_RS", &WarnDef::speedThreshold, Group::kCondition, 0),
    Field("C4_UD", &WarnDef::volSpeedMode, Group::kCondition, -1),
    Field("C4_MS2", &WarnDef::volSpeedRef, Group::kCondition, -1),
    Field("C4_RS", &WarnDef::volSpeedThreshold, Group::kCondition, 0),
    Field("C5_UD", &WarnDef::lineMode, Group::kCondition, -1),
    Field("C5_MS1", &WarnDef::lineA, Group::kCondition, -1),
    Field("C5_MS2", &WarnDef::lineB, Group::kCondition, -1),
    Field("C6_UD", &WarnDef::volLineMode, Group::kCondition, -1),
    Field("C6_MS1", &WarnDef::volLineA, Group::kCondition, -1),
    Field("C6_MS2", &WarnDef::volLineB, Group::kCondition, -1),
    Field("C7_UD", &WarnDef::extremeMode, Group::kCondition, -1),
    Field("C7_MIN", &WarnDef::extremeWindow, Group::kCondition, -1),
    Field("C8_UD", &WarnDef::macdMode, Group::kCondition, -1),
    Field("C8_DIF", &WarnDef::difFilter, Group::kCondition, -1),
    Field("C8_DEA", &WarnDef::deaFilter, Group::kCondition, -1),
    Flag("C9_UD", &WarnDef::kdjOn, Group::kCondition),
    Field("C9_KN", &WarnDef::kMode, Group::kCondition, -1),
    Field("C9_KV", &WarnDef::kValue, Group::kCondition, 0),
    Field("C9_DN", &WarnDef::dMode, Group::kCondition, -1),
    Field("C9_DV", &WarnDef::dValue, Group::kCondition, 0),
    Field("C9_JN", &WarnDef::jMode, Group::kCondition, -1),
    Field("C9_JV", &WarnDef::jValue, Group::kCondition, 0),
    Flag("C10_UD", &WarnDef::bollOn, Group::kCondition),
    Field("C10_TP", &WarnDef::upperTrend, Group::kCondition, -1),
    Field("C10_MD", &WarnDef::midTrend, Group::kCondition, -1),
    Field("C10_BM", &WarnDef::lowerTrend, Group::kCondition, -1),
    Field("C10_AR", &WarnDef::priceZone, Group::kCondition, -1),
    Field("CL_WN", &WarnDef::colour, Group::kColour, WarnDef::kDefaultColour),
    Flag("C_SHOW", &WarnDef::chartMark, Group::kAction),
    Flag("PC_UD", &WarnDef::speakerOn, Group::kAction),
    Field("PC_FR", &WarnDef::speakerHz, Group::kAction, 2500),
    Field("PC_TM", &WarnDef::speakerRepeats, Group::kAction, 1),
    Flag("WAV_UD", &WarnDef::wavOn, Group::kAction),
    Field("WAV_FN", &WarnDef::wavPath, Group::kAction, 0),
    Flag("AB_UD", &WarnDef::autoBuy, Group::kAction),
    Flag("AB_F1", &WarnDef::buyThenStrategy, Group::kAction),
    Field("AB_QT", &WarnDef::buyQuantity, Group::kAction, 0),
    Field("AB_UN", &WarnDef::buyUnit, Group::kAction, 0),
    Field("AB_MN", &WarnDef::rebuySeconds, Group::kAction, 0),
    Flag("AS_UD", &WarnDef::autoSell, Group::kAction),
    Field("AS_PR", &WarnDef::sellPercent, Group::kAction, 0),
};

// Real values of a file are held here before they become 32-bit floats, so a huge number can
// never turn into an infinity; no threshold of any condition comes near it.
constexpr double kRealLimit = 1e9;

// NaN or infinity becomes 0; anything else is clamped, so 5e12 is kept as 1e9.
float ToStoredReal(double v) {
  if (!std::isfinite(v)) return 0.0f;
  return static_cast<float>(std::clamp(v, -kRealLimit, kRealLimit));
}

void SetDefault(WarnDef& d, const Key& k) {
  std::visit(
      [&](auto m) {
        using T = std::remove_cv_t<std::remove_reference_t<decltype(d.*m)>>;
        // Strings always start empty; a text key's def is not used.
        if constexpr (std::is_same_v<T, std::string>) {
          (d.*m).clear();
        } else if constexpr (std::is_same_v<T, float>) {
          d.*m = static_cast<float>(k.def);
        } else {
          d.*m = static_cast<T>(k.def);
        }
      },
      k.member);
}

// Missing keys keep the field's current value.
void ReadKey(const RecFile& f, WarnDef& d, const Key& k) {
  std::visit(
      [&](auto m) {
        using T = std::remove_cv_t<std::remove_reference_t<decltype(d.*m)>>;
        // Each read passes the field's current value as the fallback, which is what leaves a field
        // unchanged when its key is missing.
        if constexpr (std::is_same_v<T, std::string>) {
          d.*m = f.GetString(k.key, d.*m);
        } else if constexpr (std::is_same_v<T, float>) {
          d.*m = ToStoredReal(f.GetDouble(k.key, d.*m));
        } else if constexpr (std::is_same_v<T, std::uint32_t>) {
          // The colour travels as an int in both directions, matching WriteKey.
          d.*m = static_cast<std::uint32_t>(f.GetInt(k.key, static_cast<int>(d.*m)));
        } else if (k.flag) {
          d.*m = f.GetBool(k.key, d.*m);
        } else {
          d.*m = f.GetInt(k.key, d.*m);
        }
      },
      k.member);
}

void WriteKey(RecFile& f, const WarnDef& d, const Key& k) {
  std::visit(
      [&](auto m) {
        using T = std::remove_cv_t<std::remove_reference_t<decltype(d.*m)>>;
        if constexpr (std::is_same_v<T, std::string>) {
          f.SetString(k.key, d.*m);
        } else if constexpr (std::is_same_v<T, float>) {
          f.SetDouble(k.key, d.*m);
        } else if constexpr (std::is_same_v<T, std::uint32_t>) {
          f.SetInt(k.key, static_cast<int>(d.*m));
        } else if (k.flag) {
          // Any non-zero int is written as true.
          f.SetBool(k.key, d.*m != 0);
        } else {
          f.SetInt(k.key, d.*m);
        }
      },
      k.member);
}

// The keys a .wrn file carries; type, in-use and actions stay at their table defaults on import.
bool InExchange(Group g) { return g == Group::kName || g == Group::kCondition || g == Group::kColour; }

// Sections are named W1, W2 and so on, counting from 1.
std::string SectionOf(int k) { return "W" + std::to_string(k); }

// ---- Files -----------------------------------------------------------------------------------

// Keeps what the record file would have shown, so the caller can return it as a value.
class CaptureSink : public MessageSink {
 public:
  void ShowMessage(const std::string& text, const std::string&, MsgIcon) override {
    // Messages are joined by newlines, with none before the first.
    if (!text_.empty()) text_ += "\n";
    text_ += text;
  }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

enum class FileCheck { kMissing, kRefused, kText };

// A warning file is small text: one that is bigger, cannot be read or holds a NUL byte (binary)
// is not one.
FileCheck CheckFile(const std::string& resolved, std::size_t maxBytes) {
  // A missing file is told apart from a refused one, so Load stays silent when the file is missing
  // and reports damage only when it is refused.
  if (!platform::FileExists(resolved)) return FileCheck::kMissing;
  std::string bytes;
  if (!platform::ReadWholeFile(resolved, bytes, maxBytes)) return FileCheck::kRefused;
  // A NUL byte anywhere marks the file as binary.
  if (bytes.find('\0') != std::string::npos) return FileCheck::kRefused;
  return FileCheck::kText;
}

std::string NotWarningFileText(const std::string& path) { return "文件 " + path + " 不是岚翎预警文件！"; }

// A default result means success. On failure, the text names the resolved path and adds whatever
// the record file sent to the sink.
WarnFileResult SaveFile(RecFile& f, const std::string& path, CaptureSink& sink) {
  if (f.Save(path)) return {};
  std::string text = "无法保存预警文件 " + f.ResolvePath(path) + " ！";
  if (!sink.Text().empty()) text += "\n" + sink.Text();
  return {false, text};
}

// Space, every control byte and DEL break a name; bytes above 0x7F, as in GBK text, pass.
bool IsNameBreaker(char c) { return static_cast<unsigned char>(c) <= ' ' || c == 0x7F; }

const char kNumberedPrefix[] = "预警";

}  // namespace

// ---- WarnDef ---------------------------------------------------------------------------------

WarnDef::WarnDef() {
  // lastFired is not in the table and keeps its own initialiser.
  for (const Key& k : kKeys) SetDefault(*this, k);
}

// Example: 0.5 minutes gives 30, 0.99 gives 59 (cut, not rounded), 1440 or more gives 86400, and
// 0, a negative or NaN gives 0.
int RebuySecondsFromMinutes(double minutes) {
  if (!std::isfinite(minutes) || minutes <= 0) return 0;
  const double seconds = minutes * 60.0;
  if (seconds >= WarnDef::kMaxRebuySeconds) return WarnDef::kMaxRebuySeconds;
  return static_cast<int>(seconds);
}

float SellPercentOf(double percent) {
  // Example: 0, 150 or NaN gives 100; 37.5 stays 37.5.
  if (!std::isfinite(percent) || percent < 0.00001 || percent > 100.0) return 100.0f;
  return static_cast<float>(percent);
}

std::string WarnLimitText() {
  char text[64];
  std::snprintf(text, sizeof text, "预警数量不能大于%d条！", WarnDefList::kMaxWarnings);
  return text;
}

// ---- WarnDefList -----------------------------------------------------------------------------

WarnDefList::WarnDefList() { RepairSystem(); }

std::unique_ptr<WarnDef> WarnDefList::SystemWarning(int type) {
  static const char* const kNames[] = {"信号_入！", "信号_出！", "信号_追！", "信号_逃！"};
  auto d = std::make_unique<WarnDef>();
  const bool buySide = type == kWarnEntry || type == kWarnChase;
  // The index is clamped to 1..4, so any type picks a name, while type itself is stored unclamped.
  d->name = kNames[std::clamp(type, 1, 4) - 1];
  d->type = type;
  // 255 and 65280 are red and green in the 0x00BBGGRR form; the buy side (entry, chase) also beeps
  // at 3500 Hz and the sell side at 800 Hz, three times each.
  d->colour = buySide ? 255u : 65280u;
  d->chartMark = 1;
  d->speakerOn = 1;
  d->speakerRepeats = 3;
  d->speakerHz = buySide ? 3500 : 800;
  return d;
}

void WarnDefList::RepairSystem() {
  for (int i = 0; i < kSystemCount; ++i) {
    // Example: [user A, entry] becomes [entry, exit, chase, escape, A, old entry], because each
    // place 0..3 not holding type i+1 gets a fresh default; the second loop then drops the old
    // entry. A system warning already in its place keeps its loaded settings.
    if (Count() <= i || defs_[static_cast<std::size_t>(i)]->type != i + 1)
      defs_.insert(defs_.begin() + i, SystemWarning(i + 1));
  }
  // A system warning further down (a second one of a type, or one out of order) would break the
  // rule that only the first four are system warnings; it is dropped.
  for (std::size_t i = kSystemCount; i < defs_.size();) {
    if (defs_[i]->IsSystem()) {
      // No increment after erasing, because the next entry has moved into place i.
      defs_.erase(defs_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
}

int WarnDefList::Normalise(WarnDef& def) const {
  int renamed = 0;
  // 1. The name is a field of the warning window's lines: a blank or control byte would split it.
  if (std::any_of(def.name.begin(), def.name.end(), IsNameBreaker)) {
    // The name is left empty, so step 3 gives it a number.
    def.name.clear();
    renamed = 1;
  } else if (def.name.size() > WarnDef::kMaxNameBytes) {
    std::size_t end = 0;
    while (end < def.name.size()) {
      // A GBK lead byte takes its trail byte along unless it is the last byte. Example: ten
      // two-byte characters (20 bytes) keep nine, 18 bytes; seventeen ASCII bytes followed by a
      // two-byte character keep 17.
      const std::size_t step = (IsGbkLead(def.name[end]) && end + 1 < def.name.size()) ? 2 : 1;
      if (end + step > WarnDef::kMaxNameBytes) break;
      end += step;
    }
    def.name.resize(end);
    renamed = 1;
  }

  // 2. Values held within their ranges.
  const auto hz = static_cast<std::uint32_t>(def.speakerHz);
  if (hz < static_cast<std::uint32_t>(WarnDef::kMinSpeakerHz)) def.speakerHz = WarnDef::kMinSpeakerHz;
  if (hz > static_cast<std::uint32_t>(WarnDef::kMaxSpeakerHz)) def.speakerHz = WarnDef::kMaxSpeakerHz;
  def.speakerRepeats = std::clamp(def.speakerRepeats, 1, WarnDef::kMaxTones);
  def.rebuySeconds = std::clamp(def.rebuySeconds, 0, WarnDef::kMaxRebuySeconds);
  if (def.buyQuantity < 0) def.buyQuantity = 0;
  if (def.buyUnit != 1) def.buyUnit = 0;
  // With automatic sell the percent must be above 0. Without it any value in 0..100 stays, and NaN
  // fails both comparisons and becomes 0.
  if (def.autoSell) {
    def.sellPercent = SellPercentOf(def.sellPercent);
  } else if (!(def.sellPercent >= 0.0f && def.sellPercent <= 100.0f)) {
    def.sellPercent = 0;
  }
  def.colour &= 0x00FFFFFFu;
  // A system type stays; only values outside 0..4 become user.
  if (def.type < kWarnUser || def.type > kWarnEscape) def.type = kWarnUser;
  for (int* flag : {&def.inUse, &def.rankOn, &def.kdjOn, &def.bollOn, &def.chartMark, &def.speakerOn, &def.wavOn,
                    &def.autoBuy, &def.buyThenStrategy, &def.autoSell})
    *flag = *flag != 0 ? 1 : 0;
  for (float* real : {&def.changeThreshold, &def.speedThreshold, &def.volSpeedThreshold, &def.kValue, &def.dValue,
                      &def.jValue})
    *real = ToStoredReal(*real);

  // 3. Numbering: a free "预警n" name for an empty or taken one.
  const std::string prefix = kNumberedPrefix;
  // n ends one past the highest number after the prefix across the whole list, def itself included
  // when it is in the list; "预警3" and "预警10" give 11.
  long long n = 1;
  bool taken = false;
  for (const auto& other : defs_) {
    if (other->name.compare(0, prefix.size(), prefix) == 0)
      n = std::max(n, DecimalPrefix64(std::string_view(other->name).substr(prefix.size())) + 1);
    // def is skipped by address, so a warning already in the list never collides with its own
    // name.
    if (other.get() != &def && EqualsNoCase(other->name, def.name)) taken = true;
  }
  if (taken || def.name.empty()) {
    def.name = prefix + std::to_string(n);
    renamed = 1;
  }

  // 4. Line B is never a shorter line than line A.
  def.lineB = std::max(def.lineB, def.lineA);
  def.volLineB = std::max(def.volLineB, def.volLineA);
  return renamed;
}

WarnFileResult WarnDefList::Add(std::unique_ptr<WarnDef> def, int* index) {
  // Checked first; a refused def is destroyed with the argument.
  if (Count() >= kMaxWarnings) return {false, WarnLimitText()};
  def->type = kWarnUser;
  // Normalise's renamed result is not passed on.
  Normalise(*def);
  defs_.push_back(std::move(def));
  if (index) *index = Count() - 1;
  return {};
}

void WarnDefList::Remove(int index) {
  // Places 0..3 are never removed, which keeps the system front intact.
  if (index < kSystemCount || index >= Count()) return;
  defs_.erase(defs_.begin() + index);
}

WarnFileResult WarnDefList::Load(const std::string& path) {
  // The list is emptied first, so every outcome below still ends with the four system warnings
  // from RepairSystem.
  defs_.clear();
  RecFile f(nullptr);
  const std::string full = f.ResolvePath(path);
  WarnFileResult result;
  const FileCheck check = CheckFile(full, kMaxSettingsBytes);
  // A missing file, or one that fails to open, gives no text; only a refused one reports damage.
  if (check == FileCheck::kRefused) {
    result = {false, "预警设置文件 " + full + " 已损坏，只载入了系统预警！"};
  } else if (check == FileCheck::kText && f.Open(full)) {
    // Reading stops at the first missing section or after W40; kMaxWarnings does not bound
    // loading.
    for (int k = 1; k <= kMaxLoaded && f.SelectSection(SectionOf(k)); ++k) {
      auto d = std::make_unique<WarnDef>();
      for (const Key& key : kKeys) {
        // Name and type are read first because the type decides whether the condition keys are
        // read.
        if (key.group == Group::kName || key.group == Group::kKind) ReadKey(f, *d, key);
      }
      if (d->type < kWarnUser || d->type > kWarnEscape) d->type = kWarnUser;
      for (const Key& key : kKeys) {
        const bool read = key.group == Group::kColour || key.group == Group::kAction ||
                          (key.group == Group::kCondition && d->type == kWarnUser);
        if (read) ReadKey(f, *d, key);
      }
      // Normalise sees only the warnings loaded before this one, so of two equal names the later
      // one is renumbered.
      Normalise(*d);
      defs_.push_back(std::move(d));
    }
  }
  RepairSystem();
  return result;
}

WarnFileResult WarnDefList::Import(const std::string& path) {
  RecFile f(nullptr);
  const std::string full = f.ResolvePath(path);
  // The first section must exist, and at least one name, condition or colour key must be in it.
  if (CheckFile(full, kMaxExchangeBytes) != FileCheck::kText || !f.Open(full) || !f.SelectSection(SectionOf(1)))
    return {false, NotWarningFileText(full)};
  bool anyKey = false;
  for (const Key& key : kKeys) anyKey = anyKey || (InExchange(key.group) && f.FindKey(key.key) >= 0);
  if (!anyKey) return {false, NotWarningFileText(full)};
  // Tested after the file checks, so a bad file is reported as such even when the list is full.
  if (Count() >= kMaxWarnings) return {false, WarnLimitText()};

  // The fresh def keeps table defaults for in-use and the actions, so the import arrives in use
  // with no actions.
  auto d = std::make_unique<WarnDef>();
  for (const Key& key : kKeys) {
    if (InExchange(key.group)) ReadKey(f, *d, key);
  }
  return Add(std::move(d));
}

WarnFileResult WarnDefList::Save(const std::string& path) const {
  CaptureSink sink;
  RecFile f(&sink);
  // Sections follow list order, W1 for place 0, each with every key, which is the order Load reads
  // back.
  for (int k = 1; k <= Count(); ++k) {
    f.SelectSection(SectionOf(k), true);
    for (const Key& key : kKeys) WriteKey(f, At(k - 1), key);
  }
  return SaveFile(f, path, sink);
}

WarnFileResult WarnDefList::Export(const std::string& path, int index) const {
  // Places 0..3 and positions out of range get the choice text.
  if (index < kSystemCount || index >= Count()) return {false, kWarnExportChoiceText};
  CaptureSink sink;
  RecFile f(&sink);
  // Always W1, the section Import reads.
  f.SelectSection(SectionOf(1), true);
  for (const Key& key : kKeys) {
    if (InExchange(key.group)) WriteKey(f, At(index), key);
  }
  return SaveFile(f, path, sink);
}

}  // namespace kv
