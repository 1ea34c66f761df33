/*
 * Formats log lines with a local wall-clock stamp and writes them under one mutex, to the sink or
 * to standard output, flushing each line. Printable turns outside bytes into escaped ASCII.
 */
#include "server/Log.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>

namespace kv::station {

StationLog::StationLog(Sink sink) : sink_(std::move(sink)) {}

void StationLog::Line(const std::string& text) {
  // The stamp is made before the lock. It stays empty if localtime_r fails, and the line then
  // starts with a space.
  char stamp[16] = "";
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local)) std::strftime(stamp, sizeof stamp, "%H:%M:%S", &local);
  const std::string line = std::string(stamp) + " " + text;
  std::lock_guard<std::mutex> lock(mutex_);
  if (sink_) {
    sink_(line);
  } else {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }
}

void StationLog::Printf(const char* format, ...) {
  char buf[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  Line(buf);
}

std::string Printable(const std::string& text, std::size_t maxBytes) {
  std::string out;
  const std::size_t n = text.size() < maxBytes ? text.size() : maxBytes;
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Backslash is escaped too, so an escape in the output is never ambiguous; a tab, for example,
    // becomes \x09.
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  if (n < text.size()) out += "...";
  return out;
}

}  // namespace kv::station
