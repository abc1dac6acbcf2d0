#include <cstdio>

#include "app/App.h"
#include "app/CommandLine.h"
#include "scenes/Scenes.h"

#ifdef __EMSCRIPTEN__
#include "app/WebLoop.h"
#endif

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  engine::Result<app::Options> parsed = app::ParseCommandLine(args);
  if (!parsed) {
    std::fprintf(stderr, "parking: %s (see --help)\n", parsed.error().c_str());
    return 2;
  }
  if (parsed->help) {
    std::fputs(app::Usage(scenes::SceneNames()).c_str(), stdout);
    return 0;
  }
#ifdef __EMSCRIPTEN__
  // In a page the browser calls the frames after main has returned: the app lives on the heap
  // for as long as the page does.
  engine::Result<std::unique_ptr<app::App>> started = app::App::Start(*parsed);
  if (!started) {
    std::fprintf(stderr, "parking: %s\n", started.error().c_str());
    return 2;
  }
  app::RunFramesInBrowser([app = started.value().release()] { return app->Frame(); });
#else
  return app::Run(*parsed);
#endif
}
