// The driving interface's pieces every driving scene shares: the arrow to the bay and the place
// of the "PARKED!" label.
#include <algorithm>
#include <cmath>

#include "levelplay/LevelPlay.h"
#include "platform/engine/physics/Physics.h"
#include "platform/engine/ui/UiKit.h"
#include "platform/vehicle/Vehicle.h"

namespace levelplay {

using engine::Vector2;
using engine::Vector3;

namespace {

bool Under(const engine::GameObject* g, const engine::GameObject* root) {
  for (const engine::Transform* t = g ? &g->transform() : nullptr; t; t = t->parent())
    if (t->gameObject() == root) return true;
  return false;
}

/// The marker over the playing level's bay, once the level is there.
engine::Transform* LevelBayMarker() {
  if (GameHandler* handler = GameHandler::Instance.get())
    if (auto* manager = handler->gameObject()->GetComponent<LevelManager>(); manager && manager->LevelObject)
      if (auto* data = manager->LevelObject->GetComponent<LevelData>(); data && data->endPoint)
        return data->endPoint->transform().Find("BayMarker");
  return nullptr;
}

/// A renderer's box on screen, in `area`'s local units: the corners in front of the camera, and
/// whether any lies behind it.
struct ScreenBox {
  Vector2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
  bool behind = false;
};
ScreenBox ProjectBounds(const engine::Camera& camera, const engine::RectTransform& area, const engine::Bounds& b) {
  ScreenBox box;
  for (int i = 0; i < 8; ++i) {
    const Vector3 s = camera.WorldToScreenPoint({i & 1 ? b.max.x : b.min.x, i & 2 ? b.max.y : b.min.y, i & 4 ? b.max.z : b.min.z});
    if (s.z <= camera.nearClipPlane) {
      box.behind = true;
      continue;
    }
    const Vector2 q = area.ScreenToLocal({s.x, s.y});
    box.lo = glm::min(box.lo, q);
    box.hi = glm::max(box.hi, q);
  }
  return box;
}

}  // namespace

// BayPointer ----------------------------------------------------------------------------------

bool BayPointer::inSight(const engine::Camera& camera) const {
  const engine::Transform* m = marker.get();
  const auto* area = gameObject()->GetComponent<engine::RectTransform>();
  if (!m || !area) return false;
  const auto& screen = world().screen();
  const float w = static_cast<float>(screen.width), h = static_cast<float>(screen.height);
  // Pixels per canvas unit, from the area's last layout.
  const float scale = area->rect().height > 0.0f ? area->screenRect().height / area->rect().height : 1.0f;
  const engine::UiSystem* ui = world().GetSystem<engine::UiSystem>();
  const Vector3 eye = camera.transform().position(), tip = m->position();
  int seen = 0;
  for (float up : sightPoints) {
    const Vector3 p = tip + Vector3(0, up, 0);
    const Vector3 s = camera.WorldToScreenPoint(p);
    if (s.z <= camera.nearClipPlane || s.z > camera.farClipPlane * 0.8f || s.x <= 0 || s.x >= w || s.y <= 0 || s.y >= h)
      continue;
    if (std::fabs(s.x - w * 0.5f) < bannerStrip.x * scale && s.y > h - bannerStrip.y * scale) continue;
    bool covered = false;
    if (ui)
      for (const engine::UiElement& e : ui->visible()) {
        const engine::Rect& r = e.screenRect;
        if (e.color.w > 0.2f && s.x >= r.x && s.x <= r.x + r.width && s.y >= r.y && s.y <= r.y + r.height &&
            !Under(e.object.get(), arrow.get())) {
          covered = true;
          break;
        }
      }
    if (covered) continue;
    const Vector3 to = p - eye;
    engine::RaycastHit hit;
    if (engine::Physics::Raycast(world(), eye, glm::normalize(to), hit, glm::length(to))) continue;
    if (++seen >= seenNeeded) return true;
  }
  return false;
}

void BayPointer::Aim(const engine::Camera& camera) {
  auto* area = gameObject()->GetComponent<engine::RectTransform>();
  auto* rt = arrow ? arrow->GetComponent<engine::RectTransform>() : nullptr;
  if (!area || !rt || !marker) return;
  // Where the arrow's middle may stand, relative to the middle of the area: the free middle of
  // the screen, whatever its width.
  const engine::Rect r = area->rect();
  const float top = r.height * 0.5f - topMargin, bottom = -(r.height * 0.5f - bottomMargin);
  const Vector2 centre{0, (top + bottom) * 0.5f};
  const Vector2 half{std::max(0.0f, r.width * 0.5f - sideMargin), std::max(0.0f, (top - bottom) * 0.5f)};
  const Vector2 middle{r.x + r.width * 0.5f, r.y + r.height * 0.5f};

  // The middle of the marker's head.
  const Vector3 at = marker->position() + Vector3(0, 0.5f, 0);
  const engine::Vector4 view = camera.worldToCameraMatrix() * engine::Vector4(at, 1.0f);
  Vector2 dir{0, -1};  // straight behind the camera: down, the way the car backs to it
  if (-view.z > camera.nearClipPlane) {
    const Vector3 s = camera.WorldToScreenPoint(at);
    const Vector2 q = area->ScreenToLocal({s.x, s.y}) - middle;
    if (std::fabs(q.x - centre.x) <= half.x && std::fabs(q.y - centre.y) <= half.y) {
      // On screen but hidden: the arrow stands over the spot, pointing down at it.
      const float lift = rt->sizeDelta.y * 0.6f;
      rt->anchoredPosition = ClearOfCar(camera, {q.x, std::min(q.y + lift, centre.y + half.y)}, centre, half);
      arrow->transform().SetLocalEulerAngles({0, 0, 180});
      return;
    }
    dir = q - centre;
  } else if (std::fabs(view.x) + std::fabs(view.y) > 1e-4f) {
    // Behind: the projection would mirror it, while the camera's own sideways and up axes do not.
    dir = {view.x, view.y};
  }
  if (glm::length(dir) < 1e-4f) dir = {0, 1};
  const Vector2 u = glm::normalize(dir);
  const float t = std::min(std::fabs(u.x) > 1e-6f ? half.x / std::fabs(u.x) : 1e9f,
                           std::fabs(u.y) > 1e-6f ? half.y / std::fabs(u.y) : 1e9f);
  rt->anchoredPosition = ClearOfCar(camera, centre + u * t, centre, half);
  // The sprite points up (+y); a turn of a about z points it at (-sin a, cos a).
  arrow->transform().SetLocalEulerAngles({0, 0, std::atan2(-u.x, u.y) * engine::Mathf::Rad2Deg});
}

bool BayPointer::carParked() const {
  if (parked) return parked();
  const GameHandler* handler = GameHandler::Instance.get();
  return handler && handler->parked();
}

Vector2 BayPointer::ClearOfCar(const engine::Camera& camera, Vector2 at, Vector2 centre, Vector2 half) const {
  const engine::GameObject* body = car.get();
  if (!body)
    if (GameHandler* handler = GameHandler::Instance.get())
      if (auto* manager = handler->gameObject()->GetComponent<LevelManager>()) body = manager->currentCar.get();
  const auto* area = gameObject()->GetComponent<engine::RectTransform>();
  const auto* rt = arrow ? arrow->GetComponent<engine::RectTransform>() : nullptr;
  if (!body || !area || !rt || !body->activeInHierarchy()) return at;

  // The car's outline on screen: the corners of its drawn parts, in the area's units from its middle.
  const engine::Rect r = area->rect();
  const Vector2 middle{r.x + r.width * 0.5f, r.y + r.height * 0.5f};
  Vector2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
  for (const engine::MeshRenderer* m : body->GetComponentsInChildren<engine::MeshRenderer>()) {
    const ScreenBox box = ProjectBounds(camera, *area, m->bounds());
    // A corner behind the camera has no place on screen: the car fills the view; no room.
    if (box.behind) return at;
    lo = glm::min(lo, box.lo - middle);
    hi = glm::max(hi, box.hi - middle);
  }
  if (lo.x > hi.x) return at;
  // The arrow turns, so the circle it turns in counts, with a margin.
  const float reach = std::max(rt->sizeDelta.x, rt->sizeDelta.y) * 0.71f + carMargin;
  const bool covers = at.x + reach > lo.x && at.x - reach < hi.x && at.y + reach > lo.y && at.y - reach < hi.y;
  if (!covers) return at;
  // Beside the car at the same height, the nearer side first; else above it.
  const float left = lo.x - reach, right = hi.x + reach;
  const bool leftFits = left >= centre.x - half.x, rightFits = right <= centre.x + half.x;
  const bool leftNearer = at.x - left < right - at.x;
  if (leftFits && (leftNearer || !rightFits)) return {left, at.y};
  if (rightFits) return {right, at.y};
  const float above = hi.y + reach;
  if (above <= centre.y + half.y) return {at.x, above};
  return at;
}

void BayPointer::LateUpdate() {
  engine::GameObject* a = arrow.get();
  if (!a) return;
  if (!marker) marker = LevelBayMarker();
  const engine::Camera* camera = engine::Camera::main();
  // Parked, the marker has turned green and the banner says so: nothing left to point at.
  const bool want = marker && camera && !carParked() && !inSight(*camera);
  // A lamp post or the car's own roof crossing the line of sight for a frame or two does not
  // blink the arrow.
  if (want != pointing_) {
    changing_ += engine::Time::deltaTime();
    if (changing_ >= holdTime) {
      pointing_ = want;
      changing_ = 0.0f;
    }
  } else {
    changing_ = 0.0f;
  }
  if (a->activeSelf() != pointing_) a->SetActive(pointing_);
  if (pointing_) Aim(*camera);
}

BayPointer* CreateBayPointer(engine::Transform& parent) {
  namespace ui = engine::ui;
  engine::RectTransform* area = ui::CreatePanel(parent, {.name = "BayPointer", .stretch = 0.0f, .rounded = false,
                                                         .color = {0, 0, 0, 0}, .blocksPointers = false});
  auto* pointer = area->gameObject()->AddComponent<BayPointer>();
  // A dark arrow with the yellow one inside it: it reads on the sky, the asphalt and the
  // yellow bay alike. The marker's own yellow ties the two together.
  engine::Image* outline = ui::CreateImage(area->transform(), {.name = "BayPointerArrow", .size = {124, 124},
                                                               .shape = engine::SpriteShape::ArrowUp,
                                                               .color = {0.08f, 0.08f, 0.1f, 0.85f}});
  engine::Image* fill = ui::CreateImage(outline->transform(), {.name = "BayPointerFill", .size = {100, 100},
                                                               .shape = engine::SpriteShape::ArrowUp,
                                                               .color = {1.0f, 0.84f, 0.1f, 1}});
  outline->raycastTarget = fill->raycastTarget = false;
  pointer->arrow = outline->gameObject();
  outline->gameObject()->SetActive(false);
  return pointer;
}

// ParkedLabel ---------------------------------------------------------------------------------

void ParkedLabel::Start() { Place(); }

// On the frame it comes on as well: drawn once at the chase place, it would flash over the bay.
void ParkedLabel::OnEnable() { Place(); }

void ParkedLabel::LateUpdate() { Place(); }

bool ParkedLabel::CoversMarker(const engine::RectTransform& rt, float margin) {
  if (!marker) marker = LevelBayMarker();
  const engine::Transform* m = marker.get();
  const engine::Camera* cam = engine::Camera::main();
  const engine::Transform* up = rt.transform().parent();
  const auto* parent = up ? up->gameObject()->GetComponent<engine::RectTransform>() : nullptr;
  if (!m || !cam || !parent || !m->gameObject()->activeInHierarchy()) return false;
  // The label at its own place, in the parent's units (the label is anchored at a point).
  const engine::Rect pr = parent->rect();
  const Vector2 size = rt.sizeDelta;
  const Vector2 anchor{pr.x + pr.width * anchorMin_.x, pr.y + pr.height * anchorMin_.y};
  const Vector2 centre = anchor + position_ + (Vector2{0.5f, 0.5f} - pivot_) * size;
  const Vector2 lo = centre - size * 0.5f - margin, hi = centre + size * 0.5f + margin;
  for (const engine::MeshRenderer* r : m->gameObject()->GetComponentsInChildren<engine::MeshRenderer>()) {
    const ScreenBox box = ProjectBounds(*cam, *parent, r->bounds());
    if (box.lo.x <= box.hi.x && box.lo.x < hi.x && box.hi.x > lo.x && box.lo.y < hi.y && box.hi.y > lo.y) return true;
  }
  return false;
}

void ParkedLabel::Place() {
  auto* rt = gameObject()->GetComponent<engine::RectTransform>();
  if (!rt) return;
  if (!captured_) {
    captured_ = true;
    anchorMin_ = rt->anchorMin;
    anchorMax_ = rt->anchorMax;
    pivot_ = rt->pivot;
    position_ = rt->anchoredPosition;
  }
  const vehicle::CarCamera* rig = camera.get();
  const bool top = rig && rig->view() == vehicle::CarCamera::View::Top;
  // The top view keeps the car and its bay in the middle, and the chase view may show the bay's
  // marker where the label would stand: the label goes to the side then.
  // Back from the side only with room to spare: the marker bobs.
  const bool side = top || CoversMarker(*rt, side_ ? markerMargin * 3.0f : markerMargin);
  if (placed_ && side == side_) return;
  placed_ = true;
  side_ = side;
  if (side) {
    rt->Place(sideAnchor, topViewPosition, rt->sizeDelta, sidePivot);
  } else {
    rt->anchorMin = anchorMin_;
    rt->anchorMax = anchorMax_;
    rt->pivot = pivot_;
    rt->anchoredPosition = position_;
  }
}

}  // namespace levelplay
