// Preferences, atomic file replacement, settings and application services.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/engine/testing/HeadlessWorld.h"

using namespace engine;

namespace {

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
  struct Writer : Component {
    void Update() override { PlayerPrefs::SetFloat("Volume", static_cast<float>(Time::frameCount() % 7) / 7.0f); }
  };
  hw.world().CreateGameObject("w")->AddComponent<Writer>();
  hw.StepSeconds(5.0);
  EXPECT_GE(hw.world().prefs().writes(), 5);
  EXPECT_LE(hw.world().prefs().writes(), 11);
}

TEST(Prefs, AFailedWriteIsTriedAgainAndWarnedOnce) {
  engine::testing::HeadlessWorld hw;
  PlayerPrefs::SetInt("Music", 1);
  Files::SetFaultInjector([](Files::FaultPoint p, const std::filesystem::path&) { return p == Files::FaultPoint::Rename; });
  hw.StepSeconds(2.0);
  Files::SetFaultInjector({});
  EXPECT_TRUE(hw.world().prefs().dirty());
  int warnings = 0;
  for (const auto& line : hw.log().lines()) warnings += line.text.find("Cannot save preferences") != std::string::npos;
  EXPECT_EQ(warnings, 1);
  hw.Restart();  // the flush at exit now succeeds
  EXPECT_EQ(PlayerPrefs::GetInt("Music"), 1);
}

TEST(Prefs, ReadingAKeyWithAnotherTypeIsCaught) {
  engine::testing::HeadlessWorld hw;
  PlayerPrefs::SetFloat("firstime", 1.0f);
  EXPECT_EQ(PlayerPrefs::GetInt("firstime", 7), 7);
  EXPECT_EQ(hw.world().prefs().typeMismatches(), 1);
  EXPECT_TRUE(hw.log().Contains("firstime", LogLevel::Warning));
}

TEST(Prefs, CorruptFilesGiveAWarningAndDefaults) {
  const std::vector<std::string> contents = {
      "", "{", "[1,2,3]", "null", R"({"ints": 5})", R"({"ints": {"Music": "one"}, "floats": {"Volume": 0.5}})",
      std::string(1000, '['),
  };
  for (const std::string& text : contents) {
    SCOPED_TRACE(text.substr(0, 40));
    engine::testing::TempDir dir;
    std::ofstream(dir.path() / "prefs.json") << text;
    engine::testing::HeadlessWorld::Options o;
    o.dataDir = dir.path();
    engine::testing::HeadlessWorld hw(o);
    EXPECT_EQ(PlayerPrefs::GetInt("Music"), 0);
    PlayerPrefs::SetInt("Music", 1);  // still usable
    EXPECT_EQ(PlayerPrefs::GetInt("Music"), 1);
    if (!text.empty() && text.find("Volume") == std::string::npos) {
      EXPECT_TRUE(hw.log().Contains("unreadable", LogLevel::Warning));
    }
  }
}

TEST(Files, AnInterruptedReplaceKeepsTheOldFile) {
  engine::testing::TempDir dir;
  auto file = dir.path() / "SaveFile.json";
  ASSERT_TRUE(Files::WriteAtomic(file, "old contents"));
  for (Files::FaultPoint point :
       {Files::FaultPoint::OpenTemp, Files::FaultPoint::WriteTemp, Files::FaultPoint::SyncTemp, Files::FaultPoint::Rename}) {
    Files::SetFaultInjector([point](Files::FaultPoint p, const std::filesystem::path&) { return p == point; });
    Files::WriteResult r = Files::WriteAtomic(file, "new contents");
    Files::SetFaultInjector({});
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.empty());
    EXPECT_EQ(Files::ReadAll(file).value_or(""), "old contents");
    // No temporary file is left behind.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 1);
  }
  ASSERT_TRUE(Files::WriteAtomic(file, "new contents"));
  EXPECT_EQ(Files::ReadAll(file).value_or(""), "new contents");
  EXPECT_FALSE(Files::WriteAtomic(dir.path() / "no-such-dir" / "f.json", "x"));
  EXPECT_EQ(Files::ReadAll(file, 4), std::nullopt);  // over the size cap
}

TEST(Settings, FileOverridesDefaultsAndBadFilesAreWarnings) {
  engine::testing::TempDir dir;
  std::ofstream(dir.path() / "settings.json") << R"({"windowWidth": 1920, "storeLink": "https://example.org/game"})";
  engine::testing::HeadlessWorld::Options o;
  o.dataDir = dir.path();
  {
    engine::testing::HeadlessWorld hw(o);
    EXPECT_EQ(Settings::Current().GetInt("windowWidth"), 1920);
    EXPECT_EQ(Settings::Current().GetInt("windowHeight"), 720);
    EXPECT_EQ(Settings::Current().GetString("storeLink"), "https://example.org/game");
  }
  std::ofstream(dir.path() / "settings.json") << "not json";
  engine::testing::HeadlessWorld hw(o);
  EXPECT_EQ(Settings::Current().GetInt("windowWidth"), 1280);
  EXPECT_TRUE(hw.log().Contains("settings.json", LogLevel::Warning));
}

TEST(Application, OpensOnlyWebAddresses) {
  engine::testing::HeadlessWorld hw;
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
    hw.services().openedUrls.clear();
    EXPECT_EQ(Application::OpenURL(url), ok) << url;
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
