// The savedata tool, run as a developer would from a shell, on a data directory of its own.
#include <spawn.h>
#include <sys/wait.h>

#include <fcntl.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/testing/HeadlessWorld.h"
#include "state/State.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

std::string Slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class SavedataTool : public ::testing::Test {
 protected:
  SavedataTool() { state::SaveData::Instance = state::SaveData(); }

  ToolRun Savedata(std::vector<std::string> args) {
    args.insert(args.begin(), SAVEDATA_TOOL);
    return Run(std::move(args));
  }
  /// Runs a program with the test's environment plus `env` ("NAME=value" entries).
  ToolRun Run(std::vector<std::string> args) {
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e) envp.push_back(*e);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    fs::path out = scratch.path() / "out.txt", err = scratch.path() / "err.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    ToolRun run;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
      int status = 0;
      waitpid(pid, &status, 0);
      run.status = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? -WTERMSIG(status) : -1000;
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = Slurp(out);
    run.err = Slurp(err);
    return run;
  }
  ToolRun Savedata(const std::string& command, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"--data-dir", dir().string(), command};
    args.insert(args.end(), extra.begin(), extra.end());
    return Savedata(args);
  }

  const fs::path& dir() const { return hw.dataDir(); }
  fs::path SavePath() const { return dir() / "SaveFile.json"; }

  /// The file on disk read as a first load would: its coins, and whether its digest holds.
  std::pair<int32_t, bool> FileState() {
    state::SaveData record;
    EXPECT_TRUE(state::ReadSaveText(Slurp(SavePath()), record));
    bool holds = record.hashedSaveData == state::ProjectionDigest(record, hw.world().settings().GetString("saveHashKey"));
    return {record.UserCoins, holds};
  }

  void SaveProgress(int32_t coins) {
    state::SaveData::Instance.AddCoins(coins);
    state::SaveData::Instance.PrivacyPolicy = true;
    ASSERT_TRUE(state::SaveLoadManager::Save());
  }

  /// The game, headless, on this test's data directory.
  ToolRun Game(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {PARKING_BINARY, "--headless", "--frames", "20", "--data-dir", dir().string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return Run(args);
  }

  /// An assets folder like the shipped one, except for its settings.json, which `make` writes;
  /// the game and the tool are pointed at it through PARKING_ASSETS_DIR.
  fs::path AssetsWithSettings(const std::function<void(const fs::path&)>& make) {
    fs::path assets = scratch.path() / "assets";
    fs::remove_all(assets);
    fs::create_directories(assets);
    for (const auto& entry : fs::directory_iterator(PARKING_ASSETS_DIR))
      if (entry.path().filename() != "settings.json") fs::create_symlink(entry.path(), assets / entry.path().filename());
    make(assets / "settings.json");
    env = {"PARKING_ASSETS_DIR=" + assets.string()};
    return assets / "settings.json";
  }

  std::vector<std::string> env;
  engine::testing::TempDir scratch;
  engine::testing::HeadlessWorld hw;
};

