/*
 * Gives the station's loop console lines and a stop flag. The signal handlers only set an atomic
 * flag for the loop to poll. ReadLine keeps unread bytes across calls and splits them at newlines,
 * so a caller can look at StopSignalled after each timeout.
 */
#include "server/Console.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace kv::station {

namespace {
std::atomic<bool> g_stop{false};  // set from a signal handler: the one process-wide flag it may touch

void OnStopSignal(int) { g_stop.store(true); }
}  // namespace

void InstallStopSignals() {
  struct sigaction sa {};
  // No SA_RESTART flag is set, so a poll blocked in ReadLine returns with EINTR on a stop signal.
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

bool StopSignalled() { return g_stop.load(); }

ConsoleInput::Read ConsoleInput::ReadLine(std::string& line, int timeoutMs) {
  for (;;) {
    const std::size_t eol = pending_.find('\n');
    if (eol != std::string::npos) {
      line = pending_.substr(0, eol);
      pending_.erase(0, eol + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return Read::kLine;
    }
    if (pending_.size() > kMaxLine) {  // a line without end: take what there is
      line.swap(pending_);
      pending_.clear();
      return Read::kLine;
    }
    if (ended_) {
      if (pending_.empty()) return Read::kEnd;
      line.swap(pending_);
      pending_.clear();
      return Read::kLine;
    }
    pollfd p{STDIN_FILENO, POLLIN, 0};
    const int rc = ::poll(&p, 1, timeoutMs);
    // An interrupted wait counts as a timeout. Any other poll or read failure ends the input, the
    // same as end of file.
    if (rc < 0 && errno == EINTR) return Read::kTimeout;
    if (rc == 0) return Read::kTimeout;
    char buf[512];
    const ssize_t n = rc < 0 ? -1 : ::read(STDIN_FILENO, buf, sizeof buf);
    if (n < 0 && errno == EINTR) return Read::kTimeout;
    if (n <= 0) {
      ended_ = true;
      continue;
    }
    pending_.append(buf, static_cast<std::size_t>(n));
  }
}

}  // namespace kv::station
