#pragma once
/// The UI: screen-space canvases scaled from a 1920x1080 reference, rect transforms with
/// anchors, pivot and a safe-area inset, the widgets (Image, Text, Button, Toggle, Slider),
/// sprites made in code, the event system that routes every pointer, and the system that
/// builds the frame's UiDrawList. Formats and decisions: docs/ui.md.
///
/// Index: UiEvent · Sprite / SpriteShape · RectTransform · Canvas · Graphic · Image · Text ·
///        Selectable · Button · Toggle · Slider · UiElement · UiSystem · EventSystem
///
/// Canvas units: 1920x1080 at the reference size, origin at the bottom-left, y up (the same
/// way up as input positions). Colours are RGBA in 0..1 (Vector4).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/engine/core/Component.h"
#include "platform/engine/core/Input.h"
#include "platform/engine/core/Math.h"
#include "platform/engine/core/World.h"
#include "platform/engine/render/Texture.h"
#include "platform/engine/ui/UiDrawList.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
/// A list of listeners. Invoking runs a copy of the list, so a listener may add or remove
/// listeners (or destroy the widget) safely.
template <class... Args>
class UiEvent {
 public:
  using Listener = std::function<void(Args...)>;
  /// Adds a listener; the returned id removes it again.
  int AddListener(Listener listener) {
    listeners_.emplace_back(++nextId_, std::move(listener));
    return nextId_;
  }
  void RemoveListener(int id) {
    std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
  }
  void RemoveAllListeners() { listeners_.clear(); }
  int listenerCount() const { return static_cast<int>(listeners_.size()); }
  void Invoke(Args... args) const {
    auto copy = listeners_;
    for (auto& [id, fn] : copy) fn(args...);
  }

 private:
  std::vector<std::pair<int, Listener>> listeners_;
  int nextId_ = 0;
};

// ---------------------------------------------------------------------------------------------
/// A region of a texture. `border` (left, bottom, right, top, in texture pixels) marks the
/// part that a sliced image keeps unstretched, so one rounded rectangle serves every size.
struct Sprite {
  std::string name;
  TexturePtr texture;
  Rect uv{0, 0, 1, 1};             // in texture coordinates, (0,0) top-left
  Vector4 border{0, 0, 0, 0};      // left, bottom, right, top
};
using SpritePtr = std::shared_ptr<const Sprite>;

/// The sprites the game draws in code: white shapes on transparent pixels, tinted by the
/// image colour.
enum class SpriteShape {
  RoundedRect, Circle, Ring, ArrowLeft, ArrowRight, ArrowUp, ArrowDown, SteeringWheel, Pedal,
  Speaker, MusicNote, Gear, Lock, Coin, Check, Cross, Star, StarOutline,
  TurnButtons,  // two keys with arrows: the steering scheme of turn buttons
  Horn,         // a trumpet horn blowing
  Slash,        // a bar corner to corner: laid over an icon, it crosses it out (sound off)
  Count
};

/// The name a shape's sprite carries ("RoundedRect", "Gear", ...).
std::string_view SpriteShapeName(SpriteShape shape);
/// Renders a shape into a new `size` x `size` sprite with a texture of its own (anti-aliased
/// edges). Widgets should use UiSystem::sprite(), whose sprites share the UI atlas with the
/// font and batch with everything else; a texture of its own breaks the batch.
SpritePtr MakeSprite(SpriteShape shape, int size = 128);

