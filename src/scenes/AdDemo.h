#pragma once
/// The ad part of the demo scene: buttons that ask the ad service for a banner, an interstitial
/// and a rewarded video, and the ad service itself when none runs yet.
namespace engine {
class World;
}

namespace scenes {

/// Adds the canvas "AdDemoCanvas" with the buttons "AdBannerButton", "AdInterstitialButton" and
/// "AdVideoButton" to the active scene; creates the ad service (from the settings, kept across
/// loads) unless one exists.
void AddAdDemo(engine::World& world);

}  // namespace scenes
