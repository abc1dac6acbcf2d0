/*
 * Turns an AdScreen snapshot into retained UI objects. Each Paint call finds or rebuilds the
 * canvas, gets the pixel-to-unit scale from it, hides banners that left the snapshot, then places
 * and fills in the banners and the full-screen ad that are in it. Building is kept apart from
 * painting: the builders create objects and store handles to the parts that change, and the paint
 * functions write only through those handles. The handles can go dead when their objects are
 * destroyed, so each builder tests one before reusing a view. The canvas has to exist before the
 * scale can be read or any view built.
 */
#include "platform/ads/UiAdPainter.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/engine/Engine.h"
#include "platform/engine/ui/UiKit.h"

namespace ads {
namespace {

namespace ui = engine::ui;
using engine::Vector2;
using engine::Vector4;

const Vector4 kInk{0.12f, 0.14f, 0.18f, 1};
const Vector4 kPaper{0.97f, 0.96f, 0.92f, 1};
const Vector4 kAccent{0.98f, 0.72f, 0.16f, 1};
const Vector4 kGrey{0.35f, 0.38f, 0.45f, 1};
// Colours the countdown text of a rewarded ad until its reward is earned.
const Vector4 kRewardPending{0.75f, 0.35f, 0.05f, 1};

/// The network lays its ads out in window pixels (bottom-left origin); the canvas in units.
void PlaceInPixels(engine::RectTransform& rt, const engine::Rect& px, float scale) {
  // Position and size are both divided by pixels per canvas unit: at scale 2, a rect at x 100 that
  // is 640 px wide lands at unit 50 and is 320 units wide.
  rt.Place({0, 0}, {px.x / scale, px.y / scale}, {px.width / scale, px.height / scale});
}

}  // namespace

// Returns the live canvas's transform, or builds a new canvas when there is none or the old one
// was destroyed.
engine::Transform* UiAdPainter::Root(engine::World& world) {
  if (engine::Canvas* canvas = canvas_.get()) return &canvas->transform();
  engine::World::BuildScope scope(world);
  ui::Root root = ui::CreateCanvas(world, {.name = "AdOverlay", .sortOrder = kSortOrder});
  world.DontDestroyOnLoad(root.canvas->gameObject());
  canvas_ = root.canvas;
  // Views kept from an earlier canvas belong to objects that hung under it, so they are dropped
  // and built again under the new one.
  fullScreen_ = {};
  banners_.clear();
  return root.full;
}

UiAdPainter::BannerView* UiAdPainter::Banner(engine::Transform& root, int id) {
  auto it = banners_.find(id);
  // An entry whose face was destroyed counts as missing; the new view overwrites it below.
  if (it != banners_.end() && it->second.face) return &it->second;
  // A simulated banner takes no taps: what lies under it stays pressable.
  BannerView v;
  v.face = ui::CreatePanel(root, {.name = "AdBanner", .rounded = false, .color = kPaper, .blocksPointers = false});
  v.badge = ui::CreateImage(v.face->transform(), {.name = "AdBannerBadge", .color = kAccent})->rectTransform();
  v.badgeText = ui::CreateLabel(v.badge->transform(), {.name = "AdBannerBadgeText", .stretch = 0.0f, .text = "Ad",
                                                       .color = kInk, .wrap = false});
  v.text = ui::CreateLabel(v.face->transform(), {.name = "AdBannerText", .stretch = 0.0f, .color = kInk, .wrap = false});
  // The pointer stays valid while other banners are added, because std::map doesn't move its
  // elements on insertion.
  return &(banners_[id] = v);
}

// One view serves all full-screen ads in turn, so whatever differs between formats or moments must
// be set again in PaintFullScreen.
UiAdPainter::FullScreenView* UiAdPainter::FullScreen(engine::Transform& root) {
  if (fullScreen_.cover) return &fullScreen_;
  FullScreenView& v = fullScreen_;
  // The cover hides the game wholly and takes every pointer that gets past the input block.
  v.cover = ui::CreatePanel(root, {.name = "AdFullScreen", .rounded = false, .color = {0.06f, 0.07f, 0.10f, 1}});
  engine::Transform& card = ui::CreatePanel(v.cover->transform(), {.name = "AdCard", .position = {0, 20}, .size = {1100, 640},
                                                                   .color = kPaper, .blocksPointers = false})
                                ->transform();
  engine::RectTransform* badge = ui::CreatePanel(card, {.name = "AdBadge", .anchor = {0, 1}, .position = {30, -30}, .size = {110, 64},
                                                        .cornerScale = 2.0f, .color = kAccent, .blocksPointers = false});
  ui::CreateLabel(badge->transform(), {.name = "AdBadgeText", .stretch = 0.0f, .text = "Ad", .color = kInk, .wrap = false});
  v.title = ui::CreateLabel(card, {.name = "AdTitle", .anchor = {0.5f, 1}, .position = {0, -110}, .size = {1000, 120},
                                   .fontSize = 72, .color = kInk, .wrap = false});
  ui::CreateLabel(card, {.name = "AdBody", .position = {0, 30}, .size = {1000, 120}, .text = "Simulated ad network",
                         .fontSize = 48, .color = kGrey, .wrap = false});
  v.countdown = ui::CreateLabel(card, {.name = "AdCountdown", .anchor = {0.5f, 0}, .position = {0, 120}, .size = {1000, 90},
                                       .fontSize = 56, .color = kInk, .wrap = false});
  // The countdown as a bar filling up.
  engine::Image* track = ui::CreateImage(card, {.name = "AdProgress", .anchor = {0.5f, 0}, .position = {0, 80}, .size = {900, 24},
                                            .color = {0.85f, 0.84f, 0.80f, 1}});
  v.progress = ui::CreateImage(track->transform(), {.name = "AdProgressFill", .stretch = 0.0f, .color = kAccent,
                                                    .type = engine::Image::Type::Filled, .fillAmount = 0.0f});
  v.hint = ui::CreateLabel(card, {.name = "AdHint", .anchor = {0.5f, 0}, .position = {0, 20}, .size = {1000, 50},
                                  .text = "Closing now gives no reward", .fontSize = 36, .color = kGrey, .wrap = false});
  // A child of the cover and not of the card, because its rect comes in window pixels and the
  // cover spans the whole screen.
  v.close = ui::CreateImage(v.cover->transform(), {.name = "AdCloseButton", .shape = engine::SpriteShape::Circle,
                                                   .color = {0.92f, 0.92f, 0.92f, 1}})
                ->rectTransform();
  v.cross = ui::CreateImage(v.close->transform(), {.name = "AdCloseCross", .stretch = 0.0f, .shape = engine::SpriteShape::Cross,
                                                   .color = kInk})
                ->rectTransform();
  return &v;
}

void UiAdPainter::PaintBanner(BannerView& v, const BannerOnScreen& banner, float scale) {
  v.face->gameObject()->SetActive(true);
  PlaceInPixels(*v.face, banner.rect, scale);
  float h = banner.rect.height / scale;
  // Badge and fonts follow the banner's height: 100 units high gives a 90 x 60 badge with font
  // size 35 and banner text of 40. The banner text stops growing at 44, reached at 110 units.
  v.badge->Place({0, 0.5f}, {0, 0}, {h * 0.9f, h * 0.6f}, Vector2{0, 0.5f});
  v.badgeText->fontSize = h * 0.35f;
  v.text->text = fmt::format("Test banner {} x {}", banner.widthDp, banner.heightDp);
  v.text->fontSize = std::min(h * 0.4f, 44.0f);
}

void UiAdPainter::PaintFullScreen(FullScreenView& v, const FullScreenOnScreen& ad, float scale) {
  v.cover->gameObject()->SetActive(true);
  // Done on every paint, since a banner built after the cover would otherwise come later among the
  // siblings.
  v.cover->transform().SetAsLastSibling();  // over the banners
  PlaceInPixels(*v.cover, ad.area, scale);

  const char* kind = ad.format == AdFormat::Rewarded               ? "Rewarded video"
                     : ad.format == AdFormat::RewardedInterstitial ? "Rewarded interstitial"
                     : ad.format == AdFormat::AppOpen              ? "Welcome back"
                                                                   : "Interstitial";
  v.title->text = fmt::format("Test ad: {}", kind);

  bool rewarded = ad.format == AdFormat::Rewarded || ad.format == AdFormat::RewardedInterstitial;
  // Rounded up so that 0 isn't shown while time remains: 4.2 s left reads 5, and 0.1 s reads 1.
  int seconds = static_cast<int>(std::ceil(ad.secondsLeft));
  // Rewarded formats follow rewardEarned and the others canClose, so a rewarded ad that can
  // already be closed still shows its pending reward.
  v.countdown->text = rewarded ? (ad.rewardEarned ? std::string("Reward earned") : fmt::format("Reward in {} s", seconds))
                               : (ad.canClose ? std::string("You can close the ad") : fmt::format("Close in {} s", seconds));
  v.countdown->color = rewarded && !ad.rewardEarned ? kRewardPending : kInk;
  // The elapsed share: 6 s left of 15 gives 0.6. A countdown of zero length counts as full, which
  // avoids dividing by zero.
  double done = ad.countdownSeconds > 0 ? 1.0 - ad.secondsLeft / ad.countdownSeconds : 1.0;
  v.progress->SetFillAmount(static_cast<float>(done));
  v.hint->gameObject()->SetActive(rewarded && !ad.rewardEarned);

  v.close->gameObject()->SetActive(ad.canClose);
  PlaceInPixels(*v.close, ad.closeButton, scale);
  // A quarter of the button's width in units, so the cross keeps its proportions: a 96 px button
  // at scale 2 is 48 units wide and gives 12.
  v.cross->Stretch(ad.closeButton.width / scale * 0.25f);
}

void UiAdPainter::Paint(engine::World& world, const AdScreen& screen) {
  // Once the canvas exists, an empty screen must still run through the steps below, or ads that
  // have ended would stay visible.
  if (!canvas_ && screen.banners.empty() && !screen.fullScreen) return;  // nothing drawn yet
  engine::Transform* root = Root(world);
  float scale = canvas_->ScaleFor(screen.width, screen.height);

  // Banners absent from the snapshot are deactivated but stay built, ready if the same id returns.
  // Entries with a dead face are erased, and erase supplies the next iterator so the loop can go
  // on.
  for (auto it = banners_.begin(); it != banners_.end();) {
    bool shown = std::any_of(screen.banners.begin(), screen.banners.end(), [&](const BannerOnScreen& b) { return b.id == it->first; });
    if (engine::RectTransform* face = it->second.face.get(); face && !shown) face->gameObject()->SetActive(false);
    it = it->second.face ? std::next(it) : banners_.erase(it);
  }
  for (const BannerOnScreen& b : screen.banners) PaintBanner(*Banner(*root, b.id), b, scale);

  // Deactivating the cover hides the card and close button with it, as they are its children.
  if (screen.fullScreen)
    PaintFullScreen(*FullScreen(*root), *screen.fullScreen, scale);
  else if (engine::RectTransform* cover = fullScreen_.cover.get())
    cover->gameObject()->SetActive(false);
}

}  // namespace ads