// ---------------------------------------------------------------------------------------------
/// Where a widget sits in its parent's rect. The parent is the nearest ancestor object that
/// has a RectTransform (or the canvas). The Transform's local scale (x, y) and rotation about z
/// apply around the pivot; its local position is not used.
class RectTransform : public Component {
 public:
  Vector2 anchorMin{0.5f, 0.5f};  // fraction of the parent rect, (0,0) bottom-left
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};      // fraction of this rect
  Vector2 anchoredPosition{0, 0}; // pivot offset from the anchor point, canvas units
  Vector2 sizeDelta{100, 100};    // size beyond the anchors' span, canvas units
  /// Lay out inside the screen's safe area (notches, rounded corners) instead of the whole
  /// parent rect. Set it on a full-screen panel that holds the controls.
  bool insetToSafeArea = false;
  /// Children draw and take pointers only inside this rect (a scrolling list).
  bool clipChildren = false;

  /// Anchors both corners at `anchor` and sets the size: a fixed-size widget.
  void Place(Vector2 anchor, Vector2 position, Vector2 size, std::optional<Vector2> pivotAt = std::nullopt);
  /// Anchors to the parent's corners with `inset` canvas units on every side.
  void Stretch(float inset = 0.0f);

  /// The rect in its own local space as of the last layout (canvas units).
  const Rect& rect() const { return rect_; }
  /// The axis-aligned bounds on screen as of the last layout: pixels, origin bottom-left.
  const Rect& screenRect() const { return screenRect_; }
  /// Screen point (pixels, bottom-left origin) into this rect's local space.
  Vector2 ScreenToLocal(Vector2 screenPoint) const;
  bool ContainsScreenPoint(Vector2 screenPoint) const;

 private:
  friend class UiSystem;
  Rect rect_{};
  Rect screenRect_{};
  glm::mat3 toScreen_{1.0f};    // local canvas units to screen pixels
  glm::mat3 toLocal_{1.0f};     // its inverse
  uint64_t layoutFrame_ = 0;    // frame count of the last layout that reached it
};

// ---------------------------------------------------------------------------------------------
/// The root of a UI tree, covering the whole window. Its scale maps the reference resolution
/// to the window, matching width, height or a blend (see docs/ui.md).
class Canvas : public Component {
 public:
  /// Draw order between canvases: higher is drawn later, on top, and gets pointers first.
  /// Overlays use high values (screen fade 1000, full-screen ads 2000).
  int sortOrder = 0;
  Vector2 referenceResolution{1920, 1080};
  /// 0 matches width, 1 matches height, between blends them logarithmically. Landscape phones
  /// differ mostly in width (16:9 to 21:9), so height is matched by default.
  float matchWidthOrHeight = 1.0f;

  /// Screen pixels per canvas unit for a window of that size.
  float ScaleFor(int width, int height) const;
  /// The scale as of the last layout.
  float scaleFactor() const { return scale_; }

  void Awake() override;

 private:
  friend class UiSystem;
  float scale_ = 1.0f;
};

// ---------------------------------------------------------------------------------------------
class UiMeshBuilder;
class Font;
class UiAtlas;

/// Something drawn in a rect: the base of Image and Text.
class Graphic : public Component {
 public:
  Vector4 color{1, 1, 1, 1};
  /// Takes pointers. A widget's graphic receives them for the nearest Selectable above it.
  bool raycastTarget = true;

  RectTransform* rectTransform() const;
  /// color times the tint of the widget state (pressed, disabled).
  Vector4 drawColor() const { return color * stateTint_; }
  void SetStateTint(Vector4 tint) { stateTint_ = tint; }

  /// Adds this graphic's triangles for its local rect.
  virtual void Populate(UiMeshBuilder& out, const Rect& local) const = 0;

 private:
  Vector4 stateTint_{1, 1, 1, 1};
};

/// A sprite or a plain colour, optionally sliced or filled.
class Image : public Graphic {
 public:
  enum class Type { Simple, Sliced, Filled };
  enum class FillMethod { Horizontal, Vertical, Radial360 };

  SpritePtr sprite;                  // none: a plain colour
  Type type = Type::Simple;
  FillMethod fillMethod = FillMethod::Horizontal;
  /// Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial: 0 bottom, 1 right,
  /// 2 top, 3 left.
  int fillOrigin = 0;
  bool fillClockwise = true;
  /// Sliced borders are drawn at texture pixels times this, in canvas units.
  float pixelsPerUnitMultiplier = 1.0f;
  bool preserveAspect = false;

  float fillAmount() const { return fillAmount_; }
  /// Clamped to 0..1; used when the type is Filled.
  void SetFillAmount(float amount) { fillAmount_ = Mathf::Clamp01(amount); }

  void Populate(UiMeshBuilder& out, const Rect& local) const override;

 private:
  float fillAmount_ = 1.0f;
};

