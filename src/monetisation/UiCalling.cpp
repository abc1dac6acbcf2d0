/*
 * Passes button presses on to the ad service or to a web link. The constructors register
 * operations under string names, and each ad method reads AdsManager::Instance at the moment of
 * the press, so a button may exist before the service does.
 */
#include "monetisation/UiCalling.h"

#include "monetisation/AdsManager.h"

namespace monetisation {

// Buttons find an operation by its string, so renaming a method here does not rename what they
// call; "ShowIntertestial" must keep this spelling.
UiCalling::UiCalling() {
  DefineOperation("ShowBanner", [this] { ShowBanner(); });
  DefineOperation("ShowIntertestial", [this] { ShowIntertestial(); });
  DefineOperation("ShowRewardedInterstitial", [this] { ShowRewardedInterstitial(); });
  DefineOperation("ShowNativeBanner", [this] { ShowNativeBanner(); });
  DefineOperation("ShowRewarded", [this] { ShowRewarded(); });
  DefineOperation("ShowAppOpen", [this] { ShowAppOpen(); });
}

void UiCalling::ShowBanner() {
  if (AdsManager* ads = AdsManager::Instance.get()) ads->ShowTopCenterBannerPlux();
}
void UiCalling::ShowIntertestial() {
  if (AdsManager* ads = AdsManager::Instance.get()) ads->ShowInterstitialAd();
}
void UiCalling::ShowRewardedInterstitial() {
  if (AdsManager* ads = AdsManager::Instance.get()) ads->ShowRewardedInterstitialAd();
}
void UiCalling::ShowNativeBanner() {
  if (AdsManager* ads = AdsManager::Instance.get()) ads->ShowBottomLeftLargeBanner();
}
void UiCalling::ShowRewarded() {
  if (AdsManager* ads = AdsManager::Instance.get()) ads->ShowRewardedAd(nullptr);
}
void UiCalling::ShowAppOpen() {
  if (AdsManager* ads = AdsManager::Instance.get()) ads->ShowAppOpenAd();
}

InHouseAd::InHouseAd() { DefineOperation("OpenCrossPromoGift", [this] { OpenCrossPromoGift(); }); }

void InHouseAd::OpenCrossPromoGift() {
  // Settings are read at each press, not stored at construction.
  engine::Application::OpenURL(engine::Settings::Current().GetString("crossPromoUrl", kDefaultLink));
}

}  // namespace monetisation