size_t LineCount(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

// The chain that cost a player his coins: a good save, then shipped settings the game cannot
// use. The game and every command of the tool stop with one line naming the file and exit 2;
// the save file is not touched; once the settings are whole again the progress is all there.
TEST_F(SavedataTool, BrokenShippedSettingsStopTheGameAndTheToolBeforeTheSave) {
  SaveProgress(777);
  const std::string good = Slurp(SavePath());
  const std::string shipped = Slurp(fs::path(PARKING_ASSETS_DIR) / "settings.json");
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    const char* message;
  };
  auto text = [](std::string t) { return [t](const fs::path& f) { std::ofstream(f, std::ios::binary) << t; }; };
  const Case cases[] = {
      {"missing", [](const fs::path&) {}, "no such file"},
      {"empty", text(""), "not valid JSON"},
      {"cut short", text(shipped.substr(0, shipped.size() / 3)), "not valid JSON"},
      {"a directory", [](const fs::path& f) { fs::create_directory(f); }, "a directory"},
      {"no key", text(R"({"adsRewarded": true})"), "/saveHashKey"},
      {"key a number", text(R"({"saveHashKey": 42})"), "/saveHashKey"},
      {"150,000 deep", text("{\"saveHashKey\": " + std::string(150000, '[') + std::string(150000, ']') + "}"),
       "nested deeper than"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path settings = AssetsWithSettings(c.make);
    ToolRun game = Game();
    EXPECT_EQ(game.status, 2) << game.err;
    EXPECT_EQ(LineCount(game.err), 1u) << game.err;
    EXPECT_NE(game.err.find(settings.string() + ": "), std::string::npos) << game.err;
    EXPECT_NE(game.err.find(c.message), std::string::npos) << game.err;
    for (const char* command : {"load", "show", "delete"}) {
      ToolRun tool = Savedata(command);
      EXPECT_EQ(tool.status, 2) << command << ": " << tool.err;
      EXPECT_EQ(LineCount(tool.err), 1u) << command << ": " << tool.err;
      EXPECT_NE(tool.err.find(settings.string()), std::string::npos) << tool.err;
    }
    EXPECT_EQ(Slurp(SavePath()), good);
    EXPECT_FALSE(fs::exists(dir() / "SaveFile.json.discarded"));
  }
  AssetsWithSettings(text(shipped));
  ToolRun repaired = Game();
  EXPECT_EQ(repaired.status, 0) << repaired.err;
  EXPECT_EQ(FileState(), std::make_pair(777, true));
  EXPECT_FALSE(fs::exists(dir() / "SaveFile.json.discarded"));
}

// The player's own settings.json with a key of the wrong type or an empty one is warned about
// and the shipped key used: the save still holds.
TEST_F(SavedataTool, ABadKeyInTheDataDirectoryKeepsTheShippedKey) {
  SaveProgress(777);
  for (const char* override : {R"({"saveHashKey": 42})", R"({"saveHashKey": ""})"}) {
    SCOPED_TRACE(override);
    std::ofstream(dir() / "settings.json", std::ios::trunc) << override;
    ToolRun game = Game();
    EXPECT_EQ(game.status, 0) << game.err;
    EXPECT_NE(game.err.find("keeping the shipped value"), std::string::npos) << game.err;
    ToolRun shown = Savedata("show");
    EXPECT_EQ(shown.status, 0) << shown.out << shown.err;
    EXPECT_EQ(FileState(), std::make_pair(777, true));
    EXPECT_FALSE(fs::exists(dir() / "SaveFile.json.discarded"));
  }
}

TEST_F(SavedataTool, ShowLeavesAMissingDataDirectoryMissing) {
  const fs::path missing = scratch.path() / "no-such-dir";
  ToolRun shown = Savedata({"--data-dir", missing.string(), "show"});
  EXPECT_EQ(shown.status, 1);
  EXPECT_NE(shown.err.find("no save file"), std::string::npos) << shown.err;
  EXPECT_FALSE(fs::exists(missing));
}

// A delete that cannot keep the old file aside (a read-only data directory; here the names it
// would move the file to are folders that are not empty) fails with the reason and exit 1.
TEST_F(SavedataTool, ADeleteThatCannotBeDoneIsReportedAsAFailure) {
  SaveProgress(300);
  const std::string before = Slurp(SavePath());
  for (const char* name : {"SaveFile.json.discarded", "SaveFile.json.discarded.1", "SaveFile.json.discarded.2"})
    fs::create_directories(dir() / name / "full");
  ToolRun run = Savedata("delete");
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_EQ(run.out.find("written"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("cannot move"), std::string::npos) << run.err;
  EXPECT_EQ(Slurp(SavePath()), before);
}

// Under a file-size limit a write fails with "File too large"; the game and the tool say so
// and go on (or exit 1) instead of dying of SIGXFSZ.
TEST_F(SavedataTool, AFileSizeLimitIsAFailedWriteNotACrash) {
  // The limit binds only the program; its messages go through a pipe (a file would be limited
  // too) to `cat`, which writes them where the test reads them. A death by SIGXFSZ exits 153.
  auto limited = [&](const std::string& command) {
    return Run({"/bin/bash", "-c", "set -o pipefail; (ulimit -f 0; exec " + command + " 2>&1) | cat >&2"});
  };
  ToolRun tool = limited(std::string(SAVEDATA_TOOL) + " --data-dir " + dir().string() + " load");
  EXPECT_EQ(tool.status, 1) << tool.err;
  EXPECT_NE(tool.err.find("File too large"), std::string::npos) << tool.err;
  EXPECT_FALSE(fs::exists(SavePath()));

  // Sixty frames: the game opens at the splash, and the menu loads (and saves) after the bar.
  ToolRun game = limited(std::string(PARKING_BINARY) + " --headless --frames 60 --data-dir " + dir().string());
  EXPECT_EQ(game.status, 0) << game.err;
  EXPECT_NE(game.err.find("Saving Contents failed, there is no save file yet"), std::string::npos) << game.err;
}


TEST_F(SavedataTool, LoadInAnEmptyDirectoryWritesANewSaveFile) {
  ASSERT_FALSE(fs::exists(SavePath()));
  ToolRun run = Savedata("load");
  EXPECT_EQ(run.status, 0) << run.err;
  ASSERT_TRUE(fs::exists(SavePath()));
  EXPECT_EQ(FileState(), std::make_pair(0, true));
  EXPECT_NE(run.err.find("New Save Game File Created"), std::string::npos) << run.err;
}

TEST_F(SavedataTool, LoadKeepsAGoodFileAndResetsATamperedOne) {
  SaveProgress(777);
  std::string good = Slurp(SavePath());
  EXPECT_EQ(Savedata("load").status, 0);
  EXPECT_EQ(Slurp(SavePath()), good);

  std::string tampered = good;
  tampered.replace(tampered.find("777"), 3, "999");
  std::ofstream(SavePath(), std::ios::trunc) << tampered;
  ToolRun run = Savedata("load");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.err.find("Changes Detected"), std::string::npos);
  EXPECT_EQ(FileState(), std::make_pair(0, true));
  EXPECT_EQ(Slurp(dir() / "SaveFile.json.discarded"), tampered);
}

TEST_F(SavedataTool, SaveRefusesToOverwriteProgressWithoutForce) {
  SaveProgress(500);
  std::string before = Slurp(SavePath());
  ToolRun refused = Savedata("save");
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("--force"), std::string::npos) << refused.err;
  EXPECT_EQ(Slurp(SavePath()), before);

  ToolRun forced = Savedata("save", {"--force"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(FileState(), std::make_pair(0, true));
}

TEST_F(SavedataTool, SaveWithoutAFileWritesANewGame) {
  EXPECT_EQ(Savedata("save").status, 0);
  EXPECT_EQ(FileState(), std::make_pair(0, true));
}

TEST_F(SavedataTool, ShowPrintsTheRecordAndWhetherItsDigestHoldsChangingNothing) {
  SaveProgress(1234);
  ToolRun shown = Savedata("show");
  EXPECT_EQ(shown.status, 0);
  EXPECT_NE(shown.out.find("\"UserCoins\": 1234"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("digest holds"), std::string::npos);
  EXPECT_EQ(shown.out.find(hw.world().settings().GetString("saveHashKey")), std::string::npos) << "the key stays secret";

  std::string tampered = Slurp(SavePath());
  tampered.replace(tampered.find("1234"), 4, "4321");
  std::ofstream(SavePath(), std::ios::trunc) << tampered;
  ToolRun edited = Savedata("show");
  EXPECT_EQ(edited.status, 1);
  EXPECT_NE(edited.out.find("digest does not hold"), std::string::npos) << edited.out;
  EXPECT_EQ(Slurp(SavePath()), tampered);

  std::ofstream(SavePath(), std::ios::trunc) << "{";
  ToolRun broken = Savedata("show");
  EXPECT_EQ(broken.status, 1);
  EXPECT_NE(broken.out.find("not a usable save file"), std::string::npos) << broken.out;
  EXPECT_EQ(Slurp(SavePath()), "{");
}

TEST_F(SavedataTool, DeleteKeepsTheOldFileAndStartsANewGame) {
  ToolRun nothing = Savedata("delete");
  EXPECT_EQ(nothing.status, 0);
  EXPECT_FALSE(fs::exists(SavePath()));

  SaveProgress(300);
  std::string before = Slurp(SavePath());
  EXPECT_EQ(Savedata("delete").status, 0);
  EXPECT_EQ(FileState(), std::make_pair(0, true));
  EXPECT_EQ(Slurp(dir() / "SaveFile.json.discarded"), before);
}

TEST_F(SavedataTool, BadCommandLinesSayWhatIsWrongAndExitWith2) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{}, "no command given"},
      {{"bogus"}, "unknown option or command \"bogus\""},
      {{"--data-dir"}, "--data-dir needs a directory"},
      {{"load", "show"}, "one command at a time"},
  };
  for (const auto& [args, message] : cases) {
    ToolRun run = Savedata(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
  ToolRun help = Savedata(std::vector<std::string>{"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: savedata"), std::string::npos);
}

}  // namespace
