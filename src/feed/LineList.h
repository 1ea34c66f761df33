// db\linelist.dat: the lines drawn on the warrants' charts, one section per warrant that has any,
// named by its six digits, one record per line in drawing order:
//   L <first day> <first second> <first price> <second day> <second second> <second price> 0.000
#pragma once

#include <string>
#include <vector>

#include "market/HqData.h"

namespace kv {

inline constexpr const char* kLineListFile = "db\\linelist.dat";

// The file's bytes for every catalogue entry with at least one line (none: an empty file).
std::string LineListBytes(const std::vector<WarrantInfo>& catalogue);

// For every catalogue entry whose section the bytes hold, its lines become that section's records
// of exactly eight fields whose two dates are not before oldestDay (a line reaching into a day no
// longer loaded could not be placed). Entries without a section keep their lines. Returns the
// number of lines taken.
int ParseLineList(const std::string& bytes, const std::string& oldestDay, std::vector<WarrantInfo>& catalogue);

// The file under programFolder. A missing or unreadable file leaves the lines as they are (false).
bool LoadLineList(const std::string& programFolder, const std::string& oldestDay,
                  std::vector<WarrantInfo>& catalogue);
// Rewrites the file whole through a temporary one (also when no line is left); false keeps the
// old file and puts the reason in *error.
bool SaveLineList(const std::string& programFolder, const std::vector<WarrantInfo>& catalogue, std::string* error);

}  // namespace kv
