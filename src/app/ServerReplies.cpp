/*
 * Turns the fields of the version check, handshake and login replies into session values. A field
 * that is missing or fails parsing falls back in one of two ways. SetInterval and ApplyBulletin
 * keep the value that was there, while the other fields are reset to 0 or empty first. List fields
 * go through SplitList, and IsWebAddress and IsMailAddress decide which addresses are kept.
 */
#include "app/ServerReplies.h"

#include <limits>

#include "base/Number.h"
#include "base/StrList.h"
#include "feed/OpeningData.h"
#include "net/NetMsg.h"
#include "net/ServerFields.h"

namespace kv {

namespace {

using wire::AccountLogin;
using wire::Handshake;
using wire::VersionCheck;

// An interval in seconds is kept only when it makes sense as one (a day at most).
constexpr int kMaxIntervalSec = 86400;
// The login value goes back formatted "%.5f"; beyond this it would be no value a server hands out.
constexpr double kMaxLoginValue = 1e15;
// The largest three-byte colour value; any number above it counts as no colour.
constexpr int kMaxColour = 0xFFFFFF;

constexpr int kIntMin = std::numeric_limits<int>::min();
constexpr int kIntMax = std::numeric_limits<int>::max();

// The list of a field, split as every list of the exchanges is; false when it has fewer than
// minParts parts.
bool SplitList(const std::string& field, char separator, int minParts, CStrList& parts) {
  parts.Split(field, separator);
  return parts.Count() >= minParts;
}

void SetInterval(const std::string& text, int& field) {
  int v;
  // A text that is no number, or lies outside 1..86400, leaves field as it was, e.g. "0" keeps a
  // keep-alive at 60 by default.
  if (ParseDecimal(text, 1, kMaxIntervalSec, v)) field = v;
}

bool IsAsciiAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// The bulletin and its font, all or nothing: a part that is missing or a number that is none
// leaves b as it was. A colour number outside the colour values keeps the skin's colour.
void ApplyBulletin(const std::string& field, Bulletin& b) {
  CStrList parts;
  if (!SplitList(field, wire::kBulletinSeparator, VersionCheck::kBulletinParts, parts)) return;
  // Parsed into a copy, so b changes only after every number has passed.
  Bulletin read;
  int italic = 0, underline = 0;
  long long colour = 0;
  if (!ParseDecimal(parts.Get(VersionCheck::kFontHeight), kIntMin, kIntMax, read.height) ||
      !ParseDecimal(parts.Get(VersionCheck::kFontWidth), kIntMin, kIntMax, read.width) ||
      !ParseDecimal(parts.Get(VersionCheck::kFontWeight), kIntMin, kIntMax, read.weight) ||
      !ParseDecimal(parts.Get(VersionCheck::kItalic), kIntMin, kIntMax, italic) ||
      !ParseDecimal(parts.Get(VersionCheck::kUnderline), kIntMin, kIntMax, underline) ||
      !ParseDecimal(parts.Get(VersionCheck::kTextColour), std::numeric_limits<long long>::min(),
                    std::numeric_limits<long long>::max(), colour))
    return;
  read.italic = italic != 0;
  read.underline = underline != 0;
  read.face = parts.Get(VersionCheck::kFaceName);
  // A negative number or one above 0xFFFFFF, e.g. -1, gives hasColour false and colour 0.
  read.hasColour = colour >= 0 && colour <= kMaxColour;
  read.colour = read.hasColour ? static_cast<std::uint32_t>(colour) : 0;
  read.text = parts.Get(VersionCheck::kBulletinText);
  b = read;
}

// The update window's five texts and its number, all or nothing.
void ApplyUpdateWindow(const std::string& field, VersionInfo& version) {
  // Cleared first, so a refused list leaves empty texts and number 0 rather than the previous
  // reply's.
  version.windowTexts = {};
  version.windowNumber = 0;
  CStrList parts;
  int number = 0;
  if (!SplitList(field, wire::kListSeparator, VersionCheck::kUpdateWindowParts, parts) ||
      !ParseDecimal(parts.Get(VersionCheck::kWindowNumber), kIntMin, kIntMax, number))
    return;
  // The texts are parts 0 up to windowTexts.size() - 1; the number is read from its own index.
  for (std::size_t i = 0; i < version.windowTexts.size(); ++i)
    version.windowTexts[i] = parts.Get(static_cast<int>(i));
  version.windowNumber = number;
}

}  // namespace

bool IsWebAddress(const std::string& text) {
  std::size_t hostStart;
  if (StartsWithNoCase(text, "http://")) {
    hostStart = 7;
  } else if (StartsWithNoCase(text, "https://")) {
    hostStart = 8;
  } else {
    return false;
  }
  if (text.size() <= hostStart || text.size() > 2048) return false;
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    // Every byte is checked, the scheme included; bytes up to 0x20 cover space and the control
    // characters.
    if (b <= 0x20 || b == 0x7F || c == '"') return false;
  }
  return true;
}

bool IsMailAddress(const std::string& text) {
  const std::size_t at = text.find('@');
  // find takes the first '@', so a second '@' fails the domain loop below, which allows only
  // letters, digits, '.' and '-'.
  if (at == std::string::npos || at == 0 || at + 1 >= text.size() || text.size() > 254) return false;
  for (std::size_t i = 0; i < at; ++i) {
    const char c = text[i];
    if (!IsAsciiAlnum(c) && c != '.' && c != '_' && c != '-' && c != '+') return false;
  }
  for (std::size_t i = at + 1; i < text.size(); ++i) {
    const char c = text[i];
    if (!IsAsciiAlnum(c) && c != '.' && c != '-') return false;
  }
  return text[at + 1] != '.' && text.back() != '.';
}

