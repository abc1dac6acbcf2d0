// Splash and loading screens, and the minimal menu that loads a scene behind a loading object.
#include "frontend/Frontend.h"

namespace frontend {

// Dividing by 0.9 makes the bar full once the operation reports 0.9: 0.45 draws as 0.5, and
// anything from 0.9 up is clamped to 1.
float BarProgress(float operationProgress) { return engine::Mathf::Clamp01(operationProgress / 0.9f); }

void SplashScreen::Start() { StartCoroutine(Wait()); }

engine::Routine SplashScreen::Wait() {
  co_await engine::WaitForSeconds{0.35f};
  engine::SceneManager::LoadScene(kLoadingIndex);
}

void SplashScreenManager::Start() { StartCoroutine(Wait()); }

engine::Routine SplashScreenManager::Wait() {
  co_await engine::WaitForSeconds{waitDuration};
  engine::SceneManager::LoadScene(kMainMenuScene);
}

void Loading::Start() { StartCoroutine(WaitAndPrint()); }

engine::Routine Loading::WaitAndPrint() {
  std::shared_ptr<engine::AsyncOperation> op = engine::SceneManager::LoadSceneAsync(kMainMenuIndex);
  // Without an operation there is nothing to follow, so the routine ends and the bar keeps its
  // value.
  if (!op) co_return;
  // The bar shows from the first frame, before the load has moved.
  while (!op->isDone) {
    progress = BarProgress(op->progress);
    if (slider) slider->SetFillAmount(progress);
    engine::Log::Infof("{}", progress);
    // Gives the frame back to the engine; without it the loop would spin inside one frame and the
    // bar could not be redrawn.
    co_await engine::NextFrame{};
  }
}

void LoadingScreenManager::Start() { StartCoroutine(LoadNextLevel()); }

engine::Routine LoadingScreenManager::LoadNextLevel() {
  std::shared_ptr<engine::AsyncOperation> op = engine::SceneManager::LoadSceneAsync(NextScene);
  if (!op) co_return;
  // Tested before drawing, so once the load is done the bar keeps the value of the previous pass.
  while (!op->isDone) {
    progress = BarProgress(op->progress);
    if (LoadingBarFiller) LoadingBarFiller->SetFillAmount(progress);
    co_await engine::NextFrame{};
  }
}

MainMenu::MainMenu() {
  DefineOperation("Exit", [this] { Exit(); });
}

void MainMenu::LoadLevel(const std::string& name) {
  // Loading is the member object here, not the component class above; it is shown before the load
  // is requested.
  if (Loading) Loading->SetActive(true);
  engine::SceneManager::LoadScene(name);
}

void MainMenu::Exit() { engine::Application::Quit(); }

}  // namespace frontend
