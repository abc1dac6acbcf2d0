// Pointer routing: each finger and the mouse press, drag and release widgets on their own.
#include <algorithm>

#include "platform/engine/core/GameObject.h"
#include "platform/engine/ui/Ui.h"

namespace engine {

namespace {

// The nearest Selectable above `s` that takes over drags from the widgets inside it.
Selectable* DragTaker(Selectable& s) {
  for (Transform* t = s.transform().parent(); t; t = t->parent())
    for (const auto& c : t->gameObject()->components())
      if (auto* sel = dynamic_cast<Selectable*>(c.get()); sel && sel->TakesDragsFromChildren() && sel->IsInteractable())
        return sel;
  return nullptr;
}

}  // namespace

EventSystem::Pointer* EventSystem::Find(int id) {
  for (Pointer& p : pointers_)
    if (p.id == id) return &p;
  return nullptr;
}

void EventSystem::Release(Pointer& p, const PointerEvent& e, bool click) {
  Ref<Selectable> target = p.target;
  int id = p.id;
  // Forget the pointer before the listeners run: they may press or destroy anything.
  std::erase_if(pointers_, [id](const Pointer& q) { return q.id == id; });
  if (Selectable* s = target.get()) {
    s->pressCount_ = std::max(0, s->pressCount_ - 1);
    s->OnPointerUp(e, click && s->IsInteractable());
  }
}

void EventSystem::ReleaseAll(World&) {
  while (!pointers_.empty()) {
    Pointer& p = pointers_.front();
    Release(p, PointerEvent{p.id, p.position}, false);
  }
}

void EventSystem::Down(UiSystem& ui, const PointerEvent& e) {
  if (Pointer* old = Find(e.pointerId)) Release(*old, e, false);
  // Whatever of the UI it lands on owns it, a panel or a greyed-out button too: the game
  // behind must not see it.
  if (ui.Raycast(e.position) && std::find(onUi_.begin(), onUi_.end(), e.pointerId) == onUi_.end())
    onUi_.push_back(e.pointerId);
  // The topmost raycast target takes the pointer even when its widget cannot use it, so a
  // greyed-out button over another one still blocks it.
  Selectable* s = ui.PointerTarget(e.position);
  if (!s || !s->IsInteractable()) return;
  pointers_.push_back(Pointer{e.pointerId, s, e.position, e.position});
  ++s->pressCount_;
  s->OnPointerDown(e);
}

void EventSystem::Move(UiSystem& ui, const PointerEvent& e) {
  Pointer* p = Find(e.pointerId);
  if (!p) return;
  p->position = e.position;
  Selectable* s = p->target.get();
  if (!s) return;
  if (Selectable* taker = DragTaker(*s); taker && glm::length(e.position - p->start) > kDragThreshold) {
    // The drag belongs to the list around the button: the button lets go without a click.
    s->pressCount_ = std::max(0, s->pressCount_ - 1);
    p->target = taker;
    ++taker->pressCount_;
    s->OnPointerUp(e, false);
    if (!p->target) return;  // the button's listener destroyed the list
    taker->OnPointerDown(PointerEvent{e.pointerId, p->start});
    taker->OnPointerDrag(e);
    return;
  }
  if (!s->HoldsPointerOutside() && ui.PointerTarget(e.position) != s) {
    Release(*p, e, false);  // slid off: let go, no click
    return;
  }
  s->OnPointerDrag(e);
}

void EventSystem::Up(UiSystem& ui, const PointerEvent& e, bool canceled) {
  Pointer* p = Find(e.pointerId);
  if (!p) return;
  p->position = e.position;
  bool over = ui.PointerTarget(e.position) == p->target.get();
  Release(*p, e, over && !canceled);
}

bool EventSystem::Captured(int id) const { return std::find(captured_.begin(), captured_.end(), id) != captured_.end(); }

void EventSystem::OnFrameBegin(World& world) {
  UiSystem* ui = world.GetSystem<UiSystem>();
  if (!ui) return;
  const InputState& in = world.input();
  // What the player touched is what was on screen at the poll: a tap that closes an ad has
  // closed it by now, but the button under it must not get that finger.
  if (world.inputBlocked() || world.inputBlockedAtPoll()) {
    for (const Touch& t : in.touches())
      if (t.phase == TouchPhase::Began && !Captured(t.fingerId)) captured_.push_back(t.fingerId);
    if (in.GetMouseButtonDown(0) && !Captured(kMousePointer)) captured_.push_back(kMousePointer);
  }
  if (world.inputBlocked())
    ReleaseAll(world);
  else
    Route(world, *ui);
  // Released this frame: the next press is the game's again.
  ForgetReleased(in, captured_);
  ForgetReleased(in, onUi_);
}

void EventSystem::ForgetReleased(const InputState& in, std::vector<int>& ids) const {
  std::erase_if(ids, [&in](int id) {
    if (id == kMousePointer) return in.GetMouseButtonUp(0) || !in.GetMouseButton(0);
    for (const Touch& t : in.touches())
      if (t.fingerId == id) return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    return true;  // gone without an end seen here
  });
}

bool EventSystem::PointerFreeForGame(World& world, int pointerId) {
  if (world.inputBlocked()) return false;
  const EventSystem* events = world.GetSystem<EventSystem>();
  return !events || (!events->Captured(pointerId) &&
                     std::find(events->onUi_.begin(), events->onUi_.end(), pointerId) == events->onUi_.end());
}

bool EventSystem::PrimaryPointerFreeForGame(World& world) {
  int finger = world.input().primaryFinger();
  return PointerFreeForGame(world, finger >= 0 ? finger : kMousePointer);
}

void EventSystem::Route(World& world, UiSystem& uiSystem) {
  UiSystem* ui = &uiSystem;
  const InputState& in = world.input();
  bool mouseActive = in.GetMouseButton(0) || in.GetMouseButtonDown(0) || in.GetMouseButtonUp(0);
  if (in.touches().empty() && !mouseActive && pointers_.empty()) return;  // nothing to route
  ui->Layout(world);

  // Widgets that were disabled, hidden or destroyed while held let go of their pointers.
  for (size_t i = 0; i < pointers_.size();) {
    Selectable* s = pointers_[i].target.get();
    if (s && s->IsInteractable()) {
      ++i;
      continue;
    }
    Release(pointers_[i], PointerEvent{pointers_[i].id, pointers_[i].position}, false);
  }

  // Copy: listeners may start another frame's worth of changes, never this list's.
  std::vector<Touch> touches = in.touches();
  for (const Touch& t : touches) {
    if (Captured(t.fingerId)) continue;
    PointerEvent e{t.fingerId, t.position};
    switch (t.phase) {
      case TouchPhase::Began: Down(*ui, e); break;
      case TouchPhase::Moved:
      case TouchPhase::Stationary: Move(*ui, e); break;
      case TouchPhase::Ended: Up(*ui, e, false); break;
      case TouchPhase::Canceled: Up(*ui, e, true); break;
    }
  }

  // Mouse button 0 doubles as the first touch: the mouse is a pointer of its own only while
  // no finger is down.
  bool fingerHeld = std::any_of(pointers_.begin(), pointers_.end(), [](const Pointer& p) { return p.id != kMousePointer; });
  if (!touches.empty() || fingerHeld || Captured(kMousePointer)) return;
  PointerEvent m{kMousePointer, in.mousePosition()};
  if (in.GetMouseButtonDown(0)) Down(*ui, m);
  if (in.GetMouseButton(0)) Move(*ui, m);
  if (in.GetMouseButtonUp(0)) Up(*ui, m, false);
}

void EventSystem::OnSceneUnload(World& world) { ReleaseAll(world); }

}  // namespace engine
