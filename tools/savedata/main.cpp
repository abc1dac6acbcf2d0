// savedata: the save file's developer commands from a shell.
//   savedata [--data-dir DIR] [--force] load|save|delete|show
// Exit status: 0 done, 1 the command failed or found a bad file, 2 a bad command line.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/App.h"
#include "platform/engine/Engine.h"
#include "state/State.h"

namespace {

// Parses a command line into one command, sets up an engine world for the chosen data directory,
// and then runs that command on the save file there. The world has to exist first, because the
// hash key and the final data directory both come from it. Commands that may write go through the
// state editor, and the result is then read back from disk and checked again, so the exit status
// reflects the file and not just the call's own report. The show command uses the same check but
// never calls the editor.
const char* const kUsage =
    "usage: savedata [--data-dir DIR] [--force] COMMAND\n"
    "\n"
    "Commands on the save file (SaveFile.json in the data directory):\n"
    "  load     read and check the file as the game does: a missing file is written new,\n"
    "           a file whose digest does not hold becomes a new game (the old one is kept\n"
    "           as SaveFile.json.discarded; the two before it as .discarded.1 and .2)\n"
    "  save     write a new game's record; refused when a save file exists, unless --force\n"
    "  delete   reset to a new game (the old file is kept as SaveFile.json.discarded)\n"
    "  show     print the record and whether its digest holds; changes nothing\n"
    "\n"
    "Options:\n"
    "  --data-dir DIR   the game's data directory (default: $PARKING_DATA_DIR,\n"
    "                   else $XDG_DATA_HOME/parking, else ~/.local/share/parking)\n"
    "  --force          let save overwrite an existing save file\n"
    "\n"
    "The hash key comes from the game's settings: $PARKING_ASSETS_DIR/settings.json (default: the\n"
    "source tree's assets/), then settings.json in the data directory, as the game reads them.\n"
    "Exit status: 0 done, 1 the command failed or found a bad file, 2 a bad command line or\n"
    "unusable shipped settings.\n";

// Parse hands this back with name empty only when help is set, so main has to deal with help
// before it looks at name. An unset dataDir leaves the choice to app::ResolveDataDir.
struct Command {
  std::optional<std::filesystem::path> dataDir;
  std::string name;
  bool force = false;
  bool help = false;
};

// Returns nullopt with error filled in on a bad command line. Parsing goes on after --help, so an
// unknown word beside it is still an error. A repeated --data-dir keeps the last value.
std::optional<Command> Parse(const std::vector<std::string>& args, std::string& error) {
  Command cmd;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      cmd.help = true;
    } else if (a == "--force") {
      cmd.force = true;
    } else if (a == "--data-dir") {
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        error = "--data-dir needs a directory";
        return std::nullopt;
      }
      // The pre-increment consumes the value too: for "--data-dir /tmp/a show", i goes from 0 to 1
      // here, and the loop's own step then lands on "show" at 2.
      cmd.dataDir = args[++i];
    } else if (a == "load" || a == "save" || a == "delete" || a == "show") {
      if (!cmd.name.empty()) {
        error = fmt::format("one command at a time (got \"{}\" and \"{}\")", cmd.name, a);
        return std::nullopt;
      }
      cmd.name = a;
    } else {
      error = fmt::format("unknown option or command \"{}\"", a);
      return std::nullopt;
    }
  }
  if (cmd.name.empty() && !cmd.help) {
    error = "no command given";
    return std::nullopt;
  }
  return cmd;
}

// Fields are meaningful in order: read only if exists is true, record and digestHolds only if read
// succeeded. For a missing file, read keeps its default value, so callers test exists first.
struct FileCheck {
  bool exists = false;
  engine::Status read;
  bool digestHolds = false;
  state::SaveData record;
};

