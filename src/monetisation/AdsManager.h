#pragma once
/// AdsManager: the game's one ad service. It lives on an object of the first scene, publishes
/// itself in `Instance`, survives every later scene load, starts the ad SDK and analytics,
/// schedules the first loads of every format, owns the small and the medium-rectangle banner
/// views, and shows the full-screen formats behind its loading panel, handing rewards back to
/// the caller. See docs/ads.md for the schedules, budgets and chains.
///
/// Index: AdCallback; AdsManager (scene-set fields, set-up, banners, full-screen formats,
/// queries, the private machinery).
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "platform/ads/Ads.h"
#include "platform/engine/Engine.h"

namespace monetisation {

/// A callback handed to the ad service. One bound to a component is dropped, not run, once that
/// component has been destroyed (a scene left while the ad was up).
class AdCallback {
 public:
  AdCallback() = default;
  AdCallback(std::nullptr_t) {}
  /// A component's own operation, e.g. {this, &GameHandler::GiveReward}.
  template <class C>
    requires std::is_base_of_v<engine::Component, C>
  AdCallback(C* owner, void (C::*method)())
      : owner_(owner), bound_(true), run_([owner, method] { (owner->*method)(); }) {}
  AdCallback(engine::Component* owner, std::function<void()> run)
      : owner_(owner), bound_(true), run_(std::move(run)) {}
  /// A callback that belongs to no component.
  explicit AdCallback(std::function<void()> run) : run_(std::move(run)) {}

  explicit operator bool() const { return static_cast<bool>(run_); }
  /// Runs it unless it is empty or its component is gone; true when it ran.
  bool Run() const;

 private:
  engine::Ref<engine::Component> owner_;
  bool bound_ = false;
  std::function<void()> run_;
};

class AdsManager final : public engine::Component {
 public:
  enum class SmallBannerType { SimpleBanner = 0, AnchoredAdaptive = 1 };

  /// The keyword that banner and interstitial requests carry.
  static constexpr const char* kRequestKeyword = "parking";
  /// A retry budget when full: a chain of failed loads may retry this often.
  static constexpr int kBudget = 10;
  /// The `adsMemoryLimit` setting's default, in MB.
  static constexpr int kDefaultMemoryLimit = 1024;

  // Fields in declaration order; scene data sets the ids, switches, memoryLimit and loadingPanel.
  static engine::Ref<AdsManager> Instance;
  std::string appOpenAdID;
  std::string topCenterBannerID;
  std::string mediumRectangleBannerID;
  std::string interstitialAdID;
  std::string interstitialMediumAdId;
  std::string interstitialHighAdId;
  std::string rewardedAdID;
  std::string rewardedInterstitialAdID;
  int interstitialReloadRequests = kBudget;
  int interstitialReloadRequestsMedium = kBudget;
  int interstitialReloadRequestsHigh = kBudget;
  int rewardedReloadRequests = kBudget;
  int rewardedInterstitialReloadRequests = kBudget;
  int appOpenReloadRequests = kBudget;
  bool rewardedAds = false;
  bool appOpen = false;
  bool smallBanner = false;
  bool rectangleBanner = false;
  SmallBannerType selectSmallBannerType = SmallBannerType::SimpleBanner;
  /// MB; the start-up loads of the interstitial and rewarded formats need more memory than this.
  int memoryLimit = 0;
  /// Covers the screen while a full-screen ad is brought up; kept under this object.
  engine::Ref<engine::GameObject> loadingPanel;

 private:
  AdCallback rewardAction;
  AdCallback interstialAction;
  std::shared_ptr<ads::AppOpenAd> appOpenAd;
  bool canShowAppOpen = true;
  std::shared_ptr<ads::BannerView> topCenterBannerPlux;
  std::shared_ptr<ads::BannerView> mediumRectangleBannerPlux;
  bool smallBannerLoaded = false;
  bool mediumRectangleLoaded = false;
  bool iAmShowingSmallBanner = false;
  bool iAmShowingLargeBanner = false;
  std::shared_ptr<ads::InterstitialAd> interstitialAd;
  std::shared_ptr<ads::InterstitialAd> interstitialMediumAd;
  std::shared_ptr<ads::InterstitialAd> interstitialHighAd;
  std::shared_ptr<ads::RewardedAd> rewardedAd;
  std::shared_ptr<ads::RewardedInterstitialAd> rewardedInterstitialAd;

 public:
  AdsManager();

  /// Sets the ad unit identifiers, switches, banner type and memoryLimit from the settings keys
  /// of docs/ads.md, as the first scene's data does; absent keys leave a field as it is, and a
  /// value of the wrong type or out of range gives a warning and the documented default.
  void ConfigureFromSettings(const engine::Settings& settings);

  // Set-up and tear-down ------------------------------------------------------------------------
  void Awake() override;
  void Start() override;
  /// Replaces a loaded ad that expired before it was shown (see ReplaceExpired).
  void Update() override;
  void OnDestroy() override;

  // Banners: all return at once; a banner still loading shows when it loads if wished for -------
  void ShowTopCenterBannerPlux();
  void ShowTopRightBanner();
  void ShowTopLeftBanner();
  void ShowBottomCenterBanner();
  void ShowBottomLeftBanner();
  void ShowBottomRightBanner();
  void HideSmallBanner();
  void ShowBottomRightLargeBanner();
  void ShowBottomLeftLargeBanner();
  void ShowTopRightLargeBanner();
  void ShowTopLeftLargeBanner();
  void HideLargeBannerPlux();
  void LoadTopCenterBannerAdPlux();
  void LoadMediumBannerAdPlux();

