/*
 * Captures a run's clock times and input events in a text file of one JSON object per line, a
 * header and then one line per frame, and plays such a file back. Both directions work by
 * replacing the clock and input in Backends with wrappers that share ownership of one recorder or
 * replay. The clock must be read once per frame and before input is polled: a poll writes the line
 * for the pending time, and in playback the clock read selects the frame whose events the next
 * poll delivers. A recording sits under a temporary name until Close succeeds, and Parse checks a
 * whole file before any of it plays.
 */
#include "platform/engine/input/InputRecording.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>


#include "platform/engine/core/Files.h"
#include "platform/engine/core/Json.h"
#include "platform/engine/core/Log.h"

namespace engine {
namespace {

using T = InputEvent::Type;
using json = Json;
using Written = Json;  // members in the documented order

// Open writes both values into the header and Parse demands an exact match, so raising the version
// makes existing recordings unreadable. Parse's error messages spell these values out by hand and
// have to change with them.
constexpr const char* kFormat = "parking-input";
constexpr int kVersion = 1;

// Indexed by the numeric value of InputEvent::Type, so the order must follow the enum. The strings
// are stored in recordings; renaming one makes Parse refuse files that hold the old name.
constexpr std::array<const char*, 17> kTypeNames = {
    "KeyDown", "KeyUp", "MouseMove", "MouseButtonDown", "MouseButtonUp", "MouseWheel",
    "TouchDown", "TouchMove", "TouchUp", "TouchCancel",
    "ControllerAxisMotion", "ControllerButtonDown", "ControllerButtonUp",
    "Quit", "Background", "Foreground", "Resize"};
// Counts from the last enumerator, so Resize has to stay last; a type added after it would go
// unnoticed here.
static_assert(kTypeNames.size() == static_cast<size_t>(T::Resize) + 1);

// Indexed by ControllerAxis, in enum order; the same goes for the button table and
// ControllerButton.
constexpr std::array<const char*, 6> kAxisNames = {"LeftX", "LeftY", "RightX", "RightY", "LeftTrigger", "RightTrigger"};
static_assert(kAxisNames.size() == static_cast<size_t>(ControllerAxis::Count));
constexpr std::array<const char*, 15> kButtonNames = {
    "A", "B", "X", "Y", "Back", "Guide", "Start", "LeftStick", "RightStick", "LeftShoulder", "RightShoulder",
    "DpadUp", "DpadDown", "DpadLeft", "DpadRight"};
static_assert(kButtonNames.size() == static_cast<size_t>(ControllerButton::Count));

// Built on the first call and kept for the rest of the run, which is why KeyCodeName can hand out
// pointers into it. A key code that gets no name here would keep an empty string.
const std::array<std::string, static_cast<size_t>(KeyCode::Count)>& KeyNames() {
  static const auto names = [] {
    std::array<std::string, static_cast<size_t>(KeyCode::Count)> n;
    auto at = [&](KeyCode k) -> std::string& { return n[static_cast<size_t>(k)]; };
    at(KeyCode::None) = "None";
    // These three loops need A to Z, Alpha0 to Alpha9 and F1 to F12 to be consecutive in KeyCode.
    // For the function keys the name is one ahead of the offset: i = 11 gives "F12".
    for (int i = 0; i < 26; ++i) n[static_cast<size_t>(KeyCode::A) + static_cast<size_t>(i)] = std::string(1, static_cast<char>('A' + i));
    for (int i = 0; i < 10; ++i) n[static_cast<size_t>(KeyCode::Alpha0) + static_cast<size_t>(i)] = fmt::format("Alpha{}", i);
    for (int i = 0; i < 12; ++i) n[static_cast<size_t>(KeyCode::F1) + static_cast<size_t>(i)] = fmt::format("F{}", i + 1);
    const std::pair<KeyCode, const char*> rest[] = {
        {KeyCode::Space, "Space"}, {KeyCode::Return, "Return"}, {KeyCode::Escape, "Escape"},
        {KeyCode::Backspace, "Backspace"}, {KeyCode::Tab, "Tab"}, {KeyCode::LeftShift, "LeftShift"},
        {KeyCode::RightShift, "RightShift"}, {KeyCode::LeftControl, "LeftControl"},
        {KeyCode::RightControl, "RightControl"}, {KeyCode::LeftAlt, "LeftAlt"}, {KeyCode::RightAlt, "RightAlt"},
        {KeyCode::UpArrow, "UpArrow"}, {KeyCode::DownArrow, "DownArrow"}, {KeyCode::LeftArrow, "LeftArrow"},
        {KeyCode::RightArrow, "RightArrow"}};
    for (auto [k, name] : rest) at(k) = name;
    return n;
  }();
  return names;
}

bool IsKey(T t) { return t == T::KeyDown || t == T::KeyUp; }
bool IsButton(T t) { return t == T::ControllerButtonDown || t == T::ControllerButtonUp; }

// Keys, axes and buttons are stored by name, so a recording does not depend on their enum values;
// the other event types keep their code as a number.
Json EncodeCode(const InputEvent& e) {
  if (IsKey(e.type)) return KeyCodeName(static_cast<KeyCode>(e.code));
  if (e.type == T::ControllerAxisMotion && e.code >= 0 && e.code < static_cast<int>(kAxisNames.size()))
    return kAxisNames[static_cast<size_t>(e.code)];
  if (IsButton(e.type) && e.code >= 0 && e.code < static_cast<int>(kButtonNames.size()))
    return kButtonNames[static_cast<size_t>(e.code)];
  return e.code;
}

// Returns the position, which callers cast straight to the enum ("MouseMove" gives 2), or -1 for
// an unknown name, which Parse turns into an error.
template <size_t N>
int IndexOf(const std::array<const char*, N>& names, std::string_view s) {
  for (size_t i = 0; i < N; ++i)
    if (s == names[i]) return static_cast<int>(i);
  return -1;
}

// Starts at 1, so the name in slot 0 is not accepted as the code of a key event.
int KeyIndex(std::string_view s) {
  const auto& names = KeyNames();
  for (size_t i = 1; i < names.size(); ++i)
    if (s == names[i]) return static_cast<int>(i);
  return -1;
}

// Clock and input that write through the recorder.
class RecordingClock final : public Clock {
 public:
  RecordingClock(std::unique_ptr<Clock> inner, std::shared_ptr<InputRecorder> r) : inner_(std::move(inner)), r_(std::move(r)) {}
  double FrameTime() override {
    double t = inner_->FrameTime();
    r_->OnFrameTime(t);
    return t;
  }

