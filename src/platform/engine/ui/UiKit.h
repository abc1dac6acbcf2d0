#pragma once
/// The UI kit: every screen is built in code from small settings structs, one per widget, whose
/// defaults work. `Create...(parent, settings)` makes the objects (rect, graphics, children) and
/// checks the settings; a bad value (a negative size, no text on a label, a slider whose range
/// is empty) is a programming error and asserts with the widget's name and the field.
///
///   ui::Root root = ui::CreateCanvas(world, {.name = "MenuCanvas", .sortOrder = 10});
///   ui::CreateButton(*root.safeArea, {.name = "PlayButton", .anchor = {0.5f, 0}, .position = {0, 60},
///                                     .size = {420, 130}, .label = "PLAY", .onClick = [] { ... }});
///
/// Placement (the same fields lead every settings struct, in this order): `anchor` is the point
/// of the parent's rect the widget hangs from ((0,0) bottom-left, (1,1) top-right), `pivot` the
/// point of the widget that sits there (the anchor when unset), `position` the offset from the
/// anchor in canvas units, `size` in canvas units; `stretch` (an inset) fills the parent instead.
/// Everything a kit widget draws comes from the UI atlas, so a screen batches into a few calls.
/// Formats and decisions: docs/ui.md.
///
/// Index: Root / CanvasSettings · LabelSettings · ImageSettings · PanelSettings · ButtonSettings ·
///        ToggleSettings · SliderSettings · ListSettings / ListView
#include <functional>
#include <optional>
#include <string>

#include "platform/engine/core/Result.h"
#include "platform/engine/ui/Ui.h"

