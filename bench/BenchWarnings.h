// The warnings the benchmarks run: 30 user warnings of mixed kinds, 5 of them with the ranking
// condition, behind the four system warnings, as a settings file holds them.
#pragma once

#include <filesystem>
#include <string>

#include "base/StrList.h"
#include "platform/Platform.h"
#include "warn/WarnDef.h"

namespace kv::bench {

// 30 user warnings, mixed, as a settings file holds them (Add keeps the dialog's limit of 30
// warnings in all; a settings file may hold 40). Thresholds a quiet market seldom reaches come
// first, so most passes evaluate many of them for every warrant; the last ones hold often.
inline const char* const kUserWarnings[] = {
    "B2_UD=1 B2_ST=0 B2_FR=1 B2_TO=3 C1_UD=1 C1_RS=0.2",
    "C1_UD=0 C1_RS=-0.08",
    "C1_UD=2 C1_RS=0.09",
    "C2_UD=1 C2_MS=0 C2_RS=0.03",
    "C4_UD=1 C4_MS2=0 C4_RS=5",
    "B2_UD=1 B2_ST=1 B2_FR=-5 B2_TO=-1 C5_UD=0 C5_MS1=1 C5_MS2=1",
    "C5_UD=0 C5_MS1=0 C5_MS2=2",
    "C6_UD=0 C6_MS1=0 C6_MS2=1",
    "C7_UD=0 C7_MIN=3",
    "C7_UD=1 C7_MIN=2",
    "B2_UD=1 B2_ST=2 B2_FR=1 B2_TO=10 C8_UD=0 C8_DIF=1 C8_DEA=0",
    "C8_UD=1 C8_DIF=4 C8_DEA=0",
    "C9_UD=1 C9_KN=1 C9_KV=10 C9_DN=2 C9_DV=20 C9_JN=4",
    "C10_UD=1 C10_TP=1 C10_MD=1 C10_BM=0 C10_AR=1",
    "C1_UD=1 C1_RS=0.1 C7_UD=0 C7_MIN=5",
    "C2_UD=0 C2_MS=3 C2_RS=0.05",
    "C4_UD=0 C4_MS2=1 C4_RS=0.99",
    "C5_UD=1 C5_MS1=2 C5_MS2=3",
    "C6_UD=1 C6_MS1=1 C6_MS2=1",
    "B2_UD=1 B2_ST=0 B2_FR=-2 B2_TO=-1 C9_UD=1 C9_KN=0 C9_KV=95 C9_DN=0 C9_DV=90 C9_JN=0 C9_JV=100",
    "C1_UD=1 C1_RS=0.15 C8_UD=2 C8_DIF=3 C8_DEA=3",
    "C10_UD=1 C10_TP=2 C10_MD=2 C10_BM=2 C10_AR=4",
    "C4_UD=1 C4_MS2=0 C4_RS=3 C7_UD=0 C7_MIN=0",
    "C1_UD=3 C1_RS=-0.09",
    "C2_UD=1 C2_MS=1 C2_RS=0.02 C5_UD=0 C5_MS1=1 C5_MS2=3",
    "C1_UD=0 C1_RS=-0.1 C7_UD=1 C7_MIN=4",
    "C9_UD=1 C9_KN=0 C9_KV=50 C9_DN=3 C9_DV=80 C9_JN=5",
    "C1_UD=1 C1_RS=0.08 C6_UD=2 C6_MS1=0 C6_MS2=1",
    "C7_UD=0 C7_MIN=1",
    "C5_UD=2 C5_MS1=0 C5_MS2=3",
};

inline bool LoadUserWarnings(WarnDefList& list) {
  std::string text;
  int k = 0;
  for (const char* keys : kUserWarnings) {
    ++k;
    text += "[W" + std::to_string(k) + "]\r\nNAME = B" + std::to_string(k) + "\r\n";
    CStrList pairs;
    pairs.Split(keys, ' ');
    for (int i = 0; i < pairs.Count(); ++i) {
      std::string pair = pairs.Get(i);
      pair.replace(pair.find('='), 1, " = ");
      text += pair + "\r\n";
    }
  }
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("kvbench_warn_" + std::to_string(platform::ClockSeed()) + ".cfg")).string();
  if (!platform::WriteFileAtomic(path, text)) return false;
  const bool ok = list.Load(path).ok;
  platform::RemoveFile(path);
  return ok;
}

}  // namespace kv::bench