 private:
  std::unique_ptr<Clock> inner_;
  std::shared_ptr<InputRecorder> r_;
};

class RecordingInput final : public InputBackend {
 public:
  RecordingInput(std::unique_ptr<InputBackend> inner, std::shared_ptr<InputRecorder> r)
      : inner_(std::move(inner)), r_(std::move(r)) {}
  // `out` may already hold events, and only those the inner backend appends are recorded: with 2
  // present and 3 added, the recorder gets 3 starting at index 2. An empty poll is reported too,
  // since the recorder needs it to write that frame's line.
  void Poll(std::vector<InputEvent>& out) override {
    size_t before = out.size();
    inner_->Poll(out);
    r_->OnEvents(out.data() + before, out.size() - before);
  }

 private:
  std::unique_ptr<InputBackend> inner_;
  std::shared_ptr<InputRecorder> r_;
};

// Each read moves the replay on by one frame, so a second read within a frame would skip that
// frame's events.
class ReplayClock final : public Clock {
 public:
  explicit ReplayClock(std::shared_ptr<InputReplay> r) : r_(std::move(r)) {}
  double FrameTime() override { return r_->NextFrameTime(); }

 private:
  std::shared_ptr<InputReplay> r_;
};

// Plays recorded events while still polling the live backend, if there is one, so that the user
// can close the window during a replay. Live events other than Quit are dropped, as they would
// make the run differ from the recording.
class ReplayInput final : public InputBackend {
 public:
  ReplayInput(std::shared_ptr<InputReplay> r, std::unique_ptr<InputBackend> live) : r_(std::move(r)), live_(std::move(live)) {}
  void Poll(std::vector<InputEvent>& out) override {
    if (live_) {
      // Poll appends, so without the clear an old Quit would be delivered again.
      scratch_.clear();
      live_->Poll(scratch_);
      for (const InputEvent& e : scratch_)
        if (e.type == T::Quit) out.push_back(e);
    }
    // Null before the first clock read and after the last recorded frame; nothing is added then.
    if (const std::vector<InputEvent>* events = r_->CurrentEvents()) out.insert(out.end(), events->begin(), events->end());
  }

