// The savedata tool, run as a developer would from a shell, on a data directory of its own.
#include <spawn.h>
#include <sys/wait.h>

#include <fcntl.h>

#include <fstream>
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
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
      int status = 0;
      waitpid(pid, &status, 0);
      run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
    ASSERT_TRUE(state::SaveLoadManager::SaveGame());
  }

  engine::testing::TempDir scratch;
  engine::testing::HeadlessWorld hw;
};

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
