// A link whose chunks the test chooses: every Send is kept as one chunk, every Receive hands out
// the next scripted chunk (cut to the reader's capacity, the rest kept for the next read, as a
// stream socket does). An empty script reads as a closed peer.
#pragma once

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "net/CommFile.h"

namespace kv::test {

class ScriptedLink : public CommLink {
 public:
  int Send(const void* data, int len) override {
    if (failSends) return -1;
    sent.emplace_back(static_cast<const char*>(data), static_cast<std::size_t>(len));
    return len;
  }

  int Receive(void* buffer, int capacity) override {
    ++receives;
    if (incoming.empty()) return -1;
    std::string& chunk = incoming.front();
    const std::size_t n = std::min(chunk.size(), static_cast<std::size_t>(capacity));
    std::memcpy(buffer, chunk.data(), n);
    if (datagrams || n == chunk.size()) {
      incoming.pop_front();  // a datagram's rest beyond the capacity is lost
    } else {
      chunk.erase(0, n);
    }
    return static_cast<int>(n);
  }

  // Everything sent so far, as one byte string.
  std::string SentBytes() const {
    std::string all;
    for (const auto& s : sent) all += s;
    return all;
  }

  // Queues bytes cut at the given chunk sizes; what is left after them is one more chunk.
  void Deliver(const std::string& bytes, const std::vector<std::size_t>& sizes = {}) {
    std::size_t pos = 0;
    for (std::size_t size : sizes) {
      if (pos >= bytes.size()) break;
      incoming.push_back(bytes.substr(pos, size));
      pos += size;
    }
    if (pos < bytes.size()) incoming.push_back(bytes.substr(pos));
  }

  std::vector<std::string> sent;
  std::deque<std::string> incoming;
  bool failSends = false;
  bool datagrams = false;
  int receives = 0;
};

}  // namespace kv::test
