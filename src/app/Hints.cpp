#include "app/Hints.h"

#include "net/NetMsg.h"
#include "net/ServerFields.h"

namespace kv {

std::string NewestHint(const CStrList& hints) {
  if (hints.Count() == 0) return std::string();
  const std::string& line = hints.Get(0);
  const std::size_t first = line.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  const std::size_t last = line.find_last_not_of(" \t");
  return line.substr(first, last - first + 1);
}

bool ShowHistoryAtStart(bool everyStart, bool onNews, bool newHints) {
  return everyStart || (onNews && newHints);
}

bool AddNewHints(CStrList& hints, const CNetMsg& reply) {
  const int first = wire::HintExchange::kFirstHint;
  const int count = reply.Count() - first;
  if (count <= 0) return false;
  if (hints.Count() > 0) hints.Insert(0, std::string());
  for (int i = count - 1; i >= 0; --i) hints.Insert(0, reply.Get(first + i));
  hints.SetModified(true);
  return true;
}

}  // namespace kv
