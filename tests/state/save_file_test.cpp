// The save file as the game uses it: first start, tampering, hand edits, bad files, failed
// writes and resets, each checked on the file, the live record and the log.
#include "SaveFixture.h"

namespace {

// The projection of a new game, as it is hashed: the file's layout with an empty digest.
const char* const kNewGameProjection = R"({
    "UserCoins": 0,
    "LevelUnlockedOpen": 0,
    "LevelUnlockedClose": 0,
    "PrivacyPolicy": false,
    "CurrentLevelOpen": 0,
    "CurrentLevelClose": 0,
    "CurrentLevel": 0,
    "CurrentMode": 0,
    "CurrentCar": 0,
    "ArcadeModeLevelUnlocked": 0,
    "StarterModeLevelUnlocked": 0,
    "CarrerModeLevelUnlocked": 0,
    "currentControlType": 0,
    "sound": 1,
    "music": 1,
    "vibration": 1,
    "CarsData": [],
    "hashedSaveData": ""
})";

// The tests append the file path to this text and to the next one and compare whole log lines, so
// the colour tags and the space before the closing tag count.
const std::string kDefaults = "<color=Green>Save File Is Set To Default Values, Saving New Default Contents </color>";
const std::string kSaving = "Saving Contents: <color=Green>Successful</color>";

// Adds what the tests share about a file that was thrown away: the log lines of such a load and
// the state it must leave in memory and on disk.
class SaveFileTest : public SaveFixture {
 protected:
  /// The four lines of a load that throws the file away, after any lines before them.
  std::vector<std::string> ResetLines() {
    std::string path = SavePath().string();
    // The order is part of the check. A file that cannot be read puts one more warning in front,
    // and a reset asked for by the caller logs just the last two lines.
    return {"W <color=Red>Changes Detected</color>", "I <color=Yellow>Creating New File</color>",
            "I " + kDefaults + path, "I " + kSaving + path};
  }

  /// The live record and the file are a new game, and the thrown-away file was kept.
  void ExpectNewGame(const std::string& discarded) {
    const SaveData& s = SaveData::Instance;
    // MakeProgress changes the members checked here (1234 coins, the flag, level 3, music 0, two
    // cars), so anything left over from the old game would show.
    EXPECT_EQ(s.UserCoins, 0);
    EXPECT_FALSE(s.PrivacyPolicy);
    EXPECT_EQ(s.StarterModeLevelUnlocked, 0);
    EXPECT_EQ(s.music, 1);
    EXPECT_TRUE(s.CarsData.empty());
    Json file = FileJson();
    EXPECT_EQ(file["UserCoins"], 0);
    EXPECT_EQ(file["CarsData"], Json::array());
    // The expected digest comes from the fixture's own SHA-256 helper over the literal text above,
    // so a change in the member order, the indentation or the new-game values breaks this check.
    EXPECT_EQ(file["hashedSaveData"], Sha256Hex(kNewGameProjection + Key(), false));
    // A byte comparison: the refused file must be kept exactly as it was found, even if it is not
    // JSON.
    EXPECT_EQ(Read(DiscardedPath()), discarded);
  }
};

TEST_F(SaveFileTest, FirstLoadWritesTheNewGameWithTheDigestOfItsProjection) {
  SaveLoadManager::LoadGame();

  std::string path = SavePath().string();
  EXPECT_EQ(Lines(), (std::vector<std::string>{"I <color=Green>New Save Game File Created</color>" + path,
                                               "I " + kSaving + path}));
  std::string text = Read(SavePath());
  std::string digest = Sha256Hex(kNewGameProjection + Key(), false);
  // The file is the projection's layout with the digest filled in; the key is nowhere in it.
  std::string expected = kNewGameProjection;
  // The searched text, from the quote before the name to the closing quote of the empty value, is
  // 20 characters long, so the whole member is replaced by the one with the digest.
  expected.replace(expected.find("\"hashedSaveData\": \"\""), 20, "\"hashedSaveData\": \"" + digest + "\"");
  EXPECT_EQ(text, expected);
  // The length check makes sure that the search on the next line looks for a real eight-character
  // key.
  EXPECT_EQ(Key().size(), 8u);
  EXPECT_EQ(text.find(Key()), std::string::npos);
  EXPECT_EQ(SaveData::Instance.hashedSaveData, digest);
  EXPECT_FALSE(fs::exists(DiscardedPath()));
}

