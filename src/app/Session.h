// What start-up fills for the whole process and the rest of the client reads: where the program
// lives, what to do when it ends, the login settings, the two connections of start-up, the
// server's settings from the version check and the handshake, the account and the chosen quote
// station, the hints, and the market data store. The application object owns one.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/LoginSettings.h"
#include "market/HqData.h"
#include "net/MsgSocket.h"
#include "net/ServerFields.h"
#include "base/StrList.h"

namespace kv {

struct AppPaths {
  std::string folder;   // the program's folder, with its trailing separator
  std::string updater;  // folder + "upd.exe"
  std::string exePath;  // the executable's file name, as handed to the updater

  std::string File(const std::string& relative) const { return folder + relative; }
};

// Set by any part of the client before the process ends. At the end the command runs; only when
// there is none is the message shown.
struct ExitActions {
  std::string command;
  std::string message;
  // Quit with a message: the updater shows it after the client has gone. The message is kept as
  // well, to be shown by the client itself if the updater cannot be started.
  void QuitWithMessage(const AppPaths& paths, const std::string& text);
};

// The bulletin shown in the login, station and update windows, and its font.
struct Bulletin {
  int height = -12;
  int width = 0;
  int weight = 100;
  bool italic = false;
  bool underline = false;
  std::string face;          // empty keeps the control's font
  bool hasColour = false;    // false: the skin's text colour
  std::uint32_t colour = 0;  // a Windows colour value (red in the low byte)
  std::string text;
};

// What the version check reply gives.
struct VersionInfo {
  std::string updateText1;  // the offer's text for wire::VersionCheck::kUpdateOffered
  std::string updateText2;  // the offer's text for any other nonzero result (a required update)
  Bulletin bulletin;
  std::array<std::string, wire::VersionCheck::kWindowTexts> windowTexts;
  int windowNumber = 0;
  int windowDelayMs = 0;
  std::string afterUpdateText;  // shown when an update is offered to an updated client
};

// What the update window is handed.
struct UpdateOffer {
  std::string text;
  std::array<std::string, wire::VersionCheck::kWindowTexts> texts;
  int number = 0;
  int delayMs = 0;
  bool required = false;
};

// What the handshake reply gives.
struct HandshakeSettings {
  // In the order of wire::Handshake::WebPage. Only http:// and https:// addresses are kept; any
  // other entry is empty.
  std::array<std::string, wire::Handshake::kWebPageCount> webPages;
  // The support mail address (opened as "mailto:" + address); empty unless it is a plain address.
  std::string mailAddress;
  int loginKeepAliveSec = 60;
  int pushKeepAliveSec = 60;
  int pushSilenceSec = 180;
  std::string loginTitle;
  std::string stationTitle;
  std::string mainTitle;
  std::string loginNotice;
  std::vector<std::string> texts;  // reply fields from wire::Handshake::kFirstText on, in order

  // The text of a reply field from wire::Handshake::kFirstText on; empty when the reply had no
  // such field.
  const std::string& Text(int field) const;
};

// A quote station of the login reply.
struct StationEntry {
  static constexpr int kUnmeasuredDelay = 8000;
  int load = 0;
  std::string name;
  std::string host;
  int port = 0;
  int delay = kUnmeasuredDelay;  // not measured: stays at its first value
};

// What the login reply gives.
struct LoginValues {
  std::string displayName;
  double realNumber = 0;        // the login value, sent back in the opening-data request
  long long sessionTicket = 0;  // sent back in the station login
  int maxStationLoad = 0;
  std::vector<StationEntry> stations;
  bool skipStationPage = false;  // the login dialog's skip option when the user logged in
};

struct ClientSession {
  ClientSession() = default;
  ClientSession(const ClientSession&) = delete;
  ClientSession& operator=(const ClientSession&) = delete;

  AppPaths paths;
  ExitActions exit;
  bool startedByUpdater = false;  // "/UP" was the first argument
  LoginSettings settings;

  CMsgSocket loginLink;    // the login server, from the first connect until the hints
  CMsgSocket stationLink;  // the chosen station's data port, from the choice to the station login
  std::uint32_t lastKeepAliveMs = 0;  // of the login connection

  VersionInfo version;
  HandshakeSettings handshake;
  LoginValues account;
  bool stationChosen = false;
  StationEntry chosenStation;

  CStrList hints;          // lines of ini\hint.cfg, newest first
  bool newHints = false;   // the hint exchange brought new lines
  std::uint16_t loginNumber = 0;
  std::string pushPort;
  std::string mainTitle;

  MarketStore store;
};

}  // namespace kv
