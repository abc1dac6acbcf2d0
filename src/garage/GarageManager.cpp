// The garage's controller: the car records, browsing, buying and choosing cars, the paint and
// rim pickers with their offers, and the resets when a picker closes.
#include <fmt/format.h>

#include "audio/SoundManager.h"
#include "frontend/Frontend.h"
#include "garage/Garage.h"
#include "levelplay/LevelPlay.h"
#include "monetisation/AdsManager.h"
#include "state/SaveData.h"
#include "state/SaveLoadManager.h"

namespace garage {

using audio::SoundManager;
using audio::SoundType;
using frontend::MainMenuManager;
using levelplay::CarCustomization;
using state::CarData;
using state::SaveData;
using state::SaveLoadManager;

namespace {

void Play(SoundType type) {
  if (SoundManager::Instance) SoundManager::Instance->PlaySingleSFX(type);
}

// The `get()` test makes a reference that was not set, or whose object is gone, a no-op, so
// callers pass panels, cameras and buttons without checking them first.
void SetActive(const engine::Ref<engine::GameObject>& g, bool on) {
  if (engine::GameObject* o = g.get()) o->SetActive(on);
}

// Does nothing when the object is null or has too few children. With two children, index 1 is
// switched and index 2 is ignored. Negative indices are not filtered, so callers pass 0 or more.
void SetChild(const engine::Ref<engine::GameObject>& g, int index, bool on) {
  engine::GameObject* o = g.get();
  if (!o || index >= o->transform().childCount()) return;
  o->transform().GetChild(index)->gameObject()->SetActive(on);
}

void ShowNotEnoughCoins() {
  if (MainMenuManager* menu = MainMenuManager::Instance.get()) SetActive(menu->NotEnoughCoinPanel, true);
}

// Treat any pointer from RecordOf as stale after this call, because refreshing the coin display
// can reload the save.
void UpdateCoins() {
  if (MainMenuManager* menu = MainMenuManager::Instance.get()) menu->UpdateCoinUi();
}

// Null when the model is unset or carries no CarCustomization, so each caller tests the result
// before changing the look.
CarCustomization* LookOf(const VehicleData& v) {
  engine::GameObject* model = v.Vehicles.get();
  return model ? model->GetComponent<CarCustomization>() : nullptr;
}

/// Car `car`'s save record, or null when the record lists no such car (a save replaced on
/// disk since the garage's first frame).
CarData* RecordOf(int car) {
  // The result points into the save's own vector. Appending records or loading the save can
  // invalidate it, so fetch it again after either instead of keeping it.
  auto& records = SaveData::Instance.CarsData;
  if (car < 0 || static_cast<size_t>(car) >= records.size()) return nullptr;
  return &records[static_cast<size_t>(car)];
}

/// Sets the first `n` entries of `to` from `from`, where `from` has them.
void CopyFlags(const std::vector<bool>& from, std::vector<bool>& to) {
  for (size_t i = 0; i < to.size() && i < from.size(); ++i) to[i] = from[i];
}

}  // namespace

engine::Ref<GarageManager> GarageManager::Instance;

// These names are the strings the scene's buttons bind to, so renaming one means changing both
// places. ClickRims and ClickPaint are not listed because they need an id; the picker buttons call
// them directly.
GarageManager::GarageManager() {
  DefineOperation("Next", [this] { Next(); });
  DefineOperation("Pre", [this] { Pre(); });
  DefineOperation("BuyCar", [this] { BuyCar(); });
  DefineOperation("SelectCar", [this] { SelectCar(); });
  DefineOperation("OpenPaintPanel", [this] { OpenPaintPanel(); });
  DefineOperation("OpenRimsPanel", [this] { OpenRimsPanel(); });
  DefineOperation("BuyPaintCoin", [this] { BuyPaintCoin(); });
  DefineOperation("BuyRimCoin", [this] { BuyRimCoin(); });
  DefineOperation("BuyPaintVideo", [this] { BuyPaintVideo(); });
  DefineOperation("BuyRimsVideo", [this] { BuyRimsVideo(); });
}

// First frame ----------------------------------------------------------------------------------

void GarageManager::Start() {
  // The records are appended to the save on disk, not to whatever the last scene left in
  // memory: on a fresh run the garage may start before anything has read the file.
  SaveLoadManager::LoadGame();
  // This may append records and save them, so the load that follows reads back a list that covers
  // the garage before LoadDataForDb copies from it.
  AddCarsData();
  SaveLoadManager::LoadGame();
  LoadDataForDb();
  CheckCurrentCarUnlockedData();
  EnableSelectedCar();
  // Must follow EnableSelectedCar, which sets the currentCar this reads to pick the button and the
  // price.
  ShowBuyOrSelect();
  // The first garage to start keeps the slot. Setting it last means that code going through
  // Instance, such as PanelEnable, finds no garage until the cars are set up.
  if (!Instance) Instance = this;
}

// Clears the slot only if this object holds it, so destroying a second garage leaves the
// registered one reachable.
void GarageManager::OnDestroy() {
  if (Instance.get() == this) Instance = {};
}

void GarageManager::AddCarsData() {
  // Appended whenever the save lists fewer cars than the garage, whatever the consent flag says:
  // accepting the consent first must not leave the list empty, and a new car must get a record.
  std::vector<CarData>& records = SaveData::Instance.CarsData;
  // Read before the loop appends anything, because afterwards a fresh save could not be told from
  // one that merely gained cars.
  const bool wasEmpty = records.empty();
  bool changed = false;
  // Records match cars by index. With 3 records and 5 cars, cars 0 to 2 are only topped up, while
  // cars 3 and 4 get new records. Reordering the car list would therefore hand one car's purchases
  // to another.
  for (size_t i = 0; i < Vehciles.size(); ++i) {
    const VehicleData& car = Vehciles[i];
    if (i >= records.size()) {
      // A new record starts locked, on rim 1 (rim ids count from 1) and in the factory paint, with
      // the flags set up for the car.
      records.emplace_back(false, 1, kFactoryPaint, car.UnlcokedRims, car.UnlockedPaints);
      changed = true;
      continue;
    }
    // A record from before the car had more rims or paints: the new ones take the car's flags.
    CarData& r = records[i];
    // Starts at the first missing flag, so saved flags are never overwritten. With 3 saved rims
    // and 5 on the car, only k = 3 and 4 are pushed, and each push also marks the save as changed.
    for (size_t k = r.rimsUnlocked.size(); k < car.UnlcokedRims.size(); ++k, changed = true)
      r.rimsUnlocked.push_back(car.UnlcokedRims[k]);
    for (size_t k = r.PaintUnlocked.size(); k < car.UnlockedPaints.size(); ++k, changed = true)
      r.PaintUnlocked.push_back(car.UnlockedPaints[k]);
  }
  // A fresh save gets car 0 for nothing, so the player has something to drive. A list that already
  // had records is left alone, even when cars were added to it.
  if (wasEmpty && !records.empty()) records[0].unlocked = true;
  if (changed) SaveLoadManager::SaveGame();
}

// Copies the save into the garage's own list, one way only. Ownership checks and purchases work on
// the records, not on these copies; the copies' sizes still bound which rim and paint ids are
// accepted.
void GarageManager::LoadDataForDb() {
  const std::vector<CarData>& records = SaveData::Instance.CarsData;
  for (size_t i = 0; i < Vehciles.size() && i < records.size(); ++i) {
    VehicleData& v = Vehciles[i];
    const CarData& r = records[i];
    v.unlocked = r.unlocked;
    v.cPaint = r.paintNo;
    v.cRims = r.rimNo;
    CopyFlags(r.rimsUnlocked, v.UnlcokedRims);
    CopyFlags(r.PaintUnlocked, v.UnlockedPaints);
  }
}

void GarageManager::EnableSelectedCar() {
  int chosen = SaveData::Instance.CurrentCar;
  if (chosen < 0 || static_cast<size_t>(chosen) >= Vehciles.size()) {
    // An edited save may name a car the garage does not have; the level drives car 0 then too.
    engine::Log::Warningf("The garage has no car {}; showing car 0", chosen);
    chosen = 0;
  }
  // Switches every model, not just the chosen one, so exactly one is left on whatever state the
  // models were in. With no cars the loop does not run and currentCar keeps its value.
  for (size_t i = 0; i < Vehciles.size(); ++i) {
    const bool shown = static_cast<int>(i) == chosen;
    SetActive(Vehciles[i].Vehicles, shown);
    if (shown) currentCar = static_cast<int>(i);
  }
}

// Browsing -------------------------------------------------------------------------------------

void GarageManager::Next() {
  if (Vehciles.empty()) return;
  // Wraps past the end: with 5 cars, index 4 gives 5 >= 5 and goes to 0.
  ShowCar(currentCar + 1 >= static_cast<int>(Vehciles.size()) ? 0 : currentCar + 1);
}

void GarageManager::Pre() {
  // Without this check an empty list would give index -1, which ShowCar uses unchecked.
  if (Vehciles.empty()) return;
  ShowCar(currentCar - 1 < 0 ? static_cast<int>(Vehciles.size()) - 1 : currentCar - 1);
}

// `index` must be a valid car, as Next and Pre ensure. Only the outgoing currentCar is
// range-checked here.
void GarageManager::ShowCar(int index) {
  if (currentCar >= 0 && static_cast<size_t>(currentCar) < Vehciles.size())
    SetActive(Vehciles[static_cast<size_t>(currentCar)].Vehicles, false);
  // Set before the button and lock refreshes below, since both read currentCar and not the
  // argument.
  currentCar = index;
  VehicleData& car = Vehciles[static_cast<size_t>(index)];
  SetActive(car.Vehicles, true);
  ShowBuyOrSelect();
  CarData* record = RecordOf(index);
  // A locked car cannot take rims or paints, so an offer left open from the previous car is
  // closed.
  if (!record || !record->unlocked) {
    SetActive(GetpaintPanel, false);
    SetActive(GetRimsPanel, false);
  }
  if (CarCustomization* look = LookOf(car)) {
    // Puts back the recorded rims, dropping any preview left on this model. Rim 1 stands in when
    // there is no record.
    look->ChangeRims(record ? record->rimNo : 1);
    // The renderer's own material and the shared one the reset sets are one slot here.
    look->ApplyPaint(look->DefaultPaint);
  }
  CheckCurrentCarUnlockedData();
  Play(SoundType::ButtonPressed);
}

void GarageManager::ShowBuyOrSelect() {
  const auto& records = SaveData::Instance.CarsData;
  // Out of range, the buttons and the price stay as they were.
  if (currentCar < 0 || static_cast<size_t>(currentCar) >= records.size() ||
      static_cast<size_t>(currentCar) >= Vehciles.size())
    return;
  const bool owned = records[static_cast<size_t>(currentCar)].unlocked;
  SetActive(SelectBtn, owned);
  SetActive(BuyBtn, !owned);
  if (owned) return;
  // The caption is the button's first child; if that child or its Text is absent, the price is not
  // written. A price of 1500 reads "UNLOCK 1500 COINS".
  if (engine::GameObject* buy = BuyBtn.get(); buy && buy->transform().childCount() > 0)
    if (auto* text = buy->transform().GetChild(0)->gameObject()->GetComponent<engine::Text>())
      text->text = "UNLOCK " + std::to_string(Vehciles[static_cast<size_t>(currentCar)].price) + " COINS";
}

// Cars -----------------------------------------------------------------------------------------

void GarageManager::BuyCar() {
  CarData* shown = RecordOf(currentCar);
  if (!shown || static_cast<size_t>(currentCar) >= Vehciles.size()) return;
  CarData& record = *shown;
  // Owned already (a second tap in the same frame, say): nothing is paid twice.
  if (record.unlocked) return;
  const int price = Vehciles[static_cast<size_t>(currentCar)].price;
  // Having exactly the price is enough: 2000 coins buy a 2000-coin car and leave 0.
  if (SaveData::Instance.UserCoins < price) {
    ShowNotEnoughCoins();
    return;
  }
  // The unlock and the payment are both made in memory before the single save, so the file never
  // gets one without the other.
  record.unlocked = true;
  SaveData::Instance.UserCoins -= price;
  SaveLoadManager::SaveGame();
  // `record` must not be used below this load, which may replace the list it refers to.
  SaveLoadManager::LoadGame();
  CheckCurrentCarUnlockedData();
  UpdateCoins();
  ShowBuyOrSelect();
}

void GarageManager::SelectCar() {
  // Relies on ShowBuyOrSelect offering the Select button only for an owned car. The choice is
  // saved before the menu is checked, so it holds even when there is no mode panel to open.
  SaveData::Instance.CurrentCar = currentCar;
  SaveLoadManager::SaveGame();
  MainMenuManager* menu = MainMenuManager::Instance.get();
  if (!menu || !menu->ModeSelectionPanel || !genericMenuList) return;
  menu->ModeSelectionPanel->SetActive(true);
  genericMenuList->Push(menu->ModeSelectionPanel.get(), "MODE SELECRION", "GARAGE");
}

// Pickers --------------------------------------------------------------------------------------

void GarageManager::OpenPaintPanel() {
  SetActive(LowerBar, false);
  SetActive(PaintPanel, true);
  if (genericMenuList && PaintPanel) genericMenuList->Push(PaintPanel.get(), "PAINT SELECTION", "GARAGE");
  CheckCurrentCarUnlockedData();
}

void GarageManager::OpenRimsPanel() {
  SetActive(LowerBar, false);
  SetActive(RimsPanel, true);
  if (genericMenuList && RimsPanel) genericMenuList->Push(RimsPanel.get(), "RIMS SELECTION", "GARAGE");
  // Swaps the orbit view for the wheel close-up. SelectDefaultRims swaps them back when the picker
  // closes, so the two must stay in step.
  SetActive(MainCam, false);
  SetActive(RimCam, true);
  CheckCurrentCarUnlockedData();
}

// False when the car has no record, so callers that need to tell "not owned" from "no record" must
// check RecordOf themselves.
bool GarageManager::OwnsRim(int id) const {
  const CarData* r = RecordOf(currentCar);
  return r && r->RimOwned(id);
}

bool GarageManager::OwnsPaint(int id) const {
  const CarData* r = RecordOf(currentCar);
  // Every car comes in its factory paint: a way back from any other, never for sale.
  return r && (id == kFactoryPaint || r->PaintOwned(id));
}

void GarageManager::ClickRims(int id) {
  CarData* shown = RecordOf(currentCar);
  if (!shown || static_cast<size_t>(currentCar) >= Vehciles.size()) return;
  VehicleData& car = Vehciles[static_cast<size_t>(currentCar)];
  CarData& record = *shown;
  if (!record.unlocked) return;
  // Rim ids count from 1, so a car with 3 rims accepts 1, 2 and 3 and refuses 0 and 4.
  if (id < 1 || static_cast<size_t>(id) > car.UnlcokedRims.size()) {
    engine::Log::Warningf("Car {} has no rim {}; ignored", currentCar, id);
    return;
  }
  if (OwnsRim(id)) {
    engine::Log::Info("Equiped");
    record.rimNo = id;  // saved by the next save of any operation (SelectCar, a purchase)
  } else {
    SetActive(GetRimsPanel, true);
    // Remembered for the purchase: both the coin and the video route unlock selectedRim, not an id
    // passed to them.
    selectedRim = id;
  }
  // Runs for owned and unowned rims alike, which makes a tap on a locked rim a preview. The record
  // is untouched in that case, so SelectDefaultRims can undo it.
  if (CarCustomization* look = LookOf(car)) look->ChangeRims(id);
}

void GarageManager::ClickPaint(int id) {
  CarData* shown = RecordOf(currentCar);
  if (!shown || static_cast<size_t>(currentCar) >= Vehciles.size()) return;
  VehicleData& car = Vehciles[static_cast<size_t>(currentCar)];
  CarData& record = *shown;
  if (!record.unlocked) return;
  // Paint ids count from 0, unlike rims: 8 flags allow 0 to 7. The factory paint is let through
  // separately because it needs no flag in the list.
  if (id != kFactoryPaint && (id < 0 || static_cast<size_t>(id) >= car.UnlockedPaints.size())) {
    engine::Log::Warningf("Car {} has no paint {}; ignored", currentCar, id);
    return;
  }
  if (OwnsPaint(id)) {
    engine::Log::Info("Equiped");
    record.paintNo = id;
  } else {
    SetActive(GetpaintPanel, true);
    selectedPaint = id;
  }
  if (CarCustomization* look = LookOf(car)) look->changeMat(id);
}

// Purchases ------------------------------------------------------------------------------------

void GarageManager::BuyRimCoin() {
  // A negative currentCar turns into a huge size_t in the cast and fails this test too, so one
  // comparison covers both ends.
  if (static_cast<size_t>(currentCar) >= Vehciles.size()) return;
  if (selectedRim < 1 || static_cast<size_t>(selectedRim) > Vehciles[static_cast<size_t>(currentCar)].UnlcokedRims.size()) {
    engine::Log::Warningf("No rim chosen to buy (rim {}); ignored", selectedRim);
    return;
  }
  // Checking the record before any coins are taken matters because UnlockRim returns silently
  // without one, which would charge for nothing.
  if (!RecordOf(currentCar) || OwnsRim(selectedRim)) return;  // bought already: nothing is paid twice
  if (SaveData::Instance.UserCoins < kItemPrice) {
    ShowNotEnoughCoins();
    return;
  }
  // Changed in memory only; the save inside UnlockRim writes the new balance together with the
  // rim.
  SaveData::Instance.UserCoins -= kItemPrice;
  UnlockRim();
}

void GarageManager::BuyPaintCoin() {
  if (static_cast<size_t>(currentCar) >= Vehciles.size()) return;
  if (selectedPaint < 0 ||
      static_cast<size_t>(selectedPaint) >= Vehciles[static_cast<size_t>(currentCar)].UnlockedPaints.size()) {
    engine::Log::Warningf("No paint chosen to buy (paint {}); ignored", selectedPaint);
    return;
  }
  // OwnsPaint also answers true for the factory paint, so that one can never be charged for.
  if (!RecordOf(currentCar) || OwnsPaint(selectedPaint)) return;
  if (SaveData::Instance.UserCoins < kItemPrice) {
    ShowNotEnoughCoins();
    return;
  }
  SaveData::Instance.UserCoins -= kItemPrice;
  UnlockPaint();
}

// Shared by the coin and video routes; it takes no payment. Callers must have checked that
// selectedRim is at least 1 and within the car's list, as it is used as an index here.
void GarageManager::UnlockRim() {
  CarData* record = RecordOf(currentCar);
  if (!record) return;
  // A record shorter than the car's list was lengthened on the first frame; still, never
  // write past it.
  if (record->rimsUnlocked.size() < static_cast<size_t>(selectedRim)) record->rimsUnlocked.resize(static_cast<size_t>(selectedRim), false);
  // Id to index: rim 3 is flag 2. The new rim is also equipped at once, by the line below.
  record->rimsUnlocked[static_cast<size_t>(selectedRim - 1)] = true;
  record->rimNo = selectedRim;
  SaveLoadManager::SaveGame();
  CheckCurrentCarUnlockedData();
  UpdateCoins();
  SetActive(GetRimsPanel, false);
  Play(SoundType::CurrencyItemPurchase);
}

void GarageManager::UnlockPaint() {
  CarData* record = RecordOf(currentCar);
  if (!record) return;
  // Ids count from 0, so the list needs id + 1 entries. Paint 5 with 3 flags grows it to 6, with 3
  // and 4 left locked.
  if (record->PaintUnlocked.size() <= static_cast<size_t>(selectedPaint))
    record->PaintUnlocked.resize(static_cast<size_t>(selectedPaint) + 1, false);
  record->PaintUnlocked[static_cast<size_t>(selectedPaint)] = true;
  record->paintNo = selectedPaint;
  SaveLoadManager::SaveGame();
  CheckCurrentCarUnlockedData();
  SetActive(GetpaintPanel, false);
  // Must come after the flag is set: ClickPaint then finds the paint owned and applies it, where
  // earlier it would have reopened the offer. DefaultPaint is updated further down so that later
  // resets return to the bought paint.
  ClickPaint(selectedPaint);
  UpdateCoins();
  // UpdateCoins reloaded the record: look the car up afresh.
  if (CarCustomization* look = LookOf(Vehciles[static_cast<size_t>(currentCar)]))
    if (static_cast<size_t>(selectedPaint) < look->paint.size())
      look->DefaultPaint = look->paint[static_cast<size_t>(selectedPaint)].Colors;
  SetActive(GetpaintPanel, false);
  Play(SoundType::CurrencyItemPurchase);
}

// Only asks for the ad. The unlock happens in SuccesVideoPaint, which is handed over as the reward
// callback; with no ads manager the tap does nothing.
void GarageManager::BuyPaintVideo() {
  if (monetisation::AdsManager* ads = monetisation::AdsManager::Instance.get())
    ads->ShowRewardedAd({this, &GarageManager::SuccesVideoPaint});
}

void GarageManager::BuyRimsVideo() {
  if (monetisation::AdsManager* ads = monetisation::AdsManager::Instance.get())
    ads->ShowRewardedAd({this, &GarageManager::SuccesVideoRim});
}

// Works on selectedRim and currentCar as they stand when the reward arrives, not when the button
// was pressed, so the range and ownership checks are made here afresh.
void GarageManager::SuccesVideoRim() {
  if (static_cast<size_t>(currentCar) >= Vehciles.size()) return;
  if (selectedRim < 1 || static_cast<size_t>(selectedRim) > Vehciles[static_cast<size_t>(currentCar)].UnlcokedRims.size()) {
    engine::Log::Warningf("A video's rim reward with no rim chosen (rim {}); ignored", selectedRim);
    return;
  }
  if (OwnsRim(selectedRim)) return;
  UnlockRim();
}

void GarageManager::SuccesVideoPaint() {
  if (static_cast<size_t>(currentCar) >= Vehciles.size()) return;
  if (selectedPaint < 0 ||
      static_cast<size_t>(selectedPaint) >= Vehciles[static_cast<size_t>(currentCar)].UnlockedPaints.size()) {
    engine::Log::Warningf("A video's paint reward with no paint chosen (paint {}); ignored", selectedPaint);
    return;
  }
  // Nothing is unlocked or saved again for a paint already owned.
  if (OwnsPaint(selectedPaint)) return;
  UnlockPaint();
}

// Locks and resets -----------------------------------------------------------------------------

void GarageManager::CheckCurrentCarUnlockedData() {
  const CarData* shown = RecordOf(currentCar);
  if (!shown) return;
  const CarData& r = *shown;
  // Button i stands for rim i + 1. The lock is child 1 here because child 0 is the rim's name.
  for (size_t i = 0; i < RimsBtn.size(); ++i) SetChild(RimsBtn[i], 1, !r.RimOwned(static_cast<int>(i) + 1));
  // Paint buttons keep their lock at child 0 and use i as the id directly. The factory paint's
  // lock is always off.
  for (size_t i = 0; i < PaintBtn.size(); ++i)
    SetChild(PaintBtn[i], 0, static_cast<int>(i) != kFactoryPaint && !r.PaintOwned(static_cast<int>(i)));
}

// Drops whatever car was being browsed and returns to the one in the save, changing nothing in it.
// A bad index falls back to car 0, as on the first frame, but without the warning.
void GarageManager::BacktoSelectedCar() {
  int chosen = SaveData::Instance.CurrentCar;
  if (chosen < 0 || static_cast<size_t>(chosen) >= Vehciles.size()) chosen = 0;
  for (size_t i = 0; i < Vehciles.size(); ++i) {
    const bool shown = static_cast<int>(i) == chosen;
    SetActive(Vehciles[i].Vehicles, shown);
    if (shown) currentCar = static_cast<int>(i);
  }
  ShowBuyOrSelect();
  CheckCurrentCarUnlockedData();
}

void GarageManager::SelectDefaultCarPaint() {
  // Covers all the cars, not just the one on show. It restores each look's DefaultPaint and does
  // not consult the record's paintNo.
  for (const VehicleData& v : Vehciles)
    if (CarCustomization* look = LookOf(v)) look->ApplyPaint(look->DefaultPaint);
}

void GarageManager::SelectDefaultRims() {
  const auto& records = SaveData::Instance.CarsData;
  // Uses the records in memory, so a rim equipped but not yet saved is kept while a previewed one
  // is undone.
  for (size_t i = 0; i < Vehciles.size() && i < records.size(); ++i)
    if (CarCustomization* look = LookOf(Vehciles[i])) look->ChangeRims(records[i].rimNo);
  // Ends the close-up. This is harmless when the rims picker was not open, as the main camera is
  // then simply left on.
  SetActive(MainCam, true);
  SetActive(RimCam, false);
}

// PanelEnable ----------------------------------------------------------------------------------

void PanelEnable::OnEnable() {
  if (type == 1) SetActive(panel, false);
}

void PanelEnable::OnDisable() {
  if (type != 1) return;
  // Comes before the garage check so that the panel returns even when no garage is registered.
  SetActive(panel, true);
  GarageManager* garage = GarageManager::Instance.get();
  if (!garage) return;
  // Runs before the resets and whether or not either flag is set. One object may carry several
  // PanelEnable components, as the pickers do, so this return must stay harmless when repeated.
  garage->BacktoSelectedCar();
  if (paintReset) garage->SelectDefaultCarPaint();
  if (RimReset) garage->SelectDefaultRims();
}

}  // namespace garage