// Reads the file as a first load of a run would, without touching it or the live record.
FileCheck CheckFile(const std::filesystem::path& path) {
  FileCheck check;
  check.exists = engine::Files::Exists(path);
  if (!check.exists) return check;
  if (engine::Result<std::string> text = engine::Files::ReadAll(path, state::kMaxSaveFileBytes))
    check.read = state::ReadSaveText(*text, check.record);
  else
    check.read = engine::Fail(text.error());
  if (check.read) {
    // The digest is recomputed from the parsed record with the configured key, so a file written
    // under another key fails here even if it parses. A record with no stored digest does not hold
    // either.
    std::string digest = state::ProjectionDigest(check.record, state::ConfiguredHashKey());
    check.digestHolds = check.record.hashedSaveData && *check.record.hashedSaveData == digest;
  }
  return check;
}

// After a command that ends with a write: it must have succeeded, and the file must be there
// and hold.
int ExpectGoodFile(const std::filesystem::path& path, const engine::Status& done) {
  if (!done) {
    std::fprintf(stderr, "savedata: %s\n", done.error().c_str());
    return 1;
  }
  // A successful status alone is not enough; the file is read again from disk and must pass all
  // three tests.
  FileCheck check = CheckFile(path);
  if (check.exists && check.read && check.digestHolds) {
    std::printf("%s written\n", path.c_str());
    return 0;
  }
  std::fprintf(stderr, "savedata: %s was not written (see the warnings above)\n", path.c_str());
  return 1;
}

// Returns 0 only when the digest holds. A record that parses but fails the digest is still
// printed, with status 1.
int Show(const std::filesystem::path& path) {
  FileCheck check = CheckFile(path);
  if (!check.exists) {
    std::fprintf(stderr, "savedata: no save file at %s\n", path.c_str());
    return 1;
  }
  if (!check.read) {
    std::printf("%s is not a usable save file: %s\nthe next load starts a new game\n", path.c_str(),
                check.read.error().c_str());
    return 1;
  }
  // This is the parsed record serialized again, not the file's raw bytes, so the layout may differ
  // from what is on disk.
  std::printf("%s\n", state::WriteSaveText(check.record).c_str());
  if (check.digestHolds) {
    std::printf("digest holds\n");
    return 0;
  }
  std::printf("digest does not hold: the next load starts a new game\n");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  std::optional<Command> cmd = Parse(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!cmd) {
    std::fprintf(stderr, "savedata: %s (see --help)\n", error.c_str());
    return 2;
  }
  if (cmd->help) {
    std::fputs(kUsage, stdout);
    return 0;
  }

  engine::Files::IgnoreFileSizeSignal();
  engine::World::Config config;
  config.dataDir = app::ResolveDataDir(cmd->dataDir);
  config.assetsDir = app::ResolveAssetsDir();
  // show only looks: a data directory that is not there stays not there.
  config.createDataDir = cmd->name != "show";
  // config is moved from here, so later code asks the world for the data directory.
  engine::World world(std::move(config));
  // Without usable settings there is no key: touch no save file (the world logged the reason).
  if (!world.assetFailure().empty()) return 2;
  state::SaveData::Instance = state::SaveData();  // a new game with this world's key
  const std::filesystem::path path = world.dataDir() / state::kSaveFileName;

  if (cmd->name == "show") return Show(path);
  if (cmd->name == "load") return ExpectGoodFile(path, state::SaveDataEditor::LoadGameData());
  if (cmd->name == "delete") {
    // Stops before DeleteGameData, which would otherwise leave a new game's file where there was
    // none.
    if (!engine::Files::Exists(path)) {
      std::printf("no save file at %s: nothing to delete\n", path.c_str());
      return 0;
    }
    return ExpectGoodFile(path, state::SaveDataEditor::DeleteGameData());
  }
  // save: this process holds a new game, not the player's progress.
  if (engine::Files::Exists(path) && !cmd->force) {
    std::fprintf(stderr,
                 "savedata: %s exists; save would write a new game over it. Add --force to do that, "
                 "or use delete, which keeps the old file.\n",
                 path.c_str());
    return 1;
  }
  return ExpectGoodFile(path, state::SaveDataEditor::SaveGameData());
}
