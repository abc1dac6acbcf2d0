// Preferences, atomic file replacement, settings and application services.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "platform/engine/core/Json.h"
#include "platform/engine/input/InputRecording.h"
#include "platform/engine/testing/HeadlessWorld.h"

using namespace engine;

namespace {

// Restart puts a new world in place of the old one, so the values read afterwards must have come
// through the preference file and not from memory. Absent keys give 0 or an empty string. The
// second restart shows that a deletion is saved too.
TEST(Prefs, RoundTripAcrossARestart) {
  engine::testing::HeadlessWorld hw;
  PlayerPrefs::SetInt("Music", 1);
  PlayerPrefs::SetFloat("Volume", 0.35f);
  PlayerPrefs::SetString("Name", "Ada");
  hw.Restart();
  EXPECT_EQ(PlayerPrefs::GetInt("Music"), 1);
  EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("Volume"), 0.35f);
  EXPECT_EQ(PlayerPrefs::GetString("Name"), "Ada");
  EXPECT_EQ(PlayerPrefs::GetInt("Missing"), 0);
  EXPECT_EQ(PlayerPrefs::GetString("Missing"), "");
  EXPECT_FALSE(PlayerPrefs::HasKey("Missing"));
  PlayerPrefs::DeleteKey("Name");
  hw.Restart();
  EXPECT_FALSE(PlayerPrefs::HasKey("Name"));
}

TEST(Prefs, AValueSetEveryFrameIsWrittenAtMostTwiceASecond) {
  engine::testing::HeadlessWorld hw;
  // Frame number modulo 7 differs between neighbouring frames, so each frame brings a real change
  // and a skipped write cannot be explained by an unchanged value.
  struct Writer : Component {
    void Update() override { PlayerPrefs::SetFloat("Volume", static_cast<float>(Time::frameCount() % 7) / 7.0f); }
  };
  hw.world().CreateGameObject("w")->AddComponent<Writer>();
  hw.StepSeconds(5.0);
  // The lower bound rules out waiting for the value to settle, which would never write here. The
  // upper one is two writes a second for 5 s, plus one for the write that starts the run: 5 * 2 +
  // 1 = 11.
  EXPECT_GE(hw.world().prefs().writes(), 5);
  EXPECT_LE(hw.world().prefs().writes(), 11);
}

TEST(Prefs, AFailedWriteIsTriedAgainAndWarnedOnce) {
  engine::testing::HeadlessWorld hw;
  PlayerPrefs::SetInt("Music", 1);
  // Fails each rename, the last step of a save, so the preferences cannot reach their file and
  // must stay dirty.
  Files::SetFaultInjector([](Files::FaultPoint p, const std::filesystem::path&) { return p == Files::FaultPoint::Rename; });
  hw.StepSeconds(2.0);
  // The injector is set through a static call and is not tied to this world. Left in place, it
  // would also fail the save that Restart relies on below.
  Files::SetFaultInjector({});
  EXPECT_TRUE(hw.world().prefs().dirty());
  int warnings = 0;
  // The comparison adds 1 for a matching line and 0 otherwise. Two seconds leave room for several
  // attempts, yet just one line may appear.
  for (const auto& line : hw.log().lines()) warnings += line.text.find("Cannot save preferences") != std::string::npos;
  EXPECT_EQ(warnings, 1);
  hw.Restart();  // the flush at exit now succeeds
  EXPECT_EQ(PlayerPrefs::GetInt("Music"), 1);
}

TEST(Prefs, ReadingAKeyWithAnotherTypeIsCaught) {
  engine::testing::HeadlessWorld hw;
  PlayerPrefs::SetFloat("firstime", 1.0f);
  // The stored 1.0 is not converted to 1: the caller's default of 7 comes back, and the mismatch
  // is both counted and logged with the key's name.
  EXPECT_EQ(PlayerPrefs::GetInt("firstime", 7), 7);
  EXPECT_EQ(hw.world().prefs().typeMismatches(), 1);
  EXPECT_TRUE(hw.log().Contains("firstime", LogLevel::Warning));
}