namespace engine::ui {

/// Touch targets stay at least this many canvas units on their short side.
inline constexpr float kTouchTarget = 110.0f;
/// The dark, see-through fill of panels and round buttons over the game.
inline constexpr Vector4 kPanelColor{0.08f, 0.10f, 0.14f, 0.62f};

// ---------------------------------------------------------------------------------------------
/// A canvas and the panel inside its safe area that controls go on.
struct Root {
  Canvas* canvas = nullptr;
  /// The whole window: backgrounds and overlays that must cover the notch.
  Transform* full = nullptr;
  /// Inside the screen's safe area: buttons, labels, everything a thumb must reach.
  Transform* safeArea = nullptr;
};

struct CanvasSettings {
  std::string name = "Canvas";
  /// Higher draws later and gets pointers first (screen fade 1000, loading 1500, ads 2000).
  int sortOrder = 0;
  /// 0 matches the reference width, 1 its height (landscape phones: height).
  float matchWidthOrHeight = 1.0f;
  Status Validate() const;
};
/// A root object with a Canvas and a stretched "SafeArea" child inset to the safe area.
Root CreateCanvas(World& world, const CanvasSettings& settings);

// ---------------------------------------------------------------------------------------------
struct LabelSettings {
  std::string name = "Label";
  Vector2 anchor{0.5f, 0.5f};
  std::optional<Vector2> pivot;
  Vector2 position{0, 0};
  Vector2 size{400, 80};
  std::optional<float> stretch;  // fill the parent, this many units in from every side
  std::string text;
  float fontSize = 40.0f;        // canvas units per line
  Vector4 color{1, 1, 1, 1};
  TextAnchor alignment = TextAnchor::MiddleCenter;
  bool wrap = true;
  bool raycastTarget = false;
  Status Validate() const;
};
Text* CreateLabel(Transform& parent, const LabelSettings& settings);

// ---------------------------------------------------------------------------------------------
struct ImageSettings {
  std::string name = "Image";
  Vector2 anchor{0.5f, 0.5f};
  std::optional<Vector2> pivot;
  Vector2 position{0, 0};
  Vector2 size{kTouchTarget, kTouchTarget};
  std::optional<float> stretch;
  /// A code-made sprite from the atlas; `sprite` instead for one made elsewhere; neither: a
  /// plain colour.
  std::optional<SpriteShape> shape;
  SpritePtr sprite;
  Vector4 color{1, 1, 1, 1};
  /// Simple, or Sliced (the rounded rect keeps its corners at any size), or Filled.
  Image::Type type = Image::Type::Simple;
  float cornerScale = 1.0f;  // sliced corners at this share of their pixel size
  Image::FillMethod fillMethod = Image::FillMethod::Horizontal;
  float fillAmount = 1.0f;
  bool preserveAspect = false;
  bool raycastTarget = false;
  Status Validate() const;
};
Image* CreateImage(Transform& parent, const ImageSettings& settings);

// ---------------------------------------------------------------------------------------------
/// A backing for a group: a rounded rect (or a plain colour) that holds children. By default it
/// takes pointers, so what lies under a pop-up cannot be pressed through it.
struct PanelSettings {
  std::string name = "Panel";
  Vector2 anchor{0.5f, 0.5f};
  std::optional<Vector2> pivot;
  Vector2 position{0, 0};
  Vector2 size{800, 500};
  std::optional<float> stretch;
  /// Rounded corners; false: a plain rectangle (a full-screen shade).
  bool rounded = true;
  float cornerScale = 1.0f;
  Vector4 color = kPanelColor;
  bool blocksPointers = true;
  Status Validate() const;
};
/// The panel's rect; its Image is on the same object.
RectTransform* CreatePanel(Transform& parent, const PanelSettings& settings);

// ---------------------------------------------------------------------------------------------
/// A button with a background, an optional icon and an optional label (icon left of the label
/// when both are set), children named `iconName` and `labelName`.
struct ButtonSettings {
  std::string name = "Button";
  Vector2 anchor{0.5f, 0.5f};
  std::optional<Vector2> pivot;
  Vector2 position{0, 0};
  Vector2 size{420, 130};
  std::optional<float> stretch;
  /// The background: RoundedRect is sliced to the size; Circle for round buttons.
  SpriteShape background = SpriteShape::RoundedRect;
  Vector4 color{0.2f, 0.75f, 0.35f, 1};
  std::string label;
  std::string labelName = "Label";  // the label child's name
  float fontSize = 0.0f;  // 0: half the button's height
  Vector4 labelColor{1, 1, 1, 1};
  std::optional<SpriteShape> icon;
  std::string iconName = "Icon";
  Vector4 iconColor{1, 1, 1, 0.95f};
  float iconScale = 0.62f;  // of the button's short side
  /// How a press shows on the background while held: its tint (above 1 lights a dark button
  /// up) and its scale.
  Vector4 pressedColor{0.78f, 0.78f, 0.78f, 1};
  float pressedScale = 0.95f;
  bool interactable = true;
  std::function<void()> onClick;
  std::function<void()> onPointerDown;  // held controls: pedals, horn, turn buttons
  std::function<void()> onPointerUp;
  Status Validate() const;
};
Button* CreateButton(Transform& parent, const ButtonSettings& settings);
/// The label child's text of a kit button (null when it has none).
Text* ButtonLabel(Button& button);
/// The icon child's image of a kit button (null when it has none).
Image* ButtonIcon(Button& button);

// ---------------------------------------------------------------------------------------------
/// An on/off switch: a background and a mark (child `markName`) shown while on.
struct ToggleSettings {
  std::string name = "Toggle";
  Vector2 anchor{0.5f, 0.5f};
  std::optional<Vector2> pivot;
  Vector2 position{0, 0};
  Vector2 size{130, 130};
  std::optional<float> stretch;
  SpriteShape background = SpriteShape::Circle;
  Vector4 color = kPanelColor;
  SpriteShape mark = SpriteShape::Check;
  std::string markName = "Check";
  Vector4 markColor{1, 1, 1, 1};
  float markScale = 0.7f;
  bool isOn = false;
  std::function<void(bool)> onValueChanged;
  Status Validate() const;
};
Toggle* CreateToggle(Transform& parent, const ToggleSettings& settings);

// ---------------------------------------------------------------------------------------------
/// A track, its fill (child `fillName`) and a round knob (child `knobName`), dragged along the
/// width.
struct SliderSettings {
  std::string name = "Slider";
  Vector2 anchor{0.5f, 0.5f};
  std::optional<Vector2> pivot;
  Vector2 position{0, 0};
  Vector2 size{520, kTouchTarget};
  std::optional<float> stretch;
  float minValue = 0.0f;
  float maxValue = 1.0f;
  float value = 0.0f;
  bool wholeNumbers = false;
  Vector4 trackColor = kPanelColor;
  Vector4 fillColor{0.25f, 0.6f, 1.0f, 1};
  Vector4 knobColor{1, 1, 1, 1};
  std::string fillName = "Fill";
  std::string knobName = "Knob";
  std::function<void(float)> onValueChanged;
  Status Validate() const;
};
Slider* CreateSlider(Transform& parent, const SliderSettings& settings);

// ---------------------------------------------------------------------------------------------
enum class ListLayout { Vertical, Horizontal, Grid };

/// Items in a row, a column or a grid, inside a rect that clips them; with `scroll` a drag
/// moves them (a drag that starts on an item's button scrolls once it travels a few units).
struct ListSettings {
  std::string name = "List";
  Vector2 anchor{0.5f, 0.5f};
  std::optional<Vector2> pivot;
  Vector2 position{0, 0};
  Vector2 size{900, 600};
  std::optional<float> stretch;
  ListLayout layout = ListLayout::Vertical;
  /// Every item's size; Vertical lists stretch items across their width when x is 0.
  Vector2 itemSize{400, 130};
  float spacing = 20.0f;
  float padding = 20.0f;
  /// Grid: items per row (0: as many as fit the width). Grids scroll vertically.
  int columns = 0;
  bool scroll = true;
  /// A rounded backing in this colour (transparent: none drawn, but drags still land).
  Vector4 color{0, 0, 0, 0};
  Status Validate() const;
};

/// Lays its content's active children out in order, clips them to its rect and scrolls them.
/// Add items with AddItem() and build each with the kit inside the returned rect.
class ListView : public Selectable {
 public:
  ListView() { pressedScale = 1.0f; }
  ListLayout layout = ListLayout::Vertical;
  Vector2 itemSize{400, 130};
  float spacing = 20.0f;
  float padding = 20.0f;
  int columns = 0;
  bool scroll = true;

