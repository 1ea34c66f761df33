#include "app/ServerReplies.h"

#include <cerrno>
#include <cstdlib>

#include "feed/OpeningData.h"
#include "net/NetMsg.h"
#include "base/StrList.h"

namespace kv {

namespace {

constexpr int kVersionFieldBulletin = 2;
constexpr int kVersionFieldWindow = 3;
constexpr int kVersionFieldDelay = 4;
constexpr int kVersionFieldAfterUpdate = 5;
constexpr int kVersionFieldConstants = 15;

constexpr int kHandshakeFieldPages = 0;
constexpr int kHandshakeFieldMail = 2;
constexpr int kHandshakeFieldLoginKeepAlive = 8;
constexpr int kHandshakeFieldPushKeepAlive = 9;
constexpr int kHandshakeFieldPushSilence = 10;
constexpr int kHandshakeFieldTitles = 12;
constexpr int kHandshakeFieldNotice = 13;

constexpr int kLoginFieldName = 1;
constexpr int kLoginFieldReal = 2;
constexpr int kLoginField5 = 5;
constexpr int kLoginFieldMaxLoad = 8;
constexpr int kLoginFieldFirstStation = 12;

// An interval in seconds is kept only when it makes sense as one (a day at most).
constexpr int kMaxIntervalSec = 86400;

void SetNumber(const std::string& text, int& field) {
  int v;
  if (ParseDecimal(text, v)) field = v;
}

void SetInterval(const std::string& text, int& field) {
  int v;
  if (ParseDecimal(text, v) && v > 0 && v <= kMaxIntervalSec) field = v;
}

bool IsAsciiAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

void ApplyBulletin(const std::string& field, Bulletin& b) {
  if (field.empty()) return;
  // height`width`weight`italic`underline`face`colour`text; the text keeps any further backquote.
  const std::vector<std::string> parts = SplitKeepingEmpty(field, '`', 8);
  auto part = [&](std::size_t i) -> const std::string& {
    static const std::string kNone;
    return i < parts.size() ? parts[i] : kNone;
  };
  SetNumber(part(0), b.height);
  SetNumber(part(1), b.width);
  SetNumber(part(2), b.weight);
  int flag;
  if (ParseDecimal(part(3), flag)) b.italic = flag != 0;
  if (ParseDecimal(part(4), flag)) b.underline = flag != 0;
  if (parts.size() > 5) b.face = part(5);
  long long colour;
  if (ParseDecimal64(part(6), colour) && colour >= 0 && colour <= 0xFFFFFF) {
    b.hasColour = true;
    b.colour = static_cast<std::uint32_t>(colour);
  }
  if (parts.size() > 7) b.text = part(7);
}

}  // namespace

std::vector<std::string> SplitKeepingEmpty(const std::string& text, char separator,
                                           std::size_t maxParts) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    if (maxParts > 0 && parts.size() + 1 == maxParts) {
      parts.push_back(text.substr(start));
      return parts;
    }
    const std::size_t end = text.find(separator, start);
    if (end == std::string::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

bool ParseDecimal64(const std::string& text, long long& out) {
  std::size_t i = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
  if (i == text.size() || text.size() - i > 18) return false;
  long long v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
  }
  out = text[0] == '-' ? -v : v;
  return true;
}

bool ParseDecimal(const std::string& text, int& out) {
  long long v;
  if (!ParseDecimal64(text, v) || v < -2147483648LL || v > 2147483647LL) return false;
  out = static_cast<int>(v);
  return true;
}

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
    if (b <= 0x20 || b == 0x7F || c == '"') return false;
  }
  return true;
}

