// The level clock, the star pop-up, the tutorial's rating button and its end volume, and the
// store-page links they share with the menu.
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "levelplay/LevelPlay.h"

namespace levelplay {

// Links ------------------------------------------------------------------------------------------

std::string PercentEncode(const std::string& value) {
  // Letters, digits and - . _ ~ pass unchanged; any other byte becomes % and two hex digits, so "a
  // b" gives "a%20b".
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // Read as unsigned: a byte above 127 held in a signed char would be negative, which isalnum does
  // not accept and which would index before the hex table.
  for (unsigned char c : value) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string StorePageAddress(const std::string& storePage, const std::string& bundleId) {
  // With either part missing the result is empty, so no half-built link leaves here.
  if (storePage.empty() || bundleId.empty()) return "";
  // Only the id is encoded. The page address goes in as it is and must not carry a query of its
  // own yet.
  return storePage + "?id=" + PercentEncode(bundleId);
}

// True means the address was handed to the platform, not that a page appeared; the second argument
// only names the link in the log.
bool OpenAddress(const std::string& url, const char* what) {
  if (!engine::Application::IsOpenableUrl(url)) {
    engine::Log::Warningf("{}: \"{}\" is not an http or https address; not opened", what, url);
    return false;
  }
  engine::Application::OpenURL(url);
  return true;
}

// Timer ------------------------------------------------------------------------------------------

std::string FormatClock(double seconds) {
  // Negative times read as zero. For 75.25 seconds the text is "01 : 15 : 25"; minutes do not roll
  // over into hours, so 3600 seconds give "60 : 00 : 00".
  const double t = std::max(0.0, seconds);
  const auto minutes = static_cast<int64_t>(std::floor(t / 60.0));
  const auto secs = static_cast<int>(std::floor(std::fmod(t, 60.0)));
  // The hundredths from the whole time, as the clock always read them.
  const auto hundredths = static_cast<int>(std::floor(std::fmod(t * 100.0, 100.0)));
  return fmt::format("{:02d} : {:02d} : {:02d}", minutes, secs, hundredths);
}

void Timer::Start() { starttime = world().time().time; }

void Timer::Update() {
  // Measured from the start time and not summed frame by frame, so rounding errors do not build
  // up.
  timecount = world().time().time - starttime;
  // The three fields split the same time that the label shows, with the same sums as FormatClock
  // but without its floor at zero.
  minutes = static_cast<int>(std::floor(timecount / 60.0));
  seconds = static_cast<int>(std::floor(std::fmod(timecount, 60.0)));
  fraction = static_cast<int>(std::floor(std::fmod(timecount * 100.0, 100.0)));
  if (timerLabel) timerLabel->text = FormatClock(timecount);
}

// PopUpPanels ------------------------------------------------------------------------------------

engine::Ref<PopUpPanels> PopUpPanels::Instance;

PopUpPanels::PopUpPanels() {
  DefineOperation("Open", [this] { Open(); });
  DefineOperation("Close", [this] { Close(); });
}

void PopUpPanels::Start() {
  if (Instance && Instance.get() != this) {
    // The pop-up of an earlier load stays; this copy goes at once.
    engine::DestroyImmediate(gameObject());
    return;
  }
  Instance = this;
  // Outlives scene changes, which is why a later scene's copy can meet it in the check above.
  engine::DontDestroyOnLoad(gameObject());
}

void PopUpPanels::OnDestroy() {
  // A copy removed by Start also comes through here and must not clear the survivor's reference.
  if (Instance.get() == this) Instance = {};
}

void PopUpPanels::SelectStars(int i) {
  // A negative rating cast to size_t would turn into a huge count and fill every star.
  if (i <= 0) return;
  // A rating past the last star fills them all rather than reading past the list.
  const size_t n = std::min(static_cast<size_t>(i), Stars.size());
  for (size_t k = 0; k < n; ++k)
    if (Stars[k])
      if (auto* image = Stars[k]->GetComponent<engine::Image>()) image->sprite = FilledStars;
  // The rating counts from 1. With five stars, 4 fills the first four and opens the store page,
  // while 3 only fills stars.
  if (i > 3) OpenAddress(StorePageAddress(StorePage, BundleId), "The store page");
}

void PopUpPanels::Open() {
  if (RateUSPanel) RateUSPanel->SetActive(true);
}

void PopUpPanels::Close() {
  if (RateUSPanel) RateUSPanel->SetActive(false);
}

// Tutorails --------------------------------------------------------------------------------------

Tutorails::Tutorails() { DefineOperation("RateUsBtn", [this] { RateUsBtn(); }); }

void Tutorails::RateUsBtn() {
  OpenAddress(StorePageAddress(StorePage, BundleId), "The store page");
  // Stored after the attempt, whatever OpenAddress returned.
  engine::PlayerPrefs::SetInt("Rateus", 1);
}

// TutorailsEnd -----------------------------------------------------------------------------------

engine::Ref<TutorailsEnd> TutorailsEnd::instance;

TutorailsEnd::TutorailsEnd() { DefineOperation("tutorailEndB", [this] { tutorailEndB(); }); }

void TutorailsEnd::Start() {
  if (!instance) instance = this;
}

void TutorailsEnd::OnDestroy() {
  // Start only registers into an empty reference, so it is cleared here for the next scene's
  // volume.
  if (instance.get() == this) instance = {};
}

void TutorailsEnd::OnTriggerEnter(engine::Collider& other) {
  // Only the car ends the tutorial: a cone pushed into the spot does not.
  if (!other.gameObject() || !other.gameObject()->CompareTag("Player")) return;
  Parking = true;
  if (driving::Getter* g = driving::Getter::instance.get())
    if (g->ParkBtn) g->ParkBtn->SetActive(true);
}

// Does not test Parking, so the caller decides when the end is due. Missing panels, sound or
// material are skipped one by one, and the finished flag is stored in any case.
void TutorailsEnd::tutorailEndB() {
  driving::Getter* g = driving::Getter::instance.get();
  if (g && g->PauseBtn) g->PauseBtn->SetActive(false);
  if (auto* renderer = gameObject()->GetComponent<engine::MeshRenderer>(); renderer && Parked)
    renderer->SetMaterial(Parked);
  if (g && g->PassPanel) g->PassPanel->SetActive(true);
  if (g && g->Sound) {
    // The clip goes in before Play, or the source would play whatever it held before.
    g->Sound->SetClip(g->LevelPassed);
    g->Sound->Play();
  }
  engine::PlayerPrefs::SetInt("Levelt", 1);
}

}  // namespace levelplay
