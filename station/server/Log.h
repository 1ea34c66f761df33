// The station's log: plain lines on standard output, one per event, each prefixed with the wall
// clock. Every thread logs through one object, so lines never interleave. Lines carry ASCII only:
// texts that come from a client or from the market (GBK) are logged in a printable form.
#pragma once

#include <functional>
#include <mutex>
#include <string>

namespace kv::station {

class StationLog {
 public:
  using Sink = std::function<void(const std::string& line)>;

  // Without a sink the lines go to standard output.
  explicit StationLog(Sink sink = {});

  void Line(const std::string& text);
  // printf-style with the station's own formats only; never pass outside text as the format.
  void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));

 private:
  std::mutex mutex_;
  Sink sink_;
};

// A text from outside fit for a log line: printable ASCII kept, every other byte as \xNN, cut to
// maxBytes of input.
std::string Printable(const std::string& text, std::size_t maxBytes = 40);

}  // namespace kv::station
