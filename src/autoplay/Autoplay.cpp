// The autoplay's hands: every frame it reads the interface the last frame drew (the --ui-tree
// view), decides what a player would do next and adds that tap. Inside a level the autopilot
// has the wheel and the pedals. It never calls into the game: what it knows of the game's state
// it reads from the screen and from the data directory.
//
// The run, as a list of what a player does (each line a decision below):
//   splash and loading: wait · consent: accept · garage (when the menu has one) · PLAY ·
//   the mode · the next unlocked level · the level: the autopilot drives · each ad: closed
//   after its countdown · the complete panel: the double-reward video on every third level,
//   then NEXT (MAIN MENU after the mode's last level) · the next mode · done.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "autopilot/Autopilot.h"
#include "autoplay/Autoplay.h"
#include "frontend/Frontend.h"
#include "levelplay/LevelPlay.h"
#include "platform/engine/ui/Ui.h"

namespace autoplay {
namespace {

using engine::InputEvent;

// The autopilot uses fingers 0 to 2; the autoplay's taps are a finger of their own.
constexpr int kTapFinger = 4;
// After a tap, what it opens needs a moment to show before the next look means anything.
constexpr double kSettleSeconds = 0.3;
// A video asked for before one has loaded does not come: a player taps again a little later.
constexpr double kVideoRetrySeconds = 5.0;
constexpr int kVideoTries = 4;

const char* const kModeButtons[] = {"StarterBtn", "ArcadeBtn", "CareerBtn"};
const char* const kLevelPanels[] = {"StarterLevels", "ArcadeLevels", "CareerLevels"};

std::optional<int> Number(const UiWidget* w) {
  if (!w) return std::nullopt;
  char* end = nullptr;
  const long v = std::strtol(w->text.c_str(), &end, 10);
  if (end == w->text.c_str()) return std::nullopt;
  return static_cast<int>(v);
}

/// A level's place in the whole game (1 to 50), which decides the double-reward levels.
int Ordinal(int mode, int level) {
  int n = level + 1;
  for (int m = 0; m < mode; ++m) n += levelplay::LevelCount(m);
  return n;
}

}  // namespace

std::string Step::Json() const {
  nlohmann::ordered_json j;
  j["t"] = std::round(time * 100.0) / 100.0;
  j["scene"] = scene;
  j["action"] = action;
  j["coinsShown"] = coinsShown ? nlohmann::ordered_json(*coinsShown) : nlohmann::ordered_json();
  j["coinsSaved"] = coinsSaved;
  std::string text = j.dump();
  if (!detail.empty()) text.insert(text.size() - 1, "," + detail);
  return text;
}

int Summary::ExitCode() const { return result == "complete" && problems.empty() ? 0 : 1; }

std::string Summary::Json() const {
  nlohmann::ordered_json j;
  j["summary"] = result;
  j["levels"] = played.size();
  long long shown = 0;
  for (const PlayedLevel& p : played) shown += p.total;
  j["shownTotals"] = shown;
  j["skipped"] = nlohmann::ordered_json::array();
  for (const PlayedLevel& p : skipped) j["skipped"].push_back(fmt::format("{} {}", ModeName(p.mode), p.level + 1));
  j["doubled"] = doubled;
  j["adsClosed"] = adsClosed;
  j["bought"] = bought.car < 0 ? nlohmann::ordered_json()
                               : nlohmann::ordered_json({{"car", bought.car + 1}, {"paint", bought.paint}, {"rim", bought.rim},
                                                         {"coins", bought.coins}});
  j["coinsAtStart"] = coinsAtStart;
  j["coinsAtEnd"] = coinsAtEnd;
  j["unlocked"] = {unlocked[0], unlocked[1], unlocked[2]};
  j["gameSeconds"] = std::round(gameSeconds * 10.0) / 10.0;
  j["problems"] = problems;
  return j.dump();
}

// ---------------------------------------------------------------------------------------------

struct AutoplayInput::Impl {
  std::vector<InputEvent> pending;
  bool tapDown = false;
  engine::Vector2 tapAt{0, 0};
  double settleUntil = 0;
  double lastStepAt = 0;
  std::string lastScene;