enum class TextAnchor {
  UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft,
  LowerCenter, LowerRight
};

/// A string in DejaVu Sans. Labels do not take pointers unless asked.
class Text : public Graphic {
 public:
  Text() { raycastTarget = false; }
  std::string text;          // UTF-8; "\n" breaks lines
  float fontSize = 40.0f;    // canvas units, the height of a line before spacing
  TextAnchor alignment = TextAnchor::MiddleCenter;
  /// Breaks lines at spaces to fit the rect's width; otherwise lines run past it.
  bool wrap = true;
  float lineSpacing = 1.0f;

  /// The lines as laid out in a rect of this width (after wrapping).
  std::vector<std::string> LayoutLines(float width) const;
  /// Width of one line at this font size, canvas units.
  float MeasureWidth(std::string_view line) const;

  void Populate(UiMeshBuilder& out, const Rect& local) const override;

 private:
  // The last wrap, reused while the string, size and width stay the same.
  const std::vector<std::string>& CachedLines(const Font* font, float width) const;
  struct LineCache {
    const Font* font = nullptr;
    std::string text;
    float fontSize = 0, width = 0;
    bool wrap = true;
    std::vector<std::string> lines;
  };
  mutable LineCache cache_;
};

// ---------------------------------------------------------------------------------------------
/// A pointer as the event system sees it: the mouse (id -1) or one finger.
struct PointerEvent {
  int pointerId = -1;
  Vector2 position{0, 0};  // screen pixels, origin bottom-left
};

/// The base of the widgets that take pointers. Interactable widgets change colour (and scale
/// a little) while pressed; non-interactable ones are greyed and take nothing.
class Selectable : public Component {
 public:
  bool interactable = true;
  /// The graphic that shows the state; none: the Graphic on this object.
  Ref<Graphic> targetGraphic;
  Vector4 normalColor{1, 1, 1, 1};
  Vector4 pressedColor{0.78f, 0.78f, 0.78f, 1};
  Vector4 disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
  float pressedScale = 0.95f;

  bool IsInteractable() const { return interactable && isActiveAndEnabled(); }
  /// Held down by at least one pointer (or a hold).
  bool isPressed() const { return pressCount_ > 0; }
  /// Pointers and holds pressing it now.
  int pressCount() const { return pressCount_; }
  /// A press that is no pointer's (a key held for the widget): it shows and counts like a
  /// finger until EndHold; the caller sends the pointer events itself.
  void BeginHold() { ++pressCount_; }
  void EndHold() { pressCount_ = pressCount_ > 0 ? pressCount_ - 1 : 0; }
  Graphic* graphic() const;

  // Called by the event system.
  virtual void OnPointerDown(const PointerEvent&) {}
  virtual void OnPointerDrag(const PointerEvent&) {}
  /// `click` when the pointer was lifted over the widget.
  virtual void OnPointerUp(const PointerEvent&, bool /*click*/) {}
  /// Keeps the pointer when it leaves the widget (a slider being dragged); buttons let go.
  virtual bool HoldsPointerOutside() const { return false; }
  /// A pointer that pressed a widget inside this one and then travels a few units is handed
  /// over to it (a list scrolls though the drag began on one of its buttons).
  virtual bool TakesDragsFromChildren() const { return false; }

 private:
  friend class EventSystem;
  friend class UiSystem;
  int pressCount_ = 0;
};

/// Which moment of a button a named operation is bound to.
enum class ButtonEvent { Click, PointerDown, PointerUp };

/// A component's operation called by name (Component::CallOperation).
struct OperationBinding {
  Ref<Component> target;
  std::string name;
};

/// Click, pointer down and pointer up. Each can also call a named operation of a component,
/// so scene data binds buttons (and pedals held down) to operations by name.
class Button : public Selectable {
 public:
  UiEvent<> onClick;
  UiEvent<> onPointerDown;
  UiEvent<> onPointerUp;
  OperationBinding clickOperation;
  OperationBinding pointerDownOperation;
  OperationBinding pointerUpOperation;

  /// Binds `event` to `target`'s operation `name` (after the listeners); false (with a
  /// warning) when the target has no such operation.
  bool BindOperation(Component* target, std::string name, ButtonEvent event = ButtonEvent::Click);
  /// Clicks as a pointer would: nothing when not interactable.
  void Click();

