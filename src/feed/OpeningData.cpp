/*
 * Loads the station's opening data over a message link. LoadOpeningData sends the opening request,
 * takes connection constants and the list of days from the reply, and runs a DayLoad for each day
 * the store does not hold yet, chaining each day to the one before it through prevTable. DayLoad
 * first reads the day's lists from its folder, then asks the station, in request texts batched by
 * RequestBuilder, for each code still missing or newer records, and feeds every answer to
 * ApplyDayMessage. OpenNewDay wraps all of this in a spread-out wait and its own TCP connection.
 */
#include "feed/OpeningData.h"

#include <cstdio>

#include "market/TradingClock.h"
#include "base/Number.h"
#include "analysis/Composite.h"
#include "feed/DayFile.h"
#include "analysis/Merge.h"
#include "market/RecordCodec.h"
#include "market/SafeNames.h"
#include "net/MsgSocket.h"
#include "net/NetMsg.h"
#include "net/ServerFields.h"
#include "platform/DateTime.h"
#include "platform/Platform.h"
#include "platform/Random.h"

namespace kv {

// The user-facing texts the loaders return; an empty return means success.
const char kOpeningSendFailedText[] = "向服务器发送读取开盘数据请求时出错！";
const char kOpeningRecvFailedText[] = "读取权证信息时出错，服务器未响应！";
const char kOpeningDataFailedText[] = "读取权证数据时出错，服务器未响应！";
const char kNewDayConnectFailedText[] = "无法与行情服务器建立连接！";

namespace {

constexpr std::uint8_t kKindOpening = wire::OpeningRequest::kKind;
constexpr std::uint8_t kKindDayData = wire::DayData::kKind;
constexpr int kResultDayClosed = wire::DayData::kDayClosed;
constexpr int kNewDayStepMs = 500;
constexpr int kNoSpreadRange = 8;

// b defaults to empty so one-placeholder formats work too; anything past 511 bytes is cut.
std::string Format(const char* format, const std::string& a, const std::string& b = std::string()) {
  char buf[512];
  std::snprintf(buf, sizeof buf, format, a.c_str(), b.c_str());
  return buf;
}

std::string TimeText(double dateTime) {
  const CivilTime t = FromDays(dateTime);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
  return buf;
}

// The count of a result-0 message: -1 for a whole day list, else the number of records, which
// no day list has more of than kMaxDayRecords.
bool ParseCount(const std::string& text, long long& n) {
  // Accepts -1 up to kMaxDayRecords; any other text or value makes ApplyDayMessage fail.
  return ParseDecimal(text, NumberRule{-1, kMaxDayRecords}, n);
}

// "HH:MM:SS" with two digits each, a real time of day.
bool ParseClockTime(const std::string& t, int& seconds) {
  // Example: "09:30:05" gives 9*3600 + 30*60 + 5 = 34205. "9:30:05", "24:00:00" and "12:60:00" are
  // all refused.
  if (t.size() != 8 || t[2] != ':' || t[5] != ':') return false;
  int v[3];
  for (int i = 0; i < 3; ++i) {
    const char a = t[static_cast<std::size_t>(i * 3)], b = t[static_cast<std::size_t>(i * 3 + 1)];
    if (a < '0' || a > '9' || b < '0' || b > '9') return false;
    v[i] = (a - '0') * 10 + (b - '0');
  }
  if (v[0] > 23 || v[1] > 59 || v[2] > 59) return false;
  seconds = v[0] * 3600 + v[1] * 60 + v[2];
  return true;
}

const CHqSeries* Previous(const CHqData* prevTable, const std::string& code) {
  return prevTable ? prevTable->FindByCode(code) : nullptr;
}

void ShowStep(ProgressSink& progress, const std::string& text, int pos) {
  progress.SetText(text);
  progress.SetPos(pos);
}

// One day of the list that is not loaded yet: its files, then what the station sends.
class DayLoad {
 public:
  DayLoad(MarketStore& store, CHqData& table, const CHqData* prevTable, CMsgSocket& link,
          const std::string& appFolder, ProgressSink& progress)
      : store_(store), table_(table), prevTable_(prevTable), link_(link), progress_(progress),
        folder_(DayFolder(appFolder, table.dateText)) {}

