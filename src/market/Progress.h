// The loading progress window as the portable code sees it: long loads (opening data, a new
// trading day, recomputing every indicator) report through this, and the Win32 progress dialog
// implements it. Tests and the station use NullProgress or a recording fake.
#pragma once

#include <string>

namespace kv {

class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  // Bar range 0 to n.
  virtual void SetRange(int n) = 0;
  // Shows the text (showing the window when it is hidden) and moves the bar to pos.
  virtual void SetText(const std::string& text, int pos) = 0;
  virtual void SetPos(int pos) = 0;
  virtual void Hide() = 0;
};

class NullProgress : public ProgressSink {
 public:
  void SetRange(int) override {}
  void SetText(const std::string&, int) override {}
  void SetPos(int) override {}
  void Hide() override {}
};

}  // namespace kv