 private:
  std::shared_ptr<InputReplay> r_;
  std::unique_ptr<InputBackend> live_;
  std::vector<InputEvent> scratch_;
};

}  // namespace

const char* InputEventTypeName(InputEvent::Type type) {
  size_t i = static_cast<size_t>(type);
  return i < kTypeNames.size() ? kTypeNames[i] : "?";
}

const char* KeyCodeName(KeyCode key) {
  size_t i = static_cast<size_t>(key);
  return i < KeyNames().size() ? KeyNames()[i].c_str() : "None";
}

// Recorder ------------------------------------------------------------------------------------

std::shared_ptr<InputRecorder> InputRecorder::Open(const std::filesystem::path& file, const RecordingHeader& header,
                                                   std::string* error) {
  // Attach calls shared_from_this, which needs the recorder to be owned by a shared_ptr from the
  // start.
  std::shared_ptr<InputRecorder> r(new InputRecorder());
  r->file_ = file;
  // Frames go to a sibling file, "run.txt.partial" for "run.txt", so the final name does not
  // appear until Close has finished the recording.
  r->partial_ = file;
  r->partial_ += ".partial";
  r->out_ = std::fopen(r->partial_.c_str(), "wb");
  if (!r->out_) {
    if (error) *error = "cannot write " + r->partial_.string() + ": " + std::strerror(errno);
    return nullptr;
  }
  Written h = {{"format", kFormat}, {"version", kVersion}, {"seed", header.seed}, {"scene", header.scene}};
  std::string line = h.dump() + "\n";
  std::fwrite(line.data(), 1, line.size(), r->out_);
  return r;
}

// Finishes the file when the last owner, such as a backend wrapper, lets go; after an explicit
// Close this does nothing more.
InputRecorder::~InputRecorder() { Close(); }

// The wrappers forward to their inner backend without a null check, so absent ones are filled in
// first.
void InputRecorder::Attach(Backends& b) {
  if (!b.clock) b.clock = std::make_unique<FixedStepClock>();
  if (!b.input) b.input = std::make_unique<NullInput>();
  b.clock = std::make_unique<RecordingClock>(std::move(b.clock), shared_from_this());
  b.input = std::make_unique<RecordingInput>(std::move(b.input), shared_from_this());
}

// Writes one line per poll, for example {"t":1.5,"e":[["KeyDown","Space"]]}. A frame without
// events still gets its "t", because playback needs every clock step. Calls after Close are
// ignored.
void InputRecorder::OnEvents(const InputEvent* events, size_t count) {
  if (!out_) return;
  Written frame = {{"t", pendingTime_}};
  if (count) {
    Written list = Written::array();
    for (size_t i = 0; i < count; ++i) {
      const InputEvent& e = events[i];
      Written item = {InputEventTypeName(e.type), EncodeCode(e)};
      // The position is left out when both parts are zero and otherwise written as a pair, giving
      // the 2 or 4 entries that Parse accepts.
      if (e.x != 0.0f || e.y != 0.0f) {
        item.push_back(e.x);
        item.push_back(e.y);
      }
      list.push_back(std::move(item));
    }
    frame["e"] = std::move(list);
  }
  std::string line = frame.dump() + "\n";
  if (std::fwrite(line.data(), 1, line.size(), out_) != line.size()) failed_ = true;
  // A crash still leaves whole seconds of frames in the partial file.
  if (++frames_ % 60 == 0) std::fflush(out_);
}

// Can be called repeatedly: once the file is closed, later calls just return the first outcome.
// The file moves to its final name only if every frame write, the flush and the close succeeded.
bool InputRecorder::Close() {
  if (!out_) return !failed_;
  bool ok = std::fflush(out_) == 0 && !failed_;
  // fclose stands first in the condition so that it runs even when an earlier step has failed.
  ok = std::fclose(out_) == 0 && ok;
  out_ = nullptr;
  if (ok) ok = Files::Move(partial_, file_).ok();
  if (!ok) {
    failed_ = true;
    Log::Warningf("The input recording {} could not be finished; its frames are in {}", file_.string(), partial_.string());
  }
  return ok;
}

// Replay --------------------------------------------------------------------------------------

std::shared_ptr<InputReplay> InputReplay::Load(const std::filesystem::path& file, std::string* error) {
  Result<std::string> text = Files::ReadAll(file, size_t{1} << 30);
  if (!text) {
    if (error) *error = "cannot read the input recording " + text.error();
    return nullptr;
  }
  return Parse(*text, file.string(), error);
}

// The first non-empty line must be the header and each later one a frame. Any error discards the
// whole replay and reports name, line number and cause; a cut last line is the one exception.
std::shared_ptr<InputReplay> InputReplay::Parse(const std::string& text, const std::string& name, std::string* error) {
  std::shared_ptr<InputReplay> r(new InputReplay());
  size_t lineNo = 0, pos = 0;
  auto fail = [&](const std::string& what) -> std::shared_ptr<InputReplay> {
    if (error) *error = name + ":" + std::to_string(lineNo) + ": " + what;
    return nullptr;
  };
  bool haveHeader = false;
  double lastTime = -1e300;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    // A missing final newline is no error in itself: if the last line parses, it is treated like
    // the others.
    bool unterminated = end == std::string::npos;
    std::string_view line(text.data() + pos, (unterminated ? text.size() : end) - pos);
    pos = unterminated ? text.size() : end + 1;
    ++lineNo;
    // Blank lines are skipped after being counted, so reported line numbers match a text editor's.
    if (line.empty()) continue;
    // A frame line is a flat object with one list of small lists; a deeper one is not ours.
    Result<Json> parsed = ParseJson(line, "", JsonLimits{line.size(), 8});
    if (!parsed || !parsed->is_object()) {
      // A run that crashed mid-write leaves a cut last line; everything before it still plays.
      if (unterminated && haveHeader) {
        Log::Warningf("{}:{}: the last line is cut off; replaying the {} whole frames before it", name, lineNo,
                      r->frames_.size());
        break;
      }
      return fail(parsed ? "expected one JSON object per line" : "expected one JSON object per line (" + parsed.error() + ")");
    }
    const Json& j = *parsed;
    if (!haveHeader) {
      // value() would throw on a "format" that is not a string (found by fuzz/input_recording_fuzz).
      if (!j.contains("format") || !j["format"].is_string() || j["format"].get<std::string>() != kFormat)
        return fail("expected \"format\": \"parking-input\" (not an input recording)");
      if (!j.contains("version") || !j["version"].is_number_integer() || j["version"].get<int>() != kVersion)
        return fail("expected \"version\": 1");
      // The unsigned test refuses a negative or fractional seed, such as -7 or 7.5, before it is
      // converted to uint64_t.
      if (!j.contains("seed") || !j["seed"].is_number_unsigned()) return fail("expected \"seed\" as a whole number");
      if (!j.contains("scene") || !j["scene"].is_string()) return fail("expected \"scene\" as a string");
      r->header_.seed = j["seed"].get<uint64_t>();
      r->header_.scene = j["scene"].get<std::string>();
      haveHeader = true;
      continue;
    }
    if (!j.contains("t") || !j["t"].is_number()) return fail("expected \"t\", the frame's clock time in seconds");
    Frame f;
    f.time = j["t"].get<double>();
    // Equal times are allowed, so 1.0, 1.0, 1.2 passes and 1.0, 0.9 does not. The finite test is
    // needed because NaN would pass the comparison.
    if (!std::isfinite(f.time) || f.time < lastTime) return fail("expected \"t\" not below the previous frame's");
    lastTime = f.time;
    if (j.contains("e")) {
      if (!j["e"].is_array()) return fail("expected \"e\" as a list of events");
      for (size_t i = 0; i < j["e"].size(); ++i) {
        const json& item = j["e"][i];
        std::string at = "event " + std::to_string(i) + ": ";
        if (!item.is_array() || (item.size() != 2 && item.size() != 4) || !item[0].is_string())
          return fail(at + "expected [type, code] or [type, code, x, y]");
        int type = IndexOf(kTypeNames, item[0].get<std::string>());
        if (type < 0) return fail(at + "unknown event type \"" + item[0].get<std::string>() + "\"");
        InputEvent e;
        e.type = static_cast<T>(type);
        if (item[1].is_string()) {
          std::string code = item[1].get<std::string>();
          // The event type picks the table: "A" is a key for KeyDown but a controller button for
          // ControllerButtonDown. Types without a table get -1, so a named code is refused for
          // them.
          int c = IsKey(e.type) ? KeyIndex(code)
                  : e.type == T::ControllerAxisMotion ? IndexOf(kAxisNames, code)
                  : IsButton(e.type)                  ? IndexOf(kButtonNames, code)
                                                      : -1;
          if (c < 0) return fail(at + "unknown code \"" + code + "\" for " + item[0].get<std::string>());
          e.code = c;
        } else if (item[1].is_number_integer() && !IsKey(e.type) && !IsButton(e.type) && e.type != T::ControllerAxisMotion) {
          e.code = item[1].get<int>();
        } else {
          return fail(at + "expected a name or a whole number as the code");
        }
        // With only two entries, x and y keep the values a new InputEvent starts with.
        if (item.size() == 4) {
          if (!item[2].is_number() || !item[3].is_number()) return fail(at + "expected numbers for x and y");
          e.x = item[2].get<float>();
          e.y = item[3].get<float>();
        }
        f.events.push_back(e);
      }
    }
    r->frames_.push_back(std::move(f));
  }
  // Reached with no header when the text is empty or all blank. A header without frames is
  // accepted and idles from the first tick.
  if (!haveHeader) return fail("expected a header line");
  return r;
}