TEST(Prefs, CorruptFilesGiveAWarningAndDefaults) {
  // These range from no text at all, through broken JSON and valid JSON of the wrong shape, to
  // 1000 unclosed brackets. One has a bad integer beside a usable float.
  const std::vector<std::string> contents = {
      "", "{", "[1,2,3]", "null", R"({"ints": 5})", R"({"ints": {"Music": "one"}, "floats": {"Volume": 0.5}})",
      std::string(1000, '['),
  };
  for (const std::string& text : contents) {
    SCOPED_TRACE(text.substr(0, 40));
    engine::testing::TempDir dir;
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // world below reads it.
    std::ofstream(dir.path() / "prefs.json") << text;
    engine::testing::HeadlessWorld::Options o;
    o.dataDir = dir.path();
    engine::testing::HeadlessWorld hw(o);
    EXPECT_EQ(PlayerPrefs::GetInt("Music"), 0);
    PlayerPrefs::SetInt("Music", 1);  // still usable
    EXPECT_EQ(PlayerPrefs::GetInt("Music"), 1);
    // The warning is not checked for the empty file or for the one that is only partly bad, which
    // is recognised by its Volume entry.
    if (!text.empty() && text.find("Volume") == std::string::npos) {
      EXPECT_TRUE(hw.log().Contains("unreadable", LogLevel::Warning));
    }
  }
}

TEST(Files, AnInterruptedReplaceKeepsTheOldFile) {
  engine::testing::TempDir dir;
  auto file = dir.path() / "SaveFile.json";
  ASSERT_TRUE(Files::WriteAtomic(file, "old contents"));
  // Breaks the replacement at each of its steps in turn. Whichever one fails, the caller gets an
  // error with a text, the old contents stay readable and the directory holds one file.
  for (Files::FaultPoint point :
       {Files::FaultPoint::OpenTemp, Files::FaultPoint::WriteTemp, Files::FaultPoint::SyncTemp, Files::FaultPoint::Rename}) {
    Files::SetFaultInjector([point](Files::FaultPoint p, const std::filesystem::path&) { return p == point; });
    Status r = Files::WriteAtomic(file, "new contents");
    // Cleared before the checks, so that the next round and the successful write after the loop
    // start without a fault.
    Files::SetFaultInjector({});
    EXPECT_FALSE(r.ok());
    EXPECT_FALSE(r.error().empty());
    EXPECT_EQ(Files::ReadAll(file).value_or(""), "old contents");
    // No temporary file is left behind.
    int entries = 0;
    // Counts every entry, hidden ones included, so a leftover temporary file would make it 2.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 1);
  }
  ASSERT_TRUE(Files::WriteAtomic(file, "new contents"));
  EXPECT_EQ(Files::ReadAll(file).value_or(""), "new contents");
  // A missing parent directory is an error; WriteAtomic does not create it.
  EXPECT_FALSE(Files::WriteAtomic(dir.path() / "no-such-dir" / "f.json", "x"));
  // The file holds 12 bytes against a cap of 4, and the read fails instead of returning the first
  // 4.
  EXPECT_FALSE(Files::ReadAll(file, 4).ok());  // over the size cap
}

TEST(Settings, FileOverridesDefaultsAndBadFilesAreWarnings) {
  engine::testing::TempDir dir;
  std::ofstream(dir.path() / "settings.json") << R"({"windowWidth": 1920, "storeLink": "https://example.org/game"})";
  engine::testing::HeadlessWorld::Options o;
  o.dataDir = dir.path();
  {
    // The inner scope ends this world before the file is rewritten, so the second world has to
    // read the settings afresh.
    engine::testing::HeadlessWorld hw(o);
    EXPECT_EQ(Settings::Current().GetInt("windowWidth"), 1920);
    // Not in the player's file, so it keeps the shipped value: the override works key by key and
    // does not replace the whole set.
    EXPECT_EQ(Settings::Current().GetInt("windowHeight"), 720);
    EXPECT_EQ(Settings::Current().GetString("storeLink"), "https://example.org/game");
  }
  std::ofstream(dir.path() / "settings.json") << "not json";
  engine::testing::HeadlessWorld hw(o);
  // Back to the shipped width; the 1920 of the first world must not survive into this one.
  EXPECT_EQ(Settings::Current().GetInt("windowWidth"), 1280);
  EXPECT_TRUE(hw.log().Contains("settings.json", LogLevel::Warning));
  EXPECT_TRUE(hw.world().assetFailure().empty()) << "the player's file is never a reason to stop";
}

