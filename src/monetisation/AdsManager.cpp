/*
 * Loads, shows and replaces the game's ads: two banners and six slots for full-screen ads. The
 * network's first answer to Start schedules the loads; OnLoaded stores each ad and hooks its
 * events, so that closing it or failing to show it leads to a new load. Show requests check Busy,
 * and most run a routine that puts a loading panel up around the ad. A retry budget for each slot
 * limits failed loads, shown_ tells used ads from expired ones, and onScreen_ with sequence_ keeps
 * full-screen ads apart. Awake must come before Start, as it fetches the sdk_ that the rest uses.
 */
#include "monetisation/AdsManager.h"

#include <algorithm>
#include <utility>

#include "platform/analytics/Analytics.h"

namespace monetisation {

// False means that nothing ran: no function was set, or its owner has gone. A callback that is not
// bound to an owner skips the owner test.
bool AdCallback::Run() const {
  if (!run_) return false;
  if (bound_ && !owner_) return false;  // its component is gone, and so is whatever it would pay
  run_();
  return true;
}

engine::Ref<AdsManager> AdsManager::Instance;

AdsManager::AdsManager() {
  // Delayed calls go by name, so schedules show up in tests and logs.
  DefineOperation("LoadInterstitialAd", [this] { LoadInterstitialAd(); });
  DefineOperation("LoadInterstitialMediumAd", [this] { LoadInterstitialMediumAd(); });
  DefineOperation("LoadInterstitialHighAd", [this] { LoadInterstitialHighAd(); });
  DefineOperation("LoadRewardedAd", [this] { LoadRewardedAd(); });
  DefineOperation("LoadRewardedInterstitialAd", [this] { LoadRewardedInterstitialAd(); });
  DefineOperation("LoadAppOpenAd", [this] { LoadAppOpenAd(); });
  DefineOperation("destroyAction", [this] { destroyAction(); });
  DefineOperation("InitializeAnalytics", [] { analytics::Analytics::Initialize(); });
}

// A key that is absent leaves its field untouched; the fallback is for a key that is present with
// a wrong value. Call this before the first loads, because a banner takes its unit and size when
// it is created and the other formats read their unit at each request.
void AdsManager::ConfigureFromSettings(const engine::Settings& s) {
  // A value of the wrong type (or out of range) takes the service's default, with a warning:
  // kept silently, a typo in a settings file could switch every ad off.
  struct Text {
    const char* key;
    // A pointer to a member lets one loop check and write all the unit fields, so a new unit needs
    // only a new row.
    std::string AdsManager::*field;
    const char* fallback;
  };
  for (const Text& t : {Text{"adUnitAppOpen", &AdsManager::appOpenAdID, "sim/app-open"},
                        Text{"adUnitTopBanner", &AdsManager::topCenterBannerID, "sim/banner-top"},
                        Text{"adUnitMediumRectangle", &AdsManager::mediumRectangleBannerID, "sim/banner-rectangle"},
                        Text{"adUnitInterstitial", &AdsManager::interstitialAdID, "sim/interstitial"},
                        Text{"adUnitInterstitialMedium", &AdsManager::interstitialMediumAdId, "sim/interstitial-medium"},
                        Text{"adUnitInterstitialHigh", &AdsManager::interstitialHighAdId, "sim/interstitial-high"},
                        Text{"adUnitRewarded", &AdsManager::rewardedAdID, "sim/rewarded"},
                        Text{"adUnitRewardedInterstitial", &AdsManager::rewardedInterstitialAdID,
                             "sim/rewarded-interstitial"}}) {
    if (!s.Has(t.key)) continue;
    if (s.IsString(t.key)) {
      this->*t.field = s.GetString(t.key);
    } else {
      engine::Log::Warningf("Setting {} must be a text; using \"{}\"", t.key, t.fallback);
      this->*t.field = t.fallback;
    }
  }
  struct Switch {
    const char* key;
    bool AdsManager::*field;
  };
  for (const Switch& w : {Switch{"adsRewarded", &AdsManager::rewardedAds}, Switch{"adsAppOpen", &AdsManager::appOpen},
                          Switch{"adsSmallBanner", &AdsManager::smallBanner},
                          Switch{"adsRectangleBanner", &AdsManager::rectangleBanner}}) {
    if (!s.Has(w.key)) continue;
    if (s.IsBool(w.key)) {
      this->*w.field = s.GetBool(w.key);
    } else {
      engine::Log::Warningf("Setting {} must be true or false; using true", w.key);
      this->*w.field = true;
    }
  }
  if (s.Has("adsSmallBannerType")) {
    std::string type = s.GetString("adsSmallBannerType");
    // The names must match exactly, capitals included.
    if (type == "SimpleBanner" || type == "AnchoredAdaptive") {
      selectSmallBannerType = type == "SimpleBanner" ? SmallBannerType::SimpleBanner : SmallBannerType::AnchoredAdaptive;
    } else {
      engine::Log::Warning(
          "Setting adsSmallBannerType must be \"SimpleBanner\" or \"AnchoredAdaptive\"; using \"SimpleBanner\"");
      selectSmallBannerType = SmallBannerType::SimpleBanner;
    }
  }
  if (s.Has("adsMemoryLimit")) {
    // 0 or less would turn off every start-up load of the interstitial and rewarded formats.
    int limit = s.GetInt("adsMemoryLimit", 0);
    if (limit > 0) {
      memoryLimit = limit;
    } else {
      engine::Log::Warningf("Setting adsMemoryLimit must be a whole number of megabytes above 0; using {}",
                            kDefaultMemoryLimit);
      memoryLimit = kDefaultMemoryLimit;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Set-up and tear-down

void AdsManager::Awake() {
  Instance = this;  // a later AdsManager replaces this one
  sdk_ = ads::Ads::Sdk();
  // The panel must outlive every scene, as this object does.
  if (engine::GameObject* panel = loadingPanel.get(); panel && !panel->transform().IsChildOf(&transform()))
    panel->transform().SetParent(&transform());
  engine::DontDestroyOnLoad(gameObject());
}

void AdsManager::Start() {
  // Callbacks can arrive after this object has gone, so each one tests the reference before using
  // it.
  engine::Ref<AdsManager> self(this);
  try {
    sdk_->Initialize([self](const ads::InitStatus& status) {
      if (self) self->PluxPluginInitialized(status);
    });
  } catch (const std::exception& e) {
    // Without the network the game goes on without ads.
    engine::Log::Infof("Ads: the ad network did not start ({})", e.what());
  }
  // Outside the try block, so analytics starts even when the ad network does not.
  Invoke("InitializeAnalytics", 1.0f);
  // The subscription is kept because OnDestroy needs it to unsubscribe.
  appStateSubscription_ = sdk_->appStateChanged().Subscribe([self](ads::AppState state) {
    if (self) self->OnAppStateChanged(state);
  });
}

// Checked each frame, as an ad left unused expires without a show or close event to react to.
void AdsManager::Update() { ReplaceExpired(); }

void AdsManager::OnDestroy() {
  // Either may be missing if the object goes before Awake or Start has run.
  if (sdk_ && appStateSubscription_) sdk_->appStateChanged().Unsubscribe(*appStateSubscription_);
  appStateSubscription_.reset();
}

void AdsManager::PluxPluginInitialized(const ads::InitStatus&) {
  if (startUpScheduled_) return;  // the schedule runs once, however often the network reports
  startUpScheduled_ = true;
  int memory = engine::Application::systemMemorySize();
  // A device must have more memory than the limit; one exactly at the limit skips these loads too.
  // Banners and the app-open ad below do not depend on memory.
  if (memoryLimit > 0 && memory > memoryLimit) {
    // Two seconds apart, so these requests do not all go out at once; the app-open load shares the
    // 8-second mark with the rewarded one.
    Invoke("LoadInterstitialHighAd", 2.0f);
    Invoke("LoadInterstitialMediumAd", 4.0f);
    Invoke("LoadInterstitialAd", 6.0f);
    if (rewardedAds) {
      Invoke("LoadRewardedAd", 8.0f);
      Invoke("LoadRewardedInterstitialAd", 10.0f);
    }
  }
  if (smallBanner) LoadTopCenterBannerAdPlux();
  if (rectangleBanner) LoadMediumBannerAdPlux();
  if (appOpen) Invoke("LoadAppOpenAd", 8.0f);
}

// ---------------------------------------------------------------------------------------------
// Banners

void AdsManager::ShowTopCenterBannerPlux() { ShowSmallBanner(ads::BannerAnchor::Top); }
// There is one small banner, so each of these calls moves it and does not add another. The
// large-banner calls below share the single rectangle in the same way.
void AdsManager::ShowTopRightBanner() { ShowSmallBanner(ads::BannerAnchor::TopRight); }
void AdsManager::ShowTopLeftBanner() { ShowSmallBanner(ads::BannerAnchor::TopLeft); }
void AdsManager::ShowBottomCenterBanner() { ShowSmallBanner(ads::BannerAnchor::Bottom); }
void AdsManager::ShowBottomLeftBanner() { ShowSmallBanner(ads::BannerAnchor::BottomLeft); }
void AdsManager::ShowBottomRightBanner() { ShowSmallBanner(ads::BannerAnchor::BottomRight); }
void AdsManager::ShowBottomRightLargeBanner() { ShowMediumRectangleBannerPlux(ads::BannerAnchor::BottomRight); }
void AdsManager::ShowBottomLeftLargeBanner() { ShowMediumRectangleBannerPlux(ads::BannerAnchor::BottomLeft); }
void AdsManager::ShowTopRightLargeBanner() { ShowMediumRectangleBannerPlux(ads::BannerAnchor::TopRight); }
void AdsManager::ShowTopLeftLargeBanner() { ShowMediumRectangleBannerPlux(ads::BannerAnchor::TopLeft); }

// The first call creates the view; later ones load a fresh ad into the same view.
void AdsManager::LoadTopCenterBannerAdPlux() {
  if (!topCenterBannerPlux) CreateBannerView();
  if (!topCenterBannerPlux) return;
  topCenterBannerPlux->Load(ads::AdRequest{kRequestKeyword});
}

// Any earlier view is destroyed first, so that two are never held. The size is fixed from here on,
// but the top anchor is only a starting place that ShowSmallBanner can change.
void AdsManager::CreateBannerView() {
  if (topCenterBannerPlux) DestroyBannerView();
  ads::BannerSize size = selectSmallBannerType == SmallBannerType::AnchoredAdaptive
                             ? ads::BannerSize::FullWidthAdaptive()
                             : ads::BannerSize::Standard();
  topCenterBannerPlux = sdk_->CreateBanner(topCenterBannerID, size, ads::BannerAnchor::Top);
  AddTopCenterBannerCallbackEvents();
}

void AdsManager::AddTopCenterBannerCallbackEvents() {
  engine::Ref<AdsManager> self(this);
  // Kept for comparison only. An event from a replaced view must not change the flags that now
  // describe its successor.
  const ads::BannerView* view = topCenterBannerPlux.get();
  topCenterBannerPlux->loaded.Subscribe([self, view] {
    AdsManager* m = self.get();
    if (!m || m->topCenterBannerPlux.get() != view) return;
    m->smallBannerLoaded = true;
    // A load can finish before or after the banner was asked for. The wish flag decides, and the
    // explicit Hide keeps a banner nobody asked for off the screen.
    if (m->iAmShowingSmallBanner)
      m->topCenterBannerPlux->Show();
    else
      m->topCenterBannerPlux->Hide();
  });
  topCenterBannerPlux->loadFailed.Subscribe([self, view](const ads::AdError&) {
    AdsManager* m = self.get();
    if (m && m->topCenterBannerPlux.get() == view) m->smallBannerLoaded = false;  // not retried
  });
}

void AdsManager::DestroyBannerView() {
  if (!topCenterBannerPlux) return;
  // The network's view is torn down explicitly before the reference goes, and does not wait for
  // its last owner.
  topCenterBannerPlux->Destroy();
  topCenterBannerPlux.reset();
}

void AdsManager::ShowSmallBanner(ads::BannerAnchor anchor) {
  // The place is kept while it loads too, so the load shows it where it was last asked for
  // (not where it was created).
  if (topCenterBannerPlux) topCenterBannerPlux->SetPosition(anchor);
  if (topCenterBannerPlux && smallBannerLoaded) topCenterBannerPlux->Show();
  // Set even when nothing could be shown yet: the loaded handler reads it and shows the banner
  // then.
  iAmShowingSmallBanner = true;
}

void AdsManager::HideSmallBanner() {
  if (!topCenterBannerPlux || !smallBannerLoaded) return;
  iAmShowingSmallBanner = false;
  topCenterBannerPlux->Hide();
}

void AdsManager::LoadMediumBannerAdPlux() {
  if (!mediumRectangleBannerPlux) CreateRectangleBannerView();
  if (!mediumRectangleBannerPlux) return;
  mediumRectangleBannerPlux->Load(ads::AdRequest{kRequestKeyword});
}

// Works as CreateBannerView does, but with a fixed size and the bottom-left corner as its first
// place.
void AdsManager::CreateRectangleBannerView() {
  if (mediumRectangleBannerPlux) DestroyRectangleBannerView();
  mediumRectangleBannerPlux = sdk_->CreateBanner(mediumRectangleBannerID, ads::BannerSize::MediumRectangle(),
                                                 ads::BannerAnchor::BottomLeft);
  AddMediumRectangleBannerCallbackEvents();
}

void AdsManager::AddMediumRectangleBannerCallbackEvents() {
  engine::Ref<AdsManager> self(this);
  // The same identity test as for the small banner, with the rectangle's own pair of flags.
  const ads::BannerView* view = mediumRectangleBannerPlux.get();
  mediumRectangleBannerPlux->loaded.Subscribe([self, view] {
    AdsManager* m = self.get();
    if (!m || m->mediumRectangleBannerPlux.get() != view) return;
    m->mediumRectangleLoaded = true;
    if (m->iAmShowingLargeBanner)
      m->mediumRectangleBannerPlux->Show();
    else
      m->mediumRectangleBannerPlux->Hide();
  });
  mediumRectangleBannerPlux->loadFailed.Subscribe([self, view](const ads::AdError&) {
    AdsManager* m = self.get();
    if (m && m->mediumRectangleBannerPlux.get() == view) m->mediumRectangleLoaded = false;
  });
}

void AdsManager::DestroyRectangleBannerView() {
  if (!mediumRectangleBannerPlux) return;
  mediumRectangleBannerPlux->Destroy();
  mediumRectangleBannerPlux.reset();
}

void AdsManager::ShowMediumRectangleBannerPlux(ads::BannerAnchor anchor) {
  // As the small banner: a rectangle still loading shows where it was last asked for (the
  // menu's bottom right), not at its bottom-left creation place.
  if (mediumRectangleBannerPlux) mediumRectangleBannerPlux->SetPosition(anchor);
  iAmShowingLargeBanner = true;
  if (mediumRectangleBannerPlux && mediumRectangleLoaded) mediumRectangleBannerPlux->Show();
}

void AdsManager::HideLargeBannerPlux() {
  // The wish flag stays: only a load completing reads it.
  if (mediumRectangleBannerPlux && mediumRectangleLoaded) mediumRectangleBannerPlux->Hide();
}

// ---------------------------------------------------------------------------------------------
// Formats, readiness and loading

const AdsManager::SlotInfo& AdsManager::Info(Slot slot) {
  // The slot's value is the row index, so rows must stay in the order of Slot. A row holds the
  // loader's operation name, which must match one defined in the constructor, then the unit field,
  // the retry budget and whether requests carry the keyword. Only the three interstitial tiers do.
  static const SlotInfo table[] = {
      {"LoadInterstitialHighAd", &AdsManager::interstitialHighAdId, &AdsManager::interstitialReloadRequestsHigh, true},
      {"LoadInterstitialMediumAd", &AdsManager::interstitialMediumAdId, &AdsManager::interstitialReloadRequestsMedium,
       true},
      {"LoadInterstitialAd", &AdsManager::interstitialAdID, &AdsManager::interstitialReloadRequests, true},
      {"LoadRewardedAd", &AdsManager::rewardedAdID, &AdsManager::rewardedReloadRequests, false},
      {"LoadRewardedInterstitialAd", &AdsManager::rewardedInterstitialAdID,
       &AdsManager::rewardedInterstitialReloadRequests, false},
      {"LoadAppOpenAd", &AdsManager::appOpenAdID, &AdsManager::appOpenReloadRequests, false},
  };
  return table[static_cast<int>(slot)];
}

// A plain pointer for tests and comparison; the shared pointer in the field keeps ownership, so do
// not hold on to the result.
const ads::FullScreenAd* AdsManager::Stored(Slot slot) const {
  switch (slot) {
    case Slot::High: return interstitialHighAd.get();
    case Slot::Medium: return interstitialMediumAd.get();
    case Slot::Normal: return interstitialAd.get();
    case Slot::Rewarded: return rewardedAd.get();
    case Slot::RewardedInterstitial: return rewardedInterstitialAd.get();
    case Slot::AppOpen: return appOpenAd.get();
  }
  return nullptr;
}

bool AdsManager::Ready(Slot slot) const {
  // An empty slot and an ad that can no longer be shown both count as not ready.
  const ads::FullScreenAd* ad = Stored(slot);
  return ad && ad->CanShow();
}

void AdsManager::ReplaceExpired() {
  for (Slot slot : {Slot::High, Slot::Medium, Slot::Normal, Slot::Rewarded, Slot::RewardedInterstitial, Slot::AppOpen}) {
    const ads::FullScreenAd* ad = Stored(slot);
    // An ad that was shown cannot show again either, but its close or failure event already loads
    // the next one. Without the shown_ test, this pass would destroy it while it is still on the
    // screen.
    if (!ad || shown_[static_cast<size_t>(slot)] || ad->CanShow()) continue;
    // Left in its slot, an expired ad would block that format for the rest of the run: nothing
    // else reloads a format whose ad was never shown.
    const SlotInfo& info = Info(slot);
    engine::Log::Infof("Ads: the {} ad of {} expired before it was shown; loading another",
                       ads::FormatName(ad->format()), this->*info.unit);
    // A full budget gives the replacement all its retries, whatever earlier failures used up.
    this->*info.budget = kBudget;
    // The loader empties the slot before it makes its request, so the next frame finds nothing
    // stored and does not ask again.
    CallOperation(info.loader);
  }
}

// Must come before Show, or the next frame could take the running ad for an expired one. The ad is
// found by address: if its slot was refilled during the lead-in, nothing matches and the new ad's
// flag stays as it is.
void AdsManager::MarkShown(const ads::FullScreenAd* ad) {
  for (Slot slot : {Slot::High, Slot::Medium, Slot::Normal, Slot::Rewarded, Slot::RewardedInterstitial, Slot::AppOpen})
    if (ad && Stored(slot) == ad) shown_[static_cast<size_t>(slot)] = true;
}

// One loader for all full-screen formats; T picks the network call at compile time. The old ad is
// destroyed before the request, so the format reads as not ready until OnLoaded fills the slot
// again.
template <class T>
void AdsManager::Load(Slot slot, std::shared_ptr<T> AdsManager::*field) {
  if (!sdk_) return;
  if (auto& stored = this->*field) {
    stored->Destroy();
    stored.reset();
  }
  const SlotInfo& info = Info(slot);
  ads::AdRequest request;
  if (info.keyword) request.keyword = kRequestKeyword;
  engine::Ref<AdsManager> self(this);
  // The slot and field travel with the request, so the answer lands in the right place even when
  // several loads overlap. If the manager has gone by then, the answer is dropped.
  ads::LoadCallback<T> done = [self, slot, field](std::shared_ptr<T> ad, std::optional<ads::AdError> error) {
    if (AdsManager* m = self.get()) m->OnLoaded(slot, field, std::move(ad), std::move(error));
  };
  const std::string& unit = this->*info.unit;
  if constexpr (std::is_same_v<T, ads::InterstitialAd>)
    sdk_->LoadInterstitial(unit, request, std::move(done));
  else if constexpr (std::is_same_v<T, ads::RewardedAd>)
    sdk_->LoadRewarded(unit, request, std::move(done));
  else if constexpr (std::is_same_v<T, ads::RewardedInterstitialAd>)
    sdk_->LoadRewardedInterstitial(unit, request, std::move(done));
  else
    sdk_->LoadAppOpen(unit, ads::ScreenOrientation::LandscapeLeft, request, std::move(done));
}

// Ends every load. Success refills the budget, stores the ad and hooks its events. A failure while
// online uses one retry and tries again 4 seconds later: a budget of 2 allows two more tries, and
// the third failure finds 0 and stops.
template <class T>
void AdsManager::OnLoaded(Slot slot, std::shared_ptr<T> AdsManager::*field, std::shared_ptr<T> ad,
                          std::optional<ads::AdError> error) {
  const SlotInfo& info = Info(slot);
  int& budget = this->*info.budget;
  if (ad && !error) {
    budget = kBudget;
    this->*field = ad;
    // The flag belongs to the slot, not to the ad. Left set from the previous ad, it would make
    // ReplaceExpired pass over this one when it expires.
    shown_[static_cast<size_t>(slot)] = false;
    // The branch is chosen at compile time because each handler takes its own ad type; a plain if
    // would not compile for the others.
    if constexpr (std::is_same_v<T, ads::InterstitialAd>) {
      RegisterInterstitialEventHandlers(*ad);
      RegisterInterstitialReloadHandler(*ad);
    } else if constexpr (std::is_same_v<T, ads::RewardedAd>) {
      RegisterRewardedEventHandlers(*ad);
      RegisterRewardedReloadHandler(*ad);
    } else if constexpr (std::is_same_v<T, ads::RewardedInterstitialAd>) {
      RegisterRewardedInterstitialEventHandlers(*ad);
      RegisterRewardedInterstitialReloadHandler(*ad);
    } else {
      RegisterEventHandlers(*ad);
      RegisterReloadHandler(*ad);
    }
    return;
  }
  if (!InternetConnected()) {
    // A spent budget lets the next show request start the chain again once the device is back
    // online; kept as it was, the format would stay empty for the rest of the run.
    budget = 0;
    return;
  }
  if (budget > 0) {
    --budget;
    Invoke(info.loader, 4.0f);
  }
  // At 0 the chain has run out; a show request restarts it.
}

void AdsManager::LoadInterstitialAd() { Load(Slot::Normal, &AdsManager::interstitialAd); }
void AdsManager::LoadInterstitialMediumAd() { Load(Slot::Medium, &AdsManager::interstitialMediumAd); }
void AdsManager::LoadInterstitialHighAd() { Load(Slot::High, &AdsManager::interstitialHighAd); }
void AdsManager::LoadRewardedAd() { Load(Slot::Rewarded, &AdsManager::rewardedAd); }
void AdsManager::LoadRewardedInterstitialAd() {
  Load(Slot::RewardedInterstitial, &AdsManager::rewardedInterstitialAd);
}
void AdsManager::LoadAppOpenAd() { Load(Slot::AppOpen, &AdsManager::appOpenAd); }

// ---------------------------------------------------------------------------------------------
// Ad events

void AdsManager::WatchEvents(ads::FullScreenAd& ad) {
  // The handlers below capture this pointer alone, neither the ad nor the manager, so the text it
  // points to must outlive the ad.
  const char* format = ads::FormatName(ad.format());
  ad.paid.Subscribe([format](const ads::AdValue& v) {
    // A micro is a millionth of the currency unit: 2500 micros are 0.0025.
    engine::Log::Infof("Ads: {} paid {} micros {}", format, v.valueMicros, v.currencyCode);
  });
  ad.impressionRecorded.Subscribe([format] { engine::Log::Infof("Ads: {} impression", format); });
  ad.clicked.Subscribe([format] { engine::Log::Infof("Ads: {} clicked", format); });
  ad.fullScreenOpened.Subscribe([format] { engine::Log::Infof("Ads: {} opened", format); });
}

// Hooks both ways a show can end. Each releases onScreen_ first, so that Busy stops counting this
// ad, and then runs the format's own follow-up.
void AdsManager::OnReload(ads::FullScreenAd& ad, std::function<void(AdsManager&)> onClosed,
                          std::function<void(AdsManager&)> onFailed) {
  engine::Ref<AdsManager> self(this);
  const ads::FullScreenAd* raw = &ad;  // identity only: the ad's own events must not own it
  ad.fullScreenClosed.Subscribe([self, raw, onClosed] {
    AdsManager* m = self.get();
    if (!m) return;
    // Compared before the reset, so that a late event from one ad does not release another that is
    // now on the screen.
    if (m->onScreen_.get() == raw) m->onScreen_.reset();
    onClosed(*m);
  });
  ad.fullScreenFailed.Subscribe([self, raw, onFailed](const ads::AdError& error) {
    AdsManager* m = self.get();
    if (!m) return;
    // Logged before onScreen_ lets go, as the format name is read through a pointer that does not
    // keep the ad alive.
    engine::Log::Infof("Ads: {} failed to show: {}", ads::FormatName(raw->format()), error.message);
    if (m->onScreen_.get() == raw) m->onScreen_.reset();
    onFailed(*m);
  });
}

void AdsManager::RegisterEventHandlers(ads::AppOpenAd& ad) { WatchEvents(ad); }
void AdsManager::RegisterReloadHandler(ads::AppOpenAd& ad) {
  // A full-screen ad serves for one show, so closing and failing both ask for a new one. The
  // rewarded formats below do the same.
  auto reload = [](AdsManager& m) { m.LoadAppOpenAd(); };
  OnReload(ad, reload, reload);
}

void AdsManager::RegisterInterstitialEventHandlers(ads::InterstitialAd& ad) { WatchEvents(ad); }
void AdsManager::RegisterInterstitialReloadHandler(ads::InterstitialAd& ad) {
  // Whatever tier closed, the normal tier is loaded next.
  OnReload(
      ad,
      [](AdsManager& m) {
        // The waiting callback is paid on closing, not after a failed show.
        if (m.interstialAction) m.UserEarnedInterstitialReward();
        m.LoadInterstitialAd();
      },
      [](AdsManager& m) { m.LoadInterstitialAd(); });
}

void AdsManager::RegisterRewardedEventHandlers(ads::RewardedAd& ad) { WatchEvents(ad); }
void AdsManager::RegisterRewardedReloadHandler(ads::RewardedAd& ad) {
  auto reload = [](AdsManager& m) { m.LoadRewardedAd(); };
  OnReload(ad, reload, reload);
}

void AdsManager::RegisterRewardedInterstitialEventHandlers(ads::RewardedInterstitialAd& ad) { WatchEvents(ad); }
void AdsManager::RegisterRewardedInterstitialReloadHandler(ads::RewardedInterstitialAd& ad) {
  auto reload = [](AdsManager& m) { m.LoadRewardedInterstitialAd(); };
  OnReload(ad, reload, reload);
}

// ---------------------------------------------------------------------------------------------
// Showing

bool AdsManager::Busy() const {
  // Covers the ad itself and the routine around it, including the lead-in before Show and the
  // second after it. Each show request tests this first, so a call made meanwhile changes nothing
  // and is not queued. A sequence_ of 0 means no routine has been started yet.
  return onScreen_ || (sequence_ != 0 && world().IsRoutineRunning(sequence_));
}

void AdsManager::SetPanel(bool active) {
  // Without a panel the ads still run, with nothing shown around them.
  if (engine::GameObject* panel = loadingPanel.get()) panel->SetActive(active);
}

// Shows the first ready ad, trying the high tier, then the medium, then the normal one. If none is
// ready, this call shows nothing and only sees to it that loading goes on.
void AdsManager::ShowInterstitialAd() {
  if (Busy()) return;
  for (auto [slot, field] : {std::pair{Slot::High, &AdsManager::interstitialHighAd},
                             std::pair{Slot::Medium, &AdsManager::interstitialMediumAd},
                             std::pair{Slot::Normal, &AdsManager::interstitialAd}}) {
    if (Ready(slot)) {
      sequence_ = StartCoroutine(InterstitialSequence(this->*field));
      return;
    }
  }
  // Only a spent budget is restarted. Above 0, a load or retry may still be under way, and a
  // second chain would run beside it.
  if (interstitialReloadRequests == 0) {
    interstitialReloadRequests = kBudget;
    LoadInterstitialAd();
  }
  if (interstitialReloadRequestsMedium == 0) {
    interstitialReloadRequestsMedium = kBudget;
    // Held back 2 seconds, and the high tier 4, so that the restarted requests do not go out
    // together.
    Invoke("LoadInterstitialMediumAd", 2.0f);
  }
  if (interstitialReloadRequestsHigh == 0) {
    interstitialReloadRequestsHigh = kBudget;
    Invoke("LoadInterstitialHighAd", 4.0f);
  }
}

// Uses the normal tier alone and starts no load itself. The action replaces any earlier one and is
// run by the closed handler, not by the routine.
void AdsManager::ShowInterstitialAd(AdCallback action) {
  if (Busy()) return;
  interstialAction = std::move(action);
  if (Ready(Slot::Normal)) sequence_ = StartCoroutine(InterstitialSequence(interstitialAd));
}

engine::Routine AdsManager::InterstitialSequence(std::shared_ptr<ads::InterstitialAd> ad) {
  // The routine holds its own reference, so a loader clearing the field cannot pull the ad away.
  SetPanel(true);
  co_await engine::WaitForSecondsRealtime{0.5f};
  if (ad->CanShow()) {  // it may have expired or been replaced during the lead-in
    // Both records are made before Show, because the close and failure handlers compare against
    // onScreen_ and may run as soon as the ad is on its way.
    onScreen_ = ad;
    MarkShown(ad.get());
    ad->Show();
  }
  // Reached whether or not the ad was shown, so the panel comes down in both cases.
  co_await engine::WaitForSecondsRealtime{1.0f};
  SetPanel(false);
}

void AdsManager::UserEarnedInterstitialReward() {
  // Emptied before it runs: a second close finds nothing to pay, and an action stored while this
  // one runs is not wiped afterwards.
  AdCallback action = std::exchange(interstialAction, {});
  action.Run();
}

// Prefers a rewarded ad and falls back to a rewarded interstitial, which pays the same stored
// action. The Busy test comes first, so a call during another ad cannot replace the action that ad
// is about to pay.
void AdsManager::ShowRewardedAd(AdCallback action) {
  if (Busy()) return;
  rewardAction = std::move(action);
  // Numbers the requests, so that destroyAction can tell the one that was paid from a newer one.
  ++rewardRequest_;
  if (RewardedAdAvailable()) {
    sequence_ = StartCoroutine(RewardedSequence());
    return;
  }
  // The rewarded chain is restarted for the next request, while this one goes on to the other
  // format.
  if (rewardedReloadRequests == 0) {
    rewardedReloadRequests = kBudget;
    LoadRewardedAd();
  }
  ShowRewardedInterstitialAd();
}

engine::Routine AdsManager::RewardedSequence() {
  SetPanel(true);
  co_await engine::WaitForSecondsRealtime{0.5f};
  // Checked again, because the ad may have expired or left its slot during the half-second wait.
  if (RewardedAdAvailable()) {
    engine::Ref<AdsManager> self(this);
    onScreen_ = rewardedAd;
    MarkShown(rewardedAd.get());
    // Paid when the network reports the reward, not when the ad closes, so closing it early does
    // not run the action by itself.
    rewardedAd->Show([self](const ads::Reward&) {
      if (self) self->UserEarnedReward();
    });
  }
  // Real time, as for interstitials: a request made while the game is paused (time scale 0)
  // must not leave the panel over the screen until the game resumes, which it then cannot.
  co_await engine::WaitForSecondsRealtime{1.0f};
  SetPanel(false);
}

void AdsManager::ShowRewardedInterstitialAd() {
  if (Busy()) return;
  if (RewardedInterstitialAvailable()) {
    sequence_ = StartCoroutine(RewardedInterstitialSequence());
    return;
  }
  // Last stop for rewarded requests: with no ad ready here nothing is shown, and a spent chain
  // starts again.
  if (rewardedInterstitialReloadRequests == 0) {
    rewardedInterstitialReloadRequests = kBudget;
    LoadRewardedInterstitialAd();
  }
}

engine::Routine AdsManager::RewardedInterstitialSequence() {
  SetPanel(true);
  co_await engine::WaitForSecondsRealtime{1.0f};
  if (RewardedInterstitialAvailable()) {
    engine::Ref<AdsManager> self(this);
    onScreen_ = rewardedInterstitialAd;
    MarkShown(rewardedInterstitialAd.get());
    rewardedInterstitialAd->Show([self](const ads::Reward&) {
      // The manager is looked up when the reward arrives, as it may have gone while the ad was
      // running.
      AdsManager* m = self.get();
      if (!m) return;
      // Direct calls can arrive with no action waiting, and the reward then goes to
      // MobileFeatureReward.
      if (m->rewardAction)
        m->UserEarnedReward();
      else
        m->MobileFeatureReward();
    });
  }
  co_await engine::WaitForSecondsRealtime{1.0f};
  SetPanel(false);
}

// Picks its ad as ShowRewardedAd does, with the same fallback, but takes no action and leaves
// rewardAction and the request number alone.
void AdsManager::ShowRewardedAdcustome() {
  if (Busy()) return;
  if (RewardedAdAvailable()) {
    sequence_ = StartCoroutine(RewardedSecondSequence());
    return;
  }
  if (rewardedReloadRequests == 0) {
    rewardedReloadRequests = kBudget;
    LoadRewardedAd();
  }
  ShowRewardedInterstitialAdCustome();
}

engine::Routine AdsManager::RewardedSecondSequence() {
  SetPanel(true);
  // Called at the start of the routine, so the reward handler given to Show below has nothing left
  // to do.
  MobileFeatureReward();
  co_await engine::WaitForSecondsRealtime{0.5f};
  if (RewardedAdAvailable()) {
    onScreen_ = rewardedAd;
    MarkShown(rewardedAd.get());
    rewardedAd->Show([](const ads::Reward&) {});
  }
  co_await engine::WaitForSecondsRealtime{1.0f};
  SetPanel(false);
}

// The counterpart of ShowRewardedInterstitialAd without a callback; both share one slot and one
// retry budget.
void AdsManager::ShowRewardedInterstitialAdCustome() {
  if (Busy()) return;
  if (RewardedInterstitialAvailable()) {
    sequence_ = StartCoroutine(RewardedInterstitialSequenceSecond());
    return;
  }
  if (rewardedInterstitialReloadRequests == 0) {
    rewardedInterstitialReloadRequests = kBudget;
    LoadRewardedInterstitialAd();
  }
}

engine::Routine AdsManager::RewardedInterstitialSequenceSecond() {
  SetPanel(true);
  MobileFeatureReward();
  co_await engine::WaitForSecondsRealtime{1.0f};
  // The wait has passed since the request was accepted, so the slot is tested again before the ad
  // is taken from it.
  if (RewardedInterstitialAvailable()) {
    onScreen_ = rewardedInterstitialAd;
    MarkShown(rewardedInterstitialAd.get());
    rewardedInterstitialAd->Show([](const ads::Reward&) {});
  }
  co_await engine::WaitForSecondsRealtime{1.0f};
  SetPanel(false);
}

void AdsManager::UserEarnedReward() {
  // Taken out before it runs: a second reward report for the same request pays nothing.
  AdCallback action = std::exchange(rewardAction, {});
  // Recorded for destroyAction, which runs half a second later and may by then find a newer
  // request.
  paidRequest_ = rewardRequest_;
  action.Run();
  Invoke("destroyAction", 0.5f);
}

// If request 4 was paid and request 5 has come in since, the numbers differ and the action of
// request 5 stays.
void AdsManager::destroyAction() {
  // Clears only what the paid request left; a newer request keeps its callback.
  if (rewardRequest_ == paidRequest_) rewardAction = {};
}

// Does nothing at present. The two routines without a callback call it, as does a rewarded
// interstitial with no action waiting.
void AdsManager::MobileFeatureReward() {}

void AdsManager::ShowAppOpenAd() {
  if (Busy()) return;  // never over another full-screen ad
  if (!IsAppOpenAvailable()) return;
  // Shown at once, without panel or routine, so onScreen_ alone makes Busy hold until the ad
  // closes or fails.
  onScreen_ = appOpenAd;
  MarkShown(appOpenAd.get());
  appOpenAd->Show();
}

void AdsManager::OnAppStateChanged(ads::AppState state) {
  if (state != ads::AppState::Foreground) return;
  // The switch only governs showing; a spent chain is restarted below even while it is off.
  if (canShowAppOpen && IsAppOpenAvailable()) {
    ShowAppOpenAd();
    return;
  }
  // No show request ever asks for the app-open ad, so a chain that ran out (ten failures, or
  // one while offline) starts again here, at the next return to the game.
  if (appOpenReloadRequests == 0 && !appOpenAd) {
    appOpenReloadRequests = kBudget;
    LoadAppOpenAd();
  }
}

// ---------------------------------------------------------------------------------------------
// Queries

bool AdsManager::IsAppOpenAvailable() const { return Ready(Slot::AppOpen); }
bool AdsManager::RewardedAdAvailable() const { return Ready(Slot::Rewarded); }
bool AdsManager::RewardedInterstitialAvailable() const { return Ready(Slot::RewardedInterstitial); }
// Either format will do, because ShowRewardedAd falls back from the first to the second.
bool AdsManager::IsRewardedAvailable() const { return RewardedAdAvailable() || RewardedInterstitialAvailable(); }
// Looks at the normal tier alone, as the overload with an action does. ShowInterstitialAd without
// one may still have a high or medium ad ready when this is false.
bool AdsManager::IsInterstitialAvailable() const { return Ready(Slot::Normal); }

// Tells whether the device has a network, not whether the ad service answers. OnLoaded uses it to
// separate being offline, which ends the chain at once, from a failed request worth retrying.
bool AdsManager::InternetConnected() const {
  auto r = engine::Application::internetReachability();
  return r == engine::NetworkReachability::ReachableViaCarrierDataNetwork ||
         r == engine::NetworkReachability::ReachableViaLocalAreaNetwork;
}

}  // namespace monetisation
