// The player profile in Player.txt: defaults, round trip, partial and bad files, the manager
// component publishing itself and answering to its button operations.
#include "SaveFixture.h"

namespace {

using state::DataManager;
using state::UserData;

// Adds one DataManager to the headless world of SaveFixture. Tests work on it directly, call Load
// and Save themselves, and compare Player.txt byte for byte with the text they expect.
class ProfileTest : public SaveFixture {
 protected:
  ProfileTest() {
    // The base class and its hw member are complete before this body runs, so the world can
    // already create objects here. The world is not stepped yet; the tests that look at
    // DataManager::instance do that first.
    engine::GameObject* go = hw.world().CreateGameObject("Profile");
    manager = go->AddComponent<DataManager>();
  }
  fs::path ProfilePath() const { return hw.dataDir() / "Player.txt"; }
  void ExpectDefaults(const UserData& d) {
    EXPECT_EQ(d.name, "");
    EXPECT_EQ(d.Sound, 0);
    // An unset list and an empty list are different states: the defaults have no list at all,
    // while a file holding "Levels":[] gives an empty one.
    EXPECT_FALSE(d.Levels.has_value());
    EXPECT_EQ(d.CurrentLevel, 0);
  }
  DataManager* manager = nullptr;
};

TEST_F(ProfileTest, LoadWithoutAFileGivesTheDefaultsAndPublishesThem) {
  manager->Load();
  ExpectDefaults(*manager->data);
  // This compares addresses, so the published profile must be the manager's own object and not an
  // equal copy.
  EXPECT_EQ(UserData::instance, manager->data.get());
  EXPECT_TRUE(Lines().empty());
  EXPECT_FALSE(fs::exists(ProfilePath()));
}

TEST_F(ProfileTest, SaveThenLoadGivesTheSameMembersInCompactJson) {
  // The name has a non-ASCII letter, which must reach the file as plain UTF-8 and not as an
  // escape. 2147483647 is the largest level number that fits in 32 bits.
  manager->data->name = "Zoë";
  manager->data->Sound = 1;
  manager->data->Levels = std::vector<int32_t>{3, -1, 2147483647};
  manager->data->CurrentLevel = 7;
  manager->Save();
  EXPECT_EQ(Read(ProfilePath()), "{\"name\":\"Zoë\",\"Sound\":1,\"Levels\":[3,-1,2147483647],\"CurrentLevel\":7}");

  manager->Load();
  const UserData& d = *manager->data;
  EXPECT_EQ(d.name, "Zoë");
  EXPECT_EQ(d.Sound, 1);
  EXPECT_EQ(d.Levels, (std::vector<int32_t>{3, -1, 2147483647}));
  EXPECT_EQ(d.CurrentLevel, 7);
}

TEST_F(ProfileTest, ANullLevelListIsWrittenAsAnEmptyArray) {
  // Nothing has set Levels, yet the file gets []. A later load of that text would give an empty
  // list, so the unset state does not survive a round trip.
  manager->Save();
  EXPECT_EQ(Read(ProfilePath()), R"({"name":"","Sound":0,"Levels":[],"CurrentLevel":0})");
}

TEST_F(ProfileTest, PartialFilesOverwriteOnlyWhatTheyHold) {
  // The cases run in order on one manager, which shows that a load starts from the defaults and
  // not from the previous load: the first file sets CurrentLevel to 5, and the second, which lacks
  // that member, must give 0.
  const std::vector<std::pair<std::string, std::function<void(const UserData&)>>> cases = {
      {R"({"CurrentLevel":5})",
       [](const UserData& d) {
         EXPECT_EQ(d.CurrentLevel, 5);
         EXPECT_EQ(d.name, "");
         EXPECT_EQ(d.Sound, 0);
         EXPECT_FALSE(d.Levels.has_value());
       }},
      {R"({"Levels":[],"Other":{"x":[1]}})",
       [](const UserData& d) {
         EXPECT_EQ(d.Levels, std::vector<int32_t>{});
         EXPECT_EQ(d.CurrentLevel, 0);
       }},
      {"", [this](const UserData& d) { ExpectDefaults(d); }},
  };
  for (const auto& [text, check] : cases) {
    SCOPED_TRACE(text);
    Write(ProfilePath(), text);
    manager->Load();
    check(*manager->data);
    EXPECT_TRUE(Lines().empty());
  }
}

TEST_F(ProfileTest, BadFilesGiveTheDefaultsWithAWarning) {
  // Several of these files hold a good name before the bad part. The name must still come out
  // empty, because a file is refused as a whole. 3000000000 is above the 32-bit limit of
  // 2147483647, and 2u << 20 is 2097152 characters.
  const std::vector<std::pair<const char*, std::string>> files = {
      {"not JSON", "name=Bob"},
      {"truncated", R"({"name":"Bob","Sound":)"},
      {"not an object", R"(["Bob"])"},
      {"wrong type", R"({"name":"Bob","Sound":"loud"})"},
      {"number beyond 32 bits", R"({"CurrentLevel":3000000000})"},
      {"fractional level", R"({"Levels":[1,2.5]})"},
      {"levels not a list", R"({"Levels":3})"},
      {"deeply nested", "{\"x\":" + std::string(50000, '[') + std::string(50000, ']') + "}"},
      {"larger than 1 MB", "{\"name\":\"" + std::string(2u << 20, 'a') + "\"}"},
  };
  for (const auto& [name, content] : files) {
    SCOPED_TRACE(name);
    // Clearing here makes the count below apply to this file alone: one warning, naming the path.
    hw.log().Clear();
    Write(ProfilePath(), content);
    manager->Load();
    ExpectDefaults(*manager->data);
    EXPECT_EQ(UserData::instance, manager->data.get());
    ASSERT_EQ(hw.log().Count(engine::LogLevel::Warning), 1);
    EXPECT_TRUE(hw.log().Contains(ProfilePath().string(), engine::LogLevel::Warning));
  }
}

TEST_F(ProfileTest, AFailedSaveKeepsTheOldFileAndWarns) {
  manager->data->CurrentLevel = 3;
  manager->Save();
  std::string before = Read(ProfilePath());
  manager->data->CurrentLevel = 4;
  // The injector is set on engine::Files and not on this world, so the fixture's destructor has to
  // clear it. Failing the rename must leave the file with level 3 in place.
  engine::Files::SetFaultInjector([](engine::Files::FaultPoint p, const fs::path&) {
    return p == engine::Files::FaultPoint::Rename;
  });
  manager->Save();
  EXPECT_EQ(Read(ProfilePath()), before);
  EXPECT_TRUE(hw.log().Contains("was not saved", engine::LogLevel::Warning));
}

TEST_F(ProfileTest, TheFirstManagerPublishesItselfAndAnswersItsButtons) {
  DataManager* second = hw.world().CreateGameObject("Second")->AddComponent<DataManager>();
  // Both managers exist before this step, so the check shows that the later one does not take over
  // the published instance.
  hw.Step();
  EXPECT_EQ(DataManager::instance.get(), manager);
  (void)second;

  manager->data->name = "Ann";
  EXPECT_TRUE(manager->CallOperation("Save"));
  EXPECT_EQ(Read(ProfilePath()), R"({"name":"Ann","Sound":0,"Levels":[],"CurrentLevel":0})");
  manager->data->name = "changed";
  EXPECT_TRUE(manager->CallOperation("Load"));
  EXPECT_EQ(manager->data->name, "Ann");
  EXPECT_EQ(manager->GetFilePath("Player.txt"), hw.dataDir().string() + "/Player.txt");
}

TEST_F(ProfileTest, AManagerOfAnEndedWorldIsNoLongerPublished) {
  hw.Step();
  // Without this check a null pointer after the restart could also mean that nothing was ever
  // published.
  ASSERT_EQ(DataManager::instance.get(), manager);
  // The manager belonged to the world that ends here, so its pointer must not be used after this
  // line.
  hw.Restart();
  EXPECT_EQ(DataManager::instance.get(), nullptr);
}

}  // namespace
