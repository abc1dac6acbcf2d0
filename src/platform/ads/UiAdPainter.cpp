#include "platform/ads/UiAdPainter.h"

#include <cmath>

#include <fmt/format.h>

#include "platform/engine/Engine.h"

namespace ads {
namespace {

using engine::GameObject;
using engine::Vector2;
using engine::Vector4;

/// Puts a rect at a place given in window pixels (bottom-left origin).
void PlaceInPixels(engine::RectTransform& rt, const engine::Rect& px, float scale) {
  rt.Place({0, 0}, {px.x / scale, px.y / scale}, {px.width / scale, px.height / scale});
}

engine::RectTransform& RectOf(GameObject* go) {
  auto* rt = go->GetComponent<engine::RectTransform>();
  return rt ? *rt : *go->AddComponent<engine::RectTransform>();
}

template <class T>
T& Get(GameObject* go) {
  T* c = go->GetComponent<T>();
  return c ? *c : *go->AddComponent<T>();
}

engine::Text& Label(GameObject* go, const std::string& text, float size, Vector4 color) {
  auto& t = Get<engine::Text>(go);
  t.text = text;
  t.fontSize = size;
  t.color = color;
  t.wrap = false;
  return t;
}

const Vector4 kInk{0.12f, 0.14f, 0.18f, 1};
const Vector4 kPaper{0.97f, 0.96f, 0.92f, 1};
const Vector4 kAccent{0.98f, 0.72f, 0.16f, 1};

}  // namespace

GameObject* UiAdPainter::Root(engine::World& world) {
  if (GameObject* root = root_.get()) return root;
  engine::World::BuildScope scope(world);
  GameObject* root = world.CreateGameObject("AdOverlay");
  auto* canvas = root->AddComponent<engine::Canvas>();
  canvas->sortOrder = kSortOrder;
  root->AddComponent<engine::RectTransform>();
  world.DontDestroyOnLoad(root);
  root_ = root;
  fullScreen_.reset();
  banners_.clear();
  return root;
}

GameObject* UiAdPainter::Child(GameObject* parent, const char* name) {
  if (engine::Transform* t = parent->transform().Find(name)) return t->gameObject();
  GameObject* go = parent->world().CreateGameObject(name, &parent->transform());
  go->AddComponent<engine::RectTransform>();
  return go;
}

void UiAdPainter::PaintBanner(engine::World&, GameObject* root, const BannerOnScreen& banner, float scale) {
  auto it = banners_.find(banner.id);
  GameObject* go = it == banners_.end() ? nullptr : it->second.get();
  if (!go) {
    go = root->world().CreateGameObject("AdBanner", &root->transform());
    go->AddComponent<engine::RectTransform>();
    banners_[banner.id] = go;
  }
  go->SetActive(true);
  PlaceInPixels(RectOf(go), banner.rect, scale);
  auto& face = Get<engine::Image>(go);
  face.color = kPaper;
  face.raycastTarget = false;  // a simulated banner takes no taps

  GameObject* stripe = Child(go, "AdBannerBadge");
  auto& badgeRect = RectOf(stripe);
  float h = banner.rect.height / scale;
  badgeRect.Place({0, 0.5f}, {0, 0}, {h * 0.9f, h * 0.6f}, Vector2{0, 0.5f});
  auto& badge = Get<engine::Image>(stripe);
  badge.color = kAccent;
  badge.raycastTarget = false;
  GameObject* badgeText = Child(stripe, "AdBannerBadgeText");
  RectOf(badgeText).Stretch();
  Label(badgeText, "Ad", h * 0.35f, kInk);

  GameObject* text = Child(go, "AdBannerText");
  RectOf(text).Stretch();
  Label(text, fmt::format("Test banner {} x {}", banner.widthDp, banner.heightDp), std::min(h * 0.4f, 44.0f), kInk);
}

void UiAdPainter::PaintFullScreen(engine::World&, GameObject* root, const FullScreenOnScreen& ad, float scale) {
  GameObject* go = fullScreen_.get();
  if (!go) {
    go = Child(root, "AdFullScreen");
    fullScreen_ = go;
  }
  go->SetActive(true);
  go->transform().SetAsLastSibling();  // over the banners
  PlaceInPixels(RectOf(go), ad.area, scale);
  Get<engine::Image>(go).color = {0.06f, 0.07f, 0.10f, 1};  // covers the game wholly

  engine::UiSystem& ui = engine::UiSystem::Ensure(root->world());
  GameObject* card = Child(go, "AdCard");
  RectOf(card).Place({0.5f, 0.5f}, {0, 20}, {1100, 640});
  auto& cardImage = Get<engine::Image>(card);
  cardImage.sprite = ui.sprite(engine::SpriteShape::RoundedRect);
  cardImage.type = engine::Image::Type::Sliced;
  cardImage.color = kPaper;

  GameObject* badge = Child(card, "AdBadge");
  RectOf(badge).Place({0, 1}, {30, -30}, {110, 64});
  auto& badgeImage = Get<engine::Image>(badge);
  badgeImage.sprite = ui.sprite(engine::SpriteShape::RoundedRect);
  badgeImage.type = engine::Image::Type::Sliced;
  badgeImage.pixelsPerUnitMultiplier = 2.0f;
  badgeImage.color = kAccent;
  GameObject* badgeText = Child(badge, "AdBadgeText");
  RectOf(badgeText).Stretch();
  Label(badgeText, "Ad", 40, kInk);

  const char* kind = ad.format == AdFormat::Rewarded               ? "Rewarded video"
                     : ad.format == AdFormat::RewardedInterstitial ? "Rewarded interstitial"
                     : ad.format == AdFormat::AppOpen              ? "Welcome back"
                                                                   : "Interstitial";
  GameObject* title = Child(card, "AdTitle");
  RectOf(title).Place({0.5f, 1}, {0, -110}, {1000, 120}, Vector2{0.5f, 1});
  Label(title, fmt::format("Test ad: {}", kind), 72, kInk);

  GameObject* body = Child(card, "AdBody");
  RectOf(body).Place({0.5f, 0.5f}, {0, 30}, {1000, 120});
  Label(body, "Simulated ad network", 48, {0.35f, 0.38f, 0.45f, 1});

  bool rewarded = ad.format == AdFormat::Rewarded || ad.format == AdFormat::RewardedInterstitial;
  int seconds = static_cast<int>(std::ceil(ad.secondsLeft));
  std::string countdown = rewarded ? (ad.rewardEarned ? std::string("Reward earned")
                                                      : fmt::format("Reward in {} s", seconds))
                                   : (ad.canClose ? std::string("You can close the ad")
                                                  : fmt::format("Close in {} s", seconds));
  GameObject* counter = Child(card, "AdCountdown");
  RectOf(counter).Place({0.5f, 0}, {0, 120}, {1000, 90}, Vector2{0.5f, 0});
  Label(counter, countdown, 56, rewarded && !ad.rewardEarned ? Vector4{0.75f, 0.35f, 0.05f, 1} : kInk);

  // The countdown as a bar filling up.
  GameObject* track = Child(card, "AdProgress");
  RectOf(track).Place({0.5f, 0}, {0, 80}, {900, 24}, Vector2{0.5f, 0});
  auto& trackImage = Get<engine::Image>(track);
  trackImage.color = {0.85f, 0.84f, 0.80f, 1};
  GameObject* fill = Child(track, "AdProgressFill");
  RectOf(fill).Stretch();
  auto& fillImage = Get<engine::Image>(fill);
  fillImage.type = engine::Image::Type::Filled;
  fillImage.color = kAccent;
  double done = ad.countdownSeconds > 0 ? 1.0 - ad.secondsLeft / ad.countdownSeconds : 1.0;
  fillImage.SetFillAmount(static_cast<float>(done));

  GameObject* hint = Child(card, "AdHint");
  RectOf(hint).Place({0.5f, 0}, {0, 20}, {1000, 50}, Vector2{0.5f, 0});
  hint->SetActive(rewarded && !ad.rewardEarned);
  Label(hint, "Closing now gives no reward", 36, {0.35f, 0.38f, 0.45f, 1});

  GameObject* close = Child(go, "AdCloseButton");
  close->SetActive(ad.canClose);
  PlaceInPixels(RectOf(close), ad.closeButton, scale);
  auto& closeFace = Get<engine::Image>(close);
  closeFace.sprite = ui.sprite(engine::SpriteShape::Circle);
  closeFace.color = {0.92f, 0.92f, 0.92f, 1};
  GameObject* cross = Child(close, "AdCloseCross");
  RectOf(cross).Stretch(ad.closeButton.width / scale * 0.25f);
  auto& crossImage = Get<engine::Image>(cross);
  crossImage.sprite = ui.sprite(engine::SpriteShape::Cross);
  crossImage.color = kInk;
}

void UiAdPainter::Paint(engine::World& world, const AdScreen& screen) {
  if (!root_ && screen.banners.empty() && !screen.fullScreen) return;  // nothing drawn yet
  GameObject* root = Root(world);
  float scale = Get<engine::Canvas>(root).ScaleFor(screen.width, screen.height);

  for (auto it = banners_.begin(); it != banners_.end();) {
    bool shown = false;
    for (const auto& b : screen.banners) shown |= b.id == it->first;
    if (GameObject* go = it->second.get(); go && !shown) go->SetActive(false);
    it = it->second ? std::next(it) : banners_.erase(it);
  }
  for (const auto& b : screen.banners) PaintBanner(world, root, b, scale);

  if (screen.fullScreen)
    PaintFullScreen(world, root, *screen.fullScreen, scale);
  else if (GameObject* go = fullScreen_.get())
    go->SetActive(false);
}

}  // namespace ads
