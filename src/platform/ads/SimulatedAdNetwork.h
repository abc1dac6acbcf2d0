#pragma once
/// The simulated ad network: the game's shipped AdSdk. It runs locally and in real time, so
/// ads come up and count down while the game is paused.
///
/// Two modes:
///  - the game's: loads fill at a configured rate after a configured latency, and fail as
///    configured (always when the device is offline); a full-screen ad covers the screen with a
///    countdown and a close button; a rewarded format reports the reward when its countdown has
///    run out (closing it earlier pays nothing); banners sit at their anchor with their size.
///  - scripted, for tests: initialisation completes, is withheld or fails as told; every load
///    takes the next outcome queued for its ad unit (and waits while there is none); shown ads
///    stay up until a command closes them; nothing happens by itself.
/// Both modes log every request, show and destroy, and deliver every callback at the fixed
/// point of the frame (DeliverDue), never inside the call that caused it.
#include <deque>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/ads/Ads.h"
#include "platform/engine/core/Input.h"

namespace engine {
class Settings;
}

namespace ads {

/// How the network behaves; every timing is real time, in seconds.
struct NetworkConfig {
  enum class Init { Complete, Withhold, Fail };

  bool scripted = false;
  Init init = Init::Complete;
  double initSeconds = 0.5;          // until the initialisation callback
  double fillRate = 0.9;             // share of loads that deliver an ad
  double latencySeconds = 1.0;       // from a request to its result
  double loadErrorRate = 0.02;       // share of loads that fail with an internal error
  double showErrorRate = 0.0;        // share of shows that fail
  double interstitialSeconds = 5.0;  // countdown before the close button appears
  double rewardedSeconds = 15.0;     // countdown until the reward is earned
  double appOpenSeconds = 3.0;       // countdown before the close button appears
  double expirySeconds = 3600.0;     // a loaded, unshown ad stops being showable after this
  /// The phone a window stands for: its short side in dp (banners are sized in dp). The game's
  /// settings give a modern phone's 411 (1080 px at 2.625 px a dp).
  double shortSideDp = 360.0;

  /// The game's network from the settings keys documented in docs/ads.md; a value of the wrong
  /// type or out of range keeps its default with a warning naming the key.
  static NetworkConfig FromSettings(const engine::Settings& settings);
  /// The test mode: initialisation completes at the next delivery, loads wait for outcomes.
  static NetworkConfig Scripted(Init init = Init::Complete);
};

/// What a scripted load answers.
struct LoadOutcome {
  enum class Kind { Fill, NoFill, Error };
  Kind kind = Kind::Fill;
  static LoadOutcome Fill() { return {Kind::Fill}; }
  static LoadOutcome NoFill() { return {Kind::NoFill}; }
  static LoadOutcome Error() { return {Kind::Error}; }
};

/// One ad request as the network received it.
struct RequestRecord {
  AdFormat format = AdFormat::Banner;
  std::string unit;
  std::string keyword;
  std::optional<ScreenOrientation> orientation;  // app-open requests only
  double realTime = 0.0;
  double scaledTime = 0.0;
};

/// One show or destroy of an ad object or a banner view.
struct AdRecord {
  int id = 0;
  AdFormat format = AdFormat::Banner;
  std::string unit;
  double realTime = 0.0;
  double scaledTime = 0.0;
};

/// What the player sees of the network, in window pixels (origin bottom-left, y up).
struct BannerOnScreen {
  int id = 0;
  std::string unit;
  BannerAnchor anchor = BannerAnchor::Top;
  int widthDp = 0;
  int heightDp = 0;
  engine::Rect rect;
};

struct FullScreenOnScreen {
  int id = 0;
  AdFormat format = AdFormat::Interstitial;
  std::string unit;
  double countdownSeconds = 0.0;  // the whole countdown
  double secondsLeft = 0.0;       // of the countdown; 0 once it has run out
  bool canClose = false;     // the close button is there and answers taps
  bool rewardEarned = false;
  engine::Rect area;         // the whole screen
  engine::Rect closeButton;
};

struct AdScreen {
  int width = 0;
  int height = 0;
  float pixelsPerDp = 1.0f;
  std::vector<BannerOnScreen> banners;  // in creation order
  std::optional<FullScreenOnScreen> fullScreen;

  std::optional<BannerOnScreen> FindBanner(const std::string& unit) const;
};

/// Draws the network's screen: UiAdPainter (the default) with the engine's UI, or the null
/// painter, which keeps the last screen it was given.
class AdPainter {
 public:
  virtual ~AdPainter() = default;
  virtual void Paint(engine::World& world, const AdScreen& screen) = 0;
};

class NullAdPainter final : public AdPainter {
 public:
  void Paint(engine::World&, const AdScreen& screen) override {
    ++paints;
    last = screen;
  }
  int paints = 0;
  AdScreen last;
};

class SimulatedAdNetwork final : public AdSdk, public std::enable_shared_from_this<SimulatedAdNetwork> {
 public:
  SimulatedAdNetwork(NetworkConfig config, uint64_t seed);
  ~SimulatedAdNetwork() override;

  /// Makes a network for `world` and installs it there (Ads::Install).
  static std::shared_ptr<SimulatedAdNetwork> Install(engine::World& world, NetworkConfig config);

