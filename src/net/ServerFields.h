// Where everything sits in the exchanges with the service's servers: the kind of each message, the
// index of each field of a request and of its reply, the results a reply carries, and the parts of
// the fields that hold a list. The client and kvex-station both build and read their messages
// through these names, so that a field moves in one place and both ends follow it.
//
// A field that holds a list is cut with CStrList::Split: a run of separators counts as one and
// leading and trailing separators are ignored, so no part is ever empty. A sender therefore puts
// no empty part into a list, and a reader that finds fewer parts than a layout names cannot tell
// which one is missing.
#pragma once

#include <cstdint>

namespace kv::wire {

// The client's single-instance guard. Its name doubles as the first field of the version check,
// by which the login server tells this client from anything else that connects.
inline constexpr char kClientMutexName[] = "kvex client mutex";

// Results every reply may carry: 0 is success; a request that the server does not take is
// answered with the result a new record holds.
constexpr std::uint8_t kSuccess = 0;
constexpr std::uint8_t kNotTaken = 255;

// The keep-alive of the login connection and of a data connection, and the push port's link
// test: no fields, any reply.
constexpr std::uint8_t kKeepAliveKind = 255;

// Separators of the lists inside a field.
constexpr char kListSeparator = ',';
constexpr char kBulletinSeparator = '`';
constexpr char kValueSeparator = ' ';  // the five per-connection values C1 M1 C2 M2 C0

// ---- Login server ----------------------------------------------------------------------------

struct VersionCheck {
  static constexpr std::uint8_t kKind = 2;
  enum Request : int {
    kClientMutex = 0,  // kClientMutexName
    kVersionText = 1,
    kCheckNumber = 3,  // VersionCheckNumber of the version text, decimal
    kRequestFields = 4,
  };
  enum Reply : int {
    kOfferText = 0,          // the update window's text for kUpdateOffered
    kRequiredText = 1,       // the update window's text for any other nonzero result
    kBulletin = 2,           // BulletinPart, separated by kBulletinSeparator
    kUpdateWindow = 3,       // UpdateWindowPart, separated by kListSeparator
    kWindowDelay = 4,        // milliseconds, decimal
    kAfterUpdateText = 5,    // shown when a client just updated is offered an update again
    kConnectionValues = 15,  // five decimals separated by kValueSeparator, from the next frame on
  };
  enum Result : int { kCurrent = 0, kUpdateOffered = 1, kUpdateRequired = 2 };
  enum BulletinPart : int {
    kFontHeight,
    kFontWidth,
    kFontWeight,
    kItalic,
    kUnderline,
    kFaceName,
    kTextColour,  // a Windows colour value, decimal
    kBulletinText,
    kBulletinParts,
  };
  enum UpdateWindowPart : int {
    kWindowTexts = 5,   // parts 0 to 4
    kWindowNumber = 5,  // decimal
    kUpdateWindowParts = 6,
  };
};

struct Handshake {
  static constexpr std::uint8_t kKind = 5;
  enum Request : int {
    kClientToken = 0,
    kRequestFields = 2,
  };
  enum Reply : int {
    kWebPages = 0,  // WebPage, separated by kListSeparator
    kMailAddress = 2,
    kAnswerToken = 7,
    kLoginKeepAlive = 8,     // seconds
    kPushKeepAlive = 9,      // seconds
    kPushSilenceLimit = 10,  // seconds
    kTitles = 12,            // Title, separated by kListSeparator
    kLoginNotice = 13,
    kFirstText = 20,  // texts from here on, in order
    kAccountLengthText = 20,
    kPasswordLengthText = 21,
  };
  enum Result : int { kAccepted = 0, kTokenRefused = 1 };
  enum WebPage : int {
    kHomePage = 0,
    kHelpPage = 1,     // the instructions and the online help of the main window's menu
    kNoticePage = 2,
    kServicePage = 3,  // the customer-service contact
    kBulletinPage = 5,
    kWebPageCount = 6,
  };
  enum Title : int { kLoginTitle, kStationTitle, kMainTitle, kTitleCount };
};

struct AccountLogin {
  static constexpr std::uint8_t kKind = 6;
  enum Request : int {
    kAccount = 2,
    kPassword = 3,
    kRequestFields = 4,
  };
  enum Reply : int {
    kDisplayName = 1,
    kLoginValue = 2,     // a real number, sent back in the opening-data request
    kSessionTicket = 5,  // decimal, sent back in the station login
    kMaxStationLoad = 8,
    kFirstStation = 12,  // one StationPart list per field from here on
  };
  // Every refusal carries a text; the client then selects the account text (kBadAccount), empties
  // the password (kBadPassword) or only shows the text (kRefused).
  enum Result : int { kLoggedIn = 0, kBadAccount = 1, kBadPassword = 2, kRefused = 3 };
  enum StationPart : int {
    kStationLoad,  // decimal
    kStationName,
    kStationAddress,
    kStationPort,  // decimal
    kStationParts,
  };
};

struct CodeList {
  static constexpr std::uint8_t kKind = 15;
  enum Request : int { kRequestFields = 4 };
  enum Reply : int {
    kCodes = 3,  // separated by kListSeparator; the catalogue follows in the same frame
  };
};

struct HintExchange {
  static constexpr std::uint8_t kKind = 16;
  enum Request : int {
    kStationName = 1,
    kNewestHint = 3,
    kRequestFields = 4,
  };
  enum Reply : int {
    kLoginNumber = 3,  // decimal, kept as 16 bits
    kFirstHint = 4,    // one new hint line per field from here on, newest first
  };
};

// ---- A quote station's data port ---------------------------------------------------------------

struct OpeningRequest {
  static constexpr std::uint8_t kKind = 2;
  enum Request : int {
    kDisplayName = 0,
    kLoginValue = 2,  // AccountLogin::kLoginValue, formatted "%.5f"
    kRequestFields = 4,
  };
  enum Reply : int {
    kDays = 1,              // dates separated by kListSeparator, oldest first
    kConnectionValues = 3,  // as VersionCheck::kConnectionValues
  };
};

// The request names the codes of one day; the reply is a run of records in one frame, each with
// result kMoreData, followed by what it announces, and ends with a record of another result.
struct DayData {
  static constexpr std::uint8_t kKind = 3;
  enum Request : int {
    kDate = 0,
    kCodes = 2,  // "code HH:MM:SS" or "code", each followed by kListSeparator
    kRequestFields = 4,
  };
  enum Reply : int {
    kCode = 0,
    kCount = 2,  // records that follow, decimal; kWholeDayList: a whole day list follows
  };
  enum Result : int {
    kMoreData = 0,
    kDayOpen = 1,    // the end: the day goes on
    kDayClosed = 2,  // the end: the day is over, the client marks it closed
  };
  static constexpr int kWholeDayList = -1;
};

struct StationLogin {
  static constexpr std::uint8_t kKind = 4;
  enum Request : int {
    kSessionTicket = 0,  // AccountLogin::kSessionTicket
    kLoginNumber = 1,    // HintExchange::kLoginNumber
    kRequestFields = 2,
  };
  enum Reply : int { kPushPort = 1 };
};

// ---- A quote station's push port -----------------------------------------------------------------

// Client to station: online, keep-alive and offline; never answered.
struct PushNotice {
  static constexpr std::uint8_t kKind = 101;
  enum Request : int {
    kLoginNumber = 0,  // decimal
    kMode = 1,         // Mode, decimal
    kRequestFields = 2,
  };
  enum Mode : int { kOffline = 0, kOnline = 1 };
};

// The station sends the client away.
struct PushSentAway {
  static constexpr std::uint8_t kKind = 97;  // 'a'
  enum Field : int { kNoticeCode = 0 };
  enum Code : int {
    kStationClosed = 0,
    kLoggedInElsewhere = 1,
    kStationFault = 2,
    kConnectionLost = 3,
  };
};

// A new trading day begins.
struct PushNewDay {
  static constexpr std::uint8_t kKind = 99;  // 'c'
  enum Field : int {
    kDate = 0,
    kSpreadMs = 1,  // decimal
  };
};

// Quote records; the frame goes on with one record per key, in key order.
struct PushQuotes {
  static constexpr std::uint8_t kKind = 100;  // 'd'
  enum Field : int {
    kDate = 0,
    kKeys = 1,  // two bytes per updated warrant
  };
};

struct PushLinkTest {
  static constexpr std::uint8_t kKind = kKeepAliveKind;
};

}  // namespace kv::wire