bool IsMailAddress(const std::string& text) {
  const std::size_t at = text.find('@');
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
  version.updateText1 = reply.Get(0);
  version.updateText2 = reply.Get(1);
  ApplyBulletin(reply.Get(kVersionFieldBulletin), version.bulletin);

  const std::vector<std::string> window = SplitKeepingEmpty(reply.Get(kVersionFieldWindow), ',', 6);
  for (std::size_t i = 0; i < version.windowTexts.size(); ++i)
    version.windowTexts[i] = i < window.size() ? window[i] : std::string();
  version.windowNumber = 0;
  if (window.size() > 5) SetNumber(window[5], version.windowNumber);

  version.windowDelayMs = 0;
  SetNumber(reply.Get(kVersionFieldDelay), version.windowDelayMs);
  if (version.windowDelayMs < 0) version.windowDelayMs = 0;
  version.afterUpdateText = reply.Get(kVersionFieldAfterUpdate);

  std::uint8_t c[5];
  if (link && ParseConnectionConstants(reply.Get(kVersionFieldConstants), c))
    link->SetConnectionConstants(c[0], c[1], c[2], c[3], c[4]);
}

UpdateOffer MakeUpdateOffer(const VersionInfo& version, int result) {
  UpdateOffer offer;
  offer.text = result == 1 ? version.updateText1 : version.updateText2;
  offer.texts = version.windowTexts;
  offer.number = version.windowNumber;
  offer.delayMs = version.windowDelayMs;
  offer.required = result == 2;
  return offer;
}

void ApplyHandshakeReply(const CNetMsg& reply, HandshakeSettings& hs) {
  const std::vector<std::string> pages = SplitKeepingEmpty(reply.Get(kHandshakeFieldPages), ',');
  for (int i = 0; i < HandshakeSettings::kWebPages; ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    hs.webPages[k] = k < pages.size() && IsWebAddress(pages[k]) ? pages[k] : std::string();
  }
  const std::string& mail = reply.Get(kHandshakeFieldMail);
  hs.mailAddress = IsMailAddress(mail) ? mail : std::string();

  SetInterval(reply.Get(kHandshakeFieldLoginKeepAlive), hs.loginKeepAliveSec);
  SetInterval(reply.Get(kHandshakeFieldPushKeepAlive), hs.pushKeepAliveSec);
  SetInterval(reply.Get(kHandshakeFieldPushSilence), hs.pushSilenceSec);

  const std::vector<std::string> titles = SplitKeepingEmpty(reply.Get(kHandshakeFieldTitles), ',', 3);
  hs.loginTitle = titles.size() > 0 ? titles[0] : std::string();
  hs.stationTitle = titles.size() > 1 ? titles[1] : std::string();
  hs.mainTitle = titles.size() > 2 ? titles[2] : std::string();
  hs.loginNotice = reply.Get(kHandshakeFieldNotice);

  hs.texts.clear();
  for (int i = HandshakeSettings::kFirstText; i < reply.Count(); ++i) hs.texts.push_back(reply.Get(i));
}

const std::string& HandshakeSettings::Text(int field) const {
  static const std::string kNone;
  const int i = field - kFirstText;
  return i >= 0 && i < static_cast<int>(texts.size()) ? texts[static_cast<std::size_t>(i)] : kNone;
}

bool ParseStationEntry(const std::string& field, StationEntry& entry) {
  CStrList parts;
  parts.Split(field, ',');
  if (parts.Count() != 4) return false;
  StationEntry e;
  if (!ParseDecimal(parts.Get(0), e.load) || !ParseDecimal(parts.Get(3), e.port)) return false;
  if (e.port <= 0 || e.port > 65535) return false;
  e.name = parts.Get(1);
  e.host = parts.Get(2);
  entry = e;
  return true;
}

void ApplyLoginReply(const CNetMsg& reply, LoginValues& values) {
  values.displayName = reply.Get(kLoginFieldName);
  const std::string& real = reply.Get(kLoginFieldReal);
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(real.c_str(), &end);
  values.realNumber = (!real.empty() && end && *end == '\0' && errno == 0) ? v : 0.0;
  values.field5 = 0;
  ParseDecimal64(reply.Get(kLoginField5), values.field5);
  values.maxStationLoad = 0;
  SetNumber(reply.Get(kLoginFieldMaxLoad), values.maxStationLoad);
  values.stations.clear();
  for (int i = kLoginFieldFirstStation; i < reply.Count(); ++i) {
    StationEntry e;
    if (ParseStationEntry(reply.Get(i), e)) values.stations.push_back(e);
  }
}

}  // namespace kv
