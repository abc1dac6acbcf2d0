// The UI kit: settings checked, then the widget's objects made. Index: checks · placement ·
// canvas · label · image · panel · button · toggle · slider · list.
#include "platform/engine/ui/UiKit.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/engine/core/GameObject.h"
#include "platform/engine/core/Log.h"

namespace engine::ui {

namespace {

// ---------------------------------------------------------------------------------------------
// Checks

bool Finite(Vector2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }
bool Finite(Vector4 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w); }

// Every widget's Validate runs this first, so the placement fields obey one set of rules. The
// first bad field ends the check, and an empty Status means all passed.
template <class S>
Status CheckPlacement(const S& s) {
  if (s.name.empty()) return Fail("name: empty (tests and logs find widgets by name)");
  // Finite comes first because NaN compares false with everything, so the range tests alone would
  // let it through.
  if (!Finite(s.anchor) || s.anchor.x < 0 || s.anchor.x > 1 || s.anchor.y < 0 || s.anchor.y > 1)
    return Fail(fmt::format("anchor: ({}, {}) is outside 0..1", s.anchor.x, s.anchor.y));
  if (s.pivot && !Finite(*s.pivot)) return Fail("pivot: not a number");
  if (!Finite(s.position)) return Fail("position: not a number");
  // A stretched widget takes its size from the parent, so `size` is not looked at here at all. The
  // inset only has to be finite; zero and negative values pass.
  if (s.stretch) {
    if (!std::isfinite(*s.stretch)) return Fail("stretch: not a number");
  } else if (!Finite(s.size) || s.size.x <= 0 || s.size.y <= 0) {
    return Fail(fmt::format("size: ({}, {}) must be positive", s.size.x, s.size.y));
  }
  return {};
}

// Only NaN and infinity are refused. Components above 1 pass on purpose, since a button's
// pressedColor may brighten its background that way.
Status CheckColor(const char* field, Vector4 c) {
  if (!Finite(c)) return Fail(fmt::format("{}: not a number", field));
  return {};
}

// Settings in code are the programmer's: a bad one stops here, naming widget and field.
template <class S>
void Require(const char* kind, const S& s) {
  // Each Create function calls Require before it makes any object, so bad settings are reported
  // before a half-built widget exists. The log line is written before the assert because only it
  // carries the widget's name and the field.
  Status st = s.Validate();
  if (st) return;
  Log::Errorf("ui::Create{} '{}': {}", kind, s.name, st.error());
  ENGINE_ASSERT(!"UI settings are valid");
}

// ---------------------------------------------------------------------------------------------
// Placement

template <class S>
RectTransform* MakeRect(Transform& parent, const S& s) {
  World& world = parent.gameObject()->world();
  // The `template` keyword is needed: `s.name` depends on S, so the compiler cannot know that
  // AddComponent is a template here.
  auto* rt = world.CreateGameObject(s.name, &parent)->template AddComponent<RectTransform>();
  if (s.stretch) {
    rt->Stretch(*s.stretch);
  } else {
    rt->Place(s.anchor, s.position, s.size, s.pivot);
  }
  return rt;
}

UiSystem& Ui(Transform& t) { return UiSystem::Ensure(t.gameObject()->world()); }

Image* AddImage(RectTransform* rt, SpritePtr sprite, Vector4 color, bool raycastTarget) {
  auto* img = rt->gameObject()->AddComponent<Image>();
  img->sprite = std::move(sprite);
  img->color = color;
  img->raycastTarget = raycastTarget;
  // A sprite with a border is meant to be sliced, so it becomes Sliced without the caller asking.
  // The test reads img->sprite because the parameter has been moved from by now.
  if (img->sprite && img->sprite->border != Vector4{0, 0, 0, 0}) img->type = Image::Type::Sliced;
  return img;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Canvas

Status CanvasSettings::Validate() const {
  if (name.empty()) return Fail("name: empty");
  if (!std::isfinite(matchWidthOrHeight) || matchWidthOrHeight < 0 || matchWidthOrHeight > 1)
    return Fail(fmt::format("matchWidthOrHeight: {} is outside 0..1", matchWidthOrHeight));
  return {};
}

// The Root returned holds plain pointers into the world's objects. `full` is the canvas object's
// own transform and `safeArea` is its child, so content on `full` ignores the inset.
Root CreateCanvas(World& world, const CanvasSettings& s) {
  Require("Canvas", s);
  GameObject* object = world.CreateGameObject(s.name);
  object->AddComponent<RectTransform>();
  auto* canvas = object->AddComponent<Canvas>();
  canvas->sortOrder = s.sortOrder;
  canvas->matchWidthOrHeight = s.matchWidthOrHeight;
  auto* safe = world.CreateGameObject("SafeArea", &object->transform())->AddComponent<RectTransform>();
  safe->Stretch();
  safe->insetToSafeArea = true;
  return Root{canvas, &object->transform(), &safe->transform()};
}

// ---------------------------------------------------------------------------------------------
// Label

Status LabelSettings::Validate() const {
  if (Status p = CheckPlacement(*this); !p) return p;
  if (!std::isfinite(fontSize) || fontSize <= 0) return Fail(fmt::format("fontSize: {} must be positive", fontSize));
  return CheckColor("color", color);
}

Text* CreateLabel(Transform& parent, const LabelSettings& s) {
  Require("Label", s);
  RectTransform* rt = MakeRect(parent, s);
  auto* t = rt->gameObject()->AddComponent<Text>();
  t->text = s.text;
  t->fontSize = s.fontSize;
  t->color = s.color;
  t->alignment = s.alignment;
  t->wrap = s.wrap;
  t->raycastTarget = s.raycastTarget;
  return t;
}

// ---------------------------------------------------------------------------------------------
// Image

Status ImageSettings::Validate() const {
  if (Status p = CheckPlacement(*this); !p) return p;
  // Count is the number of shapes, not a shape. The atlas sizes its sprite array with it, so as an
  // index it would lie one past the end.
  if (shape && (*shape == SpriteShape::Count)) return Fail("shape: not a shape");
  if (shape && sprite) return Fail("shape and sprite: set one");
  if (!std::isfinite(fillAmount) || fillAmount < 0 || fillAmount > 1) return Fail(fmt::format("fillAmount: {} is outside 0..1", fillAmount));
  if (!std::isfinite(cornerScale) || cornerScale <= 0) return Fail(fmt::format("cornerScale: {} must be positive", cornerScale));
  return CheckColor("color", color);
}

Image* CreateImage(Transform& parent, const ImageSettings& s) {
  Require("Image", s);
  RectTransform* rt = MakeRect(parent, s);
  // Validate has refused shape and sprite together, so this choice never drops one of them. With
  // neither set the sprite is null and the image is a plain colour.
  SpritePtr sprite = s.shape ? Ui(parent).sprite(*s.shape) : s.sprite;
  Image* img = AddImage(rt, std::move(sprite), s.color, s.raycastTarget);
  // AddImage may already have picked Sliced. The default Simple must not undo that, so it is
  // written only when there is no sprite or no border; Sliced and Filled are always written. A
  // rounded rect left at Simple therefore stays Sliced.
  if (s.type != Image::Type::Simple || !img->sprite || img->sprite->border == Vector4{0, 0, 0, 0}) img->type = s.type;
  img->pixelsPerUnitMultiplier = s.cornerScale;
  img->fillMethod = s.fillMethod;
  img->SetFillAmount(s.fillAmount);
  img->preserveAspect = s.preserveAspect;
  return img;
}

// ---------------------------------------------------------------------------------------------
// Panel

Status PanelSettings::Validate() const {
  if (Status p = CheckPlacement(*this); !p) return p;
  if (!std::isfinite(cornerScale) || cornerScale <= 0) return Fail(fmt::format("cornerScale: {} must be positive", cornerScale));
  return CheckColor("color", color);
}

RectTransform* CreatePanel(Transform& parent, const PanelSettings& s) {
  Require("Panel", s);
  RectTransform* rt = MakeRect(parent, s);
  // A null sprite gives the plain rectangle. With blocksPointers false the panel is only drawn and
  // does not take pointers itself.
  Image* img = AddImage(rt, s.rounded ? Ui(parent).sprite(SpriteShape::RoundedRect) : nullptr, s.color, s.blocksPointers);
  img->pixelsPerUnitMultiplier = s.cornerScale;
  return rt;
}

// ---------------------------------------------------------------------------------------------
// Button

Status ButtonSettings::Validate() const {
  if (Status p = CheckPlacement(*this); !p) return p;
  if (background == SpriteShape::Count || (icon && *icon == SpriteShape::Count)) return Fail("background or icon: not a shape");
  // A child's name matters only if that child will be made. An empty labelName is caught here,
  // under the button's name, before CreateLabel would refuse it as a nameless label.
  if ((!label.empty() && labelName.empty()) || (icon && iconName.empty())) return Fail("labelName or iconName: empty");
  if (!std::isfinite(fontSize) || fontSize < 0) return Fail(fmt::format("fontSize: {} must be 0 (automatic) or positive", fontSize));
  if (!std::isfinite(iconScale) || iconScale <= 0 || iconScale > 1) return Fail(fmt::format("iconScale: {} is outside (0, 1]", iconScale));
  if (Status c = CheckColor("color", color); !c) return c;
  if (Status c = CheckColor("labelColor", labelColor); !c) return c;
  if (Status c = CheckColor("pressedColor", pressedColor); !c) return c;
  if (!std::isfinite(pressedScale) || pressedScale <= 0 || pressedScale > 2)
    return Fail(fmt::format("pressedScale: {} is outside (0, 2]", pressedScale));
  return CheckColor("iconColor", iconColor);
}

// The button's object carries the background image and the Button component; icon and label are
// children made in that order. Only the background takes pointers, so a press on the icon or the
// text counts as a press on the button.
Button* CreateButton(Transform& parent, const ButtonSettings& s) {
  Require("Button", s);
  UiSystem& ui = Ui(parent);
  RectTransform* rt = MakeRect(parent, s);
  AddImage(rt, ui.sprite(s.background), s.color, true);
  // The size the children are laid out for: a stretched button takes its parent's size later,
  // so its icon and text scale from a touch target's height.
  Vector2 size = s.stretch ? Vector2{s.size.x, std::max(s.size.y, kTouchTarget)} : s.size;
  // The short side sets the icon's size and, when there is also a label, the width of the square
  // kept free for it. At 420 x 130 with iconScale 0.62, side is 130 and the icon 80.6; beside a
  // label it starts (130 - 80.6) / 2 = 24.7 from the left edge.
  float side = std::min(size.x, size.y);
  float iconSide = side * s.iconScale;
  bool both = s.icon && !s.label.empty();
  if (s.icon) {
    auto* icon = parent.gameObject()->world().CreateGameObject(s.iconName, &rt->transform())->AddComponent<RectTransform>();
    // Alone it sits in the middle; with a label it sits at the left, the text beside it.
    if (both)
      icon->Place({0, 0.5f}, {(side - iconSide) / 2, 0}, {iconSide, iconSide}, Vector2{0, 0.5f});
    else
      icon->Place({0.5f, 0.5f}, {0, 0}, {iconSide, iconSide});
    AddImage(icon, ui.sprite(*s.icon), s.iconColor, false);
  }
  if (!s.label.empty()) {
    LabelSettings l;
    l.name = s.labelName;
    // Stretching by 0 fills the button and also makes the label's own default size irrelevant.
    l.stretch = 0.0f;
    l.text = s.label;
    // Zero means automatic: a button 130 high gets 65 units per line.
    l.fontSize = s.fontSize > 0 ? s.fontSize : size.y * 0.5f;
    l.color = s.labelColor;
    l.wrap = false;
    Text* text = CreateLabel(rt->transform(), l);
    // The label gives up the icon's square at the left. At 420 x 130 it becomes 420 - 130 = 290
    // wide, and with a centred pivot the shift of 65 puts it from 130 to 420, so the text centres
    // in the space that is left.
    if (both) {
      RectTransform* lr = text->rectTransform();
      lr->anchorMin = {0, 0};
      lr->anchorMax = {1, 1};
      lr->sizeDelta = {-side, 0};
      lr->anchoredPosition = {side / 2, 0};
    }
  }
  auto* button = rt->gameObject()->AddComponent<Button>();
  button->interactable = s.interactable;
  button->pressedColor = s.pressedColor;
  button->pressedScale = s.pressedScale;
  // Callbacks left unset are empty std::functions, and calling one throws, so only those that hold
  // something are registered.
  if (s.onClick) button->onClick.AddListener(s.onClick);
  if (s.onPointerDown) button->onPointerDown.AddListener(s.onPointerDown);
  if (s.onPointerUp) button->onPointerUp.AddListener(s.onPointerUp);
  return button;
}

namespace {
// Looks at direct children only, in order, and returns the first match. The component's own object
// is not searched, which is why ButtonIcon does not return the button's background image.
template <class T>
T* ChildComponent(Component& c) {
  for (const auto& child : c.gameObject()->children())
    if (T* t = child->GetComponent<T>()) return t;
  return nullptr;
}
}  // namespace

Text* ButtonLabel(Button& button) { return ChildComponent<Text>(button); }
Image* ButtonIcon(Button& button) { return ChildComponent<Image>(button); }

// ---------------------------------------------------------------------------------------------
// Toggle

Status ToggleSettings::Validate() const {
  if (Status p = CheckPlacement(*this); !p) return p;
  if (background == SpriteShape::Count || mark == SpriteShape::Count) return Fail("background or mark: not a shape");
  if (!std::isfinite(markScale) || markScale <= 0 || markScale > 1) return Fail(fmt::format("markScale: {} is outside (0, 1]", markScale));
  if (Status c = CheckColor("color", color); !c) return c;
  return CheckColor("markColor", markColor);
}

Toggle* CreateToggle(Transform& parent, const ToggleSettings& s) {
  Require("Toggle", s);
  UiSystem& ui = Ui(parent);
  RectTransform* rt = MakeRect(parent, s);
  AddImage(rt, ui.sprite(s.background), s.color, true);
  // The mark is a square measured from `s.size`, even when the toggle is stretched. The defaults
  // give 130 * 0.7 = 91.
  float side = std::min(s.size.x, s.size.y) * s.markScale;
  auto* mark = parent.gameObject()->world().CreateGameObject(s.markName, &rt->transform())->AddComponent<RectTransform>();
  mark->Place({0.5f, 0.5f}, {0, 0}, {side, side});
  Image* markImage = AddImage(mark, ui.sprite(s.mark), s.markColor, false);
  auto* toggle = rt->gameObject()->AddComponent<Toggle>();
  toggle->checkGraphic = markImage;
  // The starting state is set before the listener is added, so building a toggle that is on does
  // not call onValueChanged.
  toggle->SetIsOnWithoutNotify(s.isOn);
  if (s.onValueChanged) toggle->onValueChanged.AddListener(s.onValueChanged);
  return toggle;
}

// ---------------------------------------------------------------------------------------------
// Slider

Status SliderSettings::Validate() const {
  if (Status p = CheckPlacement(*this); !p) return p;
  // Written as !(min < max) so that an empty range, with both ends equal, is refused along with a
  // reversed one.
  if (!std::isfinite(minValue) || !std::isfinite(maxValue) || !(minValue < maxValue))
    return Fail(fmt::format("minValue, maxValue: {} .. {} is not a range", minValue, maxValue));
  if (!std::isfinite(value) || value < minValue || value > maxValue)
    return Fail(fmt::format("value: {} is outside {} .. {}", value, minValue, maxValue));
  if (Status c = CheckColor("trackColor", trackColor); !c) return c;
  if (Status c = CheckColor("fillColor", fillColor); !c) return c;
  return CheckColor("knobColor", knobColor);
}

// The track sits on the slider's own object and is the only part that takes pointers. Fill and
// knob are children handed to the Slider component, which needs both rects.
Slider* CreateSlider(Transform& parent, const SliderSettings& s) {
  Require("Slider", s);
  UiSystem& ui = Ui(parent);
  World& world = parent.gameObject()->world();
  RectTransform* rt = MakeRect(parent, s);
  Image* track = AddImage(rt, ui.sprite(SpriteShape::RoundedRect), s.trackColor, true);
  track->pixelsPerUnitMultiplier = 0.5f;
  auto* fill = world.CreateGameObject(s.fillName, &rt->transform())->AddComponent<RectTransform>();
  fill->anchorMin = {0, 0};
  // Both anchors lie on the left edge and sizeDelta is zero, so the fill starts with no width at
  // the track's full height. The pivot on the left makes any width it is given grow to the right.
  fill->anchorMax = {0, 1};
  fill->pivot = {0, 0.5f};
  fill->sizeDelta = {0, 0};
  Image* fillImage = AddImage(fill, ui.sprite(SpriteShape::RoundedRect), s.fillColor, false);
  fillImage->pixelsPerUnitMultiplier = 0.5f;
  // A stretched slider's height is not known yet, so its knob takes the touch target's 110 units;
  // otherwise the knob is as tall as the slider.
  float knobSide = s.stretch ? kTouchTarget : s.size.y;
  auto* knob = world.CreateGameObject(s.knobName, &rt->transform())->AddComponent<RectTransform>();
  knob->Place({0, 0.5f}, {0, 0}, {knobSide, knobSide}, Vector2{0.5f, 0.5f});
  Image* knobImage = AddImage(knob, ui.sprite(SpriteShape::Circle), s.knobColor, false);
  auto* slider = rt->gameObject()->AddComponent<Slider>();
  // The range and wholeNumbers go in before the value below, so the value is set against the final
  // range and not the component's defaults.
  slider->minValue = s.minValue;
  slider->maxValue = s.maxValue;
  slider->wholeNumbers = s.wholeNumbers;
  slider->fillRect = fill;
  slider->handleRect = knob;
  slider->targetGraphic = knobImage;
  slider->SetValueWithoutNotify(s.value);
  if (s.onValueChanged) slider->onValueChanged.AddListener(s.onValueChanged);
  return slider;
}

// ---------------------------------------------------------------------------------------------
// List

Status ListSettings::Validate() const {
  if (Status p = CheckPlacement(*this); !p) return p;
  // A width of 0 marks rows that span the list, which Arrange handles for Vertical alone. In a
  // grid, ColumnsThatFit divides by itemSize.x + spacing, which would be zero if both were.
  if (!Finite(itemSize) || itemSize.y <= 0 || itemSize.x < 0 || (itemSize.x == 0 && layout != ListLayout::Vertical))
    return Fail(fmt::format("itemSize: ({}, {}) must be positive (x may be 0 in a vertical list)", itemSize.x, itemSize.y));
  if (!std::isfinite(spacing) || spacing < 0) return Fail(fmt::format("spacing: {} must not be negative", spacing));
  if (!std::isfinite(padding) || padding < 0) return Fail(fmt::format("padding: {} must not be negative", padding));
  if (columns < 0) return Fail(fmt::format("columns: {} must not be negative", columns));
  return CheckColor("color", color);
}

ListView* CreateList(Transform& parent, const ListSettings& s) {
  Require("List", s);
  RectTransform* rt = MakeRect(parent, s);
  rt->clipChildren = true;
  // The backing takes the drags that start between items.
  AddImage(rt, s.color.w > 0 ? UiSystem::Ensure(parent.gameObject()->world()).sprite(SpriteShape::RoundedRect) : nullptr,
           s.color, true);
  auto* content = parent.gameObject()->world().CreateGameObject("Content", &rt->transform())->AddComponent<RectTransform>();
  // The content object keeps the list's own rect. Scrolling moves the items inside it, never this
  // object.
  content->Stretch();
  auto* list = rt->gameObject()->AddComponent<ListView>();
  list->layout = s.layout;
  list->itemSize = s.itemSize;
  list->spacing = s.spacing;
  list->padding = s.padding;
  list->columns = s.columns;
  list->scroll = s.scroll;
  list->content_ = content;
  return list;
}

// Without a live content object, as when the component was not made by CreateList, the list's own
// children are treated as the items.
Transform& ListView::content() const {
  if (RectTransform* c = content_.get()) return c->transform();
  return gameObject()->transform();
}

RectTransform* ListView::AddItem(const std::string& name) {
  auto* item = world().CreateGameObject(name, &content())->AddComponent<RectTransform>();
  // Arranging at once gives the new item its size and place before the caller builds inside it.
  // Every other item is placed again too.
  Arrange();
  return item;
}

int ListView::ColumnsThatFit() const {
  if (layout != ListLayout::Grid) return 1;
  if (columns > 0) return columns;
  const RectTransform* rt = gameObject()->GetComponent<RectTransform>();
  float width = rt ? rt->rect().width : 0.0f;
  // Until the rect has a width, sizeDelta stands in for it. For a stretched list that may be zero
  // or negative, and the max below then gives one column.
  if (width <= 0) width = rt ? rt->sizeDelta.x : 0.0f;
  // n items need n * width + (n - 1) * spacing, so one spacing is added before dividing. With a
  // 900 wide list, items of 400 and spacing and padding of 20: (900 - 40 + 20) / 420 = 2.09, so 2
  // columns. An item wider than the list still gets one.
  return std::max(1, static_cast<int>(std::floor((width - 2 * padding + spacing) / (itemSize.x + spacing))));
}

// Only the scrolling axis is filled in; the other stays 0. Seven items at two per row round up to
// 4 rows, and with the default sizes that is 40 + 4 * 130 + 3 * 20 = 620 high.
Vector2 ListView::Extent(int count) const {
  if (count == 0) return {0, 0};
  if (layout == ListLayout::Horizontal)
    return {2 * padding + static_cast<float>(count) * itemSize.x + static_cast<float>(count - 1) * spacing, 0};
  int perRow = ColumnsThatFit();
  int rows = (count + perRow - 1) / perRow;
  return {0, 2 * padding + static_cast<float>(rows) * itemSize.y + static_cast<float>(rows - 1) * spacing};
}

float ListView::maxScrollOffset() const {
  const RectTransform* rt = gameObject()->GetComponent<RectTransform>();
  if (!rt) return 0.0f;
  int count = 0;
  // Arrange gives inactive children no slot, so they must not add to the reach either.
  for (const auto& child : content().gameObject()->children())
    if (child->activeSelf()) ++count;
  Vector2 e = Extent(count);
  float visible = layout == ListLayout::Horizontal ? rt->rect().width : rt->rect().height;
  float reach = layout == ListLayout::Horizontal ? e.x : e.y;
  // Content 620 high in a list 600 high can scroll by 20; shorter content gives 0, not a negative
  // limit.
  return std::max(0.0f, reach - visible);
}

void ListView::SetScrollOffset(float offset) {
  // std::clamp would pass NaN straight through and every item would get a NaN position, so
  // anything not finite goes back to the start, infinity included.
  offset_ = std::clamp(std::isfinite(offset) ? offset : 0.0f, 0.0f, maxScrollOffset());
  Arrange();
}

void ListView::Arrange() {
  int perRow = ColumnsThatFit();
  int i = 0;
  for (const auto& child : content().gameObject()->children()) {
    if (!child->activeSelf()) continue;
    RectTransform* item = child->GetComponent<RectTransform>();
    if (!item) continue;
    // Slots fill row by row. In a two-column grid with the default sizes, item 5 is column 1, row
    // 2: x = 20 + 420 = 440 and y = 20 + 2 * 150 = 320.
    int col = layout == ListLayout::Horizontal ? i : i % perRow;
    int row = layout == ListLayout::Horizontal ? 0 : i / perRow;
    float x = padding + static_cast<float>(col) * (itemSize.x + spacing);
    float y = padding + static_cast<float>(row) * (itemSize.y + spacing);
    if (layout == ListLayout::Horizontal) {
      // Left to right, centred across the height.
      item->Place({0, 0.5f}, {x - offset_, 0}, itemSize, Vector2{0, 0.5f});
    } else if (layout == ListLayout::Vertical && itemSize.x == 0) {
      // Top to bottom, across the whole width.
      item->anchorMin = {0, 1};
      item->anchorMax = {1, 1};
      item->pivot = {0.5f, 1};
      // y points up here, so rows go down as negative values and a growing offset lifts them. Row
      // 1 with default sizes sits at -170, and at -70 once scrolled by 100.
      item->anchoredPosition = {0, -y + offset_};
      // The width is relative to the anchored span: a 900 wide list with padding 20 gives items of
      // 860.
      item->sizeDelta = {-2 * padding, itemSize.y};
    } else {
      item->Place({0, 1}, {x, -y + offset_}, itemSize, Vector2{0, 1});
    }
    // Only placed children advance the index, so hiding an item closes the gap and the later ones
    // move up.
    ++i;
  }
}

void ListView::OnPointerDown(const PointerEvent& e) {
  // Each drag is measured from this point and this offset, not from the last event, so movement
  // past either end does not build up an error.
  dragStart_ = e.position;
  dragStartOffset_ = offset_;
}

void ListView::OnPointerDrag(const PointerEvent& e) {
  if (!scroll) return;
  const RectTransform* rt = gameObject()->GetComponent<RectTransform>();
  if (!rt) return;
  // Screen pixels into canvas units along the list's axis; content follows the finger.
  Vector2 a = rt->ScreenToLocal(dragStart_), b = rt->ScreenToLocal(e.position);
  // The signs differ because a finger moving left or up must both increase the offset. From an
  // offset of 50, a drag up by 30 units asks for 80, which SetScrollOffset then clamps.
  float moved = layout == ListLayout::Horizontal ? a.x - b.x : b.y - a.y;
  SetScrollOffset(dragStartOffset_ + moved);
}

}  // namespace engine::ui
