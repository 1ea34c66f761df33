// order_probe: enters one order into the broker's program through the client's own order entry
// (window finding, foreground checks, SendInput), for the order-entry tests. Prints the outcome as
// "key=value" lines (texts in GBK).
//
//   order_probe --title TEXT (--preset LABEL | --steps "key 112, delay 400, ...") [--side buy|sell]
//               [--code 580001] [--price 0.873] [--quantity 100] [--after] [--automatic]
//               [--confirm yes|no] [--orders N] [--folder DIR] [--cover]
//   order_probe --title TEXT --find-only N
//
// --cover puts a topmost window of the probe's own over the whole screen, as the client's quote list
// stays on top, and prints whether it is on top again after the order (cover_topmost).
// --find-only runs only the search of the broker's window, N times, and prints its mean time.
// --orders N enters the same order N times in a row. The audit line goes to DIR\db\orders.log
// (default: the current folder). The figures: waited_ms is what the replay waited on purpose (the
// fixed waits and the script's delays); overhead_ms is the rest of the time the order took.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "market/HqData.h"
#include "trade/win/BrokerOrderEntryWin.h"

namespace {

// The script in its text form, steps separated by commas.
bool ParseSteps(const std::string& text, kv::TradeScript& out) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    std::string one = text.substr(start, end - start);
    while (!one.empty() && one.front() == ' ') one.erase(0, 1);
    const kv::StepRead read = kv::ParseStep(one);
    if (!read.ok) {
      std::fprintf(stderr, "order_probe: bad step '%s'\n", one.c_str());
      return false;
    }
    out.push_back(read.step);
    start = end + 1;
  }
  return true;
}

double NowMs() {
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) * 1000.0 / static_cast<double>(f.QuadPart);
}

// The real desktop, with the time each kind of call takes: where an order's time goes.
class TimedDesktop : public kv::Win32Desktop {
 private:
  template <typename F>
  static auto Timed(double& total, F f) -> decltype(f()) {
    const double start = NowMs();
    auto r = f();
    total += NowMs() - start;
    return r;
  }

 public:
  double sleepMs = 0, inputMs = 0, frontMs = 0, findMs = 0;
  int queries = 0;
  std::size_t windows = 0;

  std::vector<kv::WindowId> TopLevelWindows() override {
    auto list = Timed(findMs, [&] { return Win32Desktop::TopLevelWindows(); });
    windows = list.size();
    return list;
  }
  std::string Title(kv::WindowId w) override {
    ++queries;
    return Timed(findMs, [&] { return Win32Desktop::Title(w); });
  }
  std::string ClassName(kv::WindowId w) override {
    ++queries;
    return Timed(findMs, [&] { return Win32Desktop::ClassName(w); });
  }
  void BringToFront(kv::WindowId w) override {
    Timed(frontMs, [&] { Win32Desktop::BringToFront(w); return 0; });
  }
  void KeyDown(int vk) override {
    Timed(inputMs, [&] { Win32Desktop::KeyDown(vk); return 0; });
  }
  void KeyUp(int vk) override {
    Timed(inputMs, [&] { Win32Desktop::KeyUp(vk); return 0; });
  }
  void Sleep(int ms) override {
    Timed(sleepMs, [&] { Win32Desktop::Sleep(ms); return 0; });
  }
};

}  // namespace

