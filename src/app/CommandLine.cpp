#include "app/CommandLine.h"

#include <charconv>
#include <cmath>

namespace app {
namespace {

template <class T>
bool ParseNumber(const std::string& s, T& out) {
  if (s.empty()) return false;
  if constexpr (std::is_floating_point_v<T>) {
    try {
      size_t used = 0;
      double v = std::stod(s, &used);
      if (used != s.size() || !std::isfinite(v)) return false;
      out = static_cast<T>(v);
      return true;
    } catch (...) {
      return false;
    }
  } else {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
  }
}

}  // namespace

std::string Usage() {
  return "usage: parking [--data-dir DIR] [--scene NAME] [--headless] [--seconds S | --frames N]\n"
         "               [--screenshot FILE] [--seed N] [--window WxH] [--fullscreen]\n"
         "               [--record-input FILE | --replay-input FILE]\n"
         "               [--level starter:N|arcade:N|career:N] [--car N]\n";
}

ParseResult ParseCommandLine(const std::vector<std::string>& args) {
  ParseResult r;
  Options& o = r.options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& out) -> bool {
      if (i + 1 >= args.size()) {
        r.error = a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--fullscreen") {
      o.fullscreen = true;
    } else if (a == "--data-dir") {
      if (!value(v)) return r;
      if (v.empty()) return r.error = "--data-dir needs a directory", r;
      o.dataDir = v;
    } else if (a == "--scene") {
      if (!value(v)) return r;
      if (v.empty()) return r.error = "--scene needs a scene name", r;
      o.scene = v;
    } else if (a == "--seconds") {
      double s = 0;
      if (!value(v)) return r;
      if (!ParseNumber(v, s) || s <= 0) return r.error = "--seconds: \"" + v + "\" is not a positive number", r;
      o.seconds = s;
    } else if (a == "--frames") {
      int n = 0;
      if (!value(v)) return r;
      if (!ParseNumber(v, n) || n <= 0) return r.error = "--frames: \"" + v + "\" is not a positive whole number", r;
      o.frames = n;
    } else if (a == "--screenshot") {
      if (!value(v)) return r;
      if (v.empty()) return r.error = "--screenshot needs a file name", r;
      o.screenshot = v;
    } else if (a == "--record-input" || a == "--replay-input") {
      if (!value(v)) return r;
      if (v.empty()) return r.error = a + " needs a file name", r;
      (a == "--record-input" ? o.recordInput : o.replayInput) = v;
    } else if (a == "--level") {
      if (!value(v)) return r;
      const size_t colon = v.find(':');
      const std::string mode = v.substr(0, colon);
      const int m = mode == "starter" ? 0 : mode == "arcade" ? 1 : mode == "career" ? 2 : -1;
      const int last = m == 2 ? 10 : 20;
      int n = 0;
      if (colon == std::string::npos || m < 0 || !ParseNumber(v.substr(colon + 1), n) || n < 1 || n > last)
        return r.error = "--level: \"" + v + "\" is not starter:N or arcade:N (N 1 to 20) or career:N (N 1 to 10)", r;
      o.levelMode = m;
      o.levelNumber = n;
    } else if (a == "--car") {
      if (!value(v)) return r;
      int n = 0;
      if (!ParseNumber(v, n) || n < 1 || n > 99) return r.error = "--car: \"" + v + "\" is not a car number from 1", r;
      o.carNumber = n;
    } else if (a == "--seed") {
      uint64_t s = 0;
      if (!value(v)) return r;
      if (!ParseNumber(v, s)) return r.error = "--seed: \"" + v + "\" is not a whole number", r;
      o.seed = s;
    } else if (a == "--window") {
      if (!value(v)) return r;
      size_t x = v.find('x');
      int w = 0, h = 0;
      if (x == std::string::npos || !ParseNumber(v.substr(0, x), w) || !ParseNumber(v.substr(x + 1), h) || w < 64 ||
          h < 64 || w > 16384 || h > 16384)
        return r.error = "--window: \"" + v + "\" is not a size like 1280x720", r;
      o.windowWidth = w;
      o.windowHeight = h;
    } else {
      r.error = "unknown option \"" + a + "\"";
      return r;
    }
  }
  if (o.seconds && o.frames) r.error = "--seconds and --frames cannot be used together";
  // Recording over the file being replayed would replace it while it is read.
  auto canonical = [](const std::filesystem::path& p) {
    std::error_code ec;
    std::filesystem::path c = std::filesystem::weakly_canonical(p, ec);
    return ec ? p : c;
  };
  if (o.recordInput && o.replayInput && canonical(*o.recordInput) == canonical(*o.replayInput))
    r.error = "--record-input and --replay-input name the same file";
  return r;
}

}  // namespace app
