/*
 * Reads the newest hint, chooses whether the history window opens at start, and puts a login
 * reply's new hint lines on top of the list.
 */
#include "app/Hints.h"

#include "base/StrList.h"
#include "net/NetMsg.h"
#include "net/ServerFields.h"

namespace kv {

std::string NewestHint(const CStrList& hints) {
  if (hints.Count() == 0) return std::string();
  return Trim(hints.Get(0));
}

bool ShowHistoryAtStart(bool everyStart, bool onNews, bool newHints) {
  return everyStart || (onNews && newHints);
}

bool AddNewHints(CStrList& hints, const CNetMsg& reply) {
  const int first = wire::HintExchange::kFirstHint;
  const int count = reply.Count() - first;
  if (count <= 0) return false;
  if (hints.Count() > 0) hints.Insert(0, std::string());
  // Inserting at 0 from the last field back keeps the lines in the order received.
  for (int i = count - 1; i >= 0; --i) hints.Insert(0, reply.Get(first + i));
  hints.SetModified(true);
  return true;
}

}  // namespace kv