  void OnPointerDown(const PointerEvent&) override;
  void OnPointerUp(const PointerEvent&, bool click) override;

 private:
  OperationBinding& Binding(ButtonEvent event);
};

/// An on/off switch; `checkGraphic` (a check mark, a speaker) shows while it is on.
class Toggle : public Selectable {
 public:
  UiEvent<bool> onValueChanged;
  Ref<Graphic> checkGraphic;

  bool isOn() const { return isOn_; }
  /// Changes the state and tells the listeners (only when it changes).
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on);

  void OnPointerUp(const PointerEvent&, bool click) override;
  void Awake() override { ShowState(); }

 private:
  void ShowState();
  bool isOn_ = false;
};

/// A value between minValue and maxValue set by dragging along the slider's width.
class Slider : public Selectable {
 public:
  /// A slider keeps its size while dragged, so the value stays under the finger.
  Slider() { pressedScale = 1.0f; }
  UiEvent<float> onValueChanged;
  float minValue = 0.0f;
  float maxValue = 1.0f;
  bool wholeNumbers = false;
  /// Its anchors' right edge follows the value (a fill bar inside the slider).
  Ref<RectTransform> fillRect;
  /// Its anchors' centre follows the value (a knob).
  Ref<RectTransform> handleRect;

  float value() const { return value_; }
  float normalizedValue() const { return Mathf::InverseLerp(minValue, maxValue, value_); }
  /// Clamps (and rounds for wholeNumbers), then tells the listeners when it changed.
  void SetValue(float v);
  void SetValueWithoutNotify(float v);

  void OnPointerDown(const PointerEvent& e) override { DragTo(e); }
  void OnPointerDrag(const PointerEvent& e) override { DragTo(e); }
  bool HoldsPointerOutside() const override { return true; }
  void Awake() override { ShowValue(); }

 private:
  float Clean(float v) const;
  void DragTo(const PointerEvent& e);
  void ShowValue();
  float value_ = 0.0f;
};

// ---------------------------------------------------------------------------------------------
/// One graphic drawn in the last frame, as a player sees it: what tests assert on.
struct UiElement {
  enum class Kind { Image, Text };
  Kind kind = Kind::Image;
  std::string name;          // the GameObject's name
  std::string text;          // a Text's string
  std::string sprite;        // an Image's sprite name ("" for a plain colour)
  Rect screenRect;           // bounds in screen pixels, origin bottom-left (as input)
  Vector4 color{1, 1, 1, 1}; // after the state tint
  float fillAmount = 1.0f;
  int sortOrder = 0;         // of its canvas
  bool interactable = false; // under an interactable Selectable
  Ref<GameObject> object;

  Vector2 centre() const { return {screenRect.x + screenRect.width / 2, screenRect.y + screenRect.height / 2}; }
};

/// Lays out every canvas, builds the frame's draw list after LateUpdate and publishes it with
/// World::SetUiDrawList; also the per-world home of the font and the sprites made in code.
/// A Canvas installs it (and the EventSystem) when it wakes.
class UiSystem : public System {
 public:
  UiSystem();
  ~UiSystem() override;

  /// The world's UI system, added (with an EventSystem) when missing.
  static UiSystem& Ensure(World& world);

  /// Positions every rect for the world's current screen.
  void Layout(World& world);
  /// The graphic that takes a pointer at `screenPoint` (topmost raycast target), or null.
  Graphic* Raycast(Vector2 screenPoint) const;
  /// The Selectable of that graphic (on it or above it), or null.
  Selectable* PointerTarget(Vector2 screenPoint) const;

  const UiDrawList& drawList() const { return drawList_; }
  /// What the last frame drew, back to front.
  const std::vector<UiElement>& visible() const { return visible_; }
  /// The topmost drawn element of an object of that name.
  std::optional<UiElement> FindVisible(std::string_view objectName) const;
  /// The topmost drawn Text whose string contains `text`.
  std::optional<UiElement> FindVisibleText(std::string_view text) const;

