#pragma once
/// Interface buttons that ask the ad service for each format, and the cross-promotion link.
/// Buttons bind to the operations by name (the names below); every one does nothing while the
/// ad service is absent.
#include "platform/engine/Engine.h"

namespace monetisation {

/// Ad requests without a reward hand-off.
class UiCalling final : public engine::Component {
 public:
  UiCalling();
  /// The small banner at the top.
  void ShowBanner();
  /// The best ready interstitial tier.
  void ShowIntertestial();
  /// The rewarded interstitial; it pays a reward callback still pending, else nothing.
  void ShowRewardedInterstitial();
  /// The medium-rectangle banner at the bottom left.
  void ShowNativeBanner();
  /// The rewarded video (or rewarded interstitial) with no callback: a pending reward callback
  /// is replaced by none, so no one is paid.
  void ShowRewarded();
  void ShowAppOpen();
};

/// Opens another game's store page.
class InHouseAd final : public engine::Component {
 public:
  /// Used when the settings give no "crossPromoUrl".
  static constexpr const char* kDefaultLink = "https://play.google.com/store/apps/details?id=com.example.offroadrally";

  InHouseAd();
  void OpenCrossPromoGift();
};

}  // namespace monetisation