TEST_F(SaveFileTest, ASecondLoadOfAGoodFileChangesNothing) {
  MakeProgress();
  std::string before = Read(SavePath());
  // The record is back to a new game here, so the 1234 coins and two cars checked below can come
  // only from the file.
  StartRun();
  SaveLoadManager::LoadGame();
  EXPECT_TRUE(Lines().empty());
  EXPECT_EQ(Read(SavePath()), before);
  EXPECT_EQ(SaveData::Instance.UserCoins, 1234);
  EXPECT_EQ(SaveData::Instance.CarsData.size(), 2u);
  EXPECT_EQ(SaveData::Instance.CarsData[0].PaintUnlocked, (std::vector<bool>{false, false, true}));
  // Reading back and writing again gives the same bytes.
  SaveLoadManager::SaveGame();
  EXPECT_EQ(Read(SavePath()), before);
}

TEST_F(SaveFileTest, SavingTheSameRecordTwiceWritesTheSameBytes) {
  MakeProgress();
  std::string first = Read(SavePath());
  // By now the record holds the digest of the first save. Equal bytes show that this digest does
  // not feed into the next one: the hashed projection leaves it empty.
  SaveLoadManager::SaveGame();
  EXPECT_EQ(Read(SavePath()), first);
}

// One hand edit of a good save file. With resets true the load must throw the file away and check
// stays unset; with resets false check is called, so it must hold a function, since calling an
// empty std::function throws.
struct Edit {
  const char* name;
  std::function<void(Json&)> edit;
  bool resets;
  std::function<void(const SaveData&)> check;  // for accepted edits
};