  // The progress range is the code count less 2 (0 for two or fewer codes). counter_ counts up
  // from 1 as each list is loaded or downloaded. Codes already in the table are skipped. Every
  // other valid code goes into the requests, with the time of its last record when it was found on
  // disk, so the station can send only what is newer.
  bool Run() {
    const int codes = static_cast<int>(store_.codesToLoad.size());
    progress_.SetRange(codes > 2 ? codes - 2 : 0);
    ShowStep(progress_, Format("加载 %s 权证数据 ...", table_.dateText), 1);
    counter_ = 1;

    RequestBuilder requests;
    const DayFolderFiles files(folder_);
    for (const std::string& code : store_.codesToLoad) {
      if (!IsValidCode(code) || table_.FindByCode(code)) continue;
      const CHqSeries* loaded = LoadDayListFromFolder(table_, files, code, Previous(prevTable_, code));
      if (loaded) {
        ++counter_;
        if (loaded->kind == kKindWarrant)
          ShowStep(progress_, Format("加载 %s 权证 %s ...", table_.dateText, loaded->name), counter_);
      }
      requests.Add(code, loaded);
    }
    // The texts are sent one after another, and the first failed request ends the whole day's
    // load.
    for (const std::string& text : requests.Texts())
      if (!Request(text)) return false;
    return true;
  }

 private:
  // Returns true when the station ends its answer with any nonzero result other than -2. The
  // day-closed result also writes the folder's close marker.
  bool Request(const std::string& text) {
    CNetMsg msg(kKindDayData);
    msg.Resize(wire::DayData::kRequestFields);
    msg.Set(wire::DayData::kDate, table_.dateText);
    msg.Set(wire::DayData::kCodes, text);
    if (link_.SendMsg(msg) != 0) return false;
    // The station answers each code asked for once. Answers for codes not asked for are read and
    // dropped, as many again at most: a frame of more messages than that is one that does not end,
    // however quickly each of them comes.
    const std::size_t most = 2 * ParseRequestText(text).size();
    ByteReader* in = nullptr;
    for (std::size_t messages = 0;; ++messages) {
      CNetMsg reply;
      const int result = link_.RecvMsg(reply, messages == 0);
      if (result == -2) return false;
      if (result != 0) {
        if (result == kResultDayClosed) WriteCloseMarker(folder_);
        return true;
      }
      if (messages >= most) return false;
      // The reader is taken once, at the first data message, and reused for the rest of the frame.
      if (!in && !(in = link_.Reader())) return false;
      CHqSeries* downloaded = nullptr;
      if (!ApplyDayMessage(table_, prevTable_, folder_, reply, *in, &downloaded)) return false;
      if (downloaded) {
        ++counter_;
        ShowStep(progress_, Format("下载 %s 权证 %s ...", table_.dateText, downloaded->name), counter_);
      }
    }
  }

