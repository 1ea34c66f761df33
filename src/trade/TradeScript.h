// The buy and sell scripts that the client replays in the broker's order program, their text form,
// ini\trade.cfg and the exchangeable .trd files, and the ready-made sets for common broker programs.
//
// Files come from other users and other machines, and a step drives the user's desktop: a delay of
// ten minutes would freeze the window thread (no stop-loss runs meanwhile) and a key code of the
// Windows key would drive the desktop. So a step is taken from a file only when the editor could
// have made it, and a file is read whole into new settings that replace the installed ones only
// when the whole read succeeded.
#pragma once

#include <string>
#include <vector>

#include "storage/RecFile.h"

namespace kv {

enum class StepKind : int { kEmpty = 0, kKey = 1, kChar = 2, kDelay = 3, kInput = 4, kClick = 5 };

// Input step values.
enum InputValue : int { kInputCode = 0, kInputPrice = 1, kInputQuantity = 2, kInputBoundary = 3 };

struct TradeStep {
  StepKind kind = StepKind::kEmpty;
  int value = 0;
  bool operator==(const TradeStep& o) const { return kind == o.kind && value == o.value; }
};

using TradeScript = std::vector<TradeStep>;

// Virtual-key codes with a meaning of their own in a script.
inline constexpr int kVkBack = 8;
inline constexpr int kVkTab = 9;
inline constexpr int kVkEnter = 13;
inline constexpr int kVkShift = 16;
inline constexpr int kVkCtrl = 17;
inline constexpr int kVkAlt = 18;
inline constexpr int kVkEsc = 27;
inline constexpr int kVkDel = 46;
inline constexpr int kVkF1 = 112;
inline constexpr int kVkF12 = 123;
inline constexpr int kVkDecimal = 0x6E;  // the numeric keypad's decimal point
inline constexpr int kVkN = 78;

// Bounds of what a file may ask for.
inline constexpr int kMaxDelayMs = 5000;
inline constexpr int kMaxClickCoordinate = 9999;
inline constexpr int kMaxScriptSteps = 200;

// The key codes the editor offers: Back, Tab, Enter, Shift, Ctrl, Alt, Esc, End, Home, the arrows,
// Del and F1-F12.
bool IsOfferedKey(int vk);
// Digits "0"-"9" and capital letters "A"-"Z" (their codes equal their virtual-key codes).
bool IsOfferedChar(int code);
// Whether the editor could have made this step (an empty placeholder counts).
bool IsValidStep(const TradeStep& step);

inline int ClickX(int value) { return value % 10000; }
inline int ClickY(int value) { return value / 10000; }
inline int ClickValue(int x, int y) { return y * 10000 + x; }

// "key 13", "char 49", "delay 400", "input 0", "click 410234"; empty for an empty step.
std::string StepText(const TradeStep& step);

// A step value read from a file: recognised and accepted, or a refusal that says why.
struct StepRead {
  bool ok = false;
  TradeStep step;
  std::string reason;  // when !ok
};
StepRead ParseStep(const std::string& text);

// Shown names of key codes ("Enter", "F5", "←"); empty for codes without a name.
std::string KeyName(int vk);

struct TradeSettings {
  std::string title;          // TITLE: text in the broker window's title, optionally "#n"
  bool returnToMain = false;  // RETURN
  bool runAfter = false;      // AFTER
  TradeScript buy;
  TradeScript sell;
  bool operator==(const TradeSettings& o) const {
    return title == o.title && returnToMain == o.returnToMain && runAfter == o.runAfter && buy == o.buy &&
           sell == o.sell;
  }
};

// The steps of the current section of a file, and a message per refused line. A script longer than
// kMaxScriptSteps is refused whole (tooLong), as no broker form needs it and a shared file could
// hold any number.
struct ScriptRead {
  TradeScript steps;
  std::vector<std::string> refusals;  // one per refused line, naming it
  bool tooLong = false;
};
ScriptRead LoadSteps(const RecFile& file);
// Writes the non-empty steps as STEP_1, STEP_2, ... into the current section.
void SaveSteps(RecFile& file, const TradeScript& steps);

// Reading a whole settings file (ini\trade.cfg or a .trd file) on top of the settings in force: a
// file without BUY keeps both scripts, one without SEL keeps the sell script, as the file format
// allows backing up one part. ok is false when the file could not be read or a script was refused
// whole; then settings are the ones given, unchanged, and messages say why.
struct SettingsRead {
  bool ok = false;
  TradeSettings settings;
  std::vector<std::string> messages;
};
SettingsRead ReadTradeSettings(const std::string& path, const std::string& programFolder,
                               const TradeSettings& current);
// Writes SOFT, BUY and SEL to path from scratch; false when the file could not be written (sink has
// been told).
bool WriteTradeSettings(const std::string& path, const std::string& programFolder, const TradeSettings& settings,
                        MessageSink* sink);

inline constexpr char kTradeConfigPath[] = "ini\\trade.cfg";

// A ready-made set: the button's label, the title it sets and both scripts.
struct TradePreset {
  const char* label;
  const char* title;
  TradeScript buy;
  TradeScript sell;
};
const std::vector<TradePreset>& TradePresets();
// Applying a preset sets the title and both scripts, ticks AFTER and clears RETURN.
void ApplyPreset(const TradePreset& preset, TradeSettings& settings);

}  // namespace kv