TEST_F(SaveFileTest, HandEditsOfHashedMembersResetOthersAreAccepted) {
  // The digest covers six members: the coins, the privacy flag and the four Open and Close level
  // counters. The projection gives the others their new-game values, so editing
  // StarterModeLevelUnlocked from 3 to 7 leaves the digest valid, while LevelUnlockedOpen set to 1
  // does not.
  const std::vector<Edit> edits = {
      {"coins", [](Json& j) { j["UserCoins"] = 999999; }, true, {}},
      {"privacy", [](Json& j) { j["PrivacyPolicy"] = false; }, true, {}},
      {"unused hashed counter", [](Json& j) { j["LevelUnlockedOpen"] = 1; }, true, {}},
      {"no digest at the first load", [](Json& j) { j.erase("hashedSaveData"); }, true, {}},
      {"empty digest", [](Json& j) { j["hashedSaveData"] = ""; }, true, {}},
      {"lower-case digest",
       [](Json& j) {
         std::string d = j["hashedSaveData"];
         // The digest is compared as text, so the same hex digits in lower case do not match. The
         // cast is needed because tolower is undefined for a negative char.
         for (char& c : d) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
         j["hashedSaveData"] = d;
       },
       true,
       {}},
      {"level counter", [](Json& j) { j["StarterModeLevelUnlocked"] = 7; }, false,
       [](const SaveData& s) { EXPECT_EQ(s.StarterModeLevelUnlocked, 7); }},
      {"car far out of range", [](Json& j) { j["CurrentCar"] = 2000000000; }, false,
       [](const SaveData& s) {
         // The index is loaded as it stands in the file. It is CarEntry that copes with an index
         // outside the list, by giving a new entry.
         EXPECT_EQ(s.CurrentCar, 2000000000);
         EXPECT_EQ(s.CarEntry(s.CurrentCar), CarData::NewEntry());
       }},
      {"car entry's rim", [](Json& j) { j["CarsData"][1]["rimNo"] = -1; }, false,
       [](const SaveData& s) { EXPECT_EQ(s.CarsData[1].rimNo, -1); }},
      {"short rim list", [](Json& j) { j["CarsData"][0]["rimsUnlocked"] = Json::array(); }, false,
       [](const SaveData& s) { EXPECT_FALSE(s.CarsData[0].RimOwned(1)); }},
      {"short car list", [](Json& j) { j["CarsData"].erase(1); }, false,
       [](const SaveData& s) {
         EXPECT_EQ(s.CarsData.size(), 1u);
         // MakeProgress set CurrentCar to 1 and the edit left a single car at index 0, so the
         // lookup runs past the end of the list.
         EXPECT_EQ(s.CarEntry(s.CurrentCar), CarData::NewEntry());
       }},
      {"entry with one member starts empty", [](Json& j) { j["CarsData"][1] = Json{{"unlocked", false}}; }, false,
       [](const SaveData& s) { EXPECT_EQ(s.CarsData[1], CarData()); }},
      {"missing member keeps the value in memory", [](Json& j) { j.erase("music"); }, false,
       [](const SaveData& s) { EXPECT_EQ(s.music, 1); }},
      {"unknown member", [](Json& j) { j["Extra"] = Json{{"a", {1, 2}}}; }, false,
       [](const SaveData& s) { EXPECT_EQ(s.UserCoins, 1234); }},
  };
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.name);
    // An earlier edit that caused a reset left this file behind, and the accepted edits check that
    // it does not exist.
    fs::remove(DiscardedPath());
    StartRun();
    MakeProgress();
    EditFile(e.edit);
    // Taken after the edit, because EditFile writes the whole document again. This is the text
    // that must stay in place or turn up as the discarded file.
    std::string edited = Read(SavePath());
    // The load fills a new record, and a member missing from the file keeps the value in that
    // record. Music was saved as 0, so with the member erased the result is 1. An erased digest
    // finds none in memory either, so that edit resets.
    StartRun();
    SaveLoadManager::LoadGame();
    if (e.resets) {
      EXPECT_EQ(Lines(), ResetLines());
      ExpectNewGame(edited);
    } else {
      EXPECT_TRUE(Lines().empty());
      EXPECT_EQ(Read(SavePath()), edited) << "an accepted file is not rewritten";
      EXPECT_FALSE(fs::exists(DiscardedPath()));
      e.check(SaveData::Instance);
    }
  }
}

TEST_F(SaveFileTest, AZeroPaddedDigestDoesNotMatch) {
  // Find a coin balance whose digest has a byte below 0x10, so padding changes its text.
  int coins = 0;
  while (Sha256Hex(state::WriteSaveText(SaveData(coins, 0, 0, false, 0, 0)) + Key(), false).size() == 64) ++coins;
  // The loop stops at a digest shorter than 64 characters, meaning that some byte lost its leading
  // zero. About 13% of digests have no such byte, so a few tries are enough. The record starts
  // with no coins, so this gives it the balance that was hashed.
  SaveData::Instance.AddCoins(coins);
  SaveLoadManager::SaveGame();
  std::string projection = state::WriteSaveText(SaveData(coins, 0, 0, false, 0, 0));
  EXPECT_EQ(FileJson()["hashedSaveData"], Sha256Hex(projection + Key(), false));
  EXPECT_LT(FileJson()["hashedSaveData"].get<std::string>().size(), 64u);

  // The hash is the same and only its spelling changes: two digits for each byte, 64 characters in
  // all. The reset below therefore comes from the text comparison alone.
  EditFile([&](Json& j) { j["hashedSaveData"] = Sha256Hex(projection + Key(), true); });
  std::string edited = Read(SavePath());
  StartRun();
  SaveLoadManager::LoadGame();
  EXPECT_EQ(Lines(), ResetLines());
  ExpectNewGame(edited);
}

TEST_F(SaveFileTest, AFileWithoutDigestIsAcceptedWhenTheRecordInMemoryHoldsIt) {
  // Within one run the digest in memory is what the last save stamped.
  MakeProgress();
  // No StartRun follows, so the digest of the last save stays in the record and stands in for the
  // erased one. The hand-edit test makes the same edit but starts a new run before loading, and
  // there the file is reset.
  EditFile([](Json& j) { j.erase("hashedSaveData"); });
  SaveLoadManager::LoadGame();
  EXPECT_TRUE(Lines().empty());
  EXPECT_EQ(SaveData::Instance.UserCoins, 1234);
}

