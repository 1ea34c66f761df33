// FindTraderWindow over a desktop of 300 top-level windows: the matching rules themselves (title
// cut, GBK-aware search, backslash and owner checks, the numbered choice), with the window system's
// answers held in memory. Three broker windows sit near the bottom of the Z order, where a walk from
// the top finds them last; every other window has a title of its own.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "trade/OrderReplay.h"

namespace {

constexpr int kWindows = 300;

class MemoryDesktop : public kv::TraderDesktop {
 public:
  MemoryDesktop() {
    for (int i = 0; i < kWindows; ++i) {
      Window w;
      w.title = i % 3 == 0   ? ""
                : i % 3 == 1 ? "记事本 - 文档" + std::to_string(i) + ".txt"
                             : "岚翎权证 行情列表 " + std::to_string(i);
      windows_.push_back(w);
    }
    windows_[kWindows - 10].title = "模拟网上交易A";
    windows_[kWindows - 6].title = "模拟网上交易B 账户二";
    windows_[kWindows - 2].title = "网上交易";
    windows_[kWindows - 4].title = "C:\\网上交易\\说明.txt";
  }

  std::vector<kv::WindowId> TopLevelWindows() override {
    std::vector<kv::WindowId> ids;
    for (int i = 0; i < kWindows; ++i) ids.push_back(static_cast<kv::WindowId>(i + 1));
    return ids;
  }
  std::string Title(kv::WindowId w) override { return windows_[w - 1].title; }
  std::string ClassName(kv::WindowId) override { return "Form"; }
  kv::WindowId Parent(kv::WindowId) override { return 0; }
  kv::WindowId Owner(kv::WindowId) override { return 0; }
  bool Exists(kv::WindowId) override { return true; }
  bool Visible(kv::WindowId) override { return true; }
  bool Minimised(kv::WindowId) override { return false; }
  std::uint32_t ProcessOf(kv::WindowId w) override { return static_cast<std::uint32_t>(w); }
  kv::WindowId Foreground() override { return 1; }
  kv::WindowId WindowAtClientPoint(kv::WindowId w, int, int) override { return w; }
  void Restore(kv::WindowId) override {}
  void SendRestoreCommand(kv::WindowId) override {}
  void RequestClose(kv::WindowId) override {}
  void BringToFront(kv::WindowId) override {}
  void KeyDown(int) override {}
  void KeyUp(int) override {}
  void ClickAt(kv::WindowId, int, int) override {}
  void Sleep(int) override {}

 private:
  struct Window {
    std::string title;
  };
  std::vector<Window> windows_;
};

void FindTrader(benchmark::State& state, const char* setting, int expected) {
  MemoryDesktop desktop;
  for (auto _ : state) {
    const kv::TraderWindowFind found = kv::FindTraderWindow(desktop, setting);
    if (found.result != expected) state.SkipWithError("unexpected result");
    benchmark::DoNotOptimize(found.window);
  }
  state.SetItemsProcessed(state.iterations() * kWindows);
}

void BM_FindTraderExactTitle(benchmark::State& state) { FindTrader(state, "网上交易", 0); }
void BM_FindTraderNumbered(benchmark::State& state) { FindTrader(state, "网上交易#2", 0); }
void BM_FindTraderConflict(benchmark::State& state) { FindTrader(state, "模拟网上", 1); }
void BM_FindTraderNoMatch(benchmark::State& state) { FindTrader(state, "证券交易终端", -1); }

BENCHMARK(BM_FindTraderExactTitle);
BENCHMARK(BM_FindTraderNumbered);
BENCHMARK(BM_FindTraderConflict);
BENCHMARK(BM_FindTraderNoMatch);

}  // namespace
