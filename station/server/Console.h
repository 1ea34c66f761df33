// The station's terminal: command lines from standard input, and the stop signals.
#pragma once

#include <string>

namespace kv::station {

// SIGINT and SIGTERM ask the station to stop (StopSignalled turns true); SIGPIPE is ignored.
void InstallStopSignals();
bool StopSignalled();

// Lines from standard input, read without blocking longer than asked.
class ConsoleInput {
 public:
  enum class Read { kLine, kTimeout, kEnd };
  // A line (without its end), a timeout, or the end of the input (it stays ended).
  Read ReadLine(std::string& line, int timeoutMs);

  static constexpr std::size_t kMaxLine = 4096;

 private:
  std::string pending_;
  bool ended_ = false;
};

}  // namespace kv::station