  // AdSdk ------------------------------------------------------------------------------------
  void Initialize(std::function<void(const InitStatus&)> onComplete) override;
  std::shared_ptr<BannerView> CreateBanner(const std::string& unitId, BannerSize size, BannerAnchor anchor) override;
  void LoadInterstitial(const std::string& unitId, const AdRequest& request, LoadCallback<InterstitialAd> done) override;
  void LoadRewarded(const std::string& unitId, const AdRequest& request, LoadCallback<RewardedAd> done) override;
  void LoadRewardedInterstitial(const std::string& unitId, const AdRequest& request,
                                LoadCallback<RewardedInterstitialAd> done) override;
  void LoadAppOpen(const std::string& unitId, ScreenOrientation orientation, const AdRequest& request,
                   LoadCallback<AppOpenAd> done) override;
  Event<AppState>& appStateChanged() override { return appState_; }
  void DeliverDue(engine::World& world) override;
  void Present(engine::World& world) override;

  // Scripted control ---------------------------------------------------------------------------
  /// Lets a withheld initialisation complete (at the next delivery).
  void CompleteInitialization();
  /// Queues outcomes for the next loads of `unit`; a waiting load takes the first at once.
  void QueueLoads(const std::string& unit, std::initializer_list<LoadOutcome> outcomes);
  void QueueLoad(const std::string& unit, LoadOutcome outcome, int times = 1);
  /// Loads of `unit` waiting for an outcome.
  int WaitingLoads(const std::string& unit) const;
  /// Every loaded, unshown ad of `unit` stops being showable (as if it had expired).
  void Expire(const std::string& unit);
  /// Commands on the ad shown last (also after it closed, so a reward may follow the close).
  /// False when no ad has been shown.
  bool EarnReward();
  bool Close();
  bool FailToShow();
  bool Click();
  bool Paid(AdValue value = {1500, "EUR"});
  bool Impression();
  bool Opened();
  /// The app goes to the background or comes back (delivered at the next fixed point).
  void SetAppState(AppState state);

  // Records ---------------------------------------------------------------------------------------
  const std::vector<RequestRecord>& requests() const { return requests_; }
  std::vector<RequestRecord> RequestsFor(const std::string& unit) const;
  const std::vector<AdRecord>& shows() const { return shows_; }
  const std::vector<AdRecord>& destroys() const { return destroys_; }
  /// Show calls that raised failed-to-show (shown or destroyed before, expired, another ad up).
  const std::vector<AdRecord>& failedShows() const { return failedShows_; }
  /// What the player sees now.
  AdScreen screen() const;
  bool initialized() const { return initialized_; }
  const NetworkConfig& config() const { return config_; }
  void SetPainter(std::unique_ptr<AdPainter> painter) { painter_ = std::move(painter); }
  AdPainter& painter() { return *painter_; }

 private:
  struct AdState;
  struct BannerState;
  template <class Base>
  class SimAd;
  class SimBanner;
  struct Due {
    double at = 0.0;
    uint64_t sequence = 0;
    std::function<void()> fire;
  };
  struct WaitingLoad {
    AdFormat format;
    std::function<void(LoadOutcome)> resolve;
  };
  struct OnScreen {
    std::shared_ptr<AdState> ad;
    double shownAt = 0.0;
  };

  engine::World* world() const;
  double RealNow() const;
  double ScaledNow() const;
  void Schedule(double delay, std::function<void()> fire);
  double Latency() const { return config_.scripted ? 0.0 : config_.latencySeconds; }
  void LogRequest(AdFormat format, const std::string& unit, const AdRequest& request,
                  std::optional<ScreenOrientation> orientation);
  AdRecord Record(int id, AdFormat format, const std::string& unit) const;
  /// Runs `resolve` with this load's outcome: now (game mode, or a queued scripted outcome) or
  /// when a scripted outcome arrives.
  void Decide(AdFormat format, const std::string& unit, std::function<void(LoadOutcome)> resolve);
  LoadOutcome Roll();
  template <class T>
  void LoadFullScreen(AdFormat format, const std::string& unit, const AdRequest& request,
                      std::optional<ScreenOrientation> orientation, LoadCallback<T> done);
  static AdError ErrorFor(LoadOutcome outcome, const std::string& unit);

  // Called by the ad objects and banner views.
  bool CanShow(const AdState& ad) const;
  void Show(const std::shared_ptr<AdState>& ad, RewardHandler onReward);
  void DestroyAd(AdState& ad);
  void LoadBanner(const std::shared_ptr<BannerState>& banner, const AdRequest& request);
  void DestroyBanner(BannerState& banner);

  void Emit(const std::shared_ptr<AdState>& ad, std::function<void(FullScreenAd&)> event);
  void TakeOffScreen();
  void PayReward(const std::shared_ptr<AdState>& ad);
  void RunCountdown(engine::World& world);
  double CountdownFor(AdFormat format) const;
  static bool IsRewarded(AdFormat format);

  NetworkConfig config_;
  std::mt19937_64 rng_;
  engine::World* world_ = nullptr;
  uint64_t worldSerial_ = 0;
  bool initialized_ = false;
  std::vector<std::function<void(const InitStatus&)>> withheldInits_;
  Event<AppState> appState_;
  std::optional<bool> lastFocused_;

  std::vector<Due> due_;
  uint64_t sequence_ = 0;
  std::map<std::string, std::deque<LoadOutcome>> outcomes_;
  std::map<std::string, std::deque<WaitingLoad>> waiting_;

  int nextId_ = 1;
  std::vector<std::weak_ptr<AdState>> ads_;
  std::vector<std::weak_ptr<BannerState>> banners_;
  std::optional<OnScreen> onScreen_;
  std::shared_ptr<AdState> lastShown_;

  std::vector<RequestRecord> requests_;
  std::vector<AdRecord> shows_;
  std::vector<AdRecord> destroys_;
  std::vector<AdRecord> failedShows_;
  std::unique_ptr<AdPainter> painter_;
};

}  // namespace ads
