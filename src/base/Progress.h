// The loading progress window as the portable code sees it: long loads (opening data, a new
// trading day, recomputing every indicator) report through this, and the Win32 progress dialog
// implements it. Tests and the station use NullProgress or a recording fake.
#pragma once

#include <string>

namespace kv {

class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  // Shows the text, showing the window when it is hidden.
  virtual void SetText(const std::string& text) = 0;
  // Bar range 0 to n.
  virtual void SetRange(int n) = 0;
  virtual void SetPos(int pos) = 0;
  virtual void Hide() {}
};

class NullProgress : public ProgressSink {
 public:
  void SetText(const std::string&) override {}
  void SetRange(int) override {}
  void SetPos(int) override {}
};

}  // namespace kv
