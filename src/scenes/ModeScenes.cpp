// The three mode scenes: lighting, the sound manager, the car camera rig, the preview camera, the
// vehicle input, the controller object with GameHandler and LevelManager, and the interface.
// Index: ModeData · the interface (HUD, KOVCanvas with the switches and the driving controls,
// pause, failed, skip and complete panels) · BuildModeScene.
#include "scenes/ModeScenes.h"

#include <fmt/format.h>

#include <array>
#include <optional>

#include "audio/GameSounds.h"
#include "audio/SoundManager.h"
#include "driving/Driving.h"
#include "driving/DrivingControls.h"
#include "frontend/Frontend.h"
#include "levelplay/LevelPlay.h"
#include "platform/engine/animation/Animation.h"
#include "platform/engine/render/Render.h"
#include "platform/engine/ui/UiKit.h"
#include "platform/vehicle/Vehicle.h"

namespace scenes {

namespace {

/// What the modes' scene data differs in.
struct ModeData {
  const char* levelPath;
  int hits;  ///< the scene's own allowance, for templates without one
};

ModeData DataOf(int mode) {
  switch (mode) {
    case 1: return {"Levels/Arcade/Level", 3};
    case 2: return {"Levels/Career/Level", 3};
    default: return {"Levels/Starter/Level", 4};
  }
}

// ---------------------------------------------------------------------------------------------
// The interface. Canvas units: 1920 x 1080 at 16:9, wider up to 21:9; everything a thumb
// presses sits inside the safe area. The top centre stays clear for the banner ad (about 960 x
// 150 units), so the counters and switches sit in the two top corners.

namespace ui = engine::ui;
using engine::SpriteShape;
using engine::Vector2;
using engine::Vector4;

constexpr Vector4 kChoiceColor{0.25f, 0.6f, 1.0f, 0.95f};
constexpr Vector4 kGreen{0.2f, 0.75f, 0.35f, 1};
constexpr Vector4 kGrey{0.32f, 0.36f, 0.42f, 1};
constexpr Vector4 kVideo{0.95f, 0.62f, 0.12f, 1};

/// A button bound to one of the controller's operations by name.
engine::Button* Bound(engine::Transform& parent, ui::ButtonSettings settings, levelplay::GameHandler& handler,
                      const char* operation) {
  engine::Button* b = ui::CreateButton(parent, settings);
  b->BindOperation(&handler, operation);
  return b;
}

engine::Image* BackgroundOf(engine::Button* b) { return b->gameObject()->GetComponent<engine::Image>(); }

/// A setting switch: child 0 what it shows while off, child 2 while on, as the controller's
/// switches expect (child 1 holds nothing). Off, the icon (or word) is dimmed and crossed out
/// by a red slash, a speaker for sound with a line through it; on, it is bright with a tick.
engine::Button* Switch(engine::Transform& parent, const char* name, Vector2 position, std::optional<SpriteShape> icon,
                       const char* word, levelplay::GameHandler& handler, const char* operation) {
  engine::Button* b = Bound(parent, {.name = name, .anchor = {1, 1}, .pivot = Vector2{1, 1}, .position = position,
                                     .size = {120, 120}, .background = SpriteShape::Circle, .color = ui::kPanelColor,
                                     .pressedColor = driving::kPressedTint, .pressedScale = driving::kPressedScale},
                            handler, operation);
  engine::Transform& t = b->transform();
  auto state = [&](const char* group, Vector4 colour) -> engine::Transform& {
    engine::Transform& g = ui::CreatePanel(t, {.name = group, .stretch = 0.0f, .rounded = false, .color = {0, 0, 0, 0},
                                               .blocksPointers = false})
                               ->transform();
    if (icon) ui::CreateImage(g, {.name = "Icon", .size = {70, 70}, .shape = *icon, .color = colour});
    else ui::CreateLabel(g, {.name = "Icon", .stretch = 0.0f, .text = word, .fontSize = 34, .color = colour});
    return g;
  };
  engine::Transform& off = state("SwitchOff", {0.75f, 0.75f, 0.78f, 0.8f});
  ui::CreateImage(off, {.name = "Off", .size = {92, 92}, .shape = SpriteShape::Slash, .color = {1.0f, 0.3f, 0.25f, 1}});
  off.gameObject()->SetActive(false);
  ui::CreatePanel(t, {.name = "Spacer", .stretch = 0.0f, .rounded = false, .color = {0, 0, 0, 0}, .blocksPointers = false});
  engine::Transform& on = state("SwitchOn", {1, 1, 1, 0.95f});
  ui::CreateImage(on, {.name = "On", .anchor = {1, 0}, .position = {-26, 26}, .size = {44, 44}, .shape = SpriteShape::Check,
                       .color = {0.4f, 1.0f, 0.5f, 1}});
  return b;
}

/// A full-screen shade with a card in the middle of the safe area; returns the card. The shade
/// takes every pointer, so nothing behind a panel can be pressed. Widgets on a card hang from
/// its top edge: a position's y is the distance from the card's top to the widget's top.
engine::Transform& Card(ui::Root& root, engine::GameObject*& shade, const char* name, Vector4 shadeColor, Vector2 size,
                        const std::string& title, Vector4 titleColor) {
  engine::RectTransform* s = ui::CreatePanel(*root.full, {.name = name, .stretch = 0.0f, .rounded = false, .color = shadeColor});
  shade = s->gameObject();
  engine::RectTransform* inset =
      ui::CreatePanel(s->transform(), {.name = "Safe", .stretch = 0.0f, .rounded = false, .color = {0, 0, 0, 0}, .blocksPointers = false});
  inset->insetToSafeArea = true;
  engine::RectTransform* card = ui::CreatePanel(inset->transform(), {.name = "Card", .size = size, .color = {0.1f, 0.12f, 0.17f, 0.94f}});
  ui::CreateLabel(card->transform(), {.name = "Title", .anchor = {0.5f, 1}, .pivot = Vector2{0.5f, 1}, .position = {0, -30},
                                      .size = {size.x - 60, 100}, .text = title, .fontSize = 80, .color = titleColor});
  shade->SetActive(false);
  return card->transform();
}

/// Builds the whole in-level interface, wires every button to the controller and fills its
/// interface fields; returns KOVCanvas (the preview shows it at handover).
engine::GameObject* BuildInterface(engine::World& world, levelplay::GameHandler& h, driving::InputSystem& input) {
  engine::UiSystem& uiSystem = engine::UiSystem::Ensure(world);
  engine::Ref<levelplay::GameHandler> handler = &h;

  // Canvas: the in-level interface as a whole, which parking hides.
  ui::Root root = ui::CreateCanvas(world, {.name = "Canvas", .sortOrder = 10});
  h.Canvas = root.canvas->gameObject();
  engine::Transform& safe = *root.safeArea;

  // Top left, from the start: pause and the hits left.
  Bound(safe, {.name = "PauseButton", .anchor = {0, 1}, .pivot = Vector2{0, 1}, .position = {40, -40}, .size = {130, 130},
               .background = SpriteShape::Circle, .color = ui::kPanelColor, .label = "II", .fontSize = 64},
        h, "PauseGame");
  engine::RectTransform* hitsPanel =
      ui::CreatePanel(safe, {.name = "HitsPanel", .anchor = {0, 1}, .pivot = Vector2{0.5f, 0.5f}, .position = {195 + 130, -40 - 65},
                             .size = {260, 130},
                             .blocksPointers = false});
  ui::CreateLabel(hitsPanel->transform(), {.name = "HitsLabel", .anchor = {0.5f, 1}, .pivot = Vector2{0.5f, 1}, .position = {0, -6},
                                           .size = {240, 44}, .text = "HITS LEFT", .fontSize = 34, .color = {0.85f, 0.88f, 0.92f, 1}});
  engine::Text* hits = ui::CreateLabel(hitsPanel->transform(), {.name = "HitsText", .anchor = {0.5f, 0}, .pivot = Vector2{0.5f, 0},
                                                                .position = {0, 4}, .size = {240, 84},
                                                                .text = fmt::format("{}", h.hitRemaning), .fontSize = 76});
  h.Hit = hits;
  hitsPanel->gameObject()->AddComponent<levelplay::CounterPulse>()->counter = hits;

  // Bottom centre, under the car: the level clock, running from the scene's first frame. Not at
  // the top, where the far bay and its marker are seen from the start line.
  engine::RectTransform* clock = ui::CreatePanel(safe, {.name = "TimerPanel", .anchor = {0.5f, 0}, .pivot = Vector2{0.5f, 0},
                                                        .position = {0, 24}, .size = {380, 84}, .blocksPointers = false});
  clock->gameObject()->AddComponent<levelplay::Timer>()->timerLabel =
      ui::CreateLabel(clock->transform(), {.name = "TimerText", .stretch = 0.0f, .text = "00 : 00 : 00", .fontSize = 54,
                                           .wrap = false});

  // KOVCanvas, shown at the preview's handover: engine start, the switches, the controls.
  engine::RectTransform* kov = ui::CreatePanel(safe, {.name = "KOVCanvas", .stretch = 0.0f, .rounded = false,
                                                      .color = {0, 0, 0, 0}, .blocksPointers = false});
  engine::Transform& k = kov->transform();
  // Under the switches and controls, so it never hides one.
  // The arrow finds the level's marker itself once the level is there.
  levelplay::CreateBayPointer(k)->bannerStrip = {480, 150};

  // Top left, second row: the two control schemes (a filled disc marks the chosen one).
  engine::SpritePtr selected = uiSystem.sprite(SpriteShape::Circle), unselected = uiSystem.sprite(SpriteShape::Ring);
  h.SteeringImg = BackgroundOf(ui::CreateButton(k, {.name = "SteeringChoice", .anchor = {0, 1}, .pivot = Vector2{0, 1},
                                                    .position = {40, -195}, .size = {120, 120}, .background = SpriteShape::Circle,
                                                    .color = kChoiceColor, .icon = SpriteShape::SteeringWheel,
                                                    .onClick = [handler] { if (handler) handler->ChangeControl(0); }}));
  h.BtnControlImg = BackgroundOf(ui::CreateButton(k, {.name = "ButtonsChoice", .anchor = {0, 1}, .pivot = Vector2{0, 1},
                                                      .position = {180, -195}, .size = {120, 120}, .background = SpriteShape::Circle,
                                                      .color = kChoiceColor, .icon = SpriteShape::TurnButtons,
                                                      .onClick = [handler] { if (handler) handler->ChangeControl(1); }}));
  h.SelectedSteer = h.SelectedBtnControl = selected;
  h.UnSelectedSteer = h.UnSelectedBtnControl = unselected;

  // Top right: sound, music, vibration; the seat belt below them.
  h.MusicBtn = Switch(k, "MusicBtn", {-180, -40}, SpriteShape::MusicNote, nullptr, h, "ChangeMusic")->gameObject();
  h.SoundBtn = Switch(k, "SoundBtn", {-40, -40}, SpriteShape::Speaker, nullptr, h, "ChangeSound")->gameObject();
  h.VibrationBtn = Switch(k, "VibrationBtn", {-320, -40}, std::nullopt, "VIB", h, "ChangeVibration")->gameObject();
  engine::Button* belt = Bound(k, {.name = "SeatBeltButton", .anchor = {1, 1}, .pivot = Vector2{1, 1}, .position = {-40, -180},
                                   .size = {120, 120}, .background = SpriteShape::Ring, .color = kChoiceColor,
                                   .label = "BELT", .fontSize = 32},
                               h, "SeatBelt");
  h.SeatBeltImg = BackgroundOf(belt);
  h.SeatBeltOn = selected;
  h.SeatBeltOff = unselected;

  // The engine start sits where the right thumb will drive.
  engine::Button* start = Bound(k, {.name = "EngineStartButton", .anchor = {1, 0}, .pivot = Vector2{1, 0}, .position = {-90, 90},
                                    .size = {300, 300}, .background = SpriteShape::Circle, .color = {0.86f, 0.2f, 0.16f, 0.95f},
                                    .label = "START", .fontSize = 70},
                                h, "StartEngine");
  h.EngineStartImg = BackgroundOf(start);
  h.EngineStarted = unselected;

  // Gameplaypanel: the driving controls of both schemes, shown once the engine runs.
  engine::RectTransform* gameplay = ui::CreatePanel(k, {.name = "Gameplaypanel", .stretch = 0.0f, .rounded = false,
                                                        .color = {0, 0, 0, 0}, .blocksPointers = false});
  driving::DrivingControls controls = driving::CreateDrivingControls(gameplay->transform(), input);
  controls.horn->BindOperation(&h, "Horn");
  // VIEW, under the seat belt: the car camera's chase and top views (C and the right shoulder
  // tap it too).
  engine::Ref<vehicle::CameraSwitcher> cameras = input.gameObject()->GetComponent<vehicle::CameraSwitcher>();
  engine::Button* view = ui::CreateButton(gameplay->transform(), {.name = "ViewButton", .anchor = {1, 1}, .pivot = Vector2{1, 1},
                                                                  .position = {-40, -340}, .size = {120, 120},
                                                                  .background = SpriteShape::Circle, .color = ui::kPanelColor,
                                                                  .label = "VIEW", .fontSize = 32,
                                                                  .pressedColor = driving::kPressedTint,
                                                                  .pressedScale = driving::kPressedScale,
                                                                  .onClick = [cameras] { if (cameras) cameras->NextCamera(); }});
  driving::BindViewKeys(*view, input);
  h.SteeringWheelControl = controls.wheelControls;
  h.BtnControls = controls.buttonControls;
  h.Gameplaypanel = gameplay->gameObject();
  gameplay->gameObject()->SetActive(false);
  kov->gameObject()->SetActive(false);

  // Pause, failed and skip panels: full-screen shades inside Canvas.
  engine::GameObject* pause = nullptr;
  engine::Transform& pc = Card(root, pause, "PausePanel", {0, 0, 0, 0.55f}, {1040, 820}, "PAUSED", {1, 1, 1, 1});
  pc.gameObject()->GetComponent<engine::RectTransform>()->anchoredPosition = {0, -50};  // below the banner
  Bound(pc, {.name = "ResumeButton", .anchor = {0.5f, 1}, .position = {0, -230}, .size = {900, 130}, .color = kGreen,
             .label = "RESUME", .fontSize = 60},
        h, "ResumeGame");
  Bound(pc, {.name = "ResetButton", .anchor = {0.5f, 1}, .position = {-230, -390}, .size = {440, 120}, .color = kGrey,
             .label = "RESET CAR", .fontSize = 50},
        h, "Reset");
  Bound(pc, {.name = "RestartButton", .anchor = {0.5f, 1}, .position = {230, -390}, .size = {440, 120}, .color = kGrey,
             .label = "RESTART", .fontSize = 50},
        h, "Restart");
  Bound(pc, {.name = "SkipButton", .anchor = {0.5f, 1}, .position = {-230, -540}, .size = {440, 120}, .color = kVideo,
             .label = "SKIP LEVEL", .fontSize = 50},
        h, "OpenSkipLevelPanel");
  Bound(pc, {.name = "MenuButton", .anchor = {0.5f, 1}, .position = {230, -540}, .size = {440, 120}, .color = kGrey,
             .label = "MAIN MENU", .fontSize = 50},
        h, "MainMenu");
  // The two cross-promotion links, smaller: they lead out of the game.
  Bound(pc, {.name = "Cross1Button", .anchor = {0.5f, 1}, .position = {-230, -690}, .size = {440, 110}, .color = ui::kPanelColor,
             .label = "MORE GAMES", .fontSize = 40},
        h, "OpenCross1");
  Bound(pc, {.name = "Cross2Button", .anchor = {0.5f, 1}, .position = {230, -690}, .size = {440, 110}, .color = ui::kPanelColor,
             .label = "ALSO TRY", .fontSize = 40},
        h, "OpenCross2");
  h.PausePanel = pause;

  engine::GameObject* failed = nullptr;
  engine::Transform& fc = Card(root, failed, "LevelFailedPanel", {0.25f, 0.02f, 0.02f, 0.55f}, {1040, 640}, "LEVEL FAILED",
                               {1.0f, 0.45f, 0.4f, 1});
  ui::CreateLabel(fc, {.name = "FailedText", .anchor = {0.5f, 1}, .position = {0, -175}, .size = {900, 60},
                       .text = "Too many hits. Try again!", .fontSize = 44, .color = {0.85f, 0.88f, 0.92f, 1}});
  Bound(fc, {.name = "FailedRestartButton", .anchor = {0.5f, 1}, .position = {0, -300}, .size = {900, 130}, .color = kGreen,
             .label = "RESTART", .fontSize = 60},
        h, "Restart");
  Bound(fc, {.name = "FailedSkipButton", .anchor = {0.5f, 1}, .position = {-230, -460}, .size = {440, 120}, .color = kVideo,
             .label = "SKIP LEVEL", .fontSize = 50},
        h, "OpenSkipLevelPanel");
  Bound(fc, {.name = "FailedMenuButton", .anchor = {0.5f, 1}, .position = {230, -460}, .size = {440, 120}, .color = kGrey,
             .label = "MAIN MENU", .fontSize = 50},
        h, "MainMenu");
  h.LevelFailedPanel = failed;

  engine::GameObject* skip = nullptr;
  engine::Transform& sc = Card(root, skip, "SkipLevelPanel", {0, 0, 0, 0.6f}, {1040, 600}, "SKIP THIS LEVEL?", {1, 1, 1, 1});
  ui::CreateLabel(sc, {.name = "SkipText", .anchor = {0.5f, 1}, .position = {0, -180}, .size = {900, 70},
                       .text = "Watch a video to go on to the next level.", .fontSize = 44, .color = {0.85f, 0.88f, 0.92f, 1}});
  Bound(sc, {.name = "WatchSkipVideoButton", .anchor = {0.5f, 1}, .position = {0, -310}, .size = {900, 130}, .color = kVideo,
             .label = "WATCH VIDEO", .fontSize = 60},
        h, "SkipLevel");
  engine::Ref<engine::GameObject> skipRef = skip;
  ui::CreateButton(sc, {.name = "NoThanksButton", .anchor = {0.5f, 1}, .position = {0, -460}, .size = {440, 110}, .color = kGrey,
                        .label = "NO THANKS", .fontSize = 46,
                        .onClick = [skipRef] { if (skipRef) skipRef->SetActive(false); }});
  h.SkipLevelPanel = skip;

  // Outside Canvas, which parking hides: the complete panel and the parking sprite.
  ui::Root done = ui::CreateCanvas(world, {.name = "LevelCompleteCanvas", .sortOrder = 20});
  engine::GameObject* complete = nullptr;
  engine::Transform& cc = Card(done, complete, "LevelCompletePanel", {0, 0.1f, 0.04f, 0.5f}, {1100, 790}, "LEVEL COMPLETE!",
                               {0.5f, 1.0f, 0.55f, 1});
  // Below the top banner: the card's top stays under 930 units.
  cc.gameObject()->GetComponent<engine::RectTransform>()->anchoredPosition = {0, -60};
  auto row = [&](const char* name, const char* label, float y, float size) {
    ui::CreateLabel(cc, {.name = fmt::format("{}Label", name), .anchor = {0.5f, 1}, .pivot = Vector2{0, 0.5f},
                         .position = {-420, y}, .size = {420, 80}, .text = label, .fontSize = size,
                         .color = {0.85f, 0.88f, 0.92f, 1}, .alignment = engine::TextAnchor::MiddleLeft});
    ui::CreateImage(cc, {.name = fmt::format("{}Coin", name), .anchor = {0.5f, 1}, .pivot = Vector2{0.5f, 0.5f},
                         .position = {110, y}, .size = {56, 56}, .shape = SpriteShape::Coin, .color = {1.0f, 0.82f, 0.2f, 1}});
    return ui::CreateLabel(cc, {.name = name, .anchor = {0.5f, 1}, .pivot = Vector2{1, 0.5f}, .position = {420, y},
                                .size = {280, 80}, .text = "0", .fontSize = size, .alignment = engine::TextAnchor::MiddleRight});
  };
  h.rewardTxt = row("RewardText", "REWARD", -165, 50);
  h.TipTxt = row("TipText", "TIP", -230, 50);
  h.TotalTxt = row("TotalText", "TOTAL", -305, 64);
  engine::Button* video = Bound(cc, {.name = "DoubleRewardButton", .anchor = {0.5f, 1}, .position = {0, -370}, .size = {900, 120},
                                     .color = kVideo, .label = "WATCH VIDEO: 2X", .fontSize = 50},
                                h, "VideoAd");
  // What the video adds, after the words: a coin and the amount.
  if (engine::Text* words = ui::ButtonLabel(*video)) words->rectTransform()->anchoredPosition = {-150, 0};
  ui::CreateImage(video->transform(), {.name = "Reward2xCoin", .anchor = {1, 0.5f}, .pivot = Vector2{0.5f, 0.5f},
                                       .position = {-250, 0}, .size = {56, 56}, .shape = SpriteShape::Coin,
                                       .color = {1.0f, 0.9f, 0.45f, 1}});
  h.reward2Xtxt = ui::CreateLabel(video->transform(), {.name = "Reward2xText", .anchor = {1, 0.5f}, .pivot = Vector2{1, 0.5f},
                                                      .position = {-40, 0}, .size = {190, 100}, .text = "0", .fontSize = 50,
                                                      .alignment = engine::TextAnchor::MiddleRight});
  Bound(cc, {.name = "NextButton", .anchor = {0.5f, 1}, .position = {0, -510}, .size = {900, 120}, .color = kGreen,
             .label = "NEXT", .fontSize = 62},
        h, "Next");
  Bound(cc, {.name = "CompleteRestartButton", .anchor = {0.5f, 1}, .position = {-230, -650}, .size = {440, 110}, .color = kGrey,
             .label = "RESTART", .fontSize = 46},
        h, "Restart");
  Bound(cc, {.name = "CompleteMenuButton", .anchor = {0.5f, 1}, .position = {230, -650}, .size = {440, 110}, .color = kGrey,
             .label = "MAIN MENU", .fontSize = 46},
        h, "MainMenu");
  h.LevelCompletePanel = complete;

  engine::RectTransform* parked = ui::CreatePanel(*done.safeArea, {.name = "ParkingSprite", .anchor = {0.5f, 1}, .position = {0, -250},
                                                                   .size = {560, 120}, .color = {0.15f, 0.7f, 0.3f, 0.92f},
                                                                   .blocksPointers = false});
  ui::CreateLabel(parked->transform(), {.name = "ParkingSpriteText", .stretch = 0.0f, .text = "PARKED!", .fontSize = 70});
  if (engine::GameObject* rig = h.MainCamera.get())
    parked->gameObject()->AddComponent<levelplay::ParkedLabel>()->camera = rig->GetComponent<vehicle::CarCamera>();
  parked->gameObject()->SetActive(false);
  h.ParkingSprite = parked->gameObject();
  return kov->gameObject();
}

/// On the controller: once the level is there, its parking sign (the spot's child "Sign") learns
/// that the car is parked from an animation, as the sign expects. The spot's parked effect (child
/// 1), which comes on when the car parks, plays "Parked": the sign's flag off, then on a beat
/// later; the sign then starts the "PARKED!" label, once however often the clip plays. The sign's
/// board turns green with the flag, as the bay and its marker do.
class ParkingSignAnimation final : public engine::Component {
 public:
  float beat = 0.2f;  ///< seconds from parking to the sign turning

