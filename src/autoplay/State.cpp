// What the autoplay reads besides the screen: the interface tree as --ui-tree writes it, and the
// data directory as the game's first load reads it; the end checks of a run.
#include <algorithm>
#include <fstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "autoplay/Autoplay.h"
#include "frontend/Frontend.h"
#include "levelplay/LevelPlay.h"
#include "monetisation/AnalyticsEvents.h"
#include "state/SaveFile.h"

namespace autoplay {

// Mode numbers are positions in ModeName's table, so a name parsed here indexes the unlock
// counters as well.
std::optional<std::vector<int>> ParseModes(std::string_view name) {
  if (name == "all") return std::vector<int>{0, 1, 2};
  for (int m = 0; m < 3; ++m)
    if (name == ModeName(m)) return std::vector<int>{m};
  return std::nullopt;
}

// A number outside 0 to 2 gives "?" instead of reading past the table.
const char* ModeName(int mode) {
  static const char* const kNames[] = {"starter", "arcade", "career"};
  return mode >= 0 && mode < 3 ? kNames[mode] : "?";
}

// ---------------------------------------------------------------------------------------------

std::string_view UiWidget::name() const {
  // The cut is made on a view, not on the string, so the result points into path itself and holds
  // only while path lives unchanged. A path without a slash is its own name.
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string_view(path) : std::string_view(path).substr(slash + 1);
}

bool UiWidget::Under(std::string_view folder) const {
  // Slashes on both sides make whole parts match: "Menu" is found in "Canvas/Menu/PlayBtn" but not
  // in "Canvas/MainMenu/PlayBtn". The widget's own name has no slash after it, so it does not
  // count as a folder.
  const std::string part = "/" + std::string(folder) + "/";
  return ("/" + path).find(part) != std::string::npos;
}

const UiWidget* UiTree::Find(std::string_view name, std::string_view folder) const {
  // Widgets are stored back to front, so walking from the end meets the topmost match first. The
  // pointer returned goes into the widgets vector and must not outlive the tree or a change to it.
  for (auto it = widgets.rbegin(); it != widgets.rend(); ++it)
    if (it->name() == name && (folder.empty() || it->Under(folder))) return &*it;
  return nullptr;
}

engine::Vector2 UiTree::TouchPoint(const UiWidget& w) const {
  // Flips the vertical axis: in a window 1000 high, a widget at top 100 with height 50 has its
  // centre at 1000 - 125 = 875.
  return {w.left + w.width * 0.5f, static_cast<float>(windowHeight) - (w.top + w.height * 0.5f)};
}

UiTree ReadUiTree(engine::World& world) {
  UiTree tree;
  // With false as the last argument a parse error throws nothing and yields a value that is not an
  // object, so bad text ends as an empty tree with a 0 x 0 window.
  const nlohmann::json j = nlohmann::json::parse(frontend::UiTreeJson(world), nullptr, false);
  if (!j.is_object()) return tree;
  tree.windowWidth = j.value("/window/0"_json_pointer, 0);
  tree.windowHeight = j.value("/window/1"_json_pointer, 0);
  for (const nlohmann::json& w : j.value("widgets", nlohmann::json::array())) {
    UiWidget u;
    u.path = w.value("path", "");
    u.kind = w.value("kind", "");
    u.text = w.value("text", "");
    // Without a rectangle of exactly four entries the widget is still listed, with position and
    // size left at zero.
    if (const auto r = w.find("rect"); r != w.end() && r->is_array() && r->size() == 4) {
      u.left = (*r)[0].get<float>();
      u.top = (*r)[1].get<float>();
      u.width = (*r)[2].get<float>();
      u.height = (*r)[3].get<float>();
    }
    u.interactable = w.value("interactable", false);
    u.covered = w.value("covered", false);
    tree.widgets.push_back(std::move(u));
  }
  return tree;
}

// ---------------------------------------------------------------------------------------------

bool SavedState::Completed(int mode, int level) const {
  // The event text comes from the same function EndChecks uses, and the match is on the whole
  // string.
  const std::string event = monetisation::AnalyticsEvents::ModeLevelCompleted(mode, level);
  return std::find(events.begin(), events.end(), event) != events.end();
}

std::optional<int> SavedState::NextLevel(int mode) const {
  // The cap is the 0-based last level, so 10 levels give 9; a mode without levels gives -1 and has
  // nothing to play.
  const int cap = levelplay::LevelCount(mode) - 1;
  if (cap < 0) return std::nullopt;
  // A counter outside the mode's levels is pulled back in, so the result is a level that exists.
  const int counter = std::clamp(unlocked[mode], 0, cap);
  // At the cap the counter no longer says whether the last level was played: the log does.
  if (counter == cap && Completed(mode, cap)) return std::nullopt;
  return counter;
}

SavedState ReadSavedState(const std::filesystem::path& dataDir) {
  SavedState s;
  const std::filesystem::path file = dataDir / state::kSaveFileName;
  // The values below are copied only after the file has been read, parsed and matched against its
  // digest. A failure at any of these leaves them at their defaults, with the reason in problem.
  s.exists = engine::Files::Exists(file);
  if (s.exists) {
    engine::Result<std::string> text = engine::Files::ReadAll(file, state::kMaxSaveFileBytes);
    state::SaveData record;
    // Parsing runs only when the file was read; otherwise the read error is carried on, so one
    // test below covers both failures.
    engine::Status read = text ? state::ReadSaveText(*text, record) : engine::Fail(text.error());
    if (!read) {
      s.problem = read.error();
    } else if (!record.hashedSaveData || *record.hashedSaveData != state::ProjectionDigest(record, state::ConfiguredHashKey())) {
      s.problem = "its digest does not hold";
    } else {
      s.usable = true;
      s.coins = record.UserCoins;
      s.mode = record.CurrentMode;
      s.level = record.CurrentLevel;
      s.car = record.CurrentCar;
      s.unlocked[0] = record.StarterModeLevelUnlocked;
      s.unlocked[1] = record.ArcadeModeLevelUnlocked;
      s.unlocked[2] = record.CarrerModeLevelUnlocked;
      s.privacyAccepted = record.PrivacyPolicy;
      // The braces fill SavedState::Car by position, so this order must follow the order of its
      // members.
      for (const state::CarData& c : record.CarsData) s.cars.push_back({c.unlocked, c.rimNo, c.paintNo, c.rimsUnlocked, c.PaintUnlocked});
    }
  }
  // Read whether or not the save was usable. If the log cannot be opened, the loop does not run
  // and events stays empty.
  std::ifstream log(dataDir / "analytics.jsonl");
  for (std::string line; std::getline(log, line);) {
    const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
    // A line that is not a JSON object with a text "event" is passed over, so a half-written line
    // does not spoil the rest.
    if (j.is_object() && j.contains("event") && j["event"].is_string()) s.events.push_back(j["event"].get<std::string>());
  }
  return s;
}

std::vector<std::string> EndChecks(const SavedState& atStart, const SavedState& atEnd, const std::vector<int>& modes,
                                   const std::vector<PlayedLevel>& played, const Purchase& bought) {
  const int purchases = bought.coins;
  // Indexed by mode number, in the same order as SavedState::unlocked.
  static const char* const kCounters[] = {"StarterModeLevelUnlocked", "ArcadeModeLevelUnlocked", "CarrerModeLevelUnlocked"};
  std::vector<std::string> out;
  // Stops here because the remaining checks would compare default values and bury the real cause
  // under false failures.
  if (!atEnd.usable) {
    out.push_back("the save file does not read: " + (atEnd.exists ? atEnd.problem : std::string("there is none")));
    return out;
  }
  for (int m : modes) {
    const int cap = levelplay::LevelCount(m) - 1;
    if (atEnd.unlocked[m] != cap) out.push_back(fmt::format("{} is {}, not {}", kCounters[m], atEnd.unlocked[m], cap));
    // The counter at its cap shows only that the last level was opened; NextLevel also asks the
    // log whether it was completed.
    if (atEnd.NextLevel(m)) out.push_back(fmt::format("{} level {} was never completed", ModeName(m), cap + 1));
  }
  // An unusable save at the start counts as no coins. Starting with 500, totals of 200 and 400 and
  // 300 spent must leave 800.
  long long expected = atStart.usable ? atStart.coins : 0;
  for (const PlayedLevel& p : played) expected += p.total;
  expected -= purchases;
  if (atEnd.coins != expected)
    out.push_back(fmt::format("the save holds {} coins; the panels showed {} (from {}, less {} spent)", atEnd.coins, expected,
                              atStart.usable ? atStart.coins : 0, purchases));

  // The events this run logged: each level's start before its completion, the levels in order.
  const size_t first = std::min(atStart.events.size(), atEnd.events.size());
  // Drops as many events as the log held at the start, which leaves this run's own as long as the
  // log only grows. The min keeps the offset in range if it became shorter.
  std::vector<std::string> events(atEnd.events.begin() + static_cast<std::ptrdiff_t>(first), atEnd.events.end());
  // Index just past the last completion matched; the next level's start is looked for from here,
  // which enforces the order played.
  size_t at = 0;
  for (const PlayedLevel& p : played) {
    const std::string started = monetisation::AnalyticsEvents::ModeLevelStarted(p.mode, p.level);
    const std::string completed = monetisation::AnalyticsEvents::ModeLevelCompleted(p.mode, p.level);
    auto s = std::find(events.begin() + static_cast<std::ptrdiff_t>(at), events.end(), started);
    auto c = s == events.end() ? events.end() : std::find(s, events.end(), completed);
    if (c == events.end()) {
      out.push_back(fmt::format("the analytics log lacks \"{}\" then \"{}\" in the order played", started, completed));
      // Leaves the index where it was, so one missing level does not make the levels after it fail
      // too.
      continue;
    }
    at = static_cast<size_t>(c - events.begin()) + 1;
    // Counts over the whole run, not from the index, so a repeat logged earlier or later is
    // caught.
    if (std::count(events.begin(), events.end(), completed) != 1)
      out.push_back(fmt::format("\"{}\" is logged {} times", completed, std::count(events.begin(), events.end(), completed)));
  }
  // The garage's goods: owned, worn now and in the last level played.
  if (bought.car >= 0) {
    // A car number past the saved list becomes a default Car, which is not owned, so the check
    // below reports it.
    const SavedState::Car car = bought.car < static_cast<int>(atEnd.cars.size()) ? atEnd.cars[static_cast<size_t>(bought.car)]
                                                                                : SavedState::Car{};
    auto has = [](const std::vector<bool>& v, int i) { return i >= 0 && i < static_cast<int>(v.size()) && v[static_cast<size_t>(i)]; };
    if (!car.owned) out.push_back(fmt::format("car {} was bought, the save does not own it", bought.car + 1));
    if (bought.paint >= 0 && !has(car.paints, bought.paint))
      out.push_back(fmt::format("paint {} of car {} was bought, the save does not own it", bought.paint + 1, bought.car + 1));
    // Rims are numbered from 1 but their ownership flags from 0, so rim 3 is looked up at index 2;
    // paints use their number directly.
    if (bought.rim >= 1 && !has(car.rims, bought.rim - 1))
      out.push_back(fmt::format("rim {} of car {} was unlocked by video, the save does not own it", bought.rim, bought.car + 1));
    if (atEnd.car != bought.car || car.paint != bought.paint || car.rim != bought.rim)
      out.push_back(fmt::format("the save has car {} paint {} rim {} chosen, not the bought car {} paint {} rim {}",
                                atEnd.car + 1, car.paint, car.rim, bought.car + 1, bought.paint, bought.rim));
    if (!played.empty()) {
      // Only the last level is compared, since earlier ones may have been driven before the
      // purchase.
      const PlayedLevel& last = played.back();
      if (last.car != bought.car || last.paint != bought.paint || last.rim != bought.rim)
        out.push_back(fmt::format("{} level {} was driven with car {} paint {} rim {}, not the bought car {} paint {} rim {}",
                                  ModeName(last.mode), last.level + 1, last.car + 1, last.paint, last.rim, bought.car + 1,
                                  bought.paint, bought.rim));
    }
  }
  // Searches the whole log, not just this run's part, so consent given in an earlier run counts
  // and a second one is reported.
  const auto consents = std::count(atEnd.events.begin(), atEnd.events.end(),
                                   std::string(monetisation::AnalyticsEvents::ConcentAccepted));
  if (consents != 1) out.push_back(fmt::format("\"ConcentAccepted\" is logged {} times, not once", consents));
  return out;
}

}  // namespace autoplay