// Balanced brackets, so the result is valid JSON and depth is the only thing to object to:
// Nested(2) is "[[]]".
std::string Nested(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// The shipped file is an asset: a world made with one it cannot use records one failure that
// names the file and what is wrong (the game and the tools exit 2 on it), and keeps no key.
TEST(Settings, AnUnusableShippedFileIsAnAssetFailure) {
  struct Case {
    const char* what;
    // A function and not a text, because a missing file and a directory in its place cannot be
    // written as contents.
    std::function<void(const std::filesystem::path&)> make;  // makes assets/settings.json
    const char* message;                                     // after "<file>: "
  };
  // The returned function keeps its own copy of the text, as it runs later, when the string passed
  // here is gone.
  auto text = [](std::string t) {
    return [t](const std::filesystem::path& f) { std::ofstream(f, std::ios::binary) << t; };
  };
  // The real shipped file. Its first half makes the "cut short" case, an object that is never
  // closed.
  std::string good = Files::ReadAll(std::string(PARKING_ASSETS_DIR) + "/settings.json").value();
  const Case cases[] = {
      {"missing", [](const std::filesystem::path&) {}, "no such file"},
      {"a directory", [](const std::filesystem::path& f) { std::filesystem::create_directory(f); }, "a directory"},
      {"empty", text(""), "not valid JSON"},
      {"cut short", text(good.substr(0, good.size() / 2)), "not valid JSON"},
      {"not JSON", text("saveHashKey = tR4v9Qk2"), "not valid JSON"},
      {"not an object", text(R"(["saveHashKey", "tR4v9Qk2"])"), "expected one JSON object"},
      {"no key", text(R"({"adsRewarded": true})"), "/saveHashKey: expected a string, the member is missing"},
      {"key a number", text(R"({"saveHashKey": 42})"), "/saveHashKey: expected a string, got a whole number"},
      {"key empty", text(R"({"saveHashKey": ""})"), "/saveHashKey: expected a string that is not empty"},
      {"default of another type", text(R"({"saveHashKey": "tR4v9Qk2", "windowWidth": "wide"})"),
       "/windowWidth: expected a whole number"},
      {"too large", text(R"({"saveHashKey": "tR4v9Qk2", "pad": ")" + std::string(2u << 20, 'x') + "\"}"), "larger than"},
      {"150,000 deep", text(R"({"saveHashKey": "tR4v9Qk2", "x": )" + Nested(150000) + "}"), "nested deeper than"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // New for each case, so the missing-file case finds nothing left by another one.
    engine::testing::TempDir assets;
    const std::filesystem::path file = assets.path() / "settings.json";
    c.make(file);
    engine::testing::HeadlessWorld::Options o;
    o.assetsDir = assets.path();
    engine::testing::HeadlessWorld hw(o);
    // rfind with position 0 can match only at the very start, so this demands that the failure
    // begins with the file's path.
    EXPECT_EQ(hw.world().assetFailure().rfind(file.string() + ": ", 0), 0u) << hw.world().assetFailure();
    EXPECT_NE(hw.world().assetFailure().find(c.message), std::string::npos) << hw.world().assetFailure();
    // The world is still constructed with an unusable file; it asks to quit and leaves the exit to
    // whoever runs it.
    EXPECT_TRUE(hw.world().quitRequested());
    EXPECT_TRUE(hw.log().Contains(file.string(), LogLevel::Error));
    EXPECT_EQ(Settings::Current().GetString("saveHashKey"), "") << "nothing is taken from an unusable file";
  }
}

// The player's file may change a value, never its kind, and never empty the key.
TEST(Settings, AnOverrideOfAnotherKindIsWarnedAboutAndTheShippedValueKept) {
  struct Case {
    const char* what;
    std::string text;
    const char* warning;  // empty: no warning
  };
  // The "switch a string" case has two wrong members, and both must fall back to their shipped
  // values.
  const Case cases[] = {
      {"key a number", R"({"saveHashKey": 42})", "/saveHashKey: expected a string"},
      {"key empty", R"({"saveHashKey": ""})", "/saveHashKey is empty"},
      {"switch a string", R"({"adsRewarded": "yes", "saveHashKey": 7})", "/adsRewarded: expected true or false"},
      {"150,000 deep", R"({"saveHashKey": )" + Nested(150000) + "}", "nested deeper than"},
      {"not an object", "[]", "expected one JSON object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::testing::TempDir dir;
    std::ofstream(dir.path() / "settings.json") << c.text;
    engine::testing::HeadlessWorld::Options o;
    o.dataDir = dir.path();
    engine::testing::HeadlessWorld hw(o);
    // The shipped key, expected in every case, including those where the file is refused as a
    // whole.
    EXPECT_EQ(Settings::Current().GetString("saveHashKey"), "tR4v9Qk2");
    EXPECT_TRUE(Settings::Current().GetBool("adsRewarded"));
    EXPECT_TRUE(hw.log().Contains(c.warning, LogLevel::Warning)) << c.warning;
    // A bad player file ends in a warning; an asset failure is kept for the shipped file, as the
    // test above shows.
    EXPECT_TRUE(hw.world().assetFailure().empty());
  }
  // A whole number where the shipped value is a fraction is still a number.
  engine::testing::TempDir dir;
  std::ofstream(dir.path() / "settings.json") << R"({"adNetworkFillRate": 1, "saveHashKey": "other123"})";
  engine::testing::HeadlessWorld::Options o;
  o.dataDir = dir.path();
  engine::testing::HeadlessWorld hw(o);
  // The integer 1 is accepted and read back as 1.0, and the key beside it, a string that is not
  // empty, is replaced as well.
  EXPECT_EQ(Settings::Current().GetNumber("adNetworkFillRate"), 1.0);
  EXPECT_EQ(Settings::Current().GetString("saveHashKey"), "other123");
  EXPECT_FALSE(hw.log().Contains("settings.json", LogLevel::Warning));
}

TEST(Application, OpensOnlyWebAddresses) {
  engine::testing::HeadlessWorld hw;
  // The scheme matches in either case, and only http and https pass. A space or line break,
  // nothing after the slashes, or a dash right after them is refused.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"https://example.org/app?id=1", true},
      {"http://example.org", true},
      {"HTTPS://example.org", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"https://example.org/a b", false},
      {"https://example.org/\n--x", false},
      {"https://", false},
      {"https://-flag", false},
      {"market://details?id=x", false},
      {"", false},
  };
  for (const auto& [url, ok] : cases) {
    // The list grows with each opened address, so it is emptied to let the size check speak for
    // this one alone.
    hw.services().openedUrls.clear();
    EXPECT_EQ(Application::OpenURL(url), ok) << url;
    // A refused address must not reach the services at all; returning false is not enough.
    EXPECT_EQ(hw.services().openedUrls.size(), ok ? 1u : 0u) << url;
  }
  hw.services().memoryMB = 1024;
  hw.services().reachability = NetworkReachability::NotReachable;
  EXPECT_EQ(Application::systemMemorySize(), 1024);
  EXPECT_EQ(Application::internetReachability(), NetworkReachability::NotReachable);
  EXPECT_GT(SystemServices().SystemMemoryMB(), 0);
  Application::Quit();
  EXPECT_TRUE(hw.world().quitRequested());
}

}  // namespace