int main(int argc, char** argv) {
  kv::TradeSettings settings;
  std::string preset, steps, side = "buy", code = "580001", price = "0.873", quantity = "100", folder, confirm = "no";
  bool automatic = false;
  bool cover = false;
  int orders = 1;
  int findOnly = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool more = i + 1 < argc;
    if (a == "--title" && more) settings.title = argv[++i];
    else if (a == "--preset" && more) preset = argv[++i];
    else if (a == "--steps" && more) steps = argv[++i];
    else if (a == "--side" && more) side = argv[++i];
    else if (a == "--code" && more) code = argv[++i];
    else if (a == "--price" && more) price = argv[++i];
    else if (a == "--quantity" && more) quantity = argv[++i];
    else if (a == "--after") settings.runAfter = true;
    else if (a == "--automatic") automatic = true;
    else if (a == "--cover") cover = true;
    else if (a == "--confirm" && more) confirm = argv[++i];
    else if (a == "--orders" && more) orders = std::atoi(argv[++i]);
    else if (a == "--folder" && more) folder = argv[++i];
    else if (a == "--find-only" && more) findOnly = std::atoi(argv[++i]);
    else {
      std::fprintf(stderr, "order_probe: unknown argument %s\n", a.c_str());
      return 2;
    }
  }
  if (findOnly > 0) {
    kv::Win32Desktop desktop;
    const std::size_t windows = desktop.TopLevelWindows().size();
    int result = 0;
    const double start = NowMs();
    for (int n = 0; n < findOnly; ++n) result = kv::FindTraderWindow(desktop, settings.title).result;
    std::printf("windows=%d\nresult=%d\nfind_ms=%.3f\n", static_cast<int>(windows), result,
                (NowMs() - start) / findOnly);
    return 0;
  }
  if (!preset.empty()) {
    bool found = false;
    for (const kv::TradePreset& p : kv::TradePresets()) {
      if (preset != p.label) continue;
      settings.buy = p.buy;
      settings.sell = p.sell;
      found = true;
    }
    if (!found) {
      std::fprintf(stderr, "order_probe: no preset %s\n", preset.c_str());
      return 2;
    }
  } else if (!ParseSteps(steps, settings.buy)) {
    return 2;
  }
  if (steps.size()) settings.sell = settings.buy;
  if (!folder.empty() && folder.back() != '\\') folder += '\\';

  kv::CHqSeries warrant;
  warrant.SetCode("sh" + code);
  int asked = 0;
  TimedDesktop desktop;
  kv::OrderEntryHooks hooks;
  hooks.confirmBooking = [&](const std::string& question) {
    ++asked;
    return confirm == "yes";
  };
  hooks.now = kv::LocalTimeText;
  hooks.clientWindowsAside = kv::ClientWindowsAsideHook();
  HWND coverWindow = nullptr;
  if (cover) {
    coverWindow = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, "STATIC", "报价列表",
                                  WS_POPUP | WS_VISIBLE | WS_BORDER | SS_NOTIFY, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                                  GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  }
  kv::BrokerOrderEntry entry(settings, desktop, folder, hooks);
  for (int n = 0; n < orders; ++n) {
    kv::OrderRequest request;
    request.side = side == "sell" ? kv::OrderSide::kSell : kv::OrderSide::kBuy;
    request.automatic = automatic;
    request.warrant = &warrant;
    request.price = static_cast<float>(std::strtod(price.c_str(), nullptr));
    request.quantityText = quantity;
    desktop.sleepMs = desktop.inputMs = desktop.frontMs = desktop.findMs = 0;
    desktop.queries = 0;
    const double start = NowMs();
    const kv::OrderOutcome outcome = entry.Enter(request);
    const double elapsed = NowMs() - start;
    const kv::ReplayReport& r = entry.LastReplay();
    std::printf("order=%d\nresult=%d\nbook=%d\nasked=%d\nsteps=%d/%d\nwaited_ms=%d\nelapsed_ms=%.1f\noverhead_ms=%.1f\n"
                "windows=%d\ntitle_class_queries=%d\nslept_ms=%.1f\ninput_ms=%.1f\nfront_ms=%.1f\nwindow_queries_ms=%.1f\nmessage=%s\n",
                n + 1, static_cast<int>(outcome.result), outcome.book ? 1 : 0, asked, r.stepsRun, r.stepsTotal,
                r.waitedMs, elapsed, elapsed - r.waitedMs, static_cast<int>(desktop.windows), desktop.queries, desktop.sleepMs, desktop.inputMs, desktop.frontMs, desktop.findMs,
                outcome.message.c_str());
    if (coverWindow)
      std::printf("cover_topmost=%d\n", (GetWindowLongPtrA(coverWindow, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0 ? 1 : 0);
    std::fflush(stdout);
  }
  if (coverWindow) DestroyWindow(coverWindow);
  return 0;
}