  SavedState atStart;

  // The garage, step by step: a first look (the next car's price), then, once the coins are
  // enough, the next car, a paint by coins and a rim by video.
  enum class Garage { Due, Look, Buy, BuyCheck, Paint, PaintCheck, PaintBack, Rim, RimWait, RimBack, Choose, Later, Done };
  Garage garage = Garage::Due;
  int carPrice = -1;
  int coinsBefore = 0;  // before the purchase being made
  int price = 0;        // of the purchase being made
  double rimAskedAt = 0;
  int rimTries = 0;
  bool rimVideoShown = false;
  std::string boughtName;  // the bought car's name on the garage's card

  // The complete panel, step by step.
  enum class Panel { Read, Video, WaitVideo, Leave, Left, Skip };
  // The level being played.
  struct Level {
    int mode = 0, level = 0;
    engine::Ref<levelplay::GameHandler> handler;
    std::unique_ptr<autopilot::AutopilotInput> driver;
    double startedAt = 0;
    int coinsBefore = 0;
    int car = 0, paint = 8, rim = 1;  // what the save has the car wear
    bool driven = false;
    Panel panel = Panel::Read;
    std::optional<int> total;  // as the panel showed it last
    double videoAskedAt = 0;
    int videoTries = 0;
    bool videoShown = false;   // an ad came up after the video was asked for
  };
  std::optional<Level> level;
  // The level the last tap in the menu chose.
  std::optional<std::pair<int, int>> chosen;
  bool adOnScreen = false;
  std::string adTitle;
  double adClosedAt = -1e9;
};

bool AutoplayInput::Skipped(int mode, int level) const {
  return std::any_of(summary_.skipped.begin(), summary_.skipped.end(),
                     [&](const PlayedLevel& p) { return p.mode == mode && p.level == level; });
}

AutoplayInput::AutoplayInput(Settings settings, std::unique_ptr<engine::InputBackend> inner)
    : impl_(std::make_unique<Impl>()), settings_(std::move(settings)), inner_(std::move(inner)) {}

AutoplayInput::~AutoplayInput() = default;

void AutoplayInput::Bind(engine::World& world) {
  world_ = &world;
  impl_->atStart = ReadSavedState(world.dataDir());
  summary_.coinsAtStart = impl_->atStart.usable ? impl_->atStart.coins : 0;
}

void AutoplayInput::Poll(std::vector<InputEvent>& out) {
  if (inner_) inner_->Poll(out);
  if (!world_ || done_) return;
  Impl& m = *impl_;
  engine::World& world = *world_;
  const double now = world.time().realtimeSinceStartup;
  const std::string scene = engine::SceneManager::GetActiveSceneName();
  m.pending.clear();
  auto flush = [&] { out.insert(out.end(), m.pending.begin(), m.pending.end()); };

  // A tap is down one frame and up the next.
  if (m.tapDown) {
    m.pending.push_back({InputEvent::Type::TouchUp, kTapFinger, m.tapAt.x, m.tapAt.y});
    m.tapDown = false;
    flush();
    return;
  }

  SavedState saved;  // read when a step is reported
  auto step = [&](std::string action, std::optional<int> coinsShown = std::nullopt, std::string detail = {}) {
    saved = ReadSavedState(world.dataDir());
    Step s{now, scene, std::move(action), coinsShown, saved.coins, std::move(detail)};
    std::printf("%s\n", s.Json().c_str());
    std::fflush(stdout);
    steps_.push_back(std::move(s));
    m.lastStepAt = now;
  };
  auto problem = [&](std::string what) {
    std::fprintf(stderr, "autoplay: %s\n", what.c_str());
    summary_.problems.push_back(std::move(what));
  };
  auto end = [&](const std::string& result) {
    summary_.result = result;
    summary_.gameSeconds = now;
    done_ = true;
  };
  auto tap = [&](const UiTree& tree, const UiWidget& w) {
    m.tapAt = tree.TouchPoint(w);
    m.pending.push_back({InputEvent::Type::TouchDown, kTapFinger, m.tapAt.x, m.tapAt.y});
    m.tapDown = true;
    m.settleUntil = now + kSettleSeconds;
  };

  if (scene != m.lastScene) {
    m.lastScene = scene;
    step("scene");
  }
  const bool driving = m.level && m.level->driver && !m.level->driven;
  if (!driving && now - m.lastStepAt > settings_.stuckSeconds) {
    const UiTree tree = ReadUiTree(world);
    std::string shown;
    for (const UiWidget& w : tree.widgets)
      if (w.interactable) shown += (shown.empty() ? "" : ", ") + w.path + (w.covered ? " (covered)" : "");
    problem(fmt::format("nothing to do for {:.0f} s in {}; taking taps: {}", settings_.stuckSeconds, scene, shown));
    end("stuck");
    return;
  }

  // In a level, until the car is parked, the autopilot has the hands; but not under an ad: a
  // video that skipped a level pays before it is closed, so it can still be up over the next
  // level's start, and there nothing reaches the game until it is closed.
  engine::UiSystem* ui = world.GetSystem<engine::UiSystem>();
  const bool adUp = ui && ui->FindVisible("AdFullScreen");
  if (driving && !adUp) {
    Impl::Level& l = *m.level;
    l.driver->Poll(m.pending);
    if (!l.driver->done() && now - l.startedAt > settings_.levelSeconds) {
      // The autopilot's own limit should have ended it: its fingers may still be down.
      problem(fmt::format("{} level {}: the autopilot did not end within {:.0f} s", ModeName(l.mode), l.level + 1,
                          settings_.levelSeconds));
      end("stuck");
      return flush();
    }
    if (l.driver->done()) {
      l.driven = true;
      const autopilot::Report& r = l.driver->report();
      nlohmann::ordered_json d;
      d["mode"] = ModeName(l.mode);
      d["level"] = l.level + 1;
      d["result"] = r.result;
      d["parkSeconds"] = std::round(r.parkSeconds * 100.0) / 100.0;
      d["hits"] = r.hits;
      d["allowed"] = r.allowed;
      d["completions"] = r.completions;
      const std::string text = d.dump();
      step("drive", std::nullopt, text.substr(1, text.size() - 2));
      if (r.result != "complete" || r.completions != 1 || r.failedSeen) {
        // A player who cannot park it watches the video that skips it, and the run goes on.
        problem(fmt::format("{} level {}: {} ({} completions); skipped by video", ModeName(l.mode), l.level + 1, r.result,
                            r.completions));
        summary_.skipped.push_back({l.mode, l.level, 0});
        l.panel = Impl::Panel::Skip;
      }
    }
    flush();
    return;
  }
  if (now < m.settleUntil) return flush();

  const UiTree tree = ReadUiTree(world);
  auto find = [&](std::string_view name, std::string_view folder = {}) { return tree.Find(name, folder); };

  // An ad over everything: closed once its countdown has run out (a video once it has paid).
  if (find("AdFullScreen")) {
    if (!m.adOnScreen) {
      m.adOnScreen = true;
      const UiWidget* title = find("AdTitle");
      m.adTitle = title ? title->text : "";
      if (m.level && m.level->panel == Impl::Panel::WaitVideo) m.level->videoShown = true;
      if (m.garage == Impl::Garage::RimWait) m.rimVideoShown = true;
    }
    const UiWidget* countdown = find("AdCountdown");
    const std::string text = countdown ? countdown->text : "";
    const bool waiting = text.rfind("Reward in", 0) == 0 || text.rfind("Close in", 0) == 0;
    if (const UiWidget* close = find("AdCloseButton"); close && !waiting) {
      ++summary_.adsClosed;
      tap(tree, *close);
      nlohmann::ordered_json d;
      d["ad"] = m.adTitle;
      d["countdown"] = text;
      const std::string detail = d.dump();
      step("close ad", std::nullopt, detail.substr(1, detail.size() - 2));
      m.adOnScreen = false;
      m.adClosedAt = now;
    }
    return flush();
  }
  m.adOnScreen = false;
  if (find("LoadingPanel") || find("LoadingShade")) return flush();  // an opener or an ad's lead-in
  // A screen fade takes no taps: a player waits for the picture to settle.
  if (world.inputBlocked()) return flush();

  const UiWidget* cashText = find("UserCash");
  const std::optional<int> shownCoins = Number(cashText);

  // ---- The garage (its screens are part of the menu scene).
  auto garageStep = [&] {
    using G = Impl::Garage;
    auto tapIf = [&](const char* name) {
      const UiWidget* w = find(name);
      if (!w || !w->Tappable()) return false;
      tap(tree, *w);
      step(std::string("tap ") + name);
      return true;
    };
    const int car = summary_.bought.car >= 0 ? summary_.bought.car : saved.car + 1;
    const SavedState::Car record = car < static_cast<int>(saved.cars.size()) ? saved.cars[static_cast<size_t>(car)] : SavedState::Car{};
    if (find("NotEnoughCoinPanel")) {
      problem(fmt::format("the garage says the coins are not enough; the save holds {}", saved.coins));
      tapIf("NotEnoughOkBtn");
      m.garage = G::Choose;
      return;
    }
    const UiWidget* status = find("CarStatus");
    const bool onNext = status && status->text == "LOCKED";
    // Closing a picker shows the chosen car again: back to the bought one, as a player goes.
    const UiWidget* name = find("CarName");
    const bool picking = find("PaintPanel") || find("RimsPanel");
    if (!picking && !m.boughtName.empty() && name && name->text != m.boughtName &&
        (m.garage == G::Paint || m.garage == G::Rim || m.garage == G::Choose)) {
      tapIf("NextBtn");
      return;
    }
    // The purchase is the second car, for a player still on the first: a run on a directory
    // where it is owned (an earlier run bought it) only chooses the car it drives.
    const bool secondOwned = saved.cars.size() > 1 && saved.cars[1].owned;
    if ((m.garage == G::Look || m.garage == G::Buy) && (saved.car != 0 || secondOwned)) {
      if (tapIf("SelectBtn")) m.garage = G::Done;
      return;
    }
    switch (m.garage) {
      case G::Look:  // the next car's price, then back to the one driven
        if (const UiWidget* buy = find("BuyBtn"); buy && onNext) {
          m.carPrice = Number(&*buy).value_or(-1);
          if (const size_t at = buy->text.find_first_of("0123456789"); at != std::string::npos)
            m.carPrice = std::atoi(buy->text.c_str() + at);
          if (m.carPrice > 0 && saved.coins >= m.carPrice + 500) {
            m.garage = G::Buy;
          } else if (tapIf("PreBtn")) {
            m.garage = G::Choose;
          }
        } else {
          tapIf("NextBtn");
        }
        break;
      case G::Buy:
        if (const UiWidget* buy = find("BuyBtn"); buy && onNext && buy->Tappable()) {
          const size_t at = buy->text.find_first_of("0123456789");
          m.price = at == std::string::npos ? 0 : std::atoi(buy->text.c_str() + at);
          m.coinsBefore = saved.coins;
          summary_.bought.car = saved.car + 1;
          m.boughtName = name ? name->text : "";
          if (tapIf("BuyBtn")) m.garage = G::BuyCheck;
        } else if (!onNext) {
          tapIf("NextBtn");
        }
        break;
      case G::BuyCheck:
        if (!record.owned || saved.coins != m.coinsBefore - m.price)
          problem(fmt::format("car {} bought for {}: the save owns it {}, its coins went from {} to {}", car + 1, m.price,
                              record.owned ? "yes" : "no", m.coinsBefore, saved.coins));
        summary_.bought.coins += m.price;
        m.garage = G::Paint;
        break;
      case G::Paint:
        if (const UiWidget* coinBtn = find("PaintCoinBtn"); coinBtn && find("GetpaintPanel")) {
          const size_t at = coinBtn->text.find_first_of("0123456789");
          m.price = at == std::string::npos ? 0 : std::atoi(coinBtn->text.c_str() + at);
          m.coinsBefore = saved.coins;
          if (saved.coins < m.price) {
            step("paint: not enough coins left");
            tapIf("CloseOfferBtn");
            m.garage = G::PaintBack;
          } else if (tapIf("PaintCoinBtn")) {
            m.garage = G::PaintCheck;
          }
        } else if (find("PaintPanel")) {
          for (int k = 0; k < 8; ++k)
            if (k >= static_cast<int>(record.paints.size()) || !record.paints[static_cast<size_t>(k)]) {
              if (find("Paint" + std::to_string(k + 1)) && tapIf(("Paint" + std::to_string(k + 1)).c_str()))
                summary_.bought.paint = k;
              break;
            }
        } else {
          tapIf("PaintsBtn");
        }
        break;
      case G::PaintCheck: {
        const int k = summary_.bought.paint;
        const bool owned = k >= 0 && k < static_cast<int>(record.paints.size()) && record.paints[static_cast<size_t>(k)];
        if (!owned || record.paint != k || saved.coins != m.coinsBefore - m.price)
          problem(fmt::format("paint {} bought for {}: owned {}, worn {}, coins from {} to {}", k + 1, m.price, owned ? "yes" : "no",
                              record.paint + 1, m.coinsBefore, saved.coins));
        summary_.bought.coins += m.price;
        m.garage = G::PaintBack;
        break;
      }
      case G::PaintBack:
        if (!find("PaintPanel")) m.garage = G::Rim;
        else tapIf("BackBtn");
        break;
      case G::Rim:
        if (find("GetRimsPanel")) {
          if (tapIf("RimVideoBtn")) {
            m.rimAskedAt = now;
            m.rimVideoShown = false;
            m.rimTries = 1;
            m.garage = G::RimWait;
          }
        } else if (find("RimsPanel")) {
          for (int r = 1; r <= 8; ++r)
            if (r > static_cast<int>(record.rims.size()) || !record.rims[static_cast<size_t>(r - 1)]) {
              if (find("Rim" + std::to_string(r)) && tapIf(("Rim" + std::to_string(r)).c_str())) summary_.bought.rim = r;
              break;
            }
        } else {
          tapIf("RimsOpenBtn");
        }
        break;
      case G::RimWait: {
        const int r = summary_.bought.rim;
        const bool owned = r >= 1 && r <= static_cast<int>(record.rims.size()) && record.rims[static_cast<size_t>(r - 1)];
        if (owned) {
          if (record.rim != r) problem(fmt::format("rim {} unlocked by video is not worn (rim {} is)", r, record.rim));
          step("rim unlocked by video");
          m.garage = G::RimBack;
        } else if (!m.rimVideoShown && now - m.rimAskedAt > kVideoRetrySeconds && m.rimTries < kVideoTries &&
                   find("GetRimsPanel")) {
          // Nothing was ready when it was asked for (a request only starts the loads): again.
          if (tapIf("RimVideoBtn")) {
            m.rimAskedAt = now;
            ++m.rimTries;
          }
        } else if ((!m.rimVideoShown && now - m.rimAskedAt > kVideoRetrySeconds) || (m.rimVideoShown && now - m.adClosedAt > 3.0)) {
          if (m.rimVideoShown) problem(fmt::format("rim {}: the video was watched, the save does not own it", r));
          else step("no video came");
          summary_.bought.rim = record.rim;
          m.garage = G::RimBack;
        }
        break;
      }
      case G::RimBack:
        if (find("GetRimsPanel")) tapIf("CloseOfferBtn");
        else if (find("RimsPanel")) tapIf("BackBtn");
        else m.garage = G::Choose;
        break;
      case G::Choose:
        if (tapIf("SelectBtn")) m.garage = summary_.bought.car >= 0 ? G::Done : G::Later;
        break;
      case G::Due:
      case G::Later:
      case G::Done:
        tapIf("BackBtn");  // not ours to be here: back to the menu
        break;
    }
  };

  // ---- The menus.
  if (scene == frontend::kMainMenuScene) {
    if (find("GDPRPanel")) {
      if (const UiWidget* accept = find("AcceptBtn"); accept && accept->Tappable()) {
        tap(tree, *accept);
        step("tap AcceptBtn", shownCoins);
      }
      return flush();
    }
    saved = ReadSavedState(world.dataDir());
    // What the counter shows must be what the file holds.
    if (shownCoins && saved.usable && *shownCoins != saved.coins && now >= m.settleUntil + 0.5) {
      problem(fmt::format("the menu shows {} coins, the save file holds {}", *shownCoins, saved.coins));
      end("failed");
      return flush();
    }
    // In the garage: one of its controls takes taps (under the modes panel none does).
    bool inGarage = false;
    for (const char* name : {"SelectBtn", "BuyBtn", "NextBtn", "PaintCoinBtn", "RimVideoBtn", "Paint1", "Rim1", "NotEnoughOkBtn"})
      if (const UiWidget* w = find(name); w && w->Tappable()) inGarage = true;
    if (inGarage) {
      garageStep();
      return flush();
    }
    std::optional<std::pair<int, int>> target;
    for (int mode : settings_.modes)
      if (std::optional<int> next = saved.NextLevel(mode); next && !Skipped(mode, *next)) {
        target = std::make_pair(mode, *next);
        break;
      }
    if (!target) {
      step("done", shownCoins);
      end("complete");
      return flush();
    }
    const auto [mode, next] = *target;

    // A level panel: the one of the target mode shows the save's levels open, the rest locked.
    for (int panel = 0; panel < 3; ++panel) {
      if (!find("Level1", kLevelPanels[panel])) continue;
      if (panel != mode) {
        if (const UiWidget* back = find("BackBtn"); back && back->Tappable()) {
          tap(tree, *back);
          step("tap BackBtn", shownCoins);
        }
        return flush();
      }
      for (int i = 0; i < levelplay::LevelCount(mode); ++i) {
        const UiWidget* b = find("Level" + std::to_string(i + 1), kLevelPanels[mode]);
        const bool open = b && !b->covered;
        if (open != (i <= saved.unlocked[mode])) {
          problem(fmt::format("{} level {} shows {}, but the save's counter is {}", ModeName(mode), i + 1,
                              open ? "open" : "locked", saved.unlocked[mode]));
          end("failed");
          return flush();
        }
      }
      const UiWidget* b = find("Level" + std::to_string(next + 1), kLevelPanels[mode]);
      if (b && b->Tappable()) {
        tap(tree, *b);
        m.chosen = *target;
        step(fmt::format("tap {}/Level{}", kLevelPanels[mode], next + 1), shownCoins);
      }
      return flush();
    }
    if (const UiWidget* modeBtn = find(kModeButtons[mode])) {
      if (modeBtn->covered) {
        problem(fmt::format("{} is locked", kModeButtons[mode]));
        end("failed");
      } else if (modeBtn->Tappable()) {
        tap(tree, *modeBtn);
        step(std::string("tap ") + kModeButtons[mode], shownCoins);
      }
      return flush();
    }
    if (const UiWidget* play = find("PlayBtn"); play && play->Tappable()) {
      // The garage: a look on the first visit; again once the coins buy the next car and a paint.
      const UiWidget* garageBtn = find("GarageBtn");
      if (m.garage == Impl::Garage::Due && !garageBtn) {
        m.garage = Impl::Garage::Done;
        step("garage: no GARAGE button in this menu", shownCoins);
      }
      const bool enough = m.carPrice > 0 && saved.coins >= m.carPrice + 500;
      const bool visit = m.garage == Impl::Garage::Due || m.garage == Impl::Garage::Look || m.garage == Impl::Garage::Buy ||
                         (m.garage == Impl::Garage::Later && enough);
      if (garageBtn && garageBtn->Tappable() && visit) {
        if (m.garage == Impl::Garage::Due) m.garage = Impl::Garage::Look;
        if (m.garage == Impl::Garage::Later) m.garage = Impl::Garage::Buy;
        tap(tree, *garageBtn);
        step("tap GarageBtn", shownCoins);
        return flush();
      }
      tap(tree, *play);
      step("tap PlayBtn", shownCoins);
      return flush();
    }
    if (const UiWidget* back = find("BackBtn"); back && back->Tappable()) {
      tap(tree, *back);  // some other panel (the settings): back towards the menu
      step("tap BackBtn", shownCoins);
    }
    return flush();
  }

  // ---- A level.
  levelplay::GameHandler* handler = levelplay::GameHandler::Instance.get();
  if (!handler || handler->leaving()) return flush();
  if (!m.level || m.level->handler != handler) {
    // A new level scene: the autopilot takes the wheel once the preview is over.
    saved = ReadSavedState(world.dataDir());
    Impl::Level l;
    l.mode = saved.mode;
    l.level = saved.level;
    l.handler = levelplay::GameHandler::Instance;
    l.startedAt = now;
    l.coinsBefore = saved.coins;
    l.car = saved.car;
    if (saved.car >= 0 && saved.car < static_cast<int>(saved.cars.size())) {
      l.paint = saved.cars[static_cast<size_t>(saved.car)].paint;
      l.rim = saved.cars[static_cast<size_t>(saved.car)].rim;
    }
    if (m.chosen && *m.chosen != std::make_pair(l.mode, l.level)) {
      problem(fmt::format("{} level {} was chosen, the save says {} level {}", ModeName(m.chosen->first),
                          m.chosen->second + 1, ModeName(l.mode), l.level + 1));
    }
    m.chosen = std::make_pair(l.mode, l.level);
    autopilot::AutopilotInput::Settings pilot;
    pilot.mode = l.mode;
    pilot.index = l.level + 1;
    pilot.car = saved.car + 1;
    l.driver = std::make_unique<autopilot::AutopilotInput>(pilot, nullptr);
    l.driver->Bind(world);
    m.level = std::move(l);
    step(fmt::format("play {} level {}", ModeName(m.level->mode), m.level->level + 1));
    return flush();
  }

  Impl::Level& l = *m.level;
  if (l.panel == Impl::Panel::Left) return flush();
  if (l.panel == Impl::Panel::Skip) {
    // Pause (or the failed panel), SKIP, WATCH VIDEO: the video's reward opens the next level.
    for (const char* name : {"WatchSkipVideoButton", "FailedSkipButton", "SkipButton", "PauseButton"})
      if (const UiWidget* b = find(name); b && b->Tappable()) {
        tap(tree, *b);
        step(std::string("tap ") + name);
        if (std::string_view(name) == "WatchSkipVideoButton") {
          l.panel = Impl::Panel::Left;
          m.chosen = std::make_pair(l.mode, l.level + 1);
        }
        break;
      }
    return flush();
  }
  const UiWidget* nextBtn = find("NextButton");
  if (!nextBtn || !nextBtn->Tappable()) return flush();
  const std::optional<int> total = Number(find("TotalText"));
  const std::string where = fmt::format("{} level {}", ModeName(l.mode), l.level + 1);
  auto detail = [](const nlohmann::ordered_json& d) {
    const std::string text = d.dump();
    return text.substr(1, text.size() - 2);
  };
  switch (l.panel) {
    case Impl::Panel::Read: {
      const std::optional<int> reward = Number(find("RewardText"));
      const std::optional<int> tip = Number(find("TipText"));
      l.total = total;
      step("reward", std::nullopt,
           detail({{"reward", reward.value_or(-1)}, {"tip", tip.value_or(-1)}, {"total", total.value_or(-1)}}));
      if (!reward || !tip || !total || *reward + *tip != *total)
        problem(where + ": the panel's reward, tip and total do not add up");
      else if (saved.coins != l.coinsBefore + *total)
        problem(fmt::format("{}: the panel shows {} coins won, the save went from {} to {}", where, *total, l.coinsBefore,
                            saved.coins));
      // Every third level of the game: the video that doubles the reward.
      l.panel = Ordinal(l.mode, l.level) % 3 == 0 ? Impl::Panel::Video : Impl::Panel::Leave;
      break;
    }
    case Impl::Panel::Video:
      if (const UiWidget* video = find("DoubleRewardButton"); video && video->Tappable()) {
        tap(tree, *video);
        l.videoAskedAt = now;
        l.videoTries = 1;
        l.panel = Impl::Panel::WaitVideo;
        step("tap DoubleRewardButton");
      }
      break;
    case Impl::Panel::WaitVideo:
      if (total && l.total && *total != *l.total) {
        ++summary_.doubled;
        step("reward doubled", std::nullopt, detail({{"total", *total}}));
        if (*total != 2 * *l.total) problem(fmt::format("{}: the doubled total is {}, not twice {}", where, *total, *l.total));
        if (saved.coins != l.coinsBefore + *total)
          problem(fmt::format("{}: the panel shows {} coins won, the save went from {} to {}", where, *total, l.coinsBefore,
                              saved.coins));
        l.total = total;
        l.panel = Impl::Panel::Leave;
      } else if (!l.videoShown && now - l.videoAskedAt > kVideoRetrySeconds && l.videoTries < kVideoTries) {
        if (const UiWidget* video = find("DoubleRewardButton"); video && video->Tappable()) {
          tap(tree, *video);
          l.videoAskedAt = now;
          ++l.videoTries;
          step("tap DoubleRewardButton");
        }
      } else if (!l.videoShown && now - l.videoAskedAt > kVideoRetrySeconds) {
        step("no video came");  // no fill: a player goes on without it
        l.panel = Impl::Panel::Leave;
      } else if (l.videoShown && now - m.adClosedAt > 3.0) {
        problem(fmt::format("{}: the video was watched to its reward, the total stayed {}", where, l.total.value_or(0)));
        l.panel = Impl::Panel::Leave;
      }
      break;
    case Impl::Panel::Leave: {
      // On: the next level, or the menu after the mode's last.
      const bool last = l.level + 1 >= levelplay::LevelCount(l.mode);
      const char* button = last ? "CompleteMenuButton" : "NextButton";
      if (const UiWidget* b = find(button); b && b->Tappable()) {
        summary_.played.push_back({l.mode, l.level, l.total.value_or(0), l.car, l.paint, l.rim});
        tap(tree, *b);
        l.panel = Impl::Panel::Left;
        if (!last) m.chosen = std::make_pair(l.mode, l.level + 1);
        step(std::string("tap ") + button);
      }
      break;
    }
    case Impl::Panel::Left:
    case Impl::Panel::Skip: break;
  }
  flush();
}

const Summary& AutoplayInput::Finish() {
  if (finished_ || !world_) return summary_;
  finished_ = true;
  if (summary_.result == "running") {
    summary_.result = "stopped";
    summary_.gameSeconds = world_->time().realtimeSinceStartup;
    summary_.problems.push_back("the run was stopped before every mode was played");
  }
  const SavedState atEnd = ReadSavedState(world_->dataDir());
  summary_.coinsAtEnd = atEnd.coins;
  for (int m = 0; m < 3; ++m) summary_.unlocked[m] = atEnd.unlocked[m];
  if (summary_.result == "complete")
    for (std::string& p : EndChecks(impl_->atStart, atEnd, settings_.modes, summary_.played, summary_.bought)) {
      std::fprintf(stderr, "autoplay: %s\n", p.c_str());
      summary_.problems.push_back(std::move(p));
    }
  return summary_;
}

}  // namespace autoplay
