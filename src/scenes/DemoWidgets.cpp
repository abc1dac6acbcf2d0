#include "scenes/DemoWidgets.h"

#include <fmt/format.h>

#include "platform/engine/Engine.h"
#include "platform/engine/ui/Ui.h"

namespace scenes {

namespace {

using engine::Vector2;
using engine::Vector4;

// Touch targets stay at least 110 canvas units on their short side.
constexpr float kTarget = 110.0f;

engine::RectTransform* Place(engine::World& world, const char* name, engine::Transform* parent, Vector2 anchor,
                             Vector2 position, Vector2 size) {
  auto* rt = world.CreateGameObject(name, parent)->AddComponent<engine::RectTransform>();
  rt->Place(anchor, position, size);
  return rt;
}

engine::Text* Label(engine::World& world, const char* name, engine::Transform* parent, const std::string& text,
                    float size, engine::TextAnchor align = engine::TextAnchor::MiddleCenter) {
  auto* rt = world.CreateGameObject(name, parent)->AddComponent<engine::RectTransform>();
  rt->Stretch();
  auto* t = rt->gameObject()->AddComponent<engine::Text>();
  t->text = text;
  t->fontSize = size;
  t->alignment = align;
  return t;
}

}  // namespace

void AddDemoWidgets(engine::World& world) {
  auto& ui = engine::UiSystem::Ensure(world);
  auto* canvasObject = world.CreateGameObject("DemoCanvas");
  canvasObject->AddComponent<engine::RectTransform>();
  canvasObject->AddComponent<engine::Canvas>()->sortOrder = 10;

  auto* safe = world.CreateGameObject("SafeArea", &canvasObject->transform())->AddComponent<engine::RectTransform>();
  safe->Stretch();
  safe->insetToSafeArea = true;
  engine::Transform* root = &safe->gameObject()->transform();

  // Coin counter, top left: a panel with a coin image and the amount.
  auto* coins = Place(world, "CoinPanel", root, {0, 1}, {40, -40}, {360, kTarget});
  auto* panel = coins->gameObject()->AddComponent<engine::Image>();
  panel->sprite = ui.sprite(engine::SpriteShape::RoundedRect);
  panel->type = engine::Image::Type::Sliced;
  panel->color = {0.1f, 0.12f, 0.18f, 0.75f};
  panel->raycastTarget = false;
  auto* coin = Place(world, "CoinIcon", &coins->transform(), {0, 0.5f}, {15, 0}, {80, 80});
  coin->pivot = {0, 0.5f};
  auto* coinImage = coin->gameObject()->AddComponent<engine::Image>();
  coinImage->sprite = ui.sprite(engine::SpriteShape::Coin);
  coinImage->color = {1.0f, 0.78f, 0.15f, 1};
  coinImage->raycastTarget = false;
  auto* amount = Label(world, "CoinText", &coins->transform(), "1000", 56, engine::TextAnchor::MiddleRight);
  amount->gameObject()->GetComponent<engine::RectTransform>()->Stretch(20);

  // Play button, bottom centre: every click adds ten coins.
  auto* play = Place(world, "PlayButton", root, {0.5f, 0}, {0, 60}, {420, 130});
  play->pivot = {0.5f, 0};
  auto* playImage = play->gameObject()->AddComponent<engine::Image>();
  playImage->sprite = ui.sprite(engine::SpriteShape::RoundedRect);
  playImage->type = engine::Image::Type::Sliced;
  playImage->color = {0.2f, 0.75f, 0.35f, 1};
  Label(world, "PlayText", &play->transform(), "PLAY", 64);
  auto* button = play->gameObject()->AddComponent<engine::Button>();
  engine::Ref<engine::Text> amountRef = amount;
  auto total = std::make_shared<int>(1000);
  button->onClick.AddListener([amountRef, total] {
    *total += 10;
    if (engine::Text* t = amountRef.get()) t->text = fmt::format("{}", *total);
  });

  // Sound toggle, top right: the speaker shows while sound is on.
  auto* sound = Place(world, "SoundToggle", root, {1, 1}, {-40, -40}, {130, 130});
  auto* soundBg = sound->gameObject()->AddComponent<engine::Image>();
  soundBg->sprite = ui.sprite(engine::SpriteShape::Circle);
  soundBg->color = {0.1f, 0.12f, 0.18f, 0.75f};
  auto* speaker = Place(world, "SpeakerIcon", &sound->transform(), {0.5f, 0.5f}, {0, 0}, {90, 90});
  auto* speakerImage = speaker->gameObject()->AddComponent<engine::Image>();
  speakerImage->sprite = ui.sprite(engine::SpriteShape::Speaker);
  speakerImage->raycastTarget = false;
  auto* toggle = sound->gameObject()->AddComponent<engine::Toggle>();
  toggle->checkGraphic = speakerImage;
  toggle->SetIsOnWithoutNotify(true);

  // Volume slider, bottom right: a track, its fill and a round knob, with the value above.
  auto* volume = Place(world, "VolumeSlider", root, {1, 0}, {-100, 80}, {520, kTarget});
  auto* track = volume->gameObject()->AddComponent<engine::Image>();
  track->sprite = ui.sprite(engine::SpriteShape::RoundedRect);
  track->type = engine::Image::Type::Sliced;
  track->pixelsPerUnitMultiplier = 0.5f;
  track->color = {0.1f, 0.12f, 0.18f, 0.75f};
  auto* fill = world.CreateGameObject("VolumeFill", &volume->transform())->AddComponent<engine::RectTransform>();
  fill->anchorMin = {0, 0};
  fill->anchorMax = {0.5f, 1};
  fill->pivot = {0, 0.5f};
  fill->sizeDelta = {0, 0};
  auto* fillImage = fill->gameObject()->AddComponent<engine::Image>();
  fillImage->sprite = ui.sprite(engine::SpriteShape::RoundedRect);
  fillImage->type = engine::Image::Type::Sliced;
  fillImage->pixelsPerUnitMultiplier = 0.5f;
  fillImage->color = {0.25f, 0.6f, 1.0f, 1};
  fillImage->raycastTarget = false;
  auto* knob = Place(world, "VolumeKnob", &volume->transform(), {0.5f, 0.5f}, {0, 0}, {kTarget, kTarget});
  knob->pivot = {0.5f, 0.5f};
  auto* knobImage = knob->gameObject()->AddComponent<engine::Image>();
  knobImage->sprite = ui.sprite(engine::SpriteShape::Circle);
  knobImage->raycastTarget = false;
  auto* volumeText = Label(world, "VolumeText", &volume->transform(), "Volume 50%", 40);
  auto* vt = volumeText->gameObject()->GetComponent<engine::RectTransform>();
  vt->Place({0.5f, 1}, {0, 10}, {520, 50});
  vt->pivot = {0.5f, 0};
  auto* slider = volume->gameObject()->AddComponent<engine::Slider>();
  slider->fillRect = fill;
  slider->handleRect = knob;
  slider->SetValueWithoutNotify(0.5f);
  slider->targetGraphic = knobImage;
  engine::Ref<engine::Text> volumeRef = volumeText;
  slider->onValueChanged.AddListener([volumeRef](float v) {
    if (engine::Text* t = volumeRef.get()) t->text = fmt::format("Volume {}%", static_cast<int>(std::lround(v * 100)));
  });

  // Steering wheel, bottom left: an image only.
  auto* wheel = Place(world, "SteeringWheel", root, {0, 0}, {60, 60}, {300, 300});
  auto* wheelImage = wheel->gameObject()->AddComponent<engine::Image>();
  wheelImage->sprite = ui.sprite(engine::SpriteShape::SteeringWheel);
  wheelImage->color = {1, 1, 1, 0.85f};
  wheelImage->raycastTarget = false;
}

}  // namespace scenes
