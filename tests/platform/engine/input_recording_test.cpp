// Recording a played run and replaying it: the replay must end in exactly the same state.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/engine/input/InputRecording.h"
#include "platform/engine/testing/HeadlessWorld.h"

namespace engine {
namespace {

using T = InputEvent::Type;

/// Frame times that wobble like a real clock's, so a replay that ignored them would drift.
class JitterClock final : public Clock {
 public:
  // Returns the time first and advances it afterwards, so the first call gives 0. The step grows
  // by 0.0037 a call for seven calls and then starts again: the calls return 0, then 0.0167, then
  // 0.0167 + 0.0204 = 0.0370.
  double FrameTime() override {
    double t = now_;
    now_ += 1.0 / 60.0 + 0.0037 * static_cast<double>(frame_++ % 7);
    return t;
  }

 private:
  double now_ = 0;
  int frame_ = 0;
};

/// Reacts to everything a player can do: keys, mouse, touches, the stick, app focus, dice.
class Driver : public Component {
 public:
  Vector3 position{0, 0, 0};
  Vector3 velocity{0, 0, 0};
  float look = 0;
  int clicks = 0, touchesBegan = 0, pauses = 0;
  Vector2 lastTouch{0, 0};
  float randomSum = 0;

  // The values add up over the frames, so a frame that is lost, added or given another length can
  // still be seen at the end. The one random draw per frame ties randomSum to the number of
  // updates.
  void Update() override {
    position.x += Input::GetAxis("Horizontal") * Time::deltaTime() * 4.0f;
    look += Input::GetAxis("Mouse X");
    if (Input::GetMouseButtonDown(0)) ++clicks;
    for (const Touch& t : Input::touches()) {
      if (t.phase == TouchPhase::Began) ++touchesBegan;
      lastTouch = t.position;
    }
    randomSum += Random::value();
  }
  // Each step damps the speed before using it, so the result depends on how many fixed steps run
  // and on which of them see the key held.
  void FixedUpdate() override {
    velocity.z += Input::GetAxisRaw("Vertical") * Time::fixedDeltaTime() * 9.0f;
    velocity.z *= 0.98f;
    position.z += velocity.z * Time::fixedDeltaTime();
  }
  void OnApplicationPause(bool paused) override { pauses += paused ? 1 : 0; }
};

// Holds plain copies, because the first world is gone by the time the two runs are compared.
struct Outcome {
  int frames;
  double time;
  Vector3 position;
  float look, randomSum;
  int clicks, touchesBegan, pauses, screenWidth;
};

// Both runs go through here, so they differ only in their config and in when they stop. The
// condition is asked before each tick, so a run that is finished at the start plays no frame.
Outcome Play(World& world, const std::function<bool()>& more) {
  world.RegisterScene({"Drive", 0, [](World& w) { w.CreateGameObject("Car")->AddComponent<Driver>(); }, {}});
  world.LoadSceneNow("Drive");
  while (more()) world.Tick();
  Driver* d = world.FindObjectOfType<Driver>();
  // The values are placed by position, so their order must follow the fields of Outcome.
  return {world.time().frameCount, world.time().time, d->position, d->look, d->randomSum,
          d->clicks, d->touchesBegan, d->pauses, world.screen().width};
}

// The first number is the frame in which the event arrives, counted from 0. Entries are grouped by
// control instead of sorted by frame, and the last is due at 80, inside the 90 frames played.
void Script(ScriptedInput& s) {
  s.PushLater(0, {T::Resize, 0, 1920, 1080});
  s.PushLater(5, {T::KeyDown, static_cast<int>(KeyCode::D)});
  s.PushLater(40, {T::KeyUp, static_cast<int>(KeyCode::D)});
  s.PushLater(12, {T::KeyDown, static_cast<int>(KeyCode::W)});
  s.PushLater(70, {T::KeyUp, static_cast<int>(KeyCode::W)});
  s.PushLater(20, {T::MouseButtonDown, 0, 300.25f, 200.5f});
  s.PushLater(21, {T::MouseMove, 0, 340.75f, 190.125f});
  s.PushLater(22, {T::MouseButtonUp, 0, 340.75f, 190.125f});
  s.PushLater(30, {T::TouchDown, 0, 100, 100});
  s.PushLater(31, {T::TouchDown, 1, 1500, 300});
  s.PushLater(33, {T::TouchMove, 1, 1480.5f, 333.3f});
  s.PushLater(35, {T::TouchUp, 0, 100, 100});
  s.PushLater(36, {T::TouchUp, 1, 1480.5f, 333.3f});
  s.PushLater(50, {T::Background});
  s.PushLater(52, {T::Foreground});
  // -0.731 has no exact binary form, so the file must carry enough digits to give back the same
  // float, or the exact comparison of position.x could fail.
  s.PushLater(60, {T::ControllerAxisMotion, static_cast<int>(ControllerAxis::LeftX), -0.731f});
  s.PushLater(80, {T::ControllerAxisMotion, static_cast<int>(ControllerAxis::LeftX), 0});
}

TEST(InputRecording, ReplayRepeatsThePlayedRunExactly) {
  testing::TempDir dir;
  std::filesystem::path file = dir.path() / "run.jsonl";
  Outcome played;
  {
    std::string error;
    // The header gets the same seed as the world below, because the replay takes its seed from the
    // header. With another seed the random values, and so randomSum, would differ.
    auto recorder = InputRecorder::Open(file, {4242, "Drive"}, &error);
    ASSERT_TRUE(recorder) << error;
    World::Config config;
    config.dataDir = dir.path() / "played";
    config.seed = 4242;
    config.backends.clock = std::make_unique<JitterClock>();
    auto scripted = std::make_unique<ScriptedInput>();
    Script(*scripted);
    config.backends.input = std::move(scripted);
    // The recorder works on the clock and input already in the config, so both are set before this
    // call, and the world takes the config only after it.
    recorder->Attach(config.backends);
    World world(std::move(config));
    played = Play(world, [&] { return world.time().frameCount < 90; });
    EXPECT_FALSE(std::filesystem::exists(file)) << "the name is given only when the recording is finished";
    ASSERT_TRUE(recorder->Close());
    EXPECT_EQ(recorder->framesWritten(), 90);
  }
  EXPECT_FALSE(std::filesystem::exists(file.string() + ".partial"));

  // The run did react to its input, so an empty replay could not pass.
  EXPECT_GT(played.position.x, 0.5f);
  EXPECT_GT(played.position.z, 0.5f);
  EXPECT_EQ(played.clicks, 2);  // the mouse click and the first touch, which doubles as the mouse
  EXPECT_EQ(played.touchesBegan, 2);
  EXPECT_EQ(played.pauses, 1);
  EXPECT_EQ(played.screenWidth, 1920);

  std::string error;
  auto replay = InputReplay::Load(file, &error);
  ASSERT_TRUE(replay) << error;
  EXPECT_EQ(replay->header().seed, 4242u);
  EXPECT_EQ(replay->header().scene, "Drive");
  World::Config config;
  config.dataDir = dir.path() / "replayed";
  config.seed = replay->header().seed;
  // This config names no clock or input of its own; the replay supplies both here, before the
  // world takes the config.
  replay->Attach(config.backends);
  World world(std::move(config));
  // Stops when the recording runs out, not after a fixed count, so comparing the frame counts
  // below checks that each recorded frame made one tick.
  Outcome replayed = Play(world, [&] { return !replay->finished(); });

  // The comparisons have no tolerance: equal events, times and seed lead to the same arithmetic,
  // so even a difference in the last digit means the replay went another way.
  EXPECT_EQ(replayed.frames, played.frames);
  EXPECT_EQ(replayed.time, played.time);
  EXPECT_EQ(replayed.position.x, played.position.x);
  EXPECT_EQ(replayed.position.z, played.position.z);
  EXPECT_EQ(replayed.look, played.look);
  EXPECT_EQ(replayed.randomSum, played.randomSum);
  EXPECT_EQ(replayed.clicks, played.clicks);
  EXPECT_EQ(replayed.touchesBegan, played.touchesBegan);
  EXPECT_EQ(replayed.pauses, played.pauses);
  EXPECT_EQ(replayed.screenWidth, played.screenWidth);
}

TEST(InputRecording, EventsKeepTheirNamesValuesAndFrames) {
  const char* text =
      "{\"format\":\"parking-input\",\"version\":1,\"seed\":7,\"scene\":\"Demo\"}\n"
      "{\"t\":0.0}\n"
      "{\"t\":0.016,\"e\":[[\"KeyDown\",\"Space\"],[\"TouchMove\",3,10.5,20.25],[\"ControllerAxisMotion\",\"RightY\",-0.5,0],"
      "[\"ControllerButtonDown\",\"DpadLeft\"],[\"Quit\",0]]}\n";
  std::string error;
  auto r = InputReplay::Parse(text, "mem", &error);
  ASSERT_TRUE(r) << error;
  ASSERT_EQ(r->frames().size(), 2u);
  // A line without "e" is a frame without events, not an error.
  EXPECT_TRUE(r->frames()[0].events.empty());
  const auto& e = r->frames()[1].events;
  ASSERT_EQ(e.size(), 5u);
  EXPECT_EQ(e[0].type, T::KeyDown);
  EXPECT_EQ(e[0].code, static_cast<int>(KeyCode::Space));
  EXPECT_EQ(e[1].code, 3);
  EXPECT_EQ(e[1].x, 10.5f);
  EXPECT_EQ(e[1].y, 20.25f);
  EXPECT_EQ(e[2].code, static_cast<int>(ControllerAxis::RightY));
  EXPECT_EQ(e[2].x, -0.5f);
  EXPECT_EQ(e[3].code, static_cast<int>(ControllerButton::DpadLeft));
  EXPECT_EQ(e[4].type, T::Quit);

  // Every key name reads back as the key it was written for.
  for (int k = 1; k < static_cast<int>(KeyCode::Count); ++k) {
    // A recording of one frame is built around each name, so a key whose name cannot be read back
    // fails here.
    std::string line = std::string("{\"format\":\"parking-input\",\"version\":1,\"seed\":1,\"scene\":\"S\"}\n{\"t\":0,\"e\":[[\"KeyUp\",\"") +
                       KeyCodeName(static_cast<KeyCode>(k)) + "\"]]}\n";
    auto one = InputReplay::Parse(line, "mem", &error);
    ASSERT_TRUE(one) << error;
    EXPECT_EQ(one->frames()[0].events[0].code, k) << KeyCodeName(static_cast<KeyCode>(k));
  }
}

struct BadCase {
  const char* name;
  const char* text;
  const char* error;
};

// GoogleTest finds this through argument-dependent lookup and prints the case by its name; without
// it a failure would show the raw bytes of the struct.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class BadRecording : public ::testing::TestWithParam<BadCase> {};

// Only a part of the message is looked for, so a case can pin the line number, the wording or
// both.
TEST_P(BadRecording, IsRefusedWithTheLineAndWhatWasExpected) {
  std::string error;
  EXPECT_FALSE(InputReplay::Parse(GetParam().text, "run.jsonl", &error));
  EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
}

#define HEADER "{\"format\":\"parking-input\",\"version\":1,\"seed\":1,\"scene\":\"Demo\"}\n"
INSTANTIATE_TEST_SUITE_P(
    Cases, BadRecording,
    ::testing::Values(BadCase{"Empty", "", "run.jsonl:0: expected a header line"},
                      BadCase{"NotJson", "hello\n", "run.jsonl:1: expected one JSON object per line"},
                      BadCase{"OtherFormat", "{\"format\":\"save\",\"version\":1}\n", "not an input recording"},
                      BadCase{"FormatANumber", "{\"format\":3333333}\n", "run.jsonl:1: expected \"format\""},
                      BadCase{"DeepLine", HEADER "{\"t\":0,\"e\":[[[[[[[[[[[1]]]]]]]]]]]}\n", "run.jsonl:2: expected one JSON object per line (nested deeper than 8"},
                      BadCase{"NewerVersion", "{\"format\":\"parking-input\",\"version\":2,\"seed\":1,\"scene\":\"D\"}\n",
                              "expected \"version\": 1"},
                      BadCase{"NoSeed", "{\"format\":\"parking-input\",\"version\":1,\"scene\":\"D\"}\n", "\"seed\""},
                      BadCase{"NoTime", HEADER "{\"e\":[]}\n", "run.jsonl:2: expected \"t\""},
                      BadCase{"TimeGoesBack", HEADER "{\"t\":1}\n{\"t\":0.5}\n", "run.jsonl:3: expected \"t\" not below"},
                      BadCase{"UnknownType", HEADER "{\"t\":0,\"e\":[[\"Jump\",0]]}\n", "unknown event type \"Jump\""},
                      BadCase{"UnknownKey", HEADER "{\"t\":0,\"e\":[[\"KeyDown\",\"Hyper\"]]}\n", "unknown code \"Hyper\""},
                      BadCase{"KeyByNumber", HEADER "{\"t\":0,\"e\":[[\"KeyDown\",5]]}\n", "expected a name or a whole number"},
                      BadCase{"ThreeFields", HEADER "{\"t\":0,\"e\":[[\"MouseMove\",0,1]]}\n", "expected [type, code]"},
                      BadCase{"CutMidFile", HEADER "{\"t\":0\n{\"t\":1}\n", "run.jsonl:2: expected one JSON object"}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST(InputRecording, ACutOffLastLineStillPlaysTheWholeFramesBeforeIt) {
  testing::LogCapture log;
  std::string error;
  // The third line stops inside its object and has no newline, so it is left out and two frames
  // remain.
  auto r = InputReplay::Parse(HEADER "{\"t\":0}\n{\"t\":0.016}\n{\"t\":0.03", "crash.jsonl", &error);
  ASSERT_TRUE(r) << error;
  EXPECT_EQ(r->frames().size(), 2u);
  EXPECT_TRUE(log.Contains("cut off", LogLevel::Warning));
}

TEST(InputRecording, AReplayPassesOnlyQuitFromTheLiveInput) {
  std::string error;
  auto r = InputReplay::Parse(HEADER "{\"t\":0}\n{\"t\":0.5,\"e\":[[\"KeyDown\",\"W\"]]}\n", "mem", &error);
  ASSERT_TRUE(r) << error;
  Backends b;
  auto live = std::make_unique<ScriptedInput>();
  live->KeyDown(KeyCode::A);
  live->PushLater(1, {T::Quit});
  b.input = std::move(live);
  r->Attach(b);
  std::vector<InputEvent> first, second;
  // The clock is read and then the input polled, once for each recorded frame, so the two stay on
  // the same frame.
  EXPECT_EQ(b.clock->FrameTime(), 0.0);
  b.input->Poll(first);
  EXPECT_TRUE(first.empty()) << "the live A key is dropped";
  EXPECT_FALSE(r->finished());
  EXPECT_EQ(b.clock->FrameTime(), 0.5);
  b.input->Poll(second);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(second[0].type, T::Quit);
  EXPECT_EQ(second[1].code, static_cast<int>(KeyCode::W));
  // Becomes true only once the last frame's events have been handed out, so a loop that asks
  // before each tick still plays that frame.
  EXPECT_TRUE(r->finished());
}

TEST(InputRecording, ARecordingThatCannotBeMadeSaysWhere) {
  testing::TempDir dir;
  std::string error;
  EXPECT_FALSE(InputRecorder::Open(dir.path() / "no" / "such" / "dir" / "run.jsonl", {}, &error));
  // The message names the working file, since the final name is given only on closing. The absent
  // folders are not created.
  EXPECT_NE(error.find("run.jsonl.partial"), std::string::npos) << error;
  EXPECT_FALSE(InputReplay::Load(dir.path() / "absent.jsonl", &error));
  EXPECT_NE(error.find("absent.jsonl"), std::string::npos) << error;
}

}  // namespace
}  // namespace engine
