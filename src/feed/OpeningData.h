// Loading the opening data: every day the station names is brought up to date from its day files
// and then from the station, which sends only what the client is missing; every day list that
// changes is written back to its file. Runs at start-up over the station data connection and
// again, over a connection of its own, when the station announces a new trading day.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "market/HqData.h"
#include "base/Progress.h"
#include "base/ByteStream.h"
#include "net/NetSocket.h"

namespace kv {

class CMsgSocket;
class CNetMsg;

// Texts the user sees when a load fails.
extern const char kOpeningSendFailedText[];     // sending the opening-data request failed
extern const char kOpeningRecvFailedText[];     // its reply did not come
extern const char kOpeningDataFailedText[];     // the day data failed, or no day was loaded
extern const char kNewDayConnectFailedText[];   // no connection to the quote station

// One kind-3 request carries at most this many bytes of code list (the request buffer of 3200
// bytes with its terminator); a longer list is sent as several requests for the same day.
constexpr std::size_t kMaxRequestText = 3199;

// What a load needs to know of the session.
struct OpeningSession {
  std::string appFolder;    // program folder with its trailing separator; day folders are below
  std::string displayName;  // the account's display name (login reply field 1)
  double loginValue = 0;    // the real number of login reply field 2
};

// Runs the whole load over an open station data connection. The result is empty on success (the
// newest table is then the day on show and the bound day) or the text to show. A station that
// stops sending is given up on by the connection's receive limits (CNetSocket::SetReceiveLimits),
// which the caller sets; the load then ends with the text of the receive that failed.
std::string LoadOpeningData(MarketStore& store, CMsgSocket& link, const OpeningSession& session,
                            ProgressSink& progress);

// The station's data port and the proxy settings to reach it.
struct DataPortTarget {
  std::string host;
  int port = 0;
  int proxyKind = kProxyNone;
  std::string proxyHost;
  int proxyPort = 0;
  std::string proxyUser;
  std::string proxyPassword;
  // The connection's receive bounds (CNetSocket::SetReceiveLimits).
  int receiveIdleMs = CNetSocket::kDefaultReceiveIdleMs;
  int receiveMessageMs = CNetSocket::kDefaultReceiveMessageMs;
};

// What opening a new day asks of the windows.
class NewDayHooks {
 public:
  virtual ~NewDayHooks() = default;
  // Empties the warning window's list and the main window's time-and-sales list.
  virtual void ClearLiveLists() = 0;
  // The pause between two progress steps while the client waits its turn.
  virtual void Wait(int ms);
};

// Opens a new trading day: waits a random part of spreadMs (so that the station's clients do not
// all ask at once), connects a new connection to the station's data port and loads the opening
// data over it. Empty on success, else the text to show.
std::string OpenNewDay(MarketStore& store, int spreadMs, const DataPortTarget& target,
                       const OpeningSession& session, ProgressSink& progress, NewDayHooks& hooks);

// ---- Parts of the load, open for tests and fuzzing ---------------------------------------------

// The kind-3 request texts for a day: "code HH:MM:SS," for a code whose day list has records,
// "code," otherwise, split so that no text passes kMaxRequestText bytes. Only valid codes
// (IsValidCode) are added, so an entry is at most 18 bytes.
class RequestBuilder {
 public:
  void Add(const std::string& code, const CHqSeries* loaded);
  // The texts, in order; none when no code was added.
  const std::vector<std::string>& Texts() const { return texts_; }

 private:
  std::vector<std::string> texts_;
};

// One entry of a request text as the station reads it: the code, and the time of day (seconds
// since midnight) of the client's last record when it has one.
struct RequestEntry {
  std::string code;
  bool hasTime = false;
  int seconds = 0;
};
// The entries of a request text; malformed entries (no valid code, a time that is not HH:MM:SS)
// are left out.
std::vector<RequestEntry> ParseRequestText(const std::string& text);

// Applies one result-0 message of a day's reply: a whole day list (count -1) or count records for
// an existing day list, read from in. Records for a code the table does not have are read and
// dropped so that the stream stays in step. Day lists that change are written below dayFolder
// (nothing is written when it is empty). downloaded receives a whole day list that arrived.
// False when the stream can no longer be trusted (a bad count, a count of records, in the message
// or in a day list's header, above kMaxDayRecords, which is refused before anything is read, a
// day list or record cut short): the load then ends with an error, and a whole day list cut short
// is neither added nor written.
bool ApplyDayMessage(CHqData& table, const CHqData* prevTable, const std::string& dayFolder,
                     const CNetMsg& msg, ByteReader& in, CHqSeries** downloaded);

// The five per-connection values of a reply field ("C1 M1 C2 M2 C0", decimal, 0 to 255); false
// (values unchanged) unless the field holds exactly five of them.
bool ParseConnectionConstants(const std::string& field, std::uint8_t out[5]);

}  // namespace kv
