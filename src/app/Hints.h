// The hint list: the lines of ini\hint.cfg, newest first. At start-up the newest known hint is
// sent to the login server, which answers with the lines that are newer.
#pragma once

#include <string>

#include "base/StrList.h"

namespace kv {

class CNetMsg;

inline constexpr char kHintFile[] = "ini\\hint.cfg";
// The first line with blanks trimmed at both ends; empty when there is none.
std::string NewestHint(const CStrList& hints);

// Puts the reply's new lines (fields from wire::HintExchange::kFirstHint on) at the top of the list in the order received,
// with one empty line between them and the lines already there (only when there were any).
// Returns whether there were new lines; without any the list is left alone.
bool AddNewHints(CStrList& hints, const CNetMsg& reply);

// Whether the upgrade history window shows itself when the main window opens: its choice "程序启动时
// 提示我" (every start), or its choice "有新消息时提示" (on news) when the login brought new hints.
bool ShowHistoryAtStart(bool everyStart, bool onNews, bool newHints);

}  // namespace kv