TEST_F(SaveFileTest, AnotherHashKeyMakesTheFileAStrangersFile) {
  MakeProgress();
  std::string saved = Read(SavePath());
  // The file stays untouched. The key is hashed after the text, so another key gives another
  // digest and the stored one no longer matches.
  hw.world().settings().Set("saveHashKey", "other123");
  StartRun();
  SaveLoadManager::LoadGame();
  EXPECT_EQ(Lines(), ResetLines());
  EXPECT_EQ(Read(DiscardedPath()), saved);
  // The new file must be stamped with the changed key, or the next load would refuse it again.
  EXPECT_EQ(FileJson()["hashedSaveData"], Sha256Hex(std::string(kNewGameProjection) + "other123", false));
}

TEST_F(SaveFileTest, BadFilesEndInANewGameWithAWarning) {
  MakeProgress();
  const std::string good = Read(SavePath());
  // These files fail at different stages: size, syntax, nesting, the type of the document, the
  // type or range of a member. 4294967296 is 2 to the power 32 and would become 0 if it were cut
  // to 32 bits; -2147483649 is one below the lowest value. 1.0 is refused although it is a whole
  // number.
  const std::vector<std::pair<const char*, std::string>> files = {
      {"empty", ""},
      {"truncated", good.substr(0, good.size() / 2)},
      {"not JSON", "coins=1000000"},
      {"not an object", "[1, 2, 3]"},
      {"a bare number", "42"},
      {"invalid UTF-8", "{\"hashedSaveData\": \"\xff\xfe\"}"},
      {"string coins", R"({"UserCoins": "5"})"},
      {"fractional number", R"({"sound": 1.0})"},
      {"number beyond 32 bits", R"({"UserCoins": 4294967296})"},
      {"number below 32 bits", R"({"CurrentCar": -2147483649})"},
      {"huge number", R"({"CurrentLevel": 1e400})"},
      {"bool as number", R"({"PrivacyPolicy": 1})"},
      {"null digest", R"({"hashedSaveData": null})"},
      {"cars not a list", R"({"CarsData": {"unlocked": true}})"},
      {"car not an object", R"({"CarsData": [1]})"},
      {"rim list of numbers", R"({"CarsData": [{"rimsUnlocked": [1, 0]}]})"},
      {"deeply nested arrays", "{\"Extra\": " + std::string(100000, '[') + std::string(100000, ']') + "}"},
      {"10 MB", "{\"Extra\": \"" + std::string(10u << 20, 'a') + "\"}"},
  };
  for (const auto& [name, content] : files) {
    SCOPED_TRACE(name);
    // The discarded files of earlier rounds are left alone. ExpectNewGame reads the name without a
    // number, which holds the newest one.
    StartRun();
    Write(SavePath(), content);
    SaveLoadManager::LoadGame();
    std::vector<std::string> lines = Lines();
    // One warning with the reason, then the four lines of a reset. The test must stop here on
    // another count, because the next lines index into the list.
    ASSERT_EQ(lines.size(), 5u);
    // Calling rfind with position 0 tries the start of the line only, so this is a prefix test.
    // The reason after the bracket is left open; another test checks its wording for some members.
    EXPECT_EQ(lines[0].rfind("W Save file " + SavePath().string() + " is not a usable save file (", 0), 0u) << lines[0];
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()), ResetLines());
    ExpectNewGame(content);
  }
}

