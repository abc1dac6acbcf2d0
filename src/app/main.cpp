#include <cstdio>

#include "app/App.h"
#include "app/CommandLine.h"
#include "scenes/Scenes.h"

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
  return app::Run(*parsed);
}
