#pragma once
/// The advertising SDK as the game uses it: initialise, banner views at six anchors, the four
/// full-screen formats with load callbacks, can-show, show, destroy and their events, and the
/// app-state notifier. Everything is delivered on the main thread at one fixed point of the
/// frame (never from inside a call such as Show), so handlers may change the scene freely.
///
/// The shipped implementation is the simulated network of SimulatedAdNetwork.h; a phone build
/// can put a real network behind the same interface.
///
/// Index: Event, value types, BannerView, full-screen ads, AdSdk, Ads (the facade).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace engine {
class World;
}

namespace ads {

using SubscriptionId = uint64_t;

/// A list of handlers. Emitting works on a copy, so a handler may subscribe or unsubscribe.
template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;
  /// Adds a handler; the id removes it again.
  SubscriptionId Subscribe(Handler handler) {
    handlers_.emplace_back(next_, std::move(handler));
    return next_++;
  }
  void Unsubscribe(SubscriptionId id) {
    std::erase_if(handlers_, [id](const auto& h) { return h.first == id; });
  }
  void Emit(Args... args) const {
    auto copy = handlers_;
    for (auto& [id, handler] : copy)
      if (handler) handler(args...);
  }
  size_t size() const { return handlers_.size(); }

 private:
  std::vector<std::pair<SubscriptionId, Handler>> handlers_;
  SubscriptionId next_ = 1;
};

// Value types --------------------------------------------------------------------------------

enum class AdFormat { Banner, Interstitial, Rewarded, RewardedInterstitial, AppOpen };
const char* FormatName(AdFormat format);

enum class AdErrorCode {
  Internal,          // the network broke down
  NoFill,            // no ad to deliver for this unit just now
  NetworkError,      // the device is offline or the request timed out
  InvalidRequest,    // empty unit identifier
  AlreadyShown,      // an ad object shows once
  Destroyed,         // shown or loaded into after Destroy
  Expired,           // kept too long before showing
  AnotherAdShowing,  // one full-screen ad at a time
};

struct AdError {
  AdErrorCode code = AdErrorCode::Internal;
  std::string message;
};

/// What an ad earned, as the network reports it. The game reads none of it.
struct AdValue {
  int64_t valueMicros = 0;
  std::string currencyCode;
};

/// The reward a rewarded format reports. The game ignores type and amount.
struct Reward {
  std::string type;
  double amount = 0.0;
};

/// A request: empty, or with one keyword.
struct AdRequest {
  std::string keyword;
};

enum class ScreenOrientation { Portrait, LandscapeLeft, LandscapeRight };

/// The app went to the background (0) or came back to the foreground (1).
enum class AppState { Background = 0, Foreground = 1 };

struct InitStatus {
  bool ready = true;
};

/// Thrown by AdSdk::Initialize when the network cannot even start.
class AdSdkError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Banners ------------------------------------------------------------------------------------

/// A banner's size in density-independent points (dp). The full-width adaptive size takes the
/// screen's width and a height the network picks for the current orientation.
struct BannerSize {
  enum class Kind { Fixed, FullWidthAdaptive };
  Kind kind = Kind::Fixed;
  int width = 320;
  int height = 50;

  static BannerSize Standard() { return {Kind::Fixed, 320, 50}; }
  static BannerSize MediumRectangle() { return {Kind::Fixed, 300, 250}; }
  static BannerSize FullWidthAdaptive() { return {Kind::FullWidthAdaptive, 0, 0}; }
};

/// The six places a banner can sit, inside the screen's safe area.
enum class BannerAnchor { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight };
const char* AnchorName(BannerAnchor anchor);

/// A banner slot on screen. It shows once a load has filled it (unless hidden).
class BannerView {
 public:
  virtual ~BannerView() = default;
  /// Requests an ad for the view; `loaded` or `loadFailed` follows.
  virtual void Load(const AdRequest& request) = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual void SetPosition(BannerAnchor anchor) = 0;
  /// Removes the view for good; later calls do nothing.
  virtual void Destroy() = 0;

  Event<> loaded;
  Event<const AdError&> loadFailed;
};

// Full-screen ads ------------------------------------------------------------------------------

using RewardHandler = std::function<void(const Reward&)>;

/// A loaded full-screen ad. Shows at most once; after that (or after Destroy) it cannot show.
class FullScreenAd {
 public:
  virtual ~FullScreenAd() = default;
  virtual AdFormat format() const = 0;
  virtual const std::string& unitId() const = 0;
  /// True while the ad is loaded, not shown, not destroyed and not expired.
  virtual bool CanShow() const = 0;
  virtual void Destroy() = 0;

  Event<const AdValue&> paid;
  Event<> impressionRecorded;
  Event<> clicked;
  Event<> fullScreenOpened;
  Event<> fullScreenClosed;
  Event<const AdError&> fullScreenFailed;

 protected:
  /// Puts the ad on screen; `onReward` (may be empty) runs when the user has earned the reward.
  virtual void ShowAd(RewardHandler onReward) = 0;
};

class InterstitialAd : public FullScreenAd {
 public:
  void Show() { ShowAd({}); }
};

class AppOpenAd : public FullScreenAd {
 public:
  void Show() { ShowAd({}); }
};

class RewardedAd : public FullScreenAd {
 public:
  void Show(RewardHandler onReward) { ShowAd(std::move(onReward)); }
};

class RewardedInterstitialAd : public FullScreenAd {
 public:
  void Show(RewardHandler onReward) { ShowAd(std::move(onReward)); }
};

/// A load's result: an ad and no error, or no ad and an error.
template <class T>
using LoadCallback = std::function<void(std::shared_ptr<T>, std::optional<AdError>)>;

// The SDK ---------------------------------------------------------------------------------------

class AdSdk {
 public:
  virtual ~AdSdk() = default;

  /// Starts the network; `onComplete` follows once it is ready. May throw AdSdkError.
  virtual void Initialize(std::function<void(const InitStatus&)> onComplete) = 0;

  /// A new, empty banner view for `unitId` at `anchor`.
  virtual std::shared_ptr<BannerView> CreateBanner(const std::string& unitId, BannerSize size,
                                                   BannerAnchor anchor) = 0;

  virtual void LoadInterstitial(const std::string& unitId, const AdRequest& request,
                                LoadCallback<InterstitialAd> done) = 0;
  virtual void LoadRewarded(const std::string& unitId, const AdRequest& request, LoadCallback<RewardedAd> done) = 0;
  virtual void LoadRewardedInterstitial(const std::string& unitId, const AdRequest& request,
                                        LoadCallback<RewardedInterstitialAd> done) = 0;
  virtual void LoadAppOpen(const std::string& unitId, ScreenOrientation orientation, const AdRequest& request,
                           LoadCallback<AppOpenAd> done) = 0;

  /// Foreground and background changes of the app.
  virtual Event<AppState>& appStateChanged() = 0;

  /// The engine calls these once a frame: delivery of whatever is due (after input, before the
  /// fixed steps) and drawing (after LateUpdate).
  virtual void DeliverDue(engine::World& world) = 0;
  virtual void Present(engine::World& world) = 0;
};

/// The game's way to the SDK of the current world.
class Ads {
 public:
  /// The current world's SDK. The first call in a world installs the simulated network
  /// configured from the world's settings (and the system that joins it to the frame).
  static std::shared_ptr<AdSdk> Sdk();
  /// Makes `sdk` the SDK of `world` and hooks it into the world's frame.
  static void Install(engine::World& world, std::shared_ptr<AdSdk> sdk);
};

}  // namespace ads