  // Full-screen formats: all return at once; what they show comes up later ----------------------
  /// The first ready interstitial tier (high, medium, normal) after 0.5 s of real time; when none
  /// is ready, restarts the tiers' spent chains.
  void ShowInterstitialAd();
  /// Makes `action` the pending interstitial callback (run when an interstitial closes) and shows
  /// the normal tier if it is ready.
  void ShowInterstitialAd(AdCallback action);
  /// Makes `action` (may be empty) the pending reward callback and shows the rewarded video, else
  /// falls back to the rewarded interstitial. `action` runs at most once, on the reward.
  void ShowRewardedAd(AdCallback action = {});
  /// The rewarded interstitial; its reward pays the pending reward callback, if any.
  void ShowRewardedInterstitialAd();
  /// The rewarded video (else the rewarded interstitial) without a reward hand-off.
  void ShowRewardedAdcustome();
  void ShowRewardedInterstitialAdCustome();
  /// The app-open ad at once, if it is ready.
  void ShowAppOpenAd();

  void LoadInterstitialAd();
  void LoadInterstitialMediumAd();
  void LoadInterstitialHighAd();
  void LoadRewardedAd();
  void LoadRewardedInterstitialAd();
  void LoadAppOpenAd();

  /// Runs the pending interstitial callback once and clears it.
  void UserEarnedInterstitialReward();
  /// The reward hook of the rewarded formats without a hand-off; it changes nothing.
  void MobileFeatureReward();

  // Queries -------------------------------------------------------------------------------------
  bool IsAppOpenAvailable() const;
  bool IsRewardedAvailable() const;
  /// The normal tier only.
  bool IsInterstitialAvailable() const;
  /// Reachable by carrier data or local network.
  bool InternetConnected() const;

 private:
  enum class Slot { High, Medium, Normal, Rewarded, RewardedInterstitial, AppOpen };
  struct SlotInfo {
    const char* loader;
    std::string AdsManager::*unit;
    int AdsManager::*budget;
    bool keyword;
  };
  static const SlotInfo& Info(Slot slot);
  const ads::FullScreenAd* Stored(Slot slot) const;
  bool Ready(Slot slot) const;
  /// A stored ad that can no longer show although it was never shown has expired: it is
  /// destroyed and its format loads again, as after a close, with a full budget.
  void ReplaceExpired();
  /// Notes that the stored ad of whichever slot holds `ad` has been asked to show.
  void MarkShown(const ads::FullScreenAd* ad);

  void ShowSmallBanner(ads::BannerAnchor anchor);
  void ShowMediumRectangleBannerPlux(ads::BannerAnchor anchor);
  void CreateBannerView();
  void CreateRectangleBannerView();
  void AddTopCenterBannerCallbackEvents();
  void AddMediumRectangleBannerCallbackEvents();
  void DestroyBannerView();
  void DestroyRectangleBannerView();

  void PluxPluginInitialized(const ads::InitStatus& status);
  void OnAppStateChanged(ads::AppState state);
  bool RewardedAdAvailable() const;
  bool RewardedInterstitialAvailable() const;
  void UserEarnedReward();
  void destroyAction();

  engine::Routine InterstitialSequence(std::shared_ptr<ads::InterstitialAd> ad);
  engine::Routine RewardedSequence();
  engine::Routine RewardedSecondSequence();
  engine::Routine RewardedInterstitialSequence();
  engine::Routine RewardedInterstitialSequenceSecond();

  template <class T>
  void Load(Slot slot, std::shared_ptr<T> AdsManager::*field);
  template <class T>
  void OnLoaded(Slot slot, std::shared_ptr<T> AdsManager::*field, std::shared_ptr<T> ad,
                std::optional<ads::AdError> error);
  void RegisterEventHandlers(ads::AppOpenAd& ad);
  void RegisterReloadHandler(ads::AppOpenAd& ad);
  void RegisterInterstitialEventHandlers(ads::InterstitialAd& ad);
  void RegisterInterstitialReloadHandler(ads::InterstitialAd& ad);
  void RegisterRewardedEventHandlers(ads::RewardedAd& ad);
  void RegisterRewardedReloadHandler(ads::RewardedAd& ad);
  void RegisterRewardedInterstitialEventHandlers(ads::RewardedInterstitialAd& ad);
  void RegisterRewardedInterstitialReloadHandler(ads::RewardedInterstitialAd& ad);
  /// paid, impression, clicked, opened: noted in the log, nothing more.
  void WatchEvents(ads::FullScreenAd& ad);
  /// Closed or failed: the ad is off the screen; then `reload`.
  void OnReload(ads::FullScreenAd& ad, std::function<void(AdsManager&)> onClosed,
                std::function<void(AdsManager&)> onFailed);

  /// A full-screen ad is being brought up (its routine runs) or is on screen: show requests wait.
  bool Busy() const;
  void SetPanel(bool active);
  template <class T>
  void ShowOnScreen(const std::shared_ptr<T>& ad);

  std::shared_ptr<ads::AdSdk> sdk_;
  std::optional<ads::SubscriptionId> appStateSubscription_;
  bool startUpScheduled_ = false;
  engine::RoutineId sequence_ = 0;
  std::shared_ptr<ads::FullScreenAd> onScreen_;
  std::array<bool, 6> shown_{};  // per Slot: its stored ad was asked to show
  uint64_t rewardRequest_ = 0;  // counts ShowRewardedAd requests
  uint64_t paidRequest_ = 0;    // the request whose reward was paid last
};

}  // namespace monetisation