void ApplyVersionReply(const CNetMsg& reply, VersionInfo& version, CMsgSocket* link) {
  version.updateText1 = reply.Get(VersionCheck::kOfferText);
  version.updateText2 = reply.Get(VersionCheck::kRequiredText);
  ApplyBulletin(reply.Get(VersionCheck::kBulletin), version.bulletin);
  ApplyUpdateWindow(reply.Get(VersionCheck::kUpdateWindow), version);
  // Reset before parsing, so a missing or negative delay gives 0.
  version.windowDelayMs = 0;
  ParseDecimal(reply.Get(VersionCheck::kWindowDelay), 0, kIntMax, version.windowDelayMs);
  version.afterUpdateText = reply.Get(VersionCheck::kAfterUpdateText);

  std::uint8_t c[5];
  // The link keeps its constants unless a link is given and ParseConnectionConstants fills all
  // five.
  if (link && ParseConnectionConstants(reply.Get(VersionCheck::kConnectionValues), c))
    link->SetConnectionConstants(c[0], c[1], c[2], c[3], c[4]);
}

UpdateOffer MakeUpdateOffer(const VersionInfo& version, int result) {
  UpdateOffer offer;
  // updateText1 goes only with kUpdateOffered; every other result takes updateText2.
  offer.text = result == VersionCheck::kUpdateOffered ? version.updateText1 : version.updateText2;
  offer.texts = version.windowTexts;
  offer.number = version.windowNumber;
  offer.delayMs = version.windowDelayMs;
  offer.required = result == VersionCheck::kUpdateRequired;
  return offer;
}

void ApplyHandshakeReply(const CNetMsg& reply, HandshakeSettings& hs) {
  CStrList pages;
  // When the list is short, allPages is false and every page is blanked, not only the missing
  // ones, because the remaining parts would sit shifted.
  const bool allPages = SplitList(reply.Get(Handshake::kWebPages), wire::kListSeparator, Handshake::kWebPageCount, pages);
  for (int i = 0; i < Handshake::kWebPageCount; ++i) {
    const std::string& page = pages.Get(i);
    hs.webPages[static_cast<std::size_t>(i)] = allPages && IsWebAddress(page) ? page : std::string();
  }
  const std::string& mail = reply.Get(Handshake::kMailAddress);
  hs.mailAddress = IsMailAddress(mail) ? mail : std::string();

  SetInterval(reply.Get(Handshake::kLoginKeepAlive), hs.loginKeepAliveSec);
  SetInterval(reply.Get(Handshake::kPushKeepAlive), hs.pushKeepAliveSec);
  SetInterval(reply.Get(Handshake::kPushSilenceLimit), hs.pushSilenceSec);

  CStrList titles;
  // After Clear, each title read below comes back empty.
  if (!SplitList(reply.Get(Handshake::kTitles), wire::kListSeparator, Handshake::kTitleCount, titles)) titles.Clear();
  hs.loginTitle = titles.Get(Handshake::kLoginTitle);
  hs.stationTitle = titles.Get(Handshake::kStationTitle);
  hs.mainTitle = titles.Get(Handshake::kMainTitle);
  hs.loginNotice = reply.Get(Handshake::kLoginNotice);

  hs.texts.clear();
  // texts[0] holds field kFirstText, which Text() undoes by subtracting kFirstText.
  for (int i = Handshake::kFirstText; i < reply.Count(); ++i) hs.texts.push_back(reply.Get(i));
}

const std::string& HandshakeSettings::Text(int field) const {
  static const std::string kNone;
  // e.g. field kFirstText + 2 maps to texts[2]; a field below kFirstText or past the stored ones
  // returns the static empty string, whose reference stays valid.
  const int i = field - Handshake::kFirstText;
  return i >= 0 && i < static_cast<int>(texts.size()) ? texts[static_cast<std::size_t>(i)] : kNone;
}

bool ParseStationEntry(const std::string& field, StationEntry& entry) {
  CStrList parts;
  parts.Split(field, wire::kListSeparator);
  // The count must match exactly, so extra parts refuse a station here, unlike the other lists.
  if (parts.Count() != AccountLogin::kStationParts) return false;
  StationEntry e;
  if (!ParseDecimal(parts.Get(AccountLogin::kStationLoad), kIntMin, kIntMax, e.load) ||
      !ParseDecimal(parts.Get(AccountLogin::kStationPort), 1, 65535, e.port))
    return false;
  e.name = parts.Get(AccountLogin::kStationName);
  e.host = parts.Get(AccountLogin::kStationAddress);
  // entry is written only after both numbers pass.
  entry = e;
  return true;
}

void ApplyLoginReply(const CNetMsg& reply, LoginValues& values) {
  values.displayName = reply.Get(AccountLogin::kDisplayName);
  // Each value is zeroed before parsing, so a missing or out-of-range field leaves 0 rather than
  // the previous login's value.
  values.realNumber = 0;
  ParseReal(reply.Get(AccountLogin::kLoginValue), -kMaxLoginValue, kMaxLoginValue, values.realNumber);
  values.sessionTicket = 0;
  ParseDecimal(reply.Get(AccountLogin::kSessionTicket), std::numeric_limits<long long>::min(),
               std::numeric_limits<long long>::max(), values.sessionTicket);
  values.maxStationLoad = 0;
  ParseDecimal(reply.Get(AccountLogin::kMaxStationLoad), kIntMin, kIntMax, values.maxStationLoad);
  values.stations.clear();
  // A field that fails ParseStationEntry is skipped; the remaining stations keep reply order.
  for (int i = AccountLogin::kFirstStation; i < reply.Count(); ++i) {
    StationEntry e;
    if (ParseStationEntry(reply.Get(i), e)) values.stations.push_back(e);
  }
}

}  // namespace kv
