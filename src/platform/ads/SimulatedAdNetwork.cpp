/*
 * Plays the part of an ad network inside one world. A load is logged and given an outcome by
 * Decide, from random rolls or, in scripted mode, from outcomes queued by the caller; its answer
 * then waits in due_ until DeliverDue fires it, so a load or show never calls back from inside
 * itself. Show puts one full-screen ad in onScreen_ and blocks the game's input until Close or
 * FailToShow frees it. RunCountdown and Present both work from the snapshot made by screen(), so
 * what is drawn and what can be tapped agree. The game owns the ad and banner objects; the network
 * lists them weakly.
 */
#include "platform/ads/SimulatedAdNetwork.h"

#include <algorithm>
#include <cmath>

#include "platform/ads/UiAdPainter.h"
#include "platform/engine/Engine.h"

namespace ads {

// ---------------------------------------------------------------------------------------------
// Configuration

namespace {

// A missing key gives the fallback silently; a value that is not a number, is negative or is not
// finite gives it with a warning. A setting of -2, for example, leaves the default in place.
double Seconds(const engine::Settings& s, const char* key, double fallback) {
  if (!s.Has(key)) return fallback;
  double v = s.GetNumber(key, -1.0);
  if (!s.IsNumber(key) || v < 0.0 || !std::isfinite(v)) {
    engine::Log::Warningf("Setting {} must be a number of seconds of 0 or more; using {}", key, fallback);
    return fallback;
  }
  return v;
}

// Both ends are valid. Rolls run from 0 up to but not including 1 and are compared with "<", so a
// rate of 0 never hits and a rate of 1 always does.
double Rate(const engine::Settings& s, const char* key, double fallback) {
  if (!s.Has(key)) return fallback;
  double v = s.GetNumber(key, -1.0);
  if (!s.IsNumber(key) || v < 0.0 || v > 1.0) {
    engine::Log::Warningf("Setting {} must be a number from 0 to 1; using {}", key, fallback);
    return fallback;
  }
  return v;
}

}  // namespace

// Starts from the struct's defaults and overrides them key by key, so one bad setting costs only
// its own value and the rest still apply.
NetworkConfig NetworkConfig::FromSettings(const engine::Settings& s) {
  NetworkConfig c;
  if (s.Has("adNetworkInit")) {
    std::string init = s.GetString("adNetworkInit");
    if (init == "complete") c.init = Init::Complete;
    else if (init == "withhold") c.init = Init::Withhold;
    else if (init == "fail") c.init = Init::Fail;
    else engine::Log::Warning("Setting adNetworkInit must be \"complete\", \"withhold\" or \"fail\"; using \"complete\"");
  }
  c.initSeconds = Seconds(s, "adNetworkInitSeconds", c.initSeconds);
  c.fillRate = Rate(s, "adNetworkFillRate", c.fillRate);
  c.latencySeconds = Seconds(s, "adNetworkLatencySeconds", c.latencySeconds);
  c.loadErrorRate = Rate(s, "adNetworkLoadErrorRate", c.loadErrorRate);
  c.showErrorRate = Rate(s, "adNetworkShowErrorRate", c.showErrorRate);
  c.interstitialSeconds = Seconds(s, "adNetworkInterstitialSeconds", c.interstitialSeconds);
  c.rewardedSeconds = Seconds(s, "adNetworkRewardedSeconds", c.rewardedSeconds);
  c.appOpenSeconds = Seconds(s, "adNetworkAppOpenSeconds", c.appOpenSeconds);
  c.expirySeconds = Seconds(s, "adNetworkExpirySeconds", c.expirySeconds);
  if (s.Has("adNetworkShortSideDp")) {
    const double dp = s.GetNumber("adNetworkShortSideDp", -1.0);
    // screen() divides by this value to get pixels per dp, so the range also keeps it well away
    // from zero.
    if (s.IsNumber("adNetworkShortSideDp") && dp >= 240.0 && dp <= 1200.0) c.shortSideDp = dp;
    else engine::Log::Warningf("Setting adNetworkShortSideDp must be a number from 240 to 1200; using {}", c.shortSideDp);
  }
  return c;
}

// In scripted mode time and chance decide nothing: initialisation has no delay, loads wait for
// QueueLoad, ads do not age, shows do not fail at random, and rewards, closes and other ad events
// come only from explicit calls.
NetworkConfig NetworkConfig::Scripted(Init init) {
  NetworkConfig c;
  c.scripted = true;
  c.init = init;
  return c;
}

// Gives a copy of the first match in creation order; several views may share one unit, and the
// later ones are not reported.
std::optional<BannerOnScreen> AdScreen::FindBanner(const std::string& unit) const {
  for (const auto& b : banners)
    if (b.unit == unit) return b;
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Ad objects and banner views: thin handles on the network's own state

struct SimulatedAdNetwork::AdState {
  // Drawn from the same counter as banner ids, so an ad and a banner never share one in the
  // records.
  int id = 0;
  AdFormat format = AdFormat::Interstitial;
  std::string unit;
  // Real time of delivery to the game, from which CanShow works out the ad's age.
  double loadedAt = 0.0;
  // Also set when a show fails by the random roll, so it means "used up" rather than "was seen".
  bool shown = false;
  bool destroyed = false;
  // Set by Expire alone. Expiry by age is worked out in CanShow and leaves this flag untouched.
  bool expired = false;
  // Stored by a successful Show. RunCountdown clears it after paying, which is what limits the
  // automatic reward to one per show.
  RewardHandler onReward;
  // Weak because the ad object owns this state; a strong pointer back would keep both alive for
  // ever.
  std::weak_ptr<FullScreenAd> object;
};

struct SimulatedAdNetwork::BannerState {
  int id = 0;
  std::string unit;
  BannerSize size;
  BannerAnchor anchor = BannerAnchor::Top;
  // Stays true when a later load fails, so the view goes on showing the ad it had.
  bool loaded = false;
  bool visible = true;  // a view shows its ad once filled, unless hidden
  bool destroyed = false;
  std::weak_ptr<BannerView> view;
};

// One handle serves the four full-screen formats; Base supplies the public Show, which ends in
// ShowAd below. It owns its state but holds the network weakly, so an ad kept longer than the
// network is harmless: CanShow gives false and the other calls do nothing.
template <class Base>
class SimulatedAdNetwork::SimAd final : public Base {
 public:
  SimAd(std::weak_ptr<SimulatedAdNetwork> network, std::shared_ptr<AdState> state)
      : network_(std::move(network)), state_(std::move(state)) {}
  AdFormat format() const override { return state_->format; }
  const std::string& unitId() const override { return state_->unit; }
  bool CanShow() const override {
    auto net = network_.lock();
    return net && net->CanShow(*state_);
  }
  void Destroy() override {
    if (auto net = network_.lock()) net->DestroyAd(*state_);
  }

 protected:
  void ShowAd(RewardHandler onReward) override {
    if (auto net = network_.lock()) net->Show(state_, std::move(onReward));
  }

 private:
  std::weak_ptr<SimulatedAdNetwork> network_;
  std::shared_ptr<AdState> state_;
};

// Show, Hide and SetPosition only write to the shared state; screen() reads it at the next
// drawing, so no event or redraw request is needed. On a destroyed view they have no visible
// effect, because screen() skips it.
class SimulatedAdNetwork::SimBanner final : public BannerView {
 public:
  SimBanner(std::weak_ptr<SimulatedAdNetwork> network, std::shared_ptr<BannerState> state)
      : network_(std::move(network)), state_(std::move(state)) {}
  void Load(const AdRequest& request) override {
    if (auto net = network_.lock()) net->LoadBanner(state_, request);
  }
  void Show() override { state_->visible = true; }
  void Hide() override { state_->visible = false; }
  void SetPosition(BannerAnchor anchor) override { state_->anchor = anchor; }
  void Destroy() override {
    if (auto net = network_.lock()) net->DestroyBanner(*state_);
  }

 private:
  std::weak_ptr<SimulatedAdNetwork> network_;
  std::shared_ptr<BannerState> state_;
};

// ---------------------------------------------------------------------------------------------
// Set-up

SimulatedAdNetwork::SimulatedAdNetwork(NetworkConfig config, uint64_t seed)
    : config_(config), rng_(seed), painter_(std::make_unique<UiAdPainter>()) {}

// An ad may still be up when the network ends; without this the world would keep its input blocked
// on behalf of an object that is gone.
SimulatedAdNetwork::~SimulatedAdNetwork() {
  if (engine::World* w = world()) w->SetInputBlocker(this, false);
}

// The network must live in a shared_ptr, since loads and initialisation use weak_from_this. The
// seed comes from the world's own generator, so the rolls repeat whenever that generator's
// sequence does. Until world_ and worldSerial_ are set, world() gives null and both clocks read 0.
std::shared_ptr<SimulatedAdNetwork> SimulatedAdNetwork::Install(engine::World& world, NetworkConfig config) {
  auto net = std::make_shared<SimulatedAdNetwork>(config, world.rng()());
  net->world_ = &world;
  net->worldSerial_ = world.serial();
  Ads::Install(world, net);
  return net;
}

engine::World* SimulatedAdNetwork::world() const {
  // The world pointer is only trusted while that very world is the current one.
  engine::World* w = engine::World::TryCurrent();
  // The address alone is not enough: a new world may be allocated where the old one was, and the
  // serial tells them apart.
  return (w && w == world_ && w->serial() == worldSerial_) ? w : nullptr;
}

// Latency, countdown and expiry are all measured on this clock and not on game time.
double SimulatedAdNetwork::RealNow() const {
  engine::World* w = world();
  return w ? w->time().realtimeSinceStartup : 0.0;
}

// Only written into the request and event records; no deadline depends on it.
double SimulatedAdNetwork::ScaledNow() const {
  engine::World* w = world();
  return w ? w->time().time : 0.0;
}

// A delay of 0 still means waiting for DeliverDue to collect the entry. The sequence number keeps
// entries with the same due time in the order they were scheduled.
void SimulatedAdNetwork::Schedule(double delay, std::function<void()> fire) {
  due_.push_back({RealNow() + delay, sequence_++, std::move(fire)});
}

// Fail throws before the callback is stored, so it never runs. Withhold parks the callback until
// CompleteInitialization. Otherwise each call, even a repeated one, gets its own answer.
void SimulatedAdNetwork::Initialize(std::function<void(const InitStatus&)> onComplete) {
  if (config_.init == NetworkConfig::Init::Fail) throw AdSdkError("the simulated ad network is set to fail");
  if (config_.init == NetworkConfig::Init::Withhold && !initialized_) {
    withheldInits_.push_back(std::move(onComplete));
    return;
  }
  double delay = config_.scripted ? 0.0 : config_.initSeconds;
  // The queued function sits in the network's own due_ list, so a strong pointer here would keep
  // the network alive through itself.
  std::weak_ptr<SimulatedAdNetwork> self = weak_from_this();
  Schedule(delay, [self, cb = std::move(onComplete)] {
    auto net = self.lock();
    if (!net) return;
    net->initialized_ = true;
    if (cb) cb(InitStatus{true});
  });
}

// The mode has to change before the loop, or Initialize would park each callback again. The
// callbacks do not run here: they are scheduled, and outside scripted mode still wait initSeconds.
void SimulatedAdNetwork::CompleteInitialization() {
  auto pending = std::move(withheldInits_);
  withheldInits_.clear();
  config_.init = NetworkConfig::Init::Complete;
  for (auto& cb : pending) Initialize(std::move(cb));
}

// ---------------------------------------------------------------------------------------------
// Loads

void SimulatedAdNetwork::LogRequest(AdFormat format, const std::string& unit, const AdRequest& request,
                                    std::optional<ScreenOrientation> orientation) {
  // Logged before the outcome is known, so failed, unanswered and empty-unit requests are recorded
  // too.
  requests_.push_back({format, unit, request.keyword, orientation, RealNow(), ScaledNow()});
}

AdRecord SimulatedAdNetwork::Record(int id, AdFormat format, const std::string& unit) const {
  return {id, format, unit, RealNow(), ScaledNow()};
}

std::vector<RequestRecord> SimulatedAdNetwork::RequestsFor(const std::string& unit) const {
  std::vector<RequestRecord> out;
  for (const auto& r : requests_)
    if (r.unit == unit) out.push_back(r);
  return out;
}

// Being offline is an error without a roll. Otherwise there are two separate rolls, and the fill
// rate applies only to requests that passed the first: with an error rate of 0.1 and a fill rate
// of 0.8, 10% fail, 72% fill and 18% get no fill.
LoadOutcome SimulatedAdNetwork::Roll() {
  std::uniform_real_distribution<double> u(0.0, 1.0);
  if (engine::Application::internetReachability() == engine::NetworkReachability::NotReachable)
    return LoadOutcome::Error();
  if (u(rng_) < config_.loadErrorRate) return LoadOutcome::Error();
  return u(rng_) < config_.fillRate ? LoadOutcome::Fill() : LoadOutcome::NoFill();
}

// An empty unit outranks whatever outcome was given. Connectivity is read when the error is built:
// at the decision for full-screen ads, at delivery for banners.
AdError SimulatedAdNetwork::ErrorFor(LoadOutcome outcome, const std::string& unit) {
  if (unit.empty()) return {AdErrorCode::InvalidRequest, "no ad unit identifier"};
  if (outcome.kind == LoadOutcome::Kind::NoFill) return {AdErrorCode::NoFill, "no ad to show for " + unit};
  bool offline = engine::World::TryCurrent() &&
                 engine::Application::internetReachability() == engine::NetworkReachability::NotReachable;
  if (offline) return {AdErrorCode::NetworkError, "no internet connection"};
  return {AdErrorCode::Internal, "the ad network failed to answer"};
}

// Calls resolve at once when the outcome is known, so resolve must only schedule and not call the
// game. An empty unit fails even in scripted mode and uses up no queued outcome.
void SimulatedAdNetwork::Decide(AdFormat format, const std::string& unit, std::function<void(LoadOutcome)> resolve) {
  if (unit.empty()) {
    resolve(LoadOutcome::Error());
    return;
  }
  if (!config_.scripted) {
    resolve(Roll());
    return;
  }
  auto& queue = outcomes_[unit];
  if (!queue.empty()) {
    LoadOutcome outcome = queue.front();
    queue.pop_front();
    resolve(outcome);
    return;
  }
  // No outcome is queued, so the load stays unanswered until QueueLoad supplies one.
  waiting_[unit].push_back({format, std::move(resolve)});
}

// Answers the oldest waiting load first and stores what is left over. With one load waiting and
// times = 3, the first outcome answers it and two are kept for later loads. A unit therefore never
// has waiting loads and stored outcomes together.
void SimulatedAdNetwork::QueueLoad(const std::string& unit, LoadOutcome outcome, int times) {
  for (int i = 0; i < times; ++i) {
    auto& waiting = waiting_[unit];
    if (!waiting.empty()) {
      WaitingLoad load = std::move(waiting.front());
      waiting.pop_front();
      load.resolve(outcome);
    } else {
      outcomes_[unit].push_back(outcome);
    }
  }
}

void SimulatedAdNetwork::QueueLoads(const std::string& unit, std::initializer_list<LoadOutcome> outcomes) {
  for (const LoadOutcome& o : outcomes) QueueLoad(unit, o);
}

// Counts loads without an outcome; one that has its outcome and is only waiting out the latency is
// not included. Using find avoids creating an entry for an unknown unit.
int SimulatedAdNetwork::WaitingLoads(const std::string& unit) const {
  auto it = waiting_.find(unit);
  return it == waiting_.end() ? 0 : static_cast<int>(it->second.size());
}

// Works in two steps, each of which may come after the caller has returned, so everything is
// captured by value. Decide settles the outcome, perhaps much later in scripted mode, and only
// then does the latency start. The second step makes the ad or reports the error.
template <class T>
void SimulatedAdNetwork::LoadFullScreen(AdFormat format, const std::string& unit, const AdRequest& request,
                                        std::optional<ScreenOrientation> orientation, LoadCallback<T> done) {
  LogRequest(format, unit, request, orientation);
  std::weak_ptr<SimulatedAdNetwork> self = weak_from_this();
  Decide(format, unit, [self, format, unit, done = std::move(done)](LoadOutcome outcome) {
    auto net = self.lock();
    if (!net) return;
    if (outcome.kind != LoadOutcome::Kind::Fill || unit.empty()) {
      AdError error = ErrorFor(outcome, unit);
      net->Schedule(net->Latency(), [done, error] {
        if (done) done(nullptr, error);
      });
      return;
    }
    net->Schedule(net->Latency(), [self, format, unit, done] {
      auto n = self.lock();
      if (!n) return;
      // The ad is made at delivery, so its shelf life starts when the game receives it.
      auto state = std::make_shared<AdState>();
      state->id = n->nextId_++;
      state->format = format;
      state->unit = unit;
      state->loadedAt = n->RealNow();
      auto ad = std::make_shared<SimAd<T>>(self, state);
      state->object = ad;
      // This entry is weak, so the ad lives only if the callback keeps it; DeliverDue clears the
      // entries of released ads.
      n->ads_.push_back(state);
      if (done) done(ad, std::nullopt);
    });
  });
}

void SimulatedAdNetwork::LoadInterstitial(const std::string& unitId, const AdRequest& request,
                                          LoadCallback<InterstitialAd> done) {
  LoadFullScreen<InterstitialAd>(AdFormat::Interstitial, unitId, request, std::nullopt, std::move(done));
}

void SimulatedAdNetwork::LoadRewarded(const std::string& unitId, const AdRequest& request, LoadCallback<RewardedAd> done) {
  LoadFullScreen<RewardedAd>(AdFormat::Rewarded, unitId, request, std::nullopt, std::move(done));
}

void SimulatedAdNetwork::LoadRewardedInterstitial(const std::string& unitId, const AdRequest& request,
                                                  LoadCallback<RewardedInterstitialAd> done) {
  LoadFullScreen<RewardedInterstitialAd>(AdFormat::RewardedInterstitial, unitId, request, std::nullopt,
                                         std::move(done));
}

void SimulatedAdNetwork::LoadAppOpen(const std::string& unitId, ScreenOrientation orientation,
                                     const AdRequest& request, LoadCallback<AppOpenAd> done) {
  LoadFullScreen<AppOpenAd>(AdFormat::AppOpen, unitId, request, orientation, std::move(done));
}

// Touches only ads already delivered; a load still on its way arrives fresh. It works in scripted
// mode too, where age is ignored.
void SimulatedAdNetwork::Expire(const std::string& unit) {
  for (auto& weak : ads_)
    if (auto ad = weak.lock(); ad && ad->unit == unit && !ad->shown) ad->expired = true;
}

// ---------------------------------------------------------------------------------------------
// Banners

std::shared_ptr<BannerView> SimulatedAdNetwork::CreateBanner(const std::string& unitId, BannerSize size,
                                                             BannerAnchor anchor) {
  auto state = std::make_shared<BannerState>();
  state->id = nextId_++;
  state->unit = unitId;
  state->size = size;
  state->anchor = anchor;
  auto view = std::make_shared<SimBanner>(weak_from_this(), state);
  state->view = view;
  // The view holds the state and this list only watches it, so letting go of the view also takes
  // the banner off the screen, without a destroy record.
  banners_.push_back(state);
  return view;
}

void SimulatedAdNetwork::LoadBanner(const std::shared_ptr<BannerState>& banner, const AdRequest& request) {
  if (banner->destroyed) return;
  LogRequest(AdFormat::Banner, banner->unit, request, std::nullopt);
  std::weak_ptr<SimulatedAdNetwork> self = weak_from_this();
  // Weak so that a load in flight does not keep a released banner alive, and so on screen.
  std::weak_ptr<BannerState> weakBanner = banner;
  Decide(AdFormat::Banner, banner->unit, [self, weakBanner](LoadOutcome outcome) {
    auto net = self.lock();
    if (!net) return;
    net->Schedule(net->Latency(), [weakBanner, outcome] {
      auto b = weakBanner.lock();
      // Checked again because the banner may have been destroyed between the request and its
      // answer.
      if (!b || b->destroyed) return;
      // Holding the view here keeps it alive through the Emit, even if a handler drops the game's
      // last reference.
      auto view = b->view.lock();
      if (outcome.kind == LoadOutcome::Kind::Fill && !b->unit.empty()) {
        // Set before the event, so the banner already counts as filled when handlers run; a hidden
        // view is filled as well but stays undrawn.
        b->loaded = true;
        if (view) view->loaded.Emit();
      } else {
        AdError error = ErrorFor(outcome, b->unit);
        if (view) view->loadFailed.Emit(error);
      }
    });
  });
}

// The early return keeps the record to one entry per banner, however often the game calls Destroy.
void SimulatedAdNetwork::DestroyBanner(BannerState& banner) {
  if (banner.destroyed) return;
  banner.destroyed = true;
  destroys_.push_back(Record(banner.id, AdFormat::Banner, banner.unit));
}

// ---------------------------------------------------------------------------------------------
// Showing

bool SimulatedAdNetwork::IsRewarded(AdFormat format) {
  return format == AdFormat::Rewarded || format == AdFormat::RewardedInterstitial;
}

// For rewarded formats this is the time until the reward is earned; for the others it is the time
// until the ad may be closed.
double SimulatedAdNetwork::CountdownFor(AdFormat format) const {
  switch (format) {
    case AdFormat::Rewarded:
    case AdFormat::RewardedInterstitial: return config_.rewardedSeconds;
    case AdFormat::AppOpen: return config_.appOpenSeconds;
    default: return config_.interstitialSeconds;
  }
}

// The age limit itself is already too old: with an expiry of 100 seconds, an ad aged 99 can show
// and one aged 100 cannot. Whether another ad is on screen is not considered here; Show checks
// that.
bool SimulatedAdNetwork::CanShow(const AdState& ad) const {
  if (ad.shown || ad.destroyed || ad.expired) return false;
  return config_.scripted || RealNow() - ad.loadedAt < config_.expirySeconds;
}

// Events wait for delivery and reach the ad only while the game still holds it; once the object is
// released they are dropped silently.
void SimulatedAdNetwork::Emit(const std::shared_ptr<AdState>& ad, std::function<void(FullScreenAd&)> event) {
  std::weak_ptr<FullScreenAd> object = ad->object;
  Schedule(0.0, [object, event = std::move(event)] {
    if (auto o = object.lock()) event(*o);
  });
}

// The first check that applies names the error, so an ad both shown and destroyed reports
// Destroyed. After those two checks, CanShow can fail only through expiry. A show refused because
// another ad is up leaves this one unused, and it can be tried again. On failure the reward
// handler is discarded.
void SimulatedAdNetwork::Show(const std::shared_ptr<AdState>& ad, RewardHandler onReward) {
  std::optional<AdError> error;
  if (ad->destroyed) error = AdError{AdErrorCode::Destroyed, "the ad was destroyed"};
  else if (ad->shown) error = AdError{AdErrorCode::AlreadyShown, "the ad was shown already"};
  else if (!CanShow(*ad)) error = AdError{AdErrorCode::Expired, "the ad expired"};
  else if (onScreen_) error = AdError{AdErrorCode::AnotherAdShowing, "another full-screen ad is on screen"};
  else if (!config_.scripted && std::uniform_real_distribution<double>(0, 1)(rng_) < config_.showErrorRate) {
    ad->shown = true;  // a failed show uses the ad up
    error = AdError{AdErrorCode::Internal, "the ad could not be shown"};
  }
  if (error) {
    failedShows_.push_back(Record(ad->id, ad->format, ad->unit));
    Emit(ad, [e = *error](FullScreenAd& o) { o.fullScreenFailed.Emit(e); });
    return;
  }
  ad->shown = true;
  ad->onReward = std::move(onReward);
  shows_.push_back(Record(ad->id, ad->format, ad->unit));
  onScreen_ = OnScreen{ad, RealNow()};
  // Outlives onScreen_, so that EarnReward, Click and the like can still address the ad after it
  // has closed, until the next show replaces it.
  lastShown_ = ad;
  // Stays in force until TakeOffScreen.
  if (engine::World* w = world()) w->SetInputBlocker(this, true);
  // In scripted mode these events come from Opened, Impression and Paid instead.
  if (!config_.scripted) {
    Emit(ad, [](FullScreenAd& o) { o.fullScreenOpened.Emit(); });
    Emit(ad, [](FullScreenAd& o) { o.impressionRecorded.Emit(); });
    // Micros are millionths of the currency unit, so 9000 is 0.009 EUR and 4000 is 0.004 EUR.
    int64_t micros = ad->format == AdFormat::Rewarded ? 9000 : 4000;
    Emit(ad, [micros](FullScreenAd& o) { o.paid.Emit(AdValue{micros, "EUR"}); });
  }
}

// Does not take down an ad that is on screen: onScreen_ keeps its state, and the ad stays up until
// it is closed.
void SimulatedAdNetwork::DestroyAd(AdState& ad) {
  if (ad.destroyed) return;
  ad.destroyed = true;
  destroys_.push_back(Record(ad.id, ad.format, ad.unit));
}

// The slot and the input block are released together; with only the slot cleared, the game would
// stay deaf to input with no ad in sight.
void SimulatedAdNetwork::TakeOffScreen() {
  onScreen_.reset();
  if (engine::World* w = world()) w->SetInputBlocker(this, false);
}

void SimulatedAdNetwork::PayReward(const std::shared_ptr<AdState>& ad) {
  // The handler was handed over with the show, so it is paid even once the game has let go of
  // (or destroyed) the ad object: a reward may arrive after the close.
  RewardHandler handler = ad->onReward;
  // Captures its own copy of the handler, because RunCountdown clears the ad's right after this
  // call.
  Schedule(0.0, [handler] {
    if (handler) handler(Reward{"coins", 1.0});
  });
}

// Leaves the handler in place, so each call queues another payment, before or after the close. It
// gives false only if nothing has been shown yet.
bool SimulatedAdNetwork::EarnReward() {
  if (!lastShown_) return false;
  PayReward(lastShown_);
  return true;
}

// The screen is freed at once but the event waits for delivery, so a fullScreenClosed handler can
// show the next ad straight away. Calling it again after the close sends the event again.
bool SimulatedAdNetwork::Close() {
  if (!lastShown_) return false;
  if (onScreen_ && onScreen_->ad == lastShown_) TakeOffScreen();
  Emit(lastShown_, [](FullScreenAd& o) { o.fullScreenClosed.Emit(); });
  return true;
}

// Covers an ad that Show accepted and that then breaks down: the screen is freed and
// fullScreenFailed is sent, with no closed event. The ad remains used up.
bool SimulatedAdNetwork::FailToShow() {
  if (!lastShown_) return false;
  if (onScreen_ && onScreen_->ad == lastShown_) TakeOffScreen();
  Emit(lastShown_, [](FullScreenAd& o) {
    o.fullScreenFailed.Emit(AdError{AdErrorCode::Internal, "the ad failed while coming up"});
  });
  return true;
}

bool SimulatedAdNetwork::Click() {
  if (!lastShown_) return false;
  Emit(lastShown_, [](FullScreenAd& o) { o.clicked.Emit(); });
  return true;
}

// Outside scripted mode this comes on top of the value Show reports by itself.
bool SimulatedAdNetwork::Paid(AdValue value) {
  if (!lastShown_) return false;
  Emit(lastShown_, [value](FullScreenAd& o) { o.paid.Emit(value); });
  return true;
}

bool SimulatedAdNetwork::Impression() {
  if (!lastShown_) return false;
  Emit(lastShown_, [](FullScreenAd& o) { o.impressionRecorded.Emit(); });
  return true;
}

bool SimulatedAdNetwork::Opened() {
  if (!lastShown_) return false;
  Emit(lastShown_, [](FullScreenAd& o) { o.fullScreenOpened.Emit(); });
  return true;
}

// Sends the event without touching lastFocused_, so real focus changes are still noticed by
// DeliverDue.
void SimulatedAdNetwork::SetAppState(AppState state) {
  std::weak_ptr<SimulatedAdNetwork> self = weak_from_this();
  Schedule(0.0, [self, state] {
    if (auto net = self.lock()) net->appState_.Emit(state);
  });
}

// ---------------------------------------------------------------------------------------------
// The frame

void SimulatedAdNetwork::RunCountdown(engine::World& w) {
  if (!onScreen_ || config_.scripted) return;
  std::shared_ptr<AdState> ad = onScreen_->ad;
  double elapsed = RealNow() - onScreen_->shownAt;
  double countdown = CountdownFor(ad->format);
  // Queued before any close in the same frame, so the reward reaches the game ahead of
  // fullScreenClosed. An ad closed before the countdown ends never gets here and pays nothing.
  if (IsRewarded(ad->format) && elapsed >= countdown && ad->onReward) {
    PayReward(ad);
    ad->onReward = nullptr;  // once per show
  }
  // Safe to dereference because onScreen_ was checked above and screen() fills fullScreen whenever
  // it is set.
  FullScreenOnScreen view = *screen().fullScreen;
  if (!view.canClose) return;
  const engine::InputState& in = w.input();
  bool tapped = in.GetMouseButtonDown(0) && view.closeButton.Contains(in.mousePosition());
  for (const engine::Touch& t : in.touches())
    if (t.phase == engine::TouchPhase::Began && view.closeButton.Contains(t.position)) tapped = true;
  // Escape doubles as the phone's back button.
  if (tapped || in.GetKeyDown(engine::KeyCode::Escape)) Close();
}

// Runs in a fixed order: focus changes, then the countdown and close button, then whatever is due.
// With the countdown ahead of collection, a tap that closes the ad has its event delivered in the
// same frame.
void SimulatedAdNetwork::DeliverDue(engine::World& w) {
  if (w.serial() != worldSerial_) return;
  if (!lastFocused_ || *lastFocused_ != w.focused()) {
    // The first frame only notes the focus, so starting the game does not count as coming to the
    // foreground.
    bool first = !lastFocused_;
    lastFocused_ = w.focused();
    if (!first) appState_.Emit(w.focused() ? AppState::Foreground : AppState::Background);
  }
  RunCountdown(w);

  // Only what was due when delivery began: callbacks queued by handlers wait for the next frame.
  double now = RealNow();
  // Entries are moved out before any of them runs, because handlers may schedule more and so
  // change due_ during the loop.
  std::vector<Due> ready;
  for (auto it = due_.begin(); it != due_.end();) {
    if (it->at <= now) {
      ready.push_back(std::move(*it));
      it = due_.erase(it);
    } else {
      ++it;
    }
  }
  // due_ is in scheduling order, not due order: an entry made at 1.0 with a delay of 0.5 must come
  // after one made at 1.2 with a delay of 0.1.
  std::sort(ready.begin(), ready.end(),
            [](const Due& a, const Due& b) { return a.at != b.at ? a.at < b.at : a.sequence < b.sequence; });
  for (Due& d : ready) d.fire();

  // Done after the callbacks, so objects released by handlers this frame are cleared as well.
  std::erase_if(ads_, [](const auto& weak) { return weak.expired(); });
  std::erase_if(banners_, [](const auto& weak) { return weak.expired(); });
}

// Builds the whole picture afresh from the current state and changes nothing, so it can be called
// at any point of the frame. Without a world it works from a default ScreenState.
AdScreen SimulatedAdNetwork::screen() const {
  AdScreen out;
  engine::World* w = world();
  engine::ScreenState s = w ? w->screen() : engine::ScreenState{};
  out.width = s.width;
  out.height = s.height;
  engine::Rect safe = s.safeAreaSet ? s.safeArea : engine::Rect{0, 0, float(s.width), float(s.height)};
  // The window's short side stands for a phone's in landscape, so a banner covers what it
  // would on that phone.
  float px = std::max(1, std::min(s.width, s.height)) / static_cast<float>(config_.shortSideDp);
  // In a 1280x720 window with a short side of 360 dp this is 720 / 360 = 2, so a 320x50 banner
  // covers 640x100 pixels. The lower limit of 1 pixel keeps it above zero for the divisions below.
  out.pixelsPerDp = px;

  for (const auto& weak : banners_) {
    auto b = weak.lock();
    if (!b || b->destroyed || !b->loaded || !b->visible) continue;
    BannerOnScreen on;
    on.id = b->id;
    on.unit = b->unit;
    on.anchor = b->anchor;
    if (b->size.kind == BannerSize::Kind::FullWidthAdaptive) {
      on.widthDp = static_cast<int>(std::lround(safe.width / px));
      // The height is 15% of the screen's, held between 50 and 90 dp: a screen 360 dp high gives
      // 54, and one 800 dp high would give 120 and is cut to 90.
      on.heightDp = std::clamp(static_cast<int>(std::lround(s.height / px * 0.15f)), 50, 90);
    } else {
      on.widthDp = b->size.width;
      on.heightDp = b->size.height;
    }
    // A banner larger than the safe area is shrunk to fit; only the pixel rectangle changes, and
    // widthDp and heightDp keep the nominal size.
    float bw = std::min(on.widthDp * px, safe.width);
    float bh = std::min(on.heightDp * px, safe.height);
    float left = safe.x, right = safe.x + safe.width - bw, centre = safe.x + (safe.width - bw) / 2;
    // The y axis points up, so the top edge has the larger value: a banner 100 pixels high in a
    // 720-pixel safe area starting at 0 has its top position at y = 620.
    float bottom = safe.y, top = safe.y + safe.height - bh;
    switch (b->anchor) {
      case BannerAnchor::Top: on.rect = {centre, top, bw, bh}; break;
      case BannerAnchor::Bottom: on.rect = {centre, bottom, bw, bh}; break;
      case BannerAnchor::TopLeft: on.rect = {left, top, bw, bh}; break;
      case BannerAnchor::TopRight: on.rect = {right, top, bw, bh}; break;
      case BannerAnchor::BottomLeft: on.rect = {left, bottom, bw, bh}; break;
      case BannerAnchor::BottomRight: on.rect = {right, bottom, bw, bh}; break;
    }
    out.banners.push_back(std::move(on));
  }

  if (onScreen_) {
    const AdState& ad = *onScreen_->ad;
    FullScreenOnScreen f;
    f.id = ad.id;
    f.format = ad.format;
    f.unit = ad.unit;
    double countdown = CountdownFor(ad.format);
    // Scripted ads stand still at the full countdown, since no time is counted for them.
    double elapsed = config_.scripted ? 0.0 : RealNow() - onScreen_->shownAt;
    f.countdownSeconds = countdown;
    f.secondsLeft = std::max(0.0, countdown - elapsed);
    // Follows from the time alone, not from whether a handler was given or has been paid.
    f.rewardEarned = IsRewarded(ad.format) && f.secondsLeft <= 0.0;
    // A rewarded ad may be left at any time (for nothing); the others once the countdown is over.
    f.canClose = IsRewarded(ad.format) || f.secondsLeft <= 0.0;
    f.area = {0, 0, float(s.width), float(s.height)};
    float size = 44 * px, inset = 12 * px;
    // Sits in the top right of the safe area. At 2 pixels per dp in a 1280x720 window without
    // insets it is 88 pixels square at x = 1280 - 24 - 88 = 1168 and y = 720 - 24 - 88 = 608.
    f.closeButton = {safe.x + safe.width - inset - size, safe.y + safe.height - inset - size, size, size};
    out.fullScreen = f;
  }
  return out;
}

// May run more than once a frame; each call paints a new snapshot, so state changed since the last
// one shows up.
void SimulatedAdNetwork::Present(engine::World& w) {
  if (w.serial() != worldSerial_) return;
  painter_->Paint(w, screen());
}

}  // namespace ads
