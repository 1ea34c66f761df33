#include "app/LiveSession.h"

#include <utility>

#include "app/Startup.h"
#include "base/Number.h"

namespace kv {

LiveSession::LinkMaker LiveSession::StationLink() {
  return [](PushSink& sink) -> std::unique_ptr<PushLink> { return std::make_unique<CHqClient>(sink); };
}

std::unique_ptr<LiveSession> LiveSession::ForStation(ClientSession& session, HqListModel& list,
                                                     ProgressSink& progress, NewDayHooks& hooks,
                                                     std::function<void()> wake) {
  DataPortTarget target;
  target.host = session.chosenStation.host;
  target.port = session.chosenStation.port;
  session.settings.ApplyProxy(target);
  OpeningSession opening{session.paths.folder, session.account.displayName, session.account.realNumber};
  auto opener = std::make_unique<StationNewDayOpener>(std::move(target), std::move(opening), progress, hooks);
  auto live = std::make_unique<LiveSession>(session.store, list, StationLink(), std::move(opener), std::move(wake));
  live->SetTickToScreen(TickToScreen::FromEnvironment());
  return live;
}

LiveSession::LiveSession(MarketStore& store, HqListModel& list, const LinkMaker& makeLink,
                         std::unique_ptr<NewDayOpener> opener, std::function<void()> wake)
    : store_(store),
      list_(list),
      queue_(std::move(wake)),
      link_(makeLink(queue_)),
      opener_(std::move(opener)),
      cycle_(store, list, opener_.get()) {}

LiveSession::~LiveSession() {
  if (link_) link_->Close();
}

std::string LiveSession::Open(const PushLinkSetup& setup) {
  if (state_ != State::kReady || !link_) return kUnknownErrorText;
  // A port the station login did not give as a number would send every notice nowhere.
  if (setup.port < 1 || setup.port > 65535) return kPushPortRefusedText;
  std::string error;
  if (!link_->Open(setup, error)) return error.empty() ? std::string(kUnknownErrorText) : error;
  link_->SendNotice(NoticeMode::kOnline);
  state_ = State::kOpen;
  return std::string();
}

CycleRequests LiveSession::Drain() {
  CycleRequests all;
  if (state_ == State::kClosed) return all;
  // Asked again while a message is handled (an engine's order let the window run its messages):
  // the messages stay queued, and the drain under way takes them once the cycle it runs is over.
  // Taken now, they would be merged into the day lists the running cycle and its engines read.
  if (draining_) return all;
  draining_ = true;
  while (state_ != State::kClosed) {
    std::unique_ptr<HqPush> push = queue_.TryTake();
    if (!push) break;
    if (push->kind == HqPush::Kind::kQuotes) tickToScreen_->Merged(push->arrived);
    all.Merge(cycle_.OnPush(std::move(push)));
    if (all.Has(WindowRequest::kQuit)) break;
  }
  draining_ = false;
  if (state_ != State::kClosed) return all;
  // Closed while handling: the window has gone, nothing is to be redrawn.
  if (storeToFree_) FreeStore();
  return CycleRequests();
}

bool LiveSession::TickFindsSilence() {
  if (state_ != State::kOpen) return false;
  return watch_.TickFindsSilence(*link_);
}

void LiveSession::Close() {
  if (state_ == State::kClosed) return;
  if (state_ == State::kOpen) {
    link_->SendNotice(NoticeMode::kOffline);
    link_->Close();
  }
  state_ = State::kClosed;
  // What the receive thread left in the queue is never merged; it goes with the queue.
  if (draining_) {
    storeToFree_ = true;
    return;
  }
  FreeStore();
}

void LiveSession::FreeStore() {
  storeToFree_ = false;
  // The rows point into the day lists: they go first.
  list_.ClearRows();
  store_.dayOnShow = nullptr;
  store_.boundDay = nullptr;
  store_.days.clear();
}

PushLinkSetup PushSetupOf(const ClientSession& session) {
  PushLinkSetup setup;
  setup.host = session.chosenStation.host;
  int port = 0;
  if (ParseDecimal(session.pushPort, 1, 65535, port)) setup.port = port;
  DataPortTarget proxy;
  session.settings.ApplyProxy(proxy);
  setup.proxyKind = proxy.proxyKind;
  setup.proxyHost = proxy.proxyHost;
  setup.proxyPort = proxy.proxyPort;
  setup.proxyUser = proxy.proxyUser;
  setup.proxyPassword = proxy.proxyPassword;
  setup.loginNumber = session.loginNumber;
  setup.stationName = session.chosenStation.name;
  setup.keepAliveSeconds = session.handshake.pushKeepAliveSec;
  setup.silenceLimitSeconds = session.handshake.pushSilenceSec;
  return setup;
}

}  // namespace kv