TEST_F(SaveFileTest, TheReasonNamesTheMemberThatDoesNotFit) {
  // The reason starts with the path to the member, with list positions counted from 0: the bad
  // rimNo is in the second car, hence /CarsData/1/rimNo. 2147483648 is one above the 32-bit
  // maximum.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"CarsData": [{}, {"rimNo": true}]})", "/CarsData/1/rimNo: expected an integer within 32 bits"},
      {R"({"CarsData": [{"PaintUnlocked": [true, 3]}]})", "/CarsData/0/PaintUnlocked/1: expected true or false"},
      {R"({"vibration": 2147483648})", "/vibration: expected an integer within 32 bits"},
  };
  for (const auto& [text, reason] : cases) {
    SCOPED_TRACE(text);
    SaveData record;
    // A balance that differs from the default of 0 would reveal a reader that resets the record
    // before it finds the error.
    record.UserCoins = 7;
    engine::Status read = state::ReadSaveText(text, record);
    EXPECT_FALSE(read);
    EXPECT_EQ(read.error(), reason);
    EXPECT_EQ(record.UserCoins, 7) << "a refused text changes nothing";
  }
}

TEST_F(SaveFileTest, AFailedWriteKeepsTheOldFileAndWarnsAfterTheSavingLine) {
  for (engine::Files::FaultPoint point : {engine::Files::FaultPoint::OpenTemp, engine::Files::FaultPoint::WriteTemp,
                                          engine::Files::FaultPoint::SyncTemp, engine::Files::FaultPoint::Rename}) {
    SCOPED_TRACE(static_cast<int>(point));
    // The fault of the previous round is still set and would make the save inside MakeProgress
    // fail.
    engine::Files::SetFaultInjector({});
    StartRun();
    MakeProgress();
    std::string before = Read(SavePath());
    // The record now differs from the file, 1734 coins against 1234, so a write that got through
    // would change the bytes compared below.
    SaveData::Instance.AddCoins(500);
    engine::Files::SetFaultInjector([point](engine::Files::FaultPoint p, const fs::path&) { return p == point; });

    EXPECT_FALSE(SaveLoadManager::Save());

    EXPECT_EQ(Read(SavePath()), before);
    std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "I " + kSaving + SavePath().string());
    EXPECT_EQ(lines[1].rfind("W Saving Contents failed, the previous file stays: " + SavePath().string() + " (", 0), 0u)
        << lines[1];
    // The line must be longer than the same line with empty brackets, which means that some reason
    // stands between them.
    EXPECT_GT(lines[1].size(), ("W Saving Contents failed, the previous file stays: " + SavePath().string() + " ()").size());
    // A write that stops halfway must clean up after itself. Temporary files are recognised by the
    // name of the save file with a dot before and after it.
    for (const auto& entry : fs::directory_iterator(hw.dataDir()))
      EXPECT_EQ(entry.path().filename().string().find(".SaveFile.json."), std::string::npos) << "temporary file left";
  }
}

TEST_F(SaveFileTest, ResetWithoutAFileChangesNothing) {
  SaveData::Instance.AddCoins(500);
  SaveData::Instance.CarsData.push_back(CarData::NewEntry());
  // The written text covers the whole layout, so one comparison shows that no member changed. The
  // 500 coins and the car must survive, because a reset without a file leaves the record alone as
  // well.
  std::string before = state::WriteSaveText(SaveData::Instance);
  SaveLoadManager::ResetSavedGame();
  EXPECT_EQ(state::WriteSaveText(SaveData::Instance), before);
  EXPECT_TRUE(Lines().empty());
  EXPECT_FALSE(fs::exists(SavePath()));
}

TEST_F(SaveFileTest, ResetKeepsTheOldFileAndSavesANewGame) {
  MakeProgress();
  std::string before = Read(SavePath());
  const SaveData* address = &SaveData::Instance;
  SaveLoadManager::ResetSavedGame();
  std::string path = SavePath().string();
  // The "Changes Detected" and "Creating New File" lines are absent because the caller asked for
  // this reset and no check failed.
  EXPECT_EQ(Lines(), (std::vector<std::string>{"I " + kDefaults + path, "I " + kSaving + path}));
  ExpectNewGame(before);
  EXPECT_EQ(&SaveData::Instance, address) << "the live record stays where callers find it";
}