namespace {

// A phone may end the app while it is in the background, with no later frame: a change made
// just before must be on disk at once, not half a second later.
TEST(Prefs, GoingToTheBackgroundWritesAChangeAtOnce) {
  engine::testing::HeadlessWorld hw;
  hw.Step();
  PlayerPrefs::SetInt("Music", 1);
  hw.Step();  // the first write of the run
  // Taken after the first write, so the write rate limit is already running when the next change
  // is made.
  const int before = hw.world().prefs().writes();
  PlayerPrefs::SetInt("Music", 0);
  hw.input().Push({InputEvent::Type::Background});
  hw.Step();
  // Exactly one more: the background event gets the change written in the same step, without
  // waiting for the limit.
  EXPECT_EQ(hw.world().prefs().writes(), before + 1);
  EXPECT_FALSE(hw.world().prefs().dirty());
  // Looks at the file itself, since PlayerPrefs would answer 0 from memory even if nothing had
  // been written.
  EXPECT_NE(Files::ReadAll(hw.dataDir() / "prefs.json").value_or("").find("\"Music\": 0"), std::string::npos);
}

// Writes killed before their rename leave ".<file>.<pid>.tmpXXXXXX" behind; the next world
// removes those of processes that are gone and leaves a running writer's alone.
TEST(Files, AStartRemovesTheTemporaryFilesOfKilledWrites) {
  engine::testing::TempDir dir;
  // Gets a process id that is known to have ended: the child exits at once and is then waited for.
  pid_t dead = fork();
  // _exit skips the exit handlers and buffered output that the child copied from the test program.
  if (dead == 0) _exit(0);
  ASSERT_GT(dead, 0);
  // Until it is waited for, an ended child remains as a zombie and its id still counts as
  // existing.
  waitpid(dead, nullptr, 0);
  const std::string stale = ".SaveFile.json." + std::to_string(dead) + ".tmpAb12Cd";
  // Carries this test's own id, which is certainly running, so it stands for a write still in
  // progress.
  const std::string live = ".prefs.json." + std::to_string(getpid()) + ".tmpXy34Zw";
  // The third name has no process id and the fourth is an ordinary save file; the cleanup must
  // leave both.
  for (const std::string& name : {stale, live, std::string(".notours.tmpAb12Cd"), std::string("SaveFile.json")})
    std::ofstream(dir.path() / name) << "x";
  engine::testing::HeadlessWorld::Options o;
  o.dataDir = dir.path();
  engine::testing::HeadlessWorld hw(o);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / stale));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / live));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / ".notours.tmpAb12Cd"));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "SaveFile.json"));
}

