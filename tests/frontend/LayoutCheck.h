#pragma once
// The layout rules every screen keeps, read from the interface tree as --ui-tree writes it:
// from 16:9 to 21:9 with a notch's inset, everything on show inside the safe area, buttons at
// least 110 px on their short side, text at least 28 px high, and no two buttons on show
// overlapping.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "frontend/Frontend.h"
#include "platform/engine/testing/HeadlessWorld.h"

namespace layout {

struct Shape {
  const char* name;
  int width, height, left, right;
};
inline constexpr Shape kShapes[] = {
    {"16:9", 1920, 1080, 0, 0}, {"19.5:9", 2340, 1080, 0, 0}, {"21:9 notch", 2520, 1080, 120, 90}};

/// Gives the world that window and inset and lays it out (two frames).
inline void Apply(engine::testing::HeadlessWorld& hw, const Shape& shape, int frames = 2) {
  engine::ScreenState& screen = hw.world().screen();
  screen.width = shape.width;
  screen.height = shape.height;
  screen.safeAreaSet = shape.left + shape.right > 0;
  screen.safeArea = {float(shape.left), 0, float(shape.width - shape.left - shape.right), float(shape.height)};
  hw.Step(frames);
}

/// Window pixels a canvas unit (the canvases match the 1080-unit height).
inline float Scale(engine::testing::HeadlessWorld& hw) { return float(hw.world().screen().height) / 1080.0f; }

/// The rules over the widgets on show now; `frames` 0 checks the current frame as it is.
inline void ExpectFits(engine::testing::HeadlessWorld& hw, const Shape& shape, int frames = 2) {
  if (frames > 0) Apply(hw, shape, frames);
  nlohmann::json tree = nlohmann::json::parse(frontend::UiTreeJson(hw.world()));
  EXPECT_EQ(tree["window"], nlohmann::json::array({shape.width, shape.height}));
  const auto safe = tree["safeArea"];
  std::vector<std::pair<std::string, nlohmann::json>> shown;  // the buttons on show
  std::map<std::string, nlohmann::json> cards;               // path -> rect of every "Card"
  for (const auto& w : tree["widgets"]) {
    const std::string path = w["path"];
    if (path.size() >= 5 && path.compare(path.size() - 5, 5, "/Card") == 0) cards[path] = w["rect"];
  }
  int checked = 0;
  for (const auto& w : tree["widgets"]) {
    const std::string path = w["path"];
    // Backdrops and shades fill the whole window on purpose, notch included.
    if (path.find("SafeArea") == std::string::npos && path.find("/Safe/") == std::string::npos &&
        path.find("TopBar/") == std::string::npos)
      continue;
    // Covered: under the panel that opened over it, not on show.
    if (w["covered"] == true) continue;
    ++checked;
    const auto r = w["rect"];
    const bool button = w["kind"] == "button";
    if (button) {
      for (const auto& [otherPath, other] : shown)
        if (int(r[0]) < int(other[0]) + int(other[2]) && int(other[0]) < int(r[0]) + int(r[2]) &&
            int(r[1]) < int(other[1]) + int(other[3]) && int(other[1]) < int(r[1]) + int(r[3]))
          ADD_FAILURE() << path << " overlaps " << otherPath;
      shown.emplace_back(path, r);
    }
    EXPECT_GE(int(r[0]), int(safe[0])) << path;
    EXPECT_GE(int(r[1]), int(safe[1])) << path;
    EXPECT_LE(int(r[0]) + int(r[2]), int(safe[0]) + int(safe[2])) << path;
    EXPECT_LE(int(r[1]) + int(r[3]), int(safe[1]) + int(safe[3])) << path;
    if (button) {
      EXPECT_GE(std::min(int(r[2]), int(r[3])), 110) << path;
    }
    // What sits on a card stays on it.
    if (const size_t at = path.find("/Card/"); at != std::string::npos) {
      const auto it = cards.find(path.substr(0, at + 5));
      if (it != cards.end()) {
        const auto& c = it->second;
        EXPECT_TRUE(int(r[0]) >= int(c[0]) && int(r[1]) >= int(c[1]) && int(r[0]) + int(r[2]) <= int(c[0]) + int(c[2]) &&
                    int(r[1]) + int(r[3]) <= int(c[1]) + int(c[3]))
            << path << " runs off its card";
      }
    }
    if (w.contains("fontPx")) {
      EXPECT_GE(double(w["fontPx"]), 28.0) << path;
    }
  }
  EXPECT_GT(checked, 0) << "something is on show";
}

}  // namespace layout
