#pragma once
/// The screen fade: one fader with a queue of steps (cover the screen over s seconds, load a
/// scene by name, uncover it over s seconds), run in real time so it also works while the time
/// scale is 0. The fader lives on its own object, kept across the scene loads it performs, and
/// blocks the UI's input while the screen is (being) covered. It draws as a full-screen image
/// on a canvas above every other (sort order 1000), its colour's alpha being the cover.
///
///   fade::Fader::Main().FadeIn(0.25f).LoadScene("CarrerMode").FadeOut(0.5f);
#include <deque>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/engine/ui/Ui.h"

namespace fade {

class Fader : public engine::Component {
 public:
  /// The one fader; made on first use.
  static Fader& Main();
  /// The live fader, empty before Main() was first called.
  static engine::Ref<Fader> Instance;

  /// Queues covering the screen, from its current cover to full, over `seconds` of real time.
  Fader& FadeIn(float seconds);
  /// Queues loading a scene by name; it runs once the steps before it are done.
  Fader& LoadScene(std::string sceneName);
  /// Queues uncovering the screen over `seconds` of real time.
  Fader& FadeOut(float seconds);

  /// The overlay's colour; its alpha is scaled by the cover.
  engine::Vector4 color{0, 0, 0, 1};
  /// Canvas order of the overlay: above the game's UI, below full-screen ads.
  static constexpr int kSortOrder = 1000;

  /// How much the overlay covers the screen: 0 clear, 1 fully covered.
  float alpha() const { return alpha_; }
  /// True while steps are queued or running.
  bool busy() const { return !steps_.empty(); }

  void Awake() override;
  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  struct Step {
    enum class Kind { FadeIn, LoadScene, FadeOut } kind;
    float seconds = 0.0f;
    std::string scene;
  };
  /// Advances the queue by `dt` real seconds; returns when a step needs another frame.
  void Advance(float dt);
  void UpdateBlocker();
  void ShowCover();

  std::deque<Step> steps_;
  engine::Ref<engine::Image> overlay_;
  float alpha_ = 0.0f;
  int loadFrame_ = -1;  // the frame a scene load was asked in; the next step waits for the switch
};

}  // namespace fade
