// A desktop of made-up windows that records every input event and wait the replay makes, so a test
// reads the exact sequence of keys, clicks and pauses and where each would have landed.
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "trade/OrderReplay.h"

namespace kv::test {

struct FakeWindow {
  std::string title;
  std::string cls = "Form";
  WindowId parent = 0;
  WindowId owner = 0;
  bool visible = true;
  bool minimised = false;
  std::uint32_t process = 100;
  bool closesOnRequest = true;
};

class FakeDesktop : public TraderDesktop {
 public:
  // Adds a window below the others in Z order (the first added is the top); its id is 1, 2, ...
  // unless given.
  WindowId Add(FakeWindow w, WindowId id = 0) {
    if (id == 0) id = nextId_++;
    windows_[id] = std::move(w);
    z_.push_back(id);
    return id;
  }
  FakeWindow& At(WindowId id) { return windows_.at(id); }
  void Remove(WindowId id) {
    windows_.erase(id);
    z_.erase(std::remove(z_.begin(), z_.end(), id), z_.end());
    if (foreground_ == id) foreground_ = 0;
  }
  void SetForeground(WindowId id) { foreground_ = id; }

  std::vector<WindowId> TopLevelWindows() override { return z_; }
  std::string Title(WindowId w) override { return Has(w) ? windows_[w].title : ""; }
  std::string ClassName(WindowId w) override { return Has(w) ? windows_[w].cls : ""; }
  WindowId Parent(WindowId w) override { return Has(w) ? windows_[w].parent : 0; }
  WindowId Owner(WindowId w) override { return Has(w) ? windows_[w].owner : 0; }
  bool Exists(WindowId w) override { return Has(w); }
  bool Visible(WindowId w) override { return Has(w) && windows_[w].visible; }
  bool Minimised(WindowId w) override { return Has(w) && windows_[w].minimised; }
  std::uint32_t ProcessOf(WindowId w) override { return Has(w) ? windows_[w].process : 0; }
  WindowId Foreground() override { return foreground_; }
  WindowId WindowAtClientPoint(WindowId w, int x, int y) override {
    return coverAt ? coverAt(x, y) : (Has(w) ? w : 0);
  }

  void Restore(WindowId w) override {
    Log("restore " + std::to_string(w));
    if (Has(w)) windows_[w].minimised = false;
  }
  void SendRestoreCommand(WindowId w) override {
    Log("restore-command " + std::to_string(w));
    for (auto& [id, win] : windows_)
      if (win.owner == w) win.visible = true;
  }
  void RequestClose(WindowId w) override {
    Log("close " + std::to_string(w));
    if (Has(w) && windows_[w].closesOnRequest) Remove(w);
  }
  void BringToFront(WindowId w) override {
    Log("front " + std::to_string(w));
    if (!Has(w) || refuseFront) return;
    if (refuseFrontTimes > 0) {
      --refuseFrontTimes;
      return;
    }
    foreground_ = w;
    z_.erase(std::remove(z_.begin(), z_.end(), w), z_.end());
    z_.insert(z_.begin(), w);
  }
  void KeyDown(int vk) override { Input("down " + std::to_string(vk)); }
  void KeyUp(int vk) override {
    Input("up " + std::to_string(vk));
    // A pop-up that ignores close requests goes away on N.
    if (vk == kVkN && Has(foreground_) && windows_[foreground_].owner != 0) Remove(foreground_);
  }
  void ClickAt(WindowId w, int x, int y) override {
    Input("click " + std::to_string(x) + "," + std::to_string(y));
  }
  void Sleep(int ms) override {
    Log("sleep " + std::to_string(ms));
    waited += ms;
    if (onSleep) onSleep(ms);
  }

  // Every call in order, and the input events alone, each tagged with the window in front.
  std::vector<std::string> calls;
  std::vector<std::string> inputs;
  // Input events that reached a window of another process than the one given.
  int StrayInputs(std::uint32_t process) const {
    int n = 0;
    for (std::uint32_t p : inputProcesses)
      if (p != process) ++n;
    return n;
  }
  std::vector<std::uint32_t> inputProcesses;
  int waited = 0;
  bool refuseFront = false;
  int refuseFrontTimes = 0;  // the next raises that fail, as a window slow to come forward
  std::function<void(int)> onSleep;
  std::function<void()> onInput;  // after each input event
  std::function<WindowId(int, int)> coverAt;

 private:
  bool Has(WindowId w) const { return windows_.count(w) != 0; }
  void Log(const std::string& s) { calls.push_back(s); }
  void Input(const std::string& s) {
    calls.push_back(s);
    inputs.push_back(s);
    inputProcesses.push_back(Has(foreground_) ? windows_[foreground_].process : 0);
    if (onInput) onInput();
  }

  std::map<WindowId, FakeWindow> windows_;
  std::vector<WindowId> z_;
  WindowId foreground_ = 0;
  WindowId nextId_ = 1;
};

}  // namespace kv::test