  MarketStore& store_;
  CHqData& table_;
  const CHqData* prevTable_;
  CMsgSocket& link_;
  ProgressSink& progress_;
  const std::string folder_;
  int counter_ = 1;
};

}  // namespace

// Each entry is "code," or "code HH:MM:SS,". A new text starts whenever the entry would push the
// current one past kMaxRequestText, so an entry is never split across two texts.
void RequestBuilder::Add(const std::string& code, const CHqSeries* loaded) {
  if (!IsValidCode(code)) return;
  std::string entry = code;
  if (loaded && loaded->LastRecord()) entry += " " + TimeText(loaded->LastRecord()->time);
  entry += ",";
  if (texts_.empty() || texts_.back().size() + entry.size() > kMaxRequestText) texts_.emplace_back();
  texts_.back() += entry;
}

// Splits at commas and keeps only entries with a valid code. A part whose text after the space is
// not a valid clock time is dropped whole, and empty parts such as the one after a trailing comma
// fail the code check.
std::vector<RequestEntry> ParseRequestText(const std::string& text) {
  std::vector<RequestEntry> entries;
  CStrList parts;
  parts.Split(text, ',');
  for (int i = 0; i < parts.Count(); ++i) {
    const std::string& part = parts.Get(i);
    RequestEntry e;
    const std::size_t space = part.find(' ');
    e.code = part.substr(0, space);
    if (!IsValidCode(e.code)) continue;
    if (space != std::string::npos) {
      const std::string t = part.substr(space + 1);
      if (!ParseClockTime(t, e.seconds)) continue;
      e.hasTime = true;
    }
    entries.push_back(e);
  }
  return entries;
}

bool ApplyDayMessage(CHqData& table, const CHqData* prevTable, const std::string& dayFolder,
                     const CNetMsg& msg, ByteReader& in, CHqSeries** downloaded) {
  if (downloaded) *downloaded = nullptr;
  const std::string& code = msg.Get(wire::DayData::kCode);
  long long n = 0;
  // A count below kWholeDayList is refused. Every result-0 message is either a whole list or that
  // many records.
  if (!ParseCount(msg.Get(wire::DayData::kCount), n) || n < wire::DayData::kWholeDayList) return false;
  const CHqSeries* prevList = Previous(prevTable, code);

  if (n == wire::DayData::kWholeDayList) {
    auto s = std::make_unique<CHqSeries>();
    s->day = table.dateText;
    // A list cut short on the wire is no day list: it is neither kept nor written as if whole,
    // and the stream after it is out of step.
    if (ReadDayList(in, *s, prevList, kMaxDayRecords) != DayListRead::kOk) return false;
    // The current position is the last record, or -1 for an empty list.
    s->SetCurrentPos(static_cast<int>(s->records.size()) - 1);
    if (!dayFolder.empty()) s->filePath = DayFilePath(dayFolder, s->code, s->name);
    CHqSeries* added = table.PutSeries(std::move(s));
    WriteDayList(*added, false);  // a file that cannot be written is skipped
    if (downloaded) *downloaded = added;
    return true;
  }

  // n records for a day list of the table; read (and dropped) even without one.
  CHqSeries* s = table.FindByCode(code);
  // Records are read even when the table has no list for the code, so the stream stays in step.
  // Only reads that return kOk are merged; other results that are not failures are dropped.
  for (long long i = 0; i < n; ++i) {
    auto r = std::make_unique<CHqRecord>();
    const RecordRead got = ReadRecord(in, table.date, *r);
    if (got == RecordRead::kFailed) return false;
    if (got == RecordRead::kOk && s) MergeRecord(*s, std::move(r), prevList);
  }
  if (s && n > 0) {
    s->SetCurrentPos(static_cast<int>(s->records.size()) - 1);
    if (!s->filePath.empty()) WriteDayList(*s, false);
  }
  return true;
}

// out is written only after all five parts parse as 0 to 255, so a bad field leaves the caller's
// values untouched.
bool ParseConnectionConstants(const std::string& field, std::uint8_t out[5]) {
  CStrList parts;
  parts.Split(field, wire::kValueSeparator);
  if (parts.Count() != 5) return false;
  std::uint8_t v[5];
  for (int i = 0; i < 5; ++i) {
    long long n = 0;
    if (!ParseDecimal(parts.Get(i), NumberRule{0, 255, false}, n)) return false;
    v[i] = static_cast<std::uint8_t>(n);
  }
  for (int i = 0; i < 5; ++i) out[i] = v[i];
  return true;
}

std::string LoadOpeningData(MarketStore& store, CMsgSocket& link, const OpeningSession& session,
                            ProgressSink& progress) {
  CNetMsg msg(kKindOpening);
  char value[64];
  // The login value goes on the wire with five decimals.
  std::snprintf(value, sizeof value, "%.5f", session.loginValue);
  msg.Resize(wire::OpeningRequest::kRequestFields);
  msg.Set(wire::OpeningRequest::kDisplayName, session.displayName);
  msg.Set(wire::OpeningRequest::kLoginValue, value);
  if (link.SendMsg(msg) != 0) return kOpeningSendFailedText;
  if (link.RecvMsg(msg) != 0) return kOpeningRecvFailedText;

  std::uint8_t c[5];
  // When the field does not parse, the link keeps the constants it had.
  if (ParseConnectionConstants(msg.Get(wire::OpeningRequest::kConnectionValues), c))
    link.SetConnectionConstants(c[0], c[1], c[2], c[3], c[4]);
  CStrList days;
  days.Split(msg.Get(wire::OpeningRequest::kDays), wire::kListSeparator);
  store.daysToLoad.clear();
  for (int i = 0; i < days.Count(); ++i) store.daysToLoad.push_back(days.Get(i));

  bool failed = false;
  CHqData* prevTable = nullptr;
  for (const std::string& d : store.daysToLoad) {
    auto table = std::make_unique<CHqData>();
    // The trading clock follows each day in turn and ends on the last day with a valid date.
    if (!table->SetDate(d)) continue;  // never a folder name; the station's other days still load
    TheTradingClock().SetDate(table->date);
    // An already loaded day is not reloaded, but it still becomes the previous day of the next
    // one.
    if (CHqData* loaded = store.FindDay(d)) {
      prevTable = loaded;
      continue;
    }
    CHqData* current = table.get();
    // New days go to the front, so the front is the last day newly loaded. The table joins the
    // store before its load runs, so a failed load leaves it in the store.
    store.days.insert(store.days.begin(), std::move(table));
    if (!DayLoad(store, *current, prevTable, link, session.appFolder, progress).Run()) {
      failed = true;
      break;
    }
    // Each new day's composite is built from the previous day's composite, or from none for the
    // first day.
    UpdateComposite(*current, true, prevTable ? prevTable->composite.get() : nullptr);
    prevTable = current;
  }
  if (failed || store.days.empty()) return kOpeningDataFailedText;
  store.dayOnShow = store.days.front().get();
  store.boundDay = store.dayOnShow;
  return std::string();
}

// The real wait between the steps of OpenNewDay; tests pass other hooks.
void NewDayHooks::Wait(int ms) { platform::SleepMs(ms); }

std::string OpenNewDay(MarketStore& store, int spreadMs, const DataPortTarget& target,
                       const OpeningSession& session, ProgressSink& progress, NewDayHooks& hooks) {
  // With no spread, the range is kNoSpreadRange and the final step shows at 1. Otherwise k =
  // random(0, spreadMs-1) / 500: for spreadMs 3000 and a draw of 2100, k is 4, giving steps 1 to 3
  // with 500 ms waits (1.5 s in all) before the final step at 4. A k of 0 or 1 means no wait.
  int k = 1;
  if (spreadMs <= 0) {
    progress.SetRange(kNoSpreadRange);
  } else {
    k = RandomBetween(0, spreadMs - 1) / kNewDayStepMs;
    progress.SetRange(k);
    for (int i = 1; i < k; ++i) {
      ShowStep(progress, "正在读取开盘数据，请稍等...", i);
      hooks.Wait(kNewDayStepMs);
    }
  }
  ShowStep(progress, "正在初始化开盘数据...", k);

  CMsgSocket link;
  link.SetReceiveLimits(target.receiveIdleMs, target.receiveMessageMs);
  if (target.proxyKind != kProxyNone)
    link.SetProxy(target.proxyKind, target.proxyHost, target.proxyPort, target.proxyUser, target.proxyPassword);
  std::string error;
  if (link.Connect(target.host, target.port, kConnTcp, error) != 0) {
    link.Close();
    progress.Hide();
    return kNewDayConnectFailedText;
  }
  // The link is closed, the progress hidden and the live lists cleared whatever the load returns.
  const std::string result = LoadOpeningData(store, link, session, progress);
  link.Close();
  progress.Hide();
  hooks.ClearLiveLists();
  return result;
}

}  // namespace kv