// The existing clock is dropped, while the existing input, which may be null, moves into the
// wrapper as its live source.
void InputReplay::Attach(Backends& b) {
  b.clock = std::make_unique<ReplayClock>(shared_from_this());
  b.input = std::make_unique<ReplayInput>(shared_from_this(), std::move(b.input));
}

// next_ counts clock reads, so the current frame is next_ - 1. With 3 frames, reads 1 to 3 return
// frames 0 to 2, and read 4 starts the idle time.
double InputReplay::NextFrameTime() {
  if (next_ < frames_.size()) {
    lastTime_ = frames_[next_].time;
    ++next_;
    return lastTime_;
  }
  // Past the end the world idles at 60 Hz with no input.
  ++next_;
  // Continues from the last recorded time, so the clock does not jump: after 10.0 come about
  // 10.0167 and 10.0333.
  lastTime_ += 1.0 / 60.0;
  return lastTime_;
}

// Relies on next_ still growing past the end: with 3 frames it is 3 during the last one and 4
// afterwards, which yields null. If it stopped at 3, the last frame's events would repeat on every
// tick.
const std::vector<InputEvent>* InputReplay::CurrentEvents() const {
  if (next_ == 0 || next_ > frames_.size()) return nullptr;
  return &frames_[next_ - 1].events;
}

}  // namespace engine