// Hostile nesting in the preference file and in an input recording is refused with the file's
// name and defaults kept; nothing recurses 150,000 deep.
TEST(Json, DeepNestingIsRefusedByThePreferencesAndTheRecordingReader) {
  const std::string deep = std::string(150000, '[') + std::string(150000, ']');
  engine::testing::TempDir dir;
  // Apart from the nested value the file is well formed, so depth is the only reason to refuse it.
  std::ofstream(dir.path() / "prefs.json") << R"({"version": 1, "ints": {"Music": )" << deep << "}}";
  engine::testing::HeadlessWorld::Options o;
  o.dataDir = dir.path();
  engine::testing::HeadlessWorld hw(o);
  EXPECT_EQ(PlayerPrefs::GetInt("Music", 7), 7);
  EXPECT_TRUE(hw.log().Contains((dir.path() / "prefs.json").string() + ": nested deeper than", LogLevel::Warning));

  const std::filesystem::path recording = dir.path() / "run.jsonl";
  std::ofstream(recording) << R"({"format": "parking-input", "version": 1, "seed": 1, "scene": "Demo"})" << "\n"
                           << R"({"t": 0.1, "e": )" << deep << "}\n";
  auto replay = InputReplay::Load(recording);
  EXPECT_FALSE(replay);
  EXPECT_NE(replay.error().find("run.jsonl:2: "), std::string::npos) << replay.error();
  EXPECT_NE(replay.error().find("nested deeper than"), std::string::npos) << replay.error();

  EXPECT_NE(ParseJson(deep, "x.json").error().find("x.json: nested deeper than 64 levels"), std::string::npos);
  // The limit is inclusive: exactly 64 levels still parse.
  EXPECT_TRUE(ParseJson(std::string(64, '[') + std::string(64, ']'), "x.json").ok());
  // The outer array is the only real level. The escaped quote must not end the second string, or
  // the four braces after it would be taken for nesting.
  EXPECT_TRUE(ParseJson(R"(["[[[[", "\"{{{{"])", "x.json", {64, 1}).ok()) << "brackets inside strings do not count";
}

}  // namespace
