/*
 * Turns the words of the command line into one Options record or a one-line error, and builds the
 * help text. ParseCommandLine walks the words once, passes numbers through ParseNumber and quality
 * names through ParseQuality, and stops at the first error. Only when the walk ends without one
 * does it compare options with each other, so the order in which they were typed does not matter
 * there. No state outlives a call.
 */
#include "app/CommandLine.h"

#include <charconv>
#include <cmath>
#include <system_error>
#include <type_traits>

#include "autoplay/Autoplay.h"

namespace app {
namespace {

// Succeeds only if the whole string is one number that fits T, so "12x" and "" are refused. The
// caller checks the range: "-5" is a good int here and is turned down later by a test such as n <=
// 0.
template <class T>
bool ParseNumber(const std::string& s, T& out) {
  if (s.empty()) return false;
  if constexpr (std::is_floating_point_v<T>) {
    try {
      // stod reads as far as it can and reports the length in used: "2s" gives 2 with used 1
      // against a size of 2, so it is refused.
      size_t used = 0;
      double v = std::stod(s, &used);
      // stod also accepts "inf" and "nan". A NaN would slip past a caller's s <= 0 test, since
      // comparing with NaN is false.
      if (used != s.size() || !std::isfinite(v)) return false;
      out = static_cast<T>(v);
      return true;
    } catch (...) {
      // stod throws both for text that is no number and for one out of range; either becomes a
      // plain false.
      return false;
    }
  } else {
    // from_chars skips no spaces and takes no plus sign, and for an unsigned T no minus sign
    // either. A value too big for T sets ec, and one with trailing text leaves p short of the end.
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
  }
}

}  // namespace

// Matches exactly, case included. An unknown name gives nullopt and the caller decides: --quality
// makes it an error, while the settings file's value falls back to auto with a warning.
std::optional<QualityChoice> ParseQuality(const std::string& name) {
  if (name == "auto") return QualityChoice::Auto;
  if (name == "low") return QualityChoice::Low;
  if (name == "medium") return QualityChoice::Medium;
  if (name == "high") return QualityChoice::High;
  return std::nullopt;
}

// The ranges quoted in this text, such as 1 to 20 for --level, are written out separately from the
// checks in ParseCommandLine, so change both together.
std::string Usage(const std::vector<std::string>& scenes) {
  std::string names;
  for (const std::string& s : scenes) names += (names.empty() ? "" : ", ") + s;
  return "usage: parking [options]\n"
         "\n"
         "options:\n"
         "  --scene NAME          the scene to open after the boot scene (" + names + ")\n"
         "  --data-dir DIR        where the save file and preferences live\n"
         "  --headless            no window, no sound device; a fixed 60 Hz clock, as fast as the machine goes\n"
         "  --frames N            quit after N frames\n"
         "  --seconds S           quit after S seconds of the game's clock: wall time in a window,\n"
         "                        60 frames a second with --headless\n"
         "  --screenshot FILE     write the last frame as PNG (needs a window)\n"
         "  --final-frame FILE    with --headless: draw the last frame once, off-screen, as PNG\n"
         "  --seed N              seed the random numbers\n"
         "  --window WxH          window size (default 1280x720)\n"
         "  --fullscreen          full screen\n"
         "  --fps N               frame cap of a window (default 60; 0: none); vsync also applies\n"
         "  --quality LEVEL       low, medium, high or auto (default: the \"quality\" setting, else auto)\n"
         "  --record-input FILE   record every frame's time and input\n"
         "  --replay-input FILE   play a recording back instead of live input\n"
         "  --level MODE:N        play level N of starter or arcade (1 to 20) or career (1 to 10)\n"
         "  --car N               drive garage car N (1-based)\n"
         "  --autopilot           with --level: park it by itself (touches only); prints a JSON report,\n"
         "                        exits 0 when it parked once with hits to spare, else 1\n"
         "  --autoplay [MODES]    play the whole game from the first scene by taps and drives: starter,\n"
         "                        arcade, career or all (the default); a JSON line a step, a summary,\n"
         "                        exits 0 when every level completed once and the screen agreed with\n"
         "                        the save file (docs/autoplay.md)\n"
         "  --autoplay-shots DIR  with --autoplay in a window: a screenshot every 3 s into DIR\n"
         "  --ui-tree FILE        at exit, write the visible interface as JSON (docs/frontend.md)\n"
         "  --safe-area L,T,R,B   simulate a safe-area inset of that many window pixels on the left, top,\n"
         "                        right and bottom (a notch, rounded corners)\n"
         "  --help                this text\n"
         "\n"
         "environment:\n"
         "  PARKING_DATA_DIR      data directory when --data-dir is not given\n"
         "                        (else $XDG_DATA_HOME/parking, else ~/.local/share/parking)\n"
         "  PARKING_ASSETS_DIR    where the game's assets are (default: the source tree's assets/)\n"
         "  SDL_VIDEODRIVER       x11, wayland, or offscreen (draws with no display at all)\n"
         "\n"
         "keys (a window):\n"
         "  Left/Right, A/D       steer (so does a controller's left stick)\n"
         "  Up/W                  hold the gas pedal (controller: right trigger or A)\n"
         "  Down/S, Space         hold the brake pedal (controller: left trigger or B)\n"
         "  R                     reverse switch, D or R (controller: Y)\n"
         "  H                     horn (controller: X)\n"
         "  C                     VIEW, where there is one (controller: right shoulder)\n"
         "  Escape                quit (closes a full-screen ad first)\n"
         "  the keys press the on-screen controls as a finger would: not while they are hidden\n"
         "  or covered (a pause, an ad); the mouse or touch works the wheel, pedals and buttons\n";
}

// Expects the words without the program's name, since args[0] is already read as an option. A
// branch may store a bad value in o after setting error; that does no harm because o is then
// dropped. When an option is repeated, the later value replaces the earlier one.
engine::Result<Options> ParseCommandLine(const std::vector<std::string>& args) {
  Options o;
  std::string error;
  for (size_t i = 0; i < args.size() && error.empty(); ++i) {
    const std::string& a = args[i];
    std::string v;
    // A value that looks like an option is a forgotten value ("--scene --headless").
    auto value = [&]() -> bool {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      // Steps over the value so that the loop's own ++i lands on the next option: in "--frames 10
      // --headless" i goes from 0 to 1 here, then to 2.
      v = args[++i];
      // Only a double dash counts as an option, so "-5" passes and gets the number check's own
      // message. An empty word passes too, which is why the text options test v.empty()
      // themselves.
      if (v.rfind("--", 0) == 0) {
        error = a + " needs a value, not the option \"" + v + "\"";
        return false;
      }
      return true;
    };
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--autopilot") {
      o.autopilot = true;
    } else if (a == "--autoplay") {
      // The modes are optional: a next word that is not an option names them.
      std::string modes = "all";
      // "--autoplay --headless" keeps "all" and leaves --headless for the next turn, while
      // "--autoplay starter" consumes both words.
      if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) modes = args[++i];
      std::optional<std::vector<int>> parsed = autoplay::ParseModes(modes);
      if (!parsed) error = "--autoplay: \"" + modes + "\" is not starter, arcade, career or all";
      o.autoplay = parsed.value_or(std::vector<int>{});
    } else if (a == "--autoplay-shots") {
      // This break, like the ones after the other value() calls, leaves the for loop with error
      // already set, and the check after the loop reports it.
      if (!value()) break;
      if (v.empty()) error = "--autoplay-shots needs a directory";
      o.autoplayShots = v;
    } else if (a == "--fullscreen") {
      o.fullscreen = true;
    } else if (a == "--data-dir") {
      if (!value()) break;
      if (v.empty()) error = "--data-dir needs a directory";
      o.dataDir = v;
    } else if (a == "--scene") {
      if (!value()) break;
      if (v.empty()) error = "--scene needs a scene name";
      o.scene = v;
    } else if (a == "--seconds") {
      double s = 0;
      if (!value()) break;
      if (!ParseNumber(v, s) || s <= 0) error = "--seconds: \"" + v + "\" is not a positive number";
      o.seconds = s;
    } else if (a == "--frames") {
      int n = 0;
      if (!value()) break;
      if (!ParseNumber(v, n) || n <= 0) error = "--frames: \"" + v + "\" is not a positive whole number";
      o.frames = n;
    } else if (a == "--fps") {
      int n = 0;
      if (!value()) break;
      // Zero is allowed and means no cap: App::Start turns it into an interval of 0, for which
      // FramePacer::Wait returns at once.
      if (!ParseNumber(v, n) || n < 0 || n > 1000) error = "--fps: \"" + v + "\" is not a whole number from 0 to 1000";
      o.fps = n;
    } else if (a == "--quality") {
      if (!value()) break;
      o.quality = ParseQuality(v);
      if (!o.quality) error = "--quality: \"" + v + "\" is not low, medium, high or auto";
    } else if (a == "--screenshot") {
      if (!value()) break;
      if (v.empty()) error = "--screenshot needs a file name";
      o.screenshot = v;
    } else if (a == "--final-frame") {
      if (!value()) break;
      if (v.empty()) error = "--final-frame needs a file name";
      o.finalFrame = v;
    } else if (a == "--record-input" || a == "--replay-input") {
      if (!value()) break;
      if (v.empty()) error = a + " needs a file name";
      (a == "--record-input" ? o.recordInput : o.replayInput) = v;
    } else if (a == "--level") {
      if (!value()) break;
      const size_t colon = v.find(':');
      const std::string mode = v.substr(0, colon);
      // These numbers are the mode indices that ApplyLevelOptions uses to choose the unlock
      // counter, so they must stay in step with it. "career:10" gives m 2, last 10 and n 10 and
      // passes; "career:11" fails on n > last.
      const int m = mode == "starter" ? 0 : mode == "arcade" ? 1 : mode == "career" ? 2 : -1;
      const int last = m == 2 ? 10 : 20;
      int n = 0;
      // The colon test comes first because npos + 1 wraps round to 0, which would parse the whole
      // word as the number.
      if (colon == std::string::npos || m < 0 || !ParseNumber(v.substr(colon + 1), n) || n < 1 || n > last)
        error = "--level: \"" + v + "\" is not starter:N or arcade:N (N 1 to 20) or career:N (N 1 to 10)";
      o.levelMode = m;
      // Kept 1-based as typed; ApplyLevelOptions subtracts one when it writes CurrentLevel to the
      // save record.
      o.levelNumber = n;
    } else if (a == "--car") {
      if (!value()) break;
      int n = 0;
      // Checks the range only. Whether the car exists is found out in ApplyLevelOptions, which
      // fails the start when its template is not there.
      if (!ParseNumber(v, n) || n < 1 || n > 99) error = "--car: \"" + v + "\" is not a car number from 1";
      o.carNumber = n;
    } else if (a == "--ui-tree") {
      if (!value()) break;
      if (v.empty()) error = "--ui-tree needs a file name";
      o.uiTree = v;
    } else if (a == "--safe-area") {
      if (!value()) break;
      std::array<int, 4> inset{};
      size_t at = 0;
      bool ok = true;
      for (int k = 0; k < 4 && ok; ++k) {
        // The first three numbers end at a comma and the fourth at the end of the text. With too
        // few commas find gives npos and the next line stops before using it; with too many, the
        // fourth piece is something like "40,5", which ParseNumber refuses.
        const size_t comma = k < 3 ? v.find(',', at) : v.size();
        ok = comma != std::string::npos && ParseNumber(v.substr(at, comma - at), inset[k]) && inset[k] >= 0 &&
             inset[k] <= 4096;
        // For "90,0,90,40", 10 characters long, at goes 3, 5, 8 and then 11, the size plus one
        // that the test after the loop expects.
        at = comma + 1;
      }
      if (!ok || at != v.size() + 1) error = "--safe-area: \"" + v + "\" is not four insets like 90,0,90,40";
      o.safeArea = inset;
    } else if (a == "--seed") {
      uint64_t s = 0;
      if (!value()) break;
      // Zero is a valid seed, because App::Start asks whether a seed was given and not what its
      // value is.
      if (!ParseNumber(v, s)) error = "--seed: \"" + v + "\" is not a whole number";
      o.seed = s;
    } else if (a == "--window") {
      if (!value()) break;
      size_t x = v.find('x');
      int w = 0, h = 0;
      // Splits at the first x, so "1280x720x2" leaves "720x2" for the height and is refused.
      if (x == std::string::npos || !ParseNumber(v.substr(0, x), w) || !ParseNumber(v.substr(x + 1), h) || w < 64 ||
          h < 64 || w > 16384 || h > 16384)
        error = "--window: \"" + v + "\" is not a size like 1280x720";
      o.windowWidth = w;
      o.windowHeight = h;
    } else {
      // Stray words end up here as well, since no option takes more than one value.
      error = "unknown option \"" + a + "\"";
    }
  }
  if (!error.empty()) return engine::Fail(error);
  // App::Start reads *options.levelMode for the autopilot without testing it, so this check must
  // stay ahead of it.
  if (o.autopilot && !o.levelMode) return engine::Fail("--autopilot needs --level MODE:N");
  if (o.autopilot && o.replayInput) return engine::Fail("--autopilot and --replay-input both want to drive");
  if (o.autoplay && (o.autopilot || o.replayInput || o.levelMode || !o.scene.empty()))
    return engine::Fail("--autoplay starts at the first scene and drives itself: not with --autopilot, --replay-input, "
                        "--level or --scene");
  if (o.autoplayShots && !o.autoplay) return engine::Fail("--autoplay-shots needs --autoplay");
  if (o.autoplayShots && o.headless) return engine::Fail("--autoplay-shots needs a window; --headless draws nothing");
  if (o.seconds && o.frames) return engine::Fail("--seconds and --frames cannot be used together");
  // A headless run draws nothing, so it would only find out at the end that it has no picture.
  if (o.headless && o.screenshot) return engine::Fail("--screenshot needs a window; --headless draws nothing");
  if (o.finalFrame && !o.headless) return engine::Fail("--final-frame is for --headless runs; a window takes --screenshot");
  // Recording over the file being replayed would replace it while it is read.
  auto canonical = [](const std::filesystem::path& p) {
    std::error_code ec;
    // The weak form also works for a recording that does not exist yet: it resolves the part of
    // the path that does. Different spellings such as "a.rec" and "./a.rec" thus compare equal. If
    // resolving fails, the path is compared as typed.
    std::filesystem::path c = std::filesystem::weakly_canonical(p, ec);
    return ec ? p : c;
  };
  if (o.recordInput && o.replayInput && canonical(*o.recordInput) == canonical(*o.replayInput))
    return engine::Fail("--record-input and --replay-input name the same file");
  return o;
}

}  // namespace app
