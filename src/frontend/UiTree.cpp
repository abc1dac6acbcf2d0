// The visible interface as JSON, for layout tests and for anything that must find a widget by
// name to tap it through the real pointer path.
#include <nlohmann/json.hpp>

#include <cmath>

#include "frontend/Frontend.h"
#include "platform/engine/ui/UiKit.h"

namespace frontend {
namespace {

// Climbs from g itself towards the root and stops at the nearest Selectable, so a label inside a
// button yields the button. A null g yields null.
engine::Selectable* OwnerOf(engine::GameObject* g) {
  for (engine::Transform* t = g ? &g->transform() : nullptr; t; t = t->parent())
    if (auto* s = t->gameObject()->GetComponent<engine::Selectable>()) return s;
  return nullptr;
}

// Puts each parent's name in front while climbing, so the root comes first, as in
// "Canvas/Panel/Play". g must not be null, and siblings of the same name share a path.
std::string PathOf(engine::GameObject* g) {
  std::string path;
  for (engine::Transform* t = &g->transform(); t; t = t->parent())
    path = path.empty() ? t->gameObject()->name() : t->gameObject()->name() + "/" + path;
  return path;
}

const char* KindOf(engine::Selectable* s, bool text) {
  if (!s) return text ? "text" : "image";
  if (dynamic_cast<engine::Button*>(s)) return "button";
  if (dynamic_cast<engine::Toggle*>(s)) return "toggle";
  if (dynamic_cast<engine::Slider*>(s)) return "slider";
  if (dynamic_cast<engine::ui::ListView*>(s)) return "list";
  return "selectable";
}

// object is the key widgets are merged by: the owner's object, or the graphic's own when it has no
// owner. rect keeps the screen's bottom-left origin until it is written out.
struct Widget {
  engine::GameObject* object = nullptr;
  engine::Selectable* owner = nullptr;
  engine::Rect rect{};
  std::string text;
  float fontPx = 0;
  bool isText = false;
  size_t last = 0;  // the index of its topmost drawn element
};

}  // namespace

std::string UiTreeJson(engine::World& world) {
  const engine::ScreenState& screen = world.screen();
  const float h = static_cast<float>(screen.height);
  engine::Rect safe = screen.safeAreaSet ? screen.safeArea : engine::Rect{0, 0, float(screen.width), h};
  // Flips y to a top-left origin: in a window 1080 high, a rect at y 100 with height 50 starts at
  // 1080 - 100 - 50 = 930.
  auto topLeft = [h](const engine::Rect& r) {
    auto px = [](float v) { return static_cast<int>(std::lround(v)); };
    return nlohmann::json::array({px(r.x), px(h - r.y - r.height), px(r.width), px(r.height)});
  };
  nlohmann::json out;
  out["window"] = {screen.width, screen.height};
  out["safeArea"] = topLeft(safe);
  out["widgets"] = nlohmann::json::array();
  engine::UiSystem* ui = world.GetSystem<engine::UiSystem>();
  // Without a UI system the result still has all three keys, with an empty widget list.
  if (!ui) return out.dump(1);

  // One widget per Selectable (its label and icon are part of it), else one per graphic.
  const std::vector<engine::UiElement>& visible = ui->visible();
  std::vector<Widget> widgets;
  // The pointer it returns holds only until the next push_back, which may move the vector's
  // elements.
  auto find = [&](engine::GameObject* g) -> Widget* {
    for (Widget& w : widgets)
      if (w.object == g) return &w;
    return nullptr;
  };
  for (size_t i = 0; i < visible.size(); ++i) {
    const engine::UiElement& e = visible[i];
    engine::GameObject* g = e.object.get();
    if (!g) continue;
    engine::Selectable* owner = OwnerOf(g);
    engine::GameObject* key = owner ? owner->gameObject() : g;
    Widget* w = find(key);
    if (!w) {
      widgets.push_back({key, owner, e.screenRect, {}, 0, e.kind == engine::UiElement::Kind::Text, i});
      w = &widgets.back();
      // The first element met may be just an icon or a label, so an owned widget takes its owner's
      // whole rectangle where there is one.
      if (owner)
        if (auto* rt = key->GetComponent<engine::RectTransform>()) w->rect = rt->screenRect();
    }
    w->last = i;
    // The first text that is not empty names the widget; later labels are ignored.
    if (e.kind == engine::UiElement::Kind::Text && w->text.empty()) {
      w->text = e.text;
      if (auto* t = g->GetComponent<engine::Text>()) {
        // Only a canvas on the root object counts. Font size 24 at scale 1.5 gives 36 pixels; with
        // no canvas there the scale is 1.
        engine::Canvas* canvas = g->transform().root()->gameObject()->GetComponent<engine::Canvas>();
        w->fontPx = t->fontSize * (canvas ? canvas->scaleFactor() : 1.0f);
      }
    }
  }

  // Searches from the end, so an object with several elements gives its topmost index; a hit that
  // is not among the visible elements gives none.
  auto indexOf = [&](engine::Graphic* g) -> std::optional<size_t> {
    for (size_t i = visible.size(); i-- > 0;)
      if (visible[i].object.get() == g->gameObject()) return i;
    return std::nullopt;
  };
  for (const Widget& w : widgets) {
    const engine::Vector2 centre{w.rect.x + w.rect.width / 2, w.rect.y + w.rect.height / 2};
    // Covered: what takes a pointer at its centre is drawn above it and belongs to another widget.
    bool covered = false;
    if (engine::Graphic* hit = ui->Raycast(centre)) {
      engine::Selectable* hitOwner = OwnerOf(hit->gameObject());
      engine::GameObject* hitKey = hitOwner ? hitOwner->gameObject() : hit->gameObject();
      std::optional<size_t> at = indexOf(hit);
      // A widget's own label never covers it, nor does something drawn beneath it: with last at 7,
      // another widget hit at index 9 covers it, one at 5 does not.
      covered = hitKey != w.object && at && *at > w.last;
    }
    nlohmann::json j;
    j["path"] = PathOf(w.object);
    j["kind"] = KindOf(w.owner, w.isText);
    j["text"] = w.text;
    j["rect"] = topLeft(w.rect);
    j["interactable"] = w.owner ? w.owner->IsInteractable() : false;
    j["covered"] = covered;
    // Rounded to one decimal, and left out when no Text component supplied a size.
    if (w.fontPx > 0) j["fontPx"] = std::round(w.fontPx * 10) / 10;
    out["widgets"].push_back(std::move(j));
  }
  return out.dump(1);
}

}  // namespace frontend
