// Start-up without a display: options, the way out when no window can open, and recordings
// made and replayed by the game itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>

#include "app/App.h"
#include "app/CommandLine.h"
#include "platform/engine/core/Files.h"
#include "platform/engine/testing/HeadlessWorld.h"

namespace {

// One row of the parser table. `args` goes to ParseCommandLine as it stands, `name` becomes the
// end of the test's name, and `error` is compared with the whole message, so a refused row has to
// match it word for word.
struct OptionCase {
  const char* name;
  std::vector<std::string> args;
  const char* error;  // empty: accepted
};
// gtest finds this overload through the argument's type and uses it to print the parameter;
// without it a failure would show the struct as raw bytes.
void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

class RecordingOptions : public ::testing::TestWithParam<OptionCase> {};

TEST_P(RecordingOptions, AreParsedOrRefusedInOneLine) {
  engine::Result<app::Options> r = app::ParseCommandLine(GetParam().args);
  EXPECT_EQ(r.error(), GetParam().error);
  // Refused rows end with the message check, because `r->` needs a parsed result. An accepted row
  // must start with its flag and then the file: any first argument other than --record-input is
  // looked up in replayInput.
  if (r && GetParam().args.size() >= 2) {
    const std::string& flag = GetParam().args[0];
    const auto& file = flag == "--record-input" ? r->recordInput : r->replayInput;
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->string(), GetParam().args[1]);
  }
}

// gtest needs the names from the last argument to be unique and made of letters, digits or
// underscores. In SameFileTwice the two paths differ as text but lead to one file, so comparing
// the raw strings would not catch it.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordingOptions,
    ::testing::Values(OptionCase{"Record", {"--record-input", "run.jsonl"}, ""},
                      OptionCase{"Replay", {"--replay-input", "run.jsonl", "--headless"}, ""},
                      OptionCase{"RecordWithoutFile", {"--record-input"}, "--record-input needs a value"},
                      OptionCase{"ReplayEmptyName", {"--replay-input", ""}, "--replay-input needs a file name"},
                      OptionCase{"SameFileTwice", {"--replay-input", "a/run.jsonl", "--record-input", "a/../a/run.jsonl"},
                                 "--record-input and --replay-input name the same file"}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST(App, UsageNamesTheRecordingOptions) {
  EXPECT_NE(app::Usage({}).find("--record-input FILE"), std::string::npos);
  EXPECT_NE(app::Usage({}).find("--replay-input FILE"), std::string::npos);
}

/// Sets or clears environment variables for one test and puts them back afterwards.
class ScopedEnv {
 public:
  void Set(const char* name, const char* value) {
    // Only the first Set of a name stores the old value; a second one would otherwise record the
    // test's own value as the one to restore.
    if (!saved_.count(name)) {
      const char* old = std::getenv(name);
      // nullopt marks a variable that was not set at all, which the destructor unsets again, while
      // an empty value comes back as empty. The text is copied before setenv, which may invalidate
      // the pointer from getenv.
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  // Being a destructor, this also runs when a failed ASSERT leaves the test early, so later tests
  // in the process see the old environment.
  ~ScopedEnv() {
    for (auto& [name, value] : saved_)
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST(App, WithoutADisplayItSaysOnceHowToRunAndExitsTwo) {
  ScopedEnv env;
  env.Set("DISPLAY", nullptr);
  env.Set("WAYLAND_DISPLAY", nullptr);
  // A driver named here, such as `offscreen`, could open a window without any display, so clearing
  // the two display variables is not enough.
  env.Set("SDL_VIDEODRIVER", nullptr);
  engine::testing::TempDir dir;
  app::Options o;
  o.dataDir = dir.path();
  o.frames = 1;
  ::testing::internal::CaptureStderr();
  int code = app::Run(o);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 2);
  // This counts all of stderr, so an extra log line during start-up fails the test too.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("--headless"), std::string::npos) << err;
  EXPECT_NE(err.find("xvfb-run"), std::string::npos) << err;
}

// A headless run says at its end how many frames and how much game time it played:
// --seconds counts the fixed clock's 60 frames a second, however fast they ran.
TEST(App, AHeadlessRunEndsWithItsFramesAndGameTime) {
  engine::testing::TempDir dir;
  app::Options o;
  o.dataDir = dir.path();
  o.headless = true;
  o.seconds = 2;
  ::testing::internal::CaptureStderr();
  int code = app::Run(o);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 0) << err;
  EXPECT_NE(err.find("120 frames headless: 2.0 s of game time"), std::string::npos) << err;
}

// An unreadable file gives an empty string. Two missing recordings would therefore compare equal,
// which is why the replay test first counts the lines of the first one.
std::string Read(const std::filesystem::path& p) { return engine::Files::ReadAll(p).value_or(""); }

// A replay that records again writes the very recording it plays: same seed, scene, times.
TEST(App, AHeadlessReplayRecordedAgainMatchesTheOriginal) {
  engine::testing::TempDir dir;
  app::Options o;
  o.dataDir = dir.path() / "data";
  o.headless = true;
  o.frames = 30;
  o.seed = 99;
  o.recordInput = dir.path() / "first.jsonl";
  ASSERT_EQ(app::Run(o), 0);
  std::string first = Read(dir.path() / "first.jsonl");
  EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 31) << "a header and thirty frames";
  EXPECT_NE(first.find("\"seed\":99"), std::string::npos);
  EXPECT_NE(first.find("\"scene\":\"Splash\""), std::string::npos) << "the default scene";

  // Seed, scene and frame count are left unset, so they have to come from the recording; a default
  // used in their place would make the second file differ.
  app::Options again;
  again.dataDir = dir.path() / "data";
  again.headless = true;
  again.replayInput = dir.path() / "first.jsonl";
  again.recordInput = dir.path() / "second.jsonl";
  ASSERT_EQ(app::Run(again), 0);
  EXPECT_EQ(Read(dir.path() / "second.jsonl"), first);
}

TEST(App, ABrokenRecordingIsRefusedNamingTheLine) {
  engine::testing::TempDir dir;
  std::ofstream(dir.path() / "bad.jsonl") << "{\"format\":\"parking-input\",\"version\":1,\"seed\":1,\"scene\":\"Demo\"}\n"
                                          << "{\"t\":\"soon\"}\n";
  app::Options o;
  o.dataDir = dir.path();
  o.headless = true;
  o.replayInput = dir.path() / "bad.jsonl";
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(app::Run(o), 2);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("bad.jsonl:2:"), std::string::npos) << err;
}

}  // namespace
