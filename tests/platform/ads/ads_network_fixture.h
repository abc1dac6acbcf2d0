/*
 * Gives network tests a headless world and short helpers to load ads, query what is drawn and tap
 * the screen. A test first installs a network with Use, then starts a load, which hands back a
 * shared record that the load callback fills in later. Time has to be stepped between the request
 * and the reading of that record. Times are real time, so they go on while the game is paused.
 */
#pragma once
// A headless world with the simulated ad network and the verbs its tests need.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/ads/SimulatedAdNetwork.h"
#include "platform/engine/testing/HeadlessWorld.h"
#include "platform/engine/ui/Ui.h"

namespace adstest {

class NetworkTest : public ::testing::Test {
 protected:
  engine::testing::HeadlessWorld hw;
  engine::World& world = hw.world();
  // Null until Use is called, so the load helpers need that call first.
  std::shared_ptr<ads::SimulatedAdNetwork> net;

  void Use(ads::NetworkConfig config) { net = ads::SimulatedAdNetwork::Install(world, config); }

  /// What one load delivered.
  template <class T>
  struct Result {
    bool arrived = false;
    std::shared_ptr<T> ad;
    std::optional<ads::AdError> error;
    // Stays at -1 until delivery, which no real time can equal.
    double at = -1;  // real time of delivery
  };
  template <class T>
  std::shared_ptr<Result<T>> Track() {
    // Shared with the callback, so an answer that comes after the test has dropped its handle
    // still writes to live memory.
    return std::make_shared<Result<T>>();
  }
  template <class T>
  ads::LoadCallback<T> Into(const std::shared_ptr<Result<T>>& r) {
    // The callback keeps a plain pointer, so the world must outlive pending loads.
    engine::World* w = &world;
    return [r, w](std::shared_ptr<T> ad, std::optional<ads::AdError> error) {
      r->arrived = true;
      r->ad = std::move(ad);
      r->error = std::move(error);
      r->at = w->time().realtimeSinceStartup;
    };
  }
  std::shared_ptr<Result<ads::InterstitialAd>> LoadInterstitial(const std::string& unit, const std::string& keyword = "") {
    auto r = Track<ads::InterstitialAd>();
    net->LoadInterstitial(unit, ads::AdRequest{keyword}, Into(r));
    return r;
  }
  std::shared_ptr<Result<ads::RewardedAd>> LoadRewarded(const std::string& unit) {
    auto r = Track<ads::RewardedAd>();
    net->LoadRewarded(unit, {}, Into(r));
    return r;
  }
  double Now() const { return world.time().realtimeSinceStartup; }
  engine::UiSystem& ui() { return engine::UiSystem::Ensure(world); }
  bool Drawn(const char* name) { return ui().FindVisible(name).has_value(); }
  // Press and release go into separate frames, so that each is seen; a tap therefore costs two
  // frames of time.
  void Tap(engine::Vector2 p) {
    hw.input().TouchDown(0, p);
    hw.Step();
    hw.input().TouchUp(0, p);
    hw.Step();
  }
};

}  // namespace adstest
