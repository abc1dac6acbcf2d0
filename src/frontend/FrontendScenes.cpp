// The scene data of the splash, loading and main-menu scenes. Canvas units: 1920 x 1080 at
// 16:9, wider up to 21:9; everything a thumb presses sits inside the safe area, at least 110
// units on its short side, and no text is under 32 units. The top centre stays clear for the
// banner ad (about 960 x 150 units), so the heading and the coins sit in the top corners.
// Index: look · splash · loading · main menu (top bar, home, settings, modes, levels, consent,
// loading panel, wiring).
#include <string>

#include "frontend/Frontend.h"
#include "levelplay/LevelPlay.h"
#include "platform/engine/ui/UiKit.h"

namespace frontend {
namespace {

namespace ui = engine::ui;
using engine::SpriteShape;
using engine::Vector2;
using engine::Vector4;

// Look: a bright sky over a strip of road, white type, saturated buttons.
constexpr Vector4 kSky{0.27f, 0.62f, 0.96f, 1};
constexpr Vector4 kSkyLow{0.52f, 0.80f, 1.0f, 1};
constexpr Vector4 kRoad{0.25f, 0.27f, 0.31f, 1};
using namespace palette;
constexpr Vector4 kTeal{0.07f, 0.60f, 0.62f, 1};
constexpr Vector4 kShade{0.04f, 0.06f, 0.10f, 0.55f};

/// The backdrop every front-end screen shares: sky, horizon and a road with lane marks. The
/// safe area is the canvas's first child, so it goes back on top of the backdrop.
void Backdrop(ui::Root& root) {
  engine::Transform& full = *root.full;
  ui::CreateImage(full, {.name = "Sky", .stretch = 0.0f, .color = kSky});
  // Bands across the whole width, however wide the screen.
  auto band = [&](const char* name, float height, Vector4 color) {
    engine::RectTransform* r = ui::CreateImage(full, {.name = name, .color = color})->rectTransform();
    r->anchorMin = {0, 0};
    r->anchorMax = {1, 0};
    r->pivot = {0.5f, 0};
    r->anchoredPosition = {0, 0};
    r->sizeDelta = {0, height};
  };
  band("Horizon", 560, kSkyLow);
  band("Road", 230, kRoad);
  for (int i = -6; i <= 6; ++i)
    ui::CreateImage(full, {.name = "LaneMark", .anchor = {0.5f, 0}, .position = {i * 260.0f, 115}, .size = {140, 16},
                           .color = {1, 1, 1, 0.9f}});
  root.safeArea->SetAsLastSibling();
}

void Title(engine::Transform& parent, float y, float fontSize = 140) {
  ui::CreateLabel(parent, {.name = "Title", .anchor = {0.5f, 0.5f}, .position = {0, y}, .size = {1500, fontSize + 20},
                           .text = "CAR PARKING", .fontSize = fontSize});
}

/// A shade over the whole window (the notch too) that takes every pointer, inactive, and the
/// panel inside it, inset to the safe area, that its controls go on.
struct Screen {
  engine::GameObject* shade;
  engine::Transform* content;
};
Screen Shade(ui::Root& root, const char* name, Vector4 color = kShade) {
  engine::RectTransform* s = ui::CreatePanel(*root.full, {.name = name, .stretch = 0.0f, .rounded = false, .color = color});
  engine::RectTransform* inset = ui::CreatePanel(s->transform(), {.name = "Safe", .stretch = 0.0f, .rounded = false,
                                                                  .color = {0, 0, 0, 0}, .blocksPointers = false});
  inset->insetToSafeArea = true;
  s->gameObject()->SetActive(false);
  return {s->gameObject(), &inset->transform()};
}

engine::Button* Bound(engine::Transform& parent, const ui::ButtonSettings& settings, engine::Component& target,
                      const char* operation) {
  engine::Button* b = ui::CreateButton(parent, settings);
  b->BindOperation(&target, operation);
  return b;
}

/// A setting switch: child 0 the "off" mark, child 1 the icon, child 2 the "on" mark.
engine::GameObject* Switch(engine::Transform& parent, const char* name, float x, SpriteShape icon, const char* word,
                           MainMenuManager& menu, const char* operation) {
  engine::Button* b = Bound(parent, {.name = name, .position = {x, -40}, .size = {170, 170},
                                     .background = SpriteShape::Circle, .color = kBlue},
                            menu, operation);
  engine::Transform& t = b->transform();
  ui::CreateImage(t, {.name = "Off", .anchor = {1, 0}, .position = {-30, 30}, .size = {60, 60}, .shape = SpriteShape::Cross,
                      .color = {1.0f, 0.35f, 0.3f, 1}})
      ->gameObject()
      ->SetActive(false);
  ui::CreateImage(t, {.name = "Icon", .size = {96, 96}, .shape = icon, .color = {1, 1, 1, 1}});
  ui::CreateImage(t, {.name = "On", .anchor = {1, 0}, .position = {-30, 30}, .size = {56, 56}, .shape = SpriteShape::Check,
                      .color = {0.45f, 1.0f, 0.55f, 1}});
  ui::CreateLabel(parent, {.name = std::string(name) + "Label", .position = {x, -165}, .size = {300, 60}, .text = word,
                           .fontSize = 40});
  return b->gameObject();
}

/// A button whose child 1 is a lock overlay: a button of its own, so a tap on a locked item
/// lands on the lock and does nothing.
void AddLock(engine::Button& b, float alpha = 1.0f) {
  ui::CreateButton(b.transform(), {.name = "Lock", .stretch = 0.0f, .color = {0.30f, 0.34f, 0.42f, alpha},
                                   .icon = SpriteShape::Lock, .iconScale = 0.4f});
}

}  // namespace

// Splash ---------------------------------------------------------------------------------------

void BuildSplash(engine::World& world) {
  ui::Root root = ui::CreateCanvas(world, {.name = "SplashCanvas"});
  Backdrop(root);
  Title(*root.safeArea, 90);
  ui::CreateLabel(*root.safeArea, {.name = "Tagline", .position = {0, -40}, .size = {1200, 80},
                                   .text = "Drive it in. Park it right.", .fontSize = 56});
  world.CreateGameObject("Splash")->AddComponent<SplashScreen>();
}

// Loading --------------------------------------------------------------------------------------

void BuildLoading(engine::World& world) {
  ui::Root root = ui::CreateCanvas(world, {.name = "LoadingCanvas"});
  Backdrop(root);
  Title(*root.safeArea, 160);
  engine::RectTransform* track = ui::CreatePanel(*root.safeArea, {.name = "BarTrack", .position = {0, -60}, .size = {1000, 70},
                                                                  .color = {0.08f, 0.12f, 0.22f, 0.55f}, .blocksPointers = false});
  engine::Image* bar = ui::CreateImage(track->transform(), {.name = "LoadingBar", .stretch = 8.0f, .color = {1.0f, 0.80f, 0.2f, 1},
                                                            .type = engine::Image::Type::Filled, .fillAmount = 0.0f});
  ui::CreateLabel(*root.safeArea, {.name = "LoadingText", .position = {0, -160}, .size = {800, 80}, .text = "LOADING...",
                                   .fontSize = 52});
  world.CreateGameObject("Loading")->AddComponent<Loading>()->slider = bar;
}

// Main menu ------------------------------------------------------------------------------------

void BuildMainMenu(engine::World& world) {
  engine::UiSystem& uiSystem = engine::UiSystem::Ensure(world);
  engine::GameObject* controller = world.CreateGameObject("MenuController");
  auto* history = controller->AddComponent<GenericMenuList>();
  auto* menu = controller->AddComponent<MainMenuManager>();
  auto* modes = controller->AddComponent<ModeSelectionManager>();
  engine::Ref<MainMenuManager> menuRef = menu;
  menu->genericMenuList = history;
  modes->genericMenuList = history;
  const engine::Settings& settings = world.settings();
  menu->PrivacyUrl = settings.GetString("privacyUrl");
  menu->BundleId = settings.GetString("bundleId");
  if (settings.Has("storePage")) menu->StorePage = settings.GetString("storePage");

  // No flat backdrop: the garage's showroom stands behind the menu.
  ui::Root root = ui::CreateCanvas(world, {.name = "Canvas", .sortOrder = 10});
  engine::Transform& safe = *root.safeArea;

  // Home: the title at the top left and the choices in a column at the right, so the showroom's
  // car has the rest of the screen (the garage frames it there; GARAGE joins the column).
  engine::RectTransform* home = ui::CreatePanel(safe, {.name = "Menu", .stretch = 0.0f, .color = {0, 0, 0, 0}, .blocksPointers = false});
  menu->MainMenuPanel = home->gameObject();
  ui::CreateLabel(home->transform(), {.name = "Title", .anchor = {0, 1}, .pivot = Vector2{0, 1}, .position = {70, -215},
                                      .size = {900, 140}, .text = "CAR PARKING", .fontSize = 120,
                                      .alignment = engine::TextAnchor::MiddleLeft, .wrap = false});
  // The column's buttons: right-anchored, kHomeColumnWidth wide, kHomeColumnMargin in.
  constexpr Vector2 kRight{1, 0.5f};
  constexpr float kX = -kHomeColumnMargin, kW = kHomeColumnWidth;
  Bound(home->transform(), {.name = "PlayBtn", .anchor = kRight, .pivot = kRight, .position = {kX, 215}, .size = {kW, 170},
                            .color = kGreen, .label = "PLAY", .fontSize = 84},
        *menu, "PlayGame");
  Bound(home->transform(), {.name = "SettingsBtn", .anchor = kRight, .pivot = kRight, .position = {kX, -128}, .size = {kW, 120},
                            .color = kBlue, .label = "SETTINGS", .fontSize = 50, .icon = SpriteShape::Gear, .iconScale = 0.55f},
        *menu, "OpenSettings");
  // RATE US opens the star pop-up, the one kept across loads (an earlier menu's, if any).
  ui::CreateButton(home->transform(), {.name = "RateUsBtn", .anchor = kRight, .pivot = kRight, .position = {kX, -268},
                                       .size = {kW, 120}, .color = kOrange, .label = "RATE US", .fontSize = 50,
                                       .icon = SpriteShape::Star, .iconScale = 0.55f, .onClick = [menuRef] {
                                         if (levelplay::PopUpPanels* stars = levelplay::PopUpPanels::Instance.get()) stars->Open();
                                         if (menuRef) menuRef->ButtonPressed();
                                       }});
  Bound(home->transform(), {.name = "ExitBtn", .anchor = kRight, .pivot = kRight, .position = {kX, -408}, .size = {kW, 120},
                            .color = kGrey, .label = "EXIT", .fontSize = 50},
        *menu, "Exit");

  // Settings: the control scheme and the three switches.
  Screen settingsScreen = Shade(root, "Settings");
  menu->SettingsPanel = settingsScreen.shade;
  engine::RectTransform* card = ui::CreatePanel(*settingsScreen.content, {.name = "Card", .position = {0, -90}, .size = {1240, 700},
                                                                            .color = kCard});
  engine::Transform& c = card->transform();
  ui::CreateLabel(c, {.name = "ControlsTitle", .anchor = {0.5f, 1}, .position = {0, -60}, .size = {800, 70}, .text = "CONTROLS",
                      .fontSize = 48, .color = {1.0f, 0.85f, 0.35f, 1}});
  auto choice = [&](const char* name, float x, const char* word, SpriteShape icon, int type) {
    engine::Button* b = ui::CreateButton(c, {.name = name, .anchor = {0.5f, 1}, .position = {x, -170}, .size = {500, 130},
                                             .color = kBlue, .label = word, .fontSize = 48});
    ui::CreateImage(b->transform(), {.name = "Icon", .anchor = {1, 0.5f}, .position = {-60, 0}, .size = {80, 80}, .shape = icon});
    b->onClick.AddListener([menuRef, type] {
      if (!menuRef) return;
      menuRef->ChangeControl(type);
      menuRef->ButtonPressed();
    });
    // The radio mark: filled when chosen.
    return ui::CreateImage(b->transform(), {.name = "Choice", .anchor = {0, 0.5f}, .position = {60, 0}, .size = {56, 56},
                                            .shape = SpriteShape::Ring});
  };
  menu->SteeringImg = choice("WheelBtn", -270, "WHEEL", SpriteShape::SteeringWheel, 0);
  menu->BtnControlImg = choice("ButtonsBtn", 270, "BUTTONS", SpriteShape::ArrowRight, 1);
  menu->SelectedSteer = menu->SelectedBtnControl = uiSystem.sprite(SpriteShape::Circle);
  menu->UnSelectedSteer = menu->UnSelectedBtnControl = uiSystem.sprite(SpriteShape::Ring);
  ui::CreateLabel(c, {.name = "SoundTitle", .anchor = {0.5f, 1}, .position = {0, -300}, .size = {800, 70}, .text = "SOUND",
                      .fontSize = 48, .color = {1.0f, 0.85f, 0.35f, 1}});
  engine::RectTransform* row = ui::CreatePanel(c, {.name = "Switches", .anchor = {0.5f, 0}, .pivot = Vector2{0.5f, 0},
                                                   .position = {0, 30}, .size = {1100, 330}, .color = {0, 0, 0, 0},
                                                   .blocksPointers = false});
  engine::Transform& r = row->transform();
  menu->SoundBtn = Switch(r, "SoundBtn", -320, SpriteShape::Speaker, "EFFECTS", *menu, "ChangeSound");
  menu->MusicBtn = Switch(r, "MusicBtn", 0, SpriteShape::MusicNote, "MUSIC", *menu, "ChangeMusic");
  menu->VibrationBtn = Switch(r, "VibrationBtn", 320, SpriteShape::Pedal, "VIBRATION", *menu, "ChangeVibration");

  // Modes: starter, arcade, and career behind progress in either of them.
  // The panels stay open under the ones opened over them, so a screen's shade hides the last.
  constexpr Vector4 kScreenShade{0.07f, 0.16f, 0.32f, 0.9f};
  Screen modesScreen = Shade(root, "Modes", kScreenShade);
  menu->ModeSelectionPanel = modesScreen.shade;
  engine::Ref<ModeSelectionManager> modesRef = modes;
  auto modeButton = [&](const char* name, float x, const char* word, Vector4 color, int mode) {
    engine::Button* b = ui::CreateButton(*modesScreen.content, {.name = name, .position = {x, -40}, .size = {500, 460},
                                                                   .color = color, .label = word, .fontSize = 72});
    b->onClick.AddListener([modesRef, mode] {
      if (modesRef) modesRef->SelectMode(mode);
    });
    return b;
  };
  modeButton("StarterBtn", -560, "STARTER", kGreen, 0);
  modeButton("ArcadeBtn", 0, "ARCADE", kBlue, 1);
  engine::Button* career = modeButton("CareerBtn", 560, "CAREER", kOrange, 2);
  AddLock(*career, 0.8f);  // the mode's name shows through its lock

  // Levels: one panel a mode, a grid of numbered buttons, each with its lock.
  auto* levels = controller->AddComponent<LevelSelectionCloseManager>();
  levels->StreetMode = career;
  engine::Ref<LevelSelectionCloseManager> levelsRef = levels;
  // Under the modes: the short tutorial level, a first drive to a parking spot.
  ui::CreateButton(*modesScreen.content, {.name = "TutorialBtn", .position = {0, -395}, .size = {560, 120}, .color = kTeal,
                                          .label = "TUTORIAL", .fontSize = 54, .icon = SpriteShape::SteeringWheel,
                                          .iconScale = 0.6f, .onClick = [levelsRef] {
                                            if (levelsRef) levelsRef->StartTutorial();
                                          }});
  auto levelPanel = [&](const char* name, const char* title, int count, std::vector<engine::Ref<engine::GameObject>>& buttons) {
    Screen screen = Shade(root, name, {0.06f, 0.12f, 0.24f, 0.97f});
    ui::CreateLabel(*screen.content, {.name = "ModeTitle", .position = {0, 220}, .size = {1000, 90}, .text = title,
                                         .fontSize = 64});
    constexpr float kSize = 150, kGap = 26;
    const int perRow = 10;
    for (int i = 0; i < count; ++i) {
      const int rowIndex = i / perRow, col = i % perRow;
      const int inRow = std::min(perRow, count - rowIndex * perRow);
      const float x = (col - (inRow - 1) / 2.0f) * (kSize + kGap);
      const float y = count > perRow ? (rowIndex == 0 ? 40.0f : -170.0f) : -60.0f;
      engine::Button* b = ui::CreateButton(*screen.content, {.name = "Level" + std::to_string(i + 1), .position = {x, y},
                                                                .size = {kSize, kSize}, .color = kGreen,
                                                                .label = std::to_string(i + 1), .fontSize = 64});
      b->onClick.AddListener([levelsRef, i] {
        if (levelsRef) levelsRef->SelectLevel(i);
      });
      AddLock(*b);
      buttons.emplace_back(b->gameObject());
    }
    return screen.shade;
  };
  modes->starterModeLevels = levelPanel("StarterLevels", "STARTER", 20, levels->StarterModeLevels);
  modes->ArcadeModeLevels = levelPanel("ArcadeLevels", "ARCADE", 20, levels->ArcadeModeLevels);
  modes->CarrerModeLevels = levelPanel("CareerLevels", "CAREER", 10, levels->CarrerModeLevels);

  // The top bar, over every panel: back, the heading, the coins.
  engine::RectTransform* bar = ui::CreatePanel(*root.full, {.name = "TopBar", .stretch = 0.0f, .rounded = false,
                                                            .color = {0, 0, 0, 0}, .blocksPointers = false});
  bar->insetToSafeArea = true;
  engine::Transform& top = bar->transform();
  engine::Button* back = Bound(top, {.name = "BackBtn", .anchor = {0, 1}, .pivot = Vector2{0, 1}, .position = {40, -30},
                                      .size = {130, 130}, .background = SpriteShape::Circle, .color = kGrey,
                                      .icon = SpriteShape::ArrowLeft},
                               *history, "Back");
  history->backBtn = back->gameObject();
  back->gameObject()->SetActive(false);
  // The heading sits under the banner: beside it there is no room for "LEVEL SELECTION".
  history->Panelname = ui::CreateLabel(top, {.name = "Heading", .anchor = {0.5f, 1}, .pivot = Vector2{0.5f, 1},
                                              .position = {0, -165}, .size = {1000, 80}, .text = "MAIN MENU", .fontSize = 56,
                                              .color = {1.0f, 0.9f, 0.4f, 1}, .wrap = false});
  // The coin count: the icon at the left, the number from a gap after it, room for 7 digits.
  engine::RectTransform* coins = ui::CreatePanel(top, {.name = "Coins", .anchor = {1, 1}, .pivot = Vector2{1, 1},
                                                        .position = {-190, -35}, .size = {330, 120}, .blocksPointers = false});
  ui::CreateImage(coins->transform(), {.name = "CoinIcon", .anchor = {0, 0.5f}, .pivot = Vector2{0, 0.5f}, .position = {22, 0},
                                       .size = {72, 72}, .shape = SpriteShape::Coin, .color = {1.0f, 0.82f, 0.2f, 1}});
  menu->UserCash = ui::CreateLabel(coins->transform(), {.name = "UserCash", .anchor = {0, 0.5f}, .pivot = Vector2{0, 0.5f},
                                                        .position = {112, 0}, .size = {200, 90}, .text = "0", .fontSize = 50,
                                                        .alignment = engine::TextAnchor::MiddleLeft, .wrap = false});
  menu->UserCash->gameObject()->AddComponent<SmoothCount>();
  Bound(top, {.name = "CoinPlusBtn", .anchor = {1, 1}, .pivot = Vector2{1, 1}, .position = {-40, -30}, .size = {130, 130},
               .background = SpriteShape::Circle, .color = kOrange, .label = "+", .fontSize = 80},
        *menu, "WatchRewardedAd");

  // Consent: modal, over the whole menu, until accepted.
  ui::Root consent = ui::CreateCanvas(world, {.name = "ConsentCanvas", .sortOrder = 20});
  engine::RectTransform* gdpr = ui::CreatePanel(*consent.full, {.name = "GDPRPanel", .stretch = 0.0f, .rounded = false,
                                                                .color = {0.03f, 0.05f, 0.09f, 0.72f}});
  engine::RectTransform* inset = ui::CreatePanel(gdpr->transform(), {.name = "Safe", .stretch = 0.0f, .rounded = false,
                                                                     .color = {0, 0, 0, 0}, .blocksPointers = false});
  inset->insetToSafeArea = true;
  engine::RectTransform* gcard = ui::CreatePanel(inset->transform(), {.name = "Card", .position = {0, -50}, .size = {1180, 680}, .color = kCard});
  engine::Transform& g = gcard->transform();
  ui::CreateLabel(g, {.name = "ConsentTitle", .anchor = {0.5f, 1}, .position = {0, -90}, .size = {1000, 100},
                      .text = "YOUR PRIVACY", .fontSize = 76, .color = {1.0f, 0.85f, 0.35f, 1}});
  ui::CreateLabel(g, {.name = "ConsentText", .position = {0, 40}, .size = {1020, 240},
                      .text = "We use your device's data to show ads and to count how the game is played. "
                              "Tap ACCEPT to agree, or read our privacy policy first.",
                      .fontSize = 42});
  Bound(g, {.name = "PrivacyBtn", .anchor = {0.5f, 0}, .position = {-280, 130}, .size = {500, 140}, .color = kBlue,
            .label = "PRIVACY POLICY", .fontSize = 46},
        *menu, "OpenPrivacyLink");
  Bound(g, {.name = "AcceptBtn", .anchor = {0.5f, 0}, .position = {280, 130}, .size = {500, 140}, .color = kGreen,
            .label = "ACCEPT", .fontSize = 60},
        *menu, "AcceptPrivacy");
  menu->GDPRPanel = gdpr->gameObject();
  gdpr->gameObject()->SetActive(false);

  // The star pop-up: one for the run, kept across loads; RATE US shows it.
  ui::Root rate = ui::CreateCanvas(world, {.name = "RateUsCanvas", .sortOrder = 25});
  auto* stars = rate.canvas->gameObject()->AddComponent<levelplay::PopUpPanels>();
  stars->StorePage = menu->StorePage;
  stars->BundleId = menu->BundleId;
  stars->FilledStars = uiSystem.sprite(SpriteShape::Star);
  stars->UnfilledStars = uiSystem.sprite(SpriteShape::StarOutline);
  engine::RectTransform* rshade = ui::CreatePanel(*rate.full, {.name = "RateUSPanel", .stretch = 0.0f, .rounded = false,
                                                               .color = {0.03f, 0.05f, 0.09f, 0.72f}});
  engine::RectTransform* rinset = ui::CreatePanel(rshade->transform(), {.name = "Safe", .stretch = 0.0f, .rounded = false,
                                                                        .color = {0, 0, 0, 0}, .blocksPointers = false});
  rinset->insetToSafeArea = true;
  engine::RectTransform* rcard = ui::CreatePanel(rinset->transform(), {.name = "Card", .position = {0, -60}, .size = {1180, 640},
                                                                       .color = kCard});
  engine::Transform& rc = rcard->transform();
  ui::CreateLabel(rc, {.name = "RateTitle", .anchor = {0.5f, 1}, .position = {0, -90}, .size = {900, 100}, .text = "RATE US",
                       .fontSize = 76, .color = {1.0f, 0.85f, 0.35f, 1}});
  ui::CreateLabel(rc, {.name = "RateText", .anchor = {0.5f, 1}, .position = {0, -190}, .size = {1000, 70},
                       .text = "Enjoying the game? Tap a star.", .fontSize = 46});
  engine::Ref<levelplay::PopUpPanels> starsRef = stars;
  for (int i = 1; i <= 5; ++i) {
    engine::Button* star = ui::CreateButton(rc, {.name = "Star" + std::to_string(i), .position = {(i - 3) * 190.0f, 0},
                                                 .size = {160, 160}, .background = SpriteShape::StarOutline,
                                                 .color = {1.0f, 0.80f, 0.16f, 1}, .onClick = [starsRef, i] {
                                                   if (starsRef) starsRef->SelectStars(i);
                                                 }});
    stars->Stars.emplace_back(star->gameObject());
  }
  ui::CreateButton(rc, {.name = "RateLaterBtn", .anchor = {0.5f, 0}, .position = {0, 60}, .size = {460, 130}, .color = kGrey,
                        .label = "CLOSE", .fontSize = 54, .onClick = [starsRef, menuRef] {
                          if (starsRef) starsRef->Close();
                          if (menuRef) menuRef->ButtonPressed();
                        }});
  stars->RateUSPanel = rshade->gameObject();
  rshade->gameObject()->SetActive(false);

  // The loading panel the openers show while a panel is revealed or a level starts.
  ui::Root wait = ui::CreateCanvas(world, {.name = "MenuLoadingCanvas", .sortOrder = 30});
  engine::RectTransform* loading = ui::CreatePanel(*wait.full, {.name = "LoadingPanel", .stretch = 0.0f, .rounded = false,
                                                                .color = {0.10f, 0.30f, 0.62f, 0.96f}});
  engine::RectTransform* linset = ui::CreatePanel(loading->transform(), {.name = "Safe", .stretch = 0.0f, .rounded = false,
                                                                         .color = {0, 0, 0, 0}, .blocksPointers = false});
  linset->insetToSafeArea = true;
  // Between the top banner and the large one the openers show meanwhile.
  ui::CreateLabel(linset->transform(), {.name = "LoadingText", .anchor = {0.5f, 1}, .position = {0, -215}, .size = {900, 110},
                                        .text = "LOADING...", .fontSize = 80});
  menu->LoadingPanel = loading->gameObject();
  loading->gameObject()->SetActive(false);
}

}  // namespace frontend