  /// The shape's sprite, a region of the UI atlas (one texture for every code-made sprite, the
  /// font and plain colours, so they all draw in one call).
  SpritePtr sprite(SpriteShape shape);
  /// DejaVu Sans in the atlas; null (after one warning per world) when the file is missing.
  const Font* font();
  /// The atlas texture every batched UI draw reads.
  const Texture* atlasTexture();

  void OnLateUpdate(World& world) override;
  void OnSceneUnload(World& world) override;

 private:
  friend class Canvas;
  struct Item {
    Ref<Graphic> graphic;
    Ref<RectTransform> rect;
    Ref<Selectable> owner;  // the nearest Selectable on or above the graphic
    bool isText;
    int sortOrder;
    Rect clip;  // screen pixels the graphic may draw in and take pointers in
  };
  const Item* Hit(Vector2 screenPoint) const;
  enum : uint8_t { kRectRole = 1, kGraphicRole = 2, kTextRole = 4, kImageRole = 8, kSelectableRole = 16, kCanvasRole = 32 };
  uint8_t RoleOf(const Component& c);
  std::vector<std::pair<const std::type_info*, uint8_t>> roles_;  // per concrete component type
  void LayoutTree(GameObject& object, const Rect& parentRect, const glm::mat3& parentToScreen, int sortOrder,
                  Selectable* owner, bool isCanvasRoot, const Rect& clip);
  void BuildDrawList(World& world);

  std::vector<Ref<Canvas>> canvases_;  // awoken canvases, in creation order
  std::vector<Item> items_;  // back to front, as of the last layout
  UiDrawList drawList_;
  std::vector<UiElement> visible_;
  const UiAtlas& atlas();
  std::shared_ptr<const UiAtlas> atlas_;
  bool fontWarned_ = false;
  Rect safeScreen_{};
  int screenHeight_ = 0;
  uint64_t layoutCount_ = 0;
};

/// Routes the mouse and every touch, each on its own, to the topmost widget under it, after
/// input is polled: two fingers on two buttons press both; a finger that slides off a button
/// releases it without a click; while an overlay blocks input (World::inputBlocked) nothing is
/// routed and held widgets are let go. A pointer that comes down on an overlay belongs to the
/// overlay up to its release, even when the overlay closes first (an ad's close button).
/// Game code that reads pointers itself (a camera drag) asks PointerFreeForGame first, so a
/// pointer the UI or an overlay took never reaches the game.
class EventSystem : public System {
 public:
  static constexpr int kMousePointer = -1;
  /// Screen pixels a pointer travels before a list around the pressed button takes it.
  static constexpr float kDragThreshold = 24.0f;

  void OnFrameBegin(World& world) override;
  void OnSceneUnload(World& world) override;

  /// Pointers holding a widget now.
  int pressedCount() const { return static_cast<int>(pointers_.size()); }

  /// Whether the game may act on this pointer (a finger id, or kMousePointer): not while an
  /// overlay blocks input, nor from the frame it came down on an overlay or on anything of
  /// the UI that takes pointers (a button, a greyed-out one, a panel) up to its release.
  static bool PointerFreeForGame(World& world, int pointerId);
  /// The same for mouse button 0 as InputState reports it: the first finger while one is
  /// down, else the mouse.
  static bool PrimaryPointerFreeForGame(World& world);

 private:
  struct Pointer {
    int id;
    Ref<Selectable> target;
    Vector2 position;
    Vector2 start;  // where it went down
  };
  void Down(UiSystem& ui, const PointerEvent& e);
  void Move(UiSystem& ui, const PointerEvent& e);
  void Up(UiSystem& ui, const PointerEvent& e, bool canceled);
  void Release(Pointer& p, const PointerEvent& e, bool click);
  void ReleaseAll(World& world);
  Pointer* Find(int id);
  void Route(World& world, UiSystem& ui);
  bool Captured(int id) const;

  void ForgetReleased(const InputState& in, std::vector<int>& ids) const;

  std::vector<Pointer> pointers_;
  std::vector<int> captured_;  // pointers that came down on an overlay, until they are released
  std::vector<int> onUi_;      // pointers that came down on a raycast target, until released
};

}  // namespace engine
