#pragma once
/// Input recording and replay. A recording holds every frame's clock time and input events, so
/// a replay (headless or windowed) repeats a played run frame for frame. The file format is in
/// docs/input-recording.md.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/core/Backends.h"
#include "platform/engine/core/Input.h"
#include "platform/engine/core/Result.h"

namespace engine {

/// What a run needs besides input to repeat itself.
struct RecordingHeader {
  uint64_t seed = 0;
  std::string scene;
};

/// Writes a recording as the run goes. Lines go to "FILE.partial" and the file takes its name
/// when the recorder is closed, so a finished recording is never half written while a run that
/// crashed still leaves its frames behind in the partial file.
class InputRecorder : public std::enable_shared_from_this<InputRecorder> {
 public:
  /// An error naming the file and the reason when the file cannot be made.
  static Result<std::shared_ptr<InputRecorder>> Open(const std::filesystem::path& file, const RecordingHeader& header);
  ~InputRecorder();
  InputRecorder(const InputRecorder&) = delete;
  InputRecorder& operator=(const InputRecorder&) = delete;

  /// Wraps the clock and input backend so that every frame they deliver is written.
  void Attach(Backends& backends);
  /// Flushes and gives the file its name; false (with a warning) when that fails.
  bool Close();
  int framesWritten() const { return frames_; }

  // Called by the wrappers.
  void OnFrameTime(double t) { pendingTime_ = t; }
  void OnEvents(const InputEvent* events, size_t count);

 private:
  InputRecorder() = default;
  std::filesystem::path file_, partial_;
  std::FILE* out_ = nullptr;
  double pendingTime_ = 0.0;
  int frames_ = 0;
  bool failed_ = false;
};

/// A loaded recording that plays back as a clock and an input backend.
class InputReplay : public std::enable_shared_from_this<InputReplay> {
 public:
  struct Frame {
    double time = 0.0;
    std::vector<InputEvent> events;
  };

  /// An error naming the file, line and what was expected when it is not a recording this
  /// version can play.
  static Result<std::shared_ptr<InputReplay>> Load(const std::filesystem::path& file);
  /// The same from text (tests).
  static Result<std::shared_ptr<InputReplay>> Parse(const std::string& text, const std::string& name);

  const RecordingHeader& header() const { return header_; }
  const std::vector<Frame>& frames() const { return frames_; }

  /// Replaces the clock and the input backend with the recording. The input backend that was
  /// there is still polled, and only its Quit events pass (closing the window ends a replay).
  void Attach(Backends& backends);
  /// True once every recorded frame has been handed out.
  bool finished() const { return next_ >= frames_.size(); }

  // Called by the replaying clock and input.
  double NextFrameTime();
  const std::vector<InputEvent>* CurrentEvents() const;

 private:
  InputReplay() = default;
  RecordingHeader header_;
  std::vector<Frame> frames_;
  size_t next_ = 0;      // frame the clock hands out next
  double lastTime_ = 0.0;
};

/// Stable names used in recordings ("W", "Space", "LeftX", "TouchDown", ...).
const char* InputEventTypeName(InputEvent::Type type);
const char* KeyCodeName(KeyCode key);

}  // namespace engine