// A second refusal must not destroy the first: the three newest thrown-away files are kept.
TEST_F(SaveFileTest, TheLastThreeDiscardedFilesAreKept) {
  std::vector<std::string> thrownAway;
  // Four rounds for three places: the fourth pushes "garbage 0" out, leaving 3 under the plain
  // name, 2 under .1 and 1 under .2.
  for (int i = 0; i < 4; ++i) {
    MakeProgress();
    std::string text = "garbage " + std::to_string(i);
    Write(SavePath(), text);
    thrownAway.push_back(text);
    StartRun();
    SaveLoadManager::LoadGame();
  }
  EXPECT_EQ(Read(DiscardedPath()), thrownAway[3]);
  EXPECT_EQ(Read(hw.dataDir() / "SaveFile.json.discarded.1"), thrownAway[2]);
  EXPECT_EQ(Read(hw.dataDir() / "SaveFile.json.discarded.2"), thrownAway[1]);
  EXPECT_FALSE(fs::exists(hw.dataDir() / "SaveFile.json.discarded.3"));
  EXPECT_EQ(SaveLoadManager::DiscardedFilePath(2), hw.dataDir() / "SaveFile.json.discarded.2");
}

// Without a key every digest would be wrong and the player's good file thrown away: with no
// saveHashKey nothing reads, checks or writes the file.
TEST_F(SaveFileTest, WithoutAKeyTheSaveFileIsNeitherReadNorWritten) {
  MakeProgress();
  const std::string before = Read(SavePath());
  hw.world().settings().Set("saveHashKey", "");
  StartRun();
  // The record carries the key too, in Password, so emptying the setting alone might leave a
  // usable key behind.
  SaveData::Instance.Password.clear();
  EXPECT_FALSE(SaveLoadManager::Load());
  SaveLoadManager::LoadGame();
  // The balance now differs from the saved one, so a save that went through would show in the file
  // comparison.
  SaveData::Instance.AddCoins(5);
  EXPECT_FALSE(SaveLoadManager::Save());
  EXPECT_FALSE(SaveLoadManager::Reset());
  EXPECT_EQ(Read(SavePath()), before);
  EXPECT_FALSE(fs::exists(DiscardedPath()));
  EXPECT_TRUE(hw.log().Contains("The saveHashKey setting is missing", engine::LogLevel::Error));
}

// A failed first write says there is no earlier file, not that one stays.
TEST_F(SaveFileTest, AFailedFirstWriteDoesNotClaimAPreviousFile) {
  engine::Files::SetFaultInjector([](engine::Files::FaultPoint p, const fs::path&) { return p == engine::Files::FaultPoint::Rename; });
  // The data directory is fresh and nothing was saved before this call, so there is no older file
  // to fall back on.
  engine::Status saved = SaveLoadManager::Save();
  EXPECT_FALSE(saved);
  EXPECT_NE(saved.error().find(SavePath().string() + " was not written"), std::string::npos) << saved.error();
  EXPECT_TRUE(hw.log().Contains("Saving Contents failed, there is no save file yet", engine::LogLevel::Warning));
  EXPECT_FALSE(hw.log().Contains("the previous file stays", engine::LogLevel::Warning));
  EXPECT_FALSE(fs::exists(SavePath()));
}

// A reset that cannot keep the old file aside does nothing and says why (a read-only data
// directory; here every name it could move the file to is a folder that is not empty).
TEST_F(SaveFileTest, AResetThatCannotKeepTheOldFileChangesNothing) {
  MakeProgress();
  const std::string before = Read(SavePath());
  for (int age = 0; age < 3; ++age) {
    // A file cannot be renamed onto a folder, and the entry inside keeps the folder from being
    // removed as if it were empty. Blocking all three ages leaves the old save nowhere to go.
    fs::create_directories(SaveLoadManager::DiscardedFilePath(age) / "full");
  }
  engine::Status reset = SaveLoadManager::Reset();
  EXPECT_FALSE(reset);
  EXPECT_NE(reset.error().find("cannot move"), std::string::npos) << reset.error();
  // Moving the old file aside has to succeed before the file or the record is reset. In the other
  // order a failed move would cost the player the progress.
  EXPECT_EQ(Read(SavePath()), before);
  EXPECT_EQ(SaveData::Instance.UserCoins, 1234) << "the record in memory is not reset either";
}

}  // namespace