  void Start() override {
    auto* manager = gameObject()->GetComponent<levelplay::LevelManager>();
    engine::GameObject* level = manager ? manager->LevelObject.get() : nullptr;
    auto* data = level ? level->GetComponent<levelplay::LevelData>() : nullptr;
    engine::GameObject* spot = data ? data->endPoint.get() : nullptr;
    engine::Transform* effect = spot ? spot->transform().GetChild(1) : nullptr;
    engine::Transform* post = spot ? spot->transform().Find("Sign") : nullptr;
    if (!effect || !post) {
      engine::Log::Warningf("The level's parking spot has no parked effect or sign: no \"PARKED!\" label");
      return;
    }
    auto* sign = post->gameObject()->GetComponent<frontend::ChangedSprite>();
    if (!sign) sign = post->gameObject()->AddComponent<frontend::ChangedSprite>();
    auto* animator = effect->gameObject()->AddComponent<engine::Animator>();
    engine::AnimatorState parked{.name = "Parked", .clip = {}};
    parked.clip.name = "Parked";
    parked.clip.flags = {{0.0f, "TEST", false}, {beat, "TEST", true}};
    animator->states.push_back(std::move(parked));
    engine::Ref<frontend::ChangedSprite> signRef = sign;
    engine::Transform* boardAt = post->Find("Board");
    auto* board = boardAt ? boardAt->gameObject()->GetComponent<engine::MeshRenderer>() : nullptr;
    engine::MaterialPtr blue = board ? board->sharedMaterial() : nullptr;
    engine::MaterialPtr green = blue ? blue->Clone() : nullptr;
    if (green) green->color = {0.12f, 0.72f, 0.30f, 1};
    engine::Ref<engine::MeshRenderer> boardRef = board;
    animator->BindFlag("TEST", [signRef, boardRef, blue, green](bool on) {
      if (frontend::ChangedSprite* s = signRef.get()) s->TEST = on;
      if (engine::MeshRenderer* b = boardRef.get(); b && green) b->SetSharedMaterial(on ? green : blue);
    });
  }
};

/// The scene of `mode` with everything but its level; the controller's LevelManager.
levelplay::LevelManager* BuildGameplay(engine::World& world, int mode) {
  const ModeData data = DataOf(mode);
  engine::GameObject* env = world.CreateGameObject("Environment");
  env->AddComponent<engine::RenderSettings>();
  engine::GameObject* sun = world.CreateGameObject("Sun");
  // High enough that a car's shadow lies under it; shadows over the way ahead of the chase camera.
  sun->transform().SetEulerAngles({62, 30, 0});
  auto* light = sun->AddComponent<engine::Light>();
  light->intensity = 1.05f;
  light->shadowDistance = 36.0f;
  if (!audio::SoundManager::Instance) audio::CreateGameSoundManager(world);

  // The car camera rig; its camera sits two levels down and takes over from the preview.
  engine::GameObject* rig = vehicle::CreateCarCameraRig(world, "CarCamera");
  auto* follow = rig->GetComponent<vehicle::CarCamera>();
  // Aimed above the car, so the far end of the way stays below the top banner.
  follow->lookHeight = 2.0f;
  engine::GameObject* followCamera = rig->transform().GetChild(0)->GetChild(0)->gameObject();
  followCamera->SetTag("MainCamera");
  auto* carCam = followCamera->AddComponent<engine::Camera>();
  carCam->fieldOfView = 55;
  carCam->farClipPlane = 500;

  engine::GameObject* previewObject = world.CreateGameObject("PreviewCamera");
  auto* previewCam = previewObject->AddComponent<engine::Camera>();
  previewCam->depth = 1;
  previewCam->fieldOfView = 60;
  auto* preview = previewObject->AddComponent<levelplay::PreviewCamera>();
  preview->CarCamera = rig;
  preview->offset = {0, 7, -9};

  engine::GameObject* inputObject = world.CreateGameObject("InputSystem");
  auto* hornSource = inputObject->AddComponent<engine::AudioSource>();
  hornSource->SetClip(engine::Resources::LoadAudioClip(audio::sounds::Horn));
  inputObject->AddComponent<vehicle::Horn>()->source = hornSource;
  inputObject->AddComponent<vehicle::CameraSwitcher>()->cameras = {followCamera};
  auto* input = inputObject->AddComponent<driving::InputSystem>();
  input->autoSwitch = true;  // the on-screen controls drive; keys and a stick still steer

  auto* getter = world.CreateGameObject("Getter")->AddComponent<driving::Getter>();

  engine::GameObject* controller = world.CreateGameObject("GameController");
  auto* handler = controller->AddComponent<levelplay::GameHandler>();
  handler->hitRemaning = data.hits;
  handler->MainCamera = rig;
  handler->redMat = engine::Material::Create("Hit Flash", {0.95f, 0.1f, 0.08f, 1});
  // Glowing, so a blinking cone reads as a hit even beside a red car.
  handler->redMat->emission = {0.9f, 0.1f, 0.08f};
  handler->inputSytem = input;
  preview->KOVCanvas = BuildInterface(world, *handler, *input);

  auto* manager = controller->AddComponent<levelplay::LevelManager>();
  controller->AddComponent<ParkingSignAnimation>();
  manager->StarterModeLevelPath = data.levelPath;
  manager->CarsPath = "Cars/Car";
  manager->getter = getter;
  manager->startCam = preview;
  if (mode == 2) {
    // Career levels sit under their own parent at its origin; the preview keeps its scene pose.
    engine::GameObject* levels = world.CreateGameObject("LevelsPath");
    manager->LevelsPath = levels;
    engine::GameObject* target = world.CreateGameObject("PreviewTarget");
    target->transform().SetPosition({0, 0, 12});
    previewObject->transform().SetPosition({0, 14, -30});
    previewObject->transform().LookAt({0, 0, 0});
    preview->target = &target->transform();
  }
  return manager;
}

// The tutorial --------------------------------------------------------------------------------

/// On the tutorial's controller: once the level is there, its parking spot becomes the
/// tutorial's end volume (the park button instead of the level's completion).
class TutorialSpot final : public engine::Component {
 public:
  engine::MaterialPtr parked;
  void Start() override {
    auto* manager = gameObject()->GetComponent<levelplay::LevelManager>();
    engine::GameObject* level = manager ? manager->LevelObject.get() : nullptr;
    auto* passed = level ? level->GetComponentInChildren<levelplay::LevelPassedTrigger>(true) : nullptr;
    if (!passed) {
      engine::Log::Warningf("The tutorial level has no parking spot to end at");
      return;
    }
    engine::GameObject* bay = passed->gameObject();
    auto* volume = bay->GetComponent<engine::BoxCollider>();
    // The end volume goes on the bay's painted fill, whose look changes once parked.
    engine::Transform* fill = nullptr;
    for (int i = 0; i < bay->transform().childCount(); ++i)
      if (bay->transform().GetChild(i)->gameObject()->name() == "Fill") fill = bay->transform().GetChild(i);
    engine::GameObject* end = fill ? fill->gameObject() : bay;
    if (volume && end != bay) {
      auto* copy = end->AddComponent<engine::BoxCollider>();
      copy->isTrigger = true;
      copy->size = volume->size;
      copy->center = volume->center - fill->localPosition();
      engine::DestroyImmediate(volume);
    }
    engine::DestroyImmediate(passed);
    if (auto* check = bay->GetComponent<levelplay::ParkingTriggerCheck>()) engine::DestroyImmediate(check);
    end->AddComponent<levelplay::TutorailsEnd>()->Parked = parked;
  }
};

}  // namespace

void BuildModeScene(engine::World& world, int mode) { BuildGameplay(world, mode); }

void BuildTutorialScene(engine::World& world) {
  levelplay::LevelManager* manager = BuildGameplay(world, 0);
  manager->StarterModeLevelPath = "Levels/Tutorial/Level";
  manager->debug = true;  // level 1 of its own, whatever the save says
  manager->currentLevel = 0;
  manager->gameObject()->AddComponent<TutorialSpot>()->parked =
      engine::Material::Create("Tutorial Parked", {0.2f, 1.0f, 0.4f, 0.6f});

  // The park button, the passed panel and its sound, which the end volume's operations use.
  engine::GameObject* canvas = world.Find("Canvas");
  auto* handler = manager->gameObject()->GetComponent<levelplay::GameHandler>();
  auto* getter = manager->getter.get();
  if (!canvas || !handler || !getter) return;
  engine::Transform* safe = canvas->transform().Find("SafeArea");
  engine::Transform* pause = safe ? safe->Find("PauseButton") : nullptr;
  getter->PauseBtn = pause ? pause->gameObject() : nullptr;
  // No skipping the tutorial: a skip pays into the saved mode (its next level unlocked and
  // saved). The main-menu buttons take the skip buttons' rows alone.
  for (auto [panel, skip, menuButton] : {std::array<const char*, 3>{"PausePanel", "SkipButton", "MenuButton"},
                                         std::array<const char*, 3>{"LevelFailedPanel", "FailedSkipButton", "FailedMenuButton"}}) {
    engine::Transform* p = canvas->transform().Find(panel);
    engine::Transform* card = p ? p->Find("Safe/Card") : nullptr;
    if (!card) continue;
    if (engine::Transform* b = card->Find(skip)) b->gameObject()->SetActive(false);
    if (engine::Transform* b = card->Find(menuButton))
      if (auto* r = b->gameObject()->GetComponent<engine::RectTransform>()) r->anchoredPosition.x = 0;
  }
  auto* sound = manager->gameObject()->AddComponent<engine::AudioSource>();
  getter->Sound = sound;
  getter->LevelPassed = engine::Resources::LoadAudioClip(audio::sounds::LevelComplete);

  ui::Root done = ui::CreateCanvas(world, {.name = "TutorialCanvas", .sortOrder = 20});
  engine::Button* park = ui::CreateButton(*done.safeArea, {.name = "ParkBtn", .anchor = {0.5f, 0}, .pivot = Vector2{0.5f, 0},
                                                          .position = {0, 60}, .size = {460, 150}, .color = kGreen,
                                                          .label = "PARK", .fontSize = 72});
  engine::Ref<engine::GameObject> parkRef = park->gameObject();
  park->onClick.AddListener([parkRef] {
    if (auto* end = levelplay::TutorailsEnd::instance.get()) end->tutorailEndB();
    if (parkRef) parkRef->SetActive(false);  // done with: not left under the passed panel
  });
  park->gameObject()->SetActive(false);
  getter->ParkBtn = park->gameObject();

  engine::GameObject* passed = nullptr;
  engine::Transform& pc = Card(done, passed, "TutorialPassedPanel", {0, 0.1f, 0.04f, 0.5f}, {1100, 700}, "WELL PARKED!",
                               {0.5f, 1.0f, 0.55f, 1});
  pc.gameObject()->GetComponent<engine::RectTransform>()->anchoredPosition = {0, -60};
  ui::CreateLabel(pc, {.name = "TutorialPassedText", .anchor = {0.5f, 1}, .position = {0, -200}, .size = {960, 130},
                       .text = "That is the whole game: drive in without too many hits. Now try the levels!",
                       .fontSize = 44, .color = {0.85f, 0.88f, 0.92f, 1}});
  Bound(pc, {.name = "TutorialMenuButton", .anchor = {0.5f, 1}, .position = {0, -400}, .size = {900, 130}, .color = kGreen,
             .label = "PLAY THE LEVELS", .fontSize = 60},
        *handler, "MainMenu");
  Bound(pc, {.name = "TutorialRestartButton", .anchor = {0.5f, 1}, .position = {-230, -545}, .size = {440, 110}, .color = kGrey,
             .label = "AGAIN", .fontSize = 50},
        *handler, "Restart");
  // The tutorial's rating button: the game's store page.
  auto* rating = pc.gameObject()->AddComponent<levelplay::Tutorails>();
  rating->StorePage = world.settings().GetString("storePage");
  rating->BundleId = world.settings().GetString("bundleId");
  engine::Button* rate = ui::CreateButton(pc, {.name = "TutorialRateButton", .anchor = {0.5f, 1}, .position = {230, -545},
                                               .size = {440, 110}, .color = kVideo, .label = "RATE US", .fontSize = 50});
  rate->BindOperation(rating, "RateUsBtn");
  getter->PassPanel = passed;
}

void RegisterModeScenes(engine::World& world) {
  for (int mode = 0; mode < 3; ++mode)
    world.RegisterScene({levelplay::ModeScene(mode), -1, [mode](engine::World& w) { BuildModeScene(w, mode); }, {}});
  world.RegisterScene({levelplay::kTutorialScene, -1, BuildTutorialScene, {}});
}

}  // namespace scenes
