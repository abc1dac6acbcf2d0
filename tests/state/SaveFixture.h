#pragma once
// A headless world with a fresh data directory, a new game in SaveData::Instance, and the few
// verbs the save tests need: read and edit the file, list the log, make some progress.
#include <sha2.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/engine/testing/HeadlessWorld.h"
#include "state/State.h"

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using state::CarData;
using state::SaveData;
using state::SaveLoadManager;

class SaveFixture : public ::testing::Test {
 protected:
  SaveFixture() { StartRun(); }
  ~SaveFixture() override { engine::Files::SetFaultInjector({}); }

  /// What a new run of the game starts with: a new record, nothing logged yet.
  void StartRun() {
    SaveData::Instance = SaveData();
    hw.log().Clear();
  }

  fs::path SavePath() const { return hw.dataDir() / "SaveFile.json"; }
  fs::path DiscardedPath() const { return hw.dataDir() / "SaveFile.json.discarded"; }
  std::string Key() { return hw.world().settings().GetString("saveHashKey"); }

  static std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void Write(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
  }
  Json FileJson() const { return Json::parse(Read(SavePath())); }
  void EditFile(const std::function<void(Json&)>& edit) {
    Json doc = FileJson();
    edit(doc);
    Write(SavePath(), doc.dump(4));
  }

  /// The log as "I text" / "W text" lines.
  std::vector<std::string> Lines() {
    std::vector<std::string> out;
    for (const auto& l : hw.log().lines())
      out.push_back((l.level == engine::LogLevel::Info ? "I " : l.level == engine::LogLevel::Warning ? "W " : "E ") + l.text);
    return out;
  }

  /// A game some way in, saved: coins, the privacy flag, two cars, a few settings changed.
  void MakeProgress() {
    SaveData& s = SaveData::Instance;
    s.UserCoins = 1234;
    s.PrivacyPolicy = true;
    s.StarterModeLevelUnlocked = 3;
    s.CurrentCar = 1;
    s.music = 0;
    s.CarsData = {CarData(true, 1, 8, {true, false}, {false, false, true}), CarData(true, 2, 0, {true, true}, {true})};
    ASSERT_TRUE(SaveLoadManager::Save());
    hw.log().Clear();
  }

  /// SHA-256 of text + key, written byte by byte as uppercase hex: without or with a leading zero.
  static std::string Sha256Hex(const std::string& text, bool zeroPadded) {
    uint8_t digest[SHA256_DIGEST_LENGTH];
    SHA2_CTX context;
    SHA256Init(&context);
    SHA256Update(&context, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    SHA256Final(digest, &context);
    std::string out;
    char buf[4];
    for (uint8_t byte : digest) {
      std::snprintf(buf, sizeof buf, zeroPadded ? "%02X" : "%X", byte);
      out += buf;
    }
    return out;
  }

  engine::testing::HeadlessWorld hw;
};
