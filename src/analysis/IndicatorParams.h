// The indicator parameter set: the windows (in minutes) and smoothing lengths that the derived
// values of every quote record are computed with. One set serves the whole process; it is loaded
// once at start-up, changed only by the parameter dialog and saved once at the final exit.
#pragma once

#include <string>

namespace kv {

class MessageSink;

struct IndicatorParams {
  int ma1 = 5;             // minutes, 1 to 100
  int ma2 = 15;            // minutes, ma1 + 1 to 110
  int ma3 = 30;            // minutes, ma2 + 1 to 120
  float macdShort = 12;    // 2 to 110
  float macdLong = 26;     // above macdShort, at most 120
  float macdMid = 9;       // 2 to 100
  int kdjN = 9;            // minutes, 3 to 120
  float kdjM1 = 3;         // 1 to 60
  float kdjM2 = 3;         // 1 to 60
  int bollN = 20;          // minutes, 5 to 90

  // Puts the defaults into every field.
  void Reset() { *this = IndicatorParams(); }

  // Brings every field into its range. The order matters: a later bound is measured against the
  // field already clamped before it (ma2 against the clamped ma1, macdLong against the clamped
  // macdShort). Real fields are compared in single precision, as they are stored.
  void Clamp();

  // Reads the "COMMON" section of the parameter file and clamps. A file that cannot be read or
  // has no such section leaves every field as it is, unclamped; a key whose value does not split
  // into the expected number of fields leaves its group as it is. Returns whether the section was
  // found.
  bool Load(const std::string& path);

  // Writes the file from scratch (comments and other keys of an older file are not kept). Returns
  // whether it was written; the record file has told the user of a failure through sink.
  bool Save(const std::string& path, MessageSink* sink) const;

  bool operator==(const IndicatorParams& o) const;
  bool operator!=(const IndicatorParams& o) const { return !(*this == o); }
};

// The process-wide set, initialised with the defaults.
IndicatorParams& TheIndicatorParams();

// The operations on the process-wide set, as start-up, the dialog and the exit call them.
void LoadIndicatorParams(const std::string& path);
void SaveIndicatorParams(const std::string& path, MessageSink* sink);
void ClampIndicatorParams();
void ResetIndicatorParams();

}  // namespace kv