  /// A new item slot, named `name`, placed after the others; build the item inside it.
  RectTransform* AddItem(const std::string& name = "Item");
  /// The object that holds the items.
  Transform& content() const;
  /// Units scrolled from the start (down a vertical list or grid, right along a horizontal one).
  float scrollOffset() const { return offset_; }
  /// Clamped to the items' extent beyond the visible rect.
  void SetScrollOffset(float offset);
  /// How far the items reach beyond the visible rect (0 when they all fit).
  float maxScrollOffset() const;
  /// Arranges the items now (also done every frame before layout).
  void Arrange();

  void OnPointerDown(const PointerEvent& e) override;
  void OnPointerDrag(const PointerEvent& e) override;
  bool HoldsPointerOutside() const override { return true; }
  bool TakesDragsFromChildren() const override { return scroll; }
  void LateUpdate() override { Arrange(); }

 private:
  friend ListView* CreateList(Transform& parent, const ListSettings& settings);
  int ColumnsThatFit() const;
  Vector2 Extent(int count) const;
  Ref<RectTransform> content_;
  float offset_ = 0.0f;
  float dragStartOffset_ = 0.0f;
  Vector2 dragStart_{0, 0};
};

ListView* CreateList(Transform& parent, const ListSettings& settings);

}  // namespace engine::ui
