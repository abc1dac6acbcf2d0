// Car appearance: saved paint and rims on a car model, the red blink of a hit obstacle, and the
// scene-bound material, colour and name helpers.
#include <fmt/format.h>

#include "levelplay/LevelPlay.h"
#include "state/SaveData.h"

namespace levelplay {

namespace {

constexpr int kFactoryPaint = 8;

void SetActive(const engine::Ref<engine::GameObject>& g, bool on) {
  if (engine::GameObject* o = g.get()) o->SetActive(on);
}

void ShowRimSet(const Rims& r, bool on) {
  SetActive(r.FLeft, on);
  SetActive(r.FRight, on);
  SetActive(r.RLeft, on);
  SetActive(r.RRight, on);
  if (r.hasExtraWheel)
    for (const auto& w : r.ExtraWheel) SetActive(w, on);
}

}  // namespace

// CarCustomization ----------------------------------------------------------------------------

void CarCustomization::Awake() { factoryPaint(); }

const engine::MaterialPtr& CarCustomization::factoryPaint() {
  // Taken before anything repaints the car: a model first shown in the garage may be painted
  // before its Awake, but never before DefaultPaint is the scene's.
  if (!factorySeen_) {
    factory_ = DefaultPaint;
    factorySeen_ = true;
  }
  return factory_;
}

void CarCustomization::ApplyPaint(const engine::MaterialPtr& m) {
  const bool factory = m == factoryPaint();
  if (engine::GameObject* body = CarBody.get())
    if (auto* r = body->GetComponent<engine::MeshRenderer>()) r->SetSharedMaterial(m);
  // The mirrors and the roof go with the body: a paint that stopped at the shell left them in
  // the factory colour.
  for (const PaintedSlot& s : paintedSlots) {
    engine::GameObject* part = s.part.get();
    auto* r = part ? part->GetComponent<engine::MeshRenderer>() : nullptr;
    if (!r || s.slot < 0) continue;
    std::vector<engine::MaterialPtr> slots = r->sharedMaterials();
    if (static_cast<size_t>(s.slot) >= slots.size()) continue;
    slots[static_cast<size_t>(s.slot)] = factory && s.factory ? s.factory : m;
    r->SetSharedMaterials(std::move(slots));
  }
}

void CarCustomization::Start() {
  const auto& cars = state::SaveData::Instance.CarsData;
  if (id < 0 || static_cast<size_t>(id) >= cars.size()) {
    // A car the record does not know yet: factory paint and the first rims, nothing saved.
    ApplyPaint(DefaultPaint);
    ChangeRims(1);
    return;
  }
  const state::CarData& record = cars[static_cast<size_t>(id)];
  if (record.paintNo == kFactoryPaint) {
    ApplyPaint(DefaultPaint);
  } else {
    changeMat(record.paintNo);
    // A paint off the list keeps the current paint rather than reading past the array.
    if (record.paintNo >= 0 && static_cast<size_t>(record.paintNo) < paint.size())
      DefaultPaint = paint[static_cast<size_t>(record.paintNo)].Colors;
  }
  ChangeRims(record.rimNo);
}

void CarCustomization::changeMat(int paintId) {
  if (paintId == kFactoryPaint) {
    ApplyPaint(factoryPaint());
    return;
  }
  if (paintId < 0 || static_cast<size_t>(paintId) >= paint.size()) return;
  if (paintId == 0) engine::Log::Info("Working");
  ApplyPaint(paint[static_cast<size_t>(paintId)].Colors);
}

void CarCustomization::ChangeRims(int rimId) {
  currentRim = rimId;
  if (rimId != 0) {
    for (size_t i = 0; i < rims.size(); ++i) ShowRimSet(rims[i], static_cast<int>(i) == rimId - 1);
    return;
  }
  for (const auto& tire : DefaultTire)
    if (engine::GameObject* g = tire.get())
      if (auto* r = g->GetComponent<engine::MeshRenderer>()) r->SetEnabled(true);
  for (const Rims& r : rims) ShowRimSet(r, false);
}

// ChangeColor ---------------------------------------------------------------------------------

void ChangeColor::Start() {
  auto* r = gameObject()->GetComponent<engine::MeshRenderer>();
  orgMat = r ? r->sharedMaterial() : nullptr;
  // A blink begun while an earlier one shows red would take red for the obstacle's own look.
  for (ChangeColor* other : gameObject()->GetComponents<ChangeColor>())
    if (other != this && other->orgMat) {
      orgMat = other->orgMat;
      break;
    }
  if (GameHandler* handler = GameHandler::Instance.get()) redMat = handler->redMat;
  StartCoroutine(Blink());
}

engine::Routine ChangeColor::Blink() {
  while (t < 5.0f) {
    t += engine::Time::deltaTime();
    co_await engine::WaitForSeconds{0.5f};
    if (auto* r = gameObject()->GetComponent<engine::MeshRenderer>(); r && redMat) r->SetSharedMaterial(redMat);
    co_await engine::WaitForSeconds{0.5f};
    if (auto* r = gameObject()->GetComponent<engine::MeshRenderer>(); r && orgMat) r->SetSharedMaterial(orgMat);
    co_await engine::NextFrame{};
  }
}

// Scene-bound helpers -------------------------------------------------------------------------

void MaterialChnage::ChangeMat(int j) {
  if (j < 0 || static_cast<size_t>(j) >= bodyPaints.size()) return;
  const BodyPaint& scheme = bodyPaints[static_cast<size_t>(j)];
  for (size_t i = 0; i < BodyParts.size(); ++i)
    if (engine::GameObject* part = BodyParts[i].get())
      if (auto* r = part->GetComponent<engine::MeshRenderer>()) r->SetSharedMaterials(i == 4 ? scheme.type2 : scheme.type1);
}

void ColorPicker::SetColor(int colorId) {
  if (colorId < 0 || static_cast<size_t>(colorId) >= Colors.size()) return;
  const int car = engine::PlayerPrefs::GetInt("CarID", 0);
  engine::PlayerPrefs::SetInt(fmt::format("CarColor{}", car), colorId);
  if (engine::GameObject* player = engine::GameObject::FindWithTag("Player"))
    if (auto* loader = player->GetComponentInChildren<ColorLoader>(); loader && loader->mat)
      loader->mat->color = Colors[static_cast<size_t>(colorId)];
}

void ColorLoader::Start() {
  const int value = engine::PlayerPrefs::GetInt("CarColor" + CarID, 0);
  if (value < 0 || value > 7 || static_cast<size_t>(value) >= Colors.size() || !mat) return;
  mat->color = Colors[static_cast<size_t>(value)];
}

void ChangeName::changeName() {
  for (size_t i = 0; i < obj.size(); ++i)
    if (engine::GameObject* g = obj[i].get()) g->SetName(fmt::format("{}{}", name, i));
}

}  // namespace levelplay
