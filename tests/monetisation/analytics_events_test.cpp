// Analytics event identifiers, and what reaches the local event log when the game sends them.
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "monetisation/AnalyticsEvents.h"
#include "platform/analytics/Analytics.h"
#include "platform/engine/testing/HeadlessWorld.h"

namespace {

namespace Events = monetisation::AnalyticsEvents;

// The large level, 2000000000, still fits an int32_t and would show up digit grouping or exponent
// notation; level 0 must be written out and not dropped.
TEST(AnalyticsEvents, ModeAndLevelAreWrittenAsPlainDecimals) {
  struct Case {
    int32_t mode, level;
    const char* started;
    const char* completed;
  };
  const Case cases[] = {
      {2, 12, "Mode2 Level12 Started", "Mode2 Level12 Completed"},
      {1, 0, "Mode1 Level0 Started", "Mode1 Level0 Completed"},
      {0, 19, "Mode0 Level19 Started", "Mode0 Level19 Completed"},
      {0, 2000000000, "Mode0 Level2000000000 Started", "Mode0 Level2000000000 Completed"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Events::ModeLevelStarted(c.mode, c.level), c.started);
    EXPECT_EQ(Events::ModeLevelCompleted(c.mode, c.level), c.completed);
  }
}

// These strings are what ends up in the event log, so their spelling is fixed: a changed one would
// no longer match records already written.
TEST(AnalyticsEvents, FixedIdentifiers) {
  EXPECT_EQ(Events::ConcentAccepted, "ConcentAccepted");
  EXPECT_EQ(Events::LevelStarted, "LevelStarted");
  EXPECT_EQ(Events::LevelFailed, "LevelFailed");
  EXPECT_EQ(Events::LevelComplete, "LevelComplete");
}

TEST(AnalyticsEvents, ACompletedLevelAppendsItsLinesToTheLocalLog) {
  engine::testing::HeadlessWorld hw;
  analytics::Analytics::SetSdk(nullptr);  // the shipped local log of this world
  analytics::Analytics::Initialize();
  analytics::Analytics::Initialize();  // the ad service asks again; harmless
  analytics::Analytics::NewDesignEvent(Events::ModeLevelStarted(2, 12));
  analytics::Analytics::NewDesignEvent(Events::LevelStarted);
  analytics::Analytics::NewDesignEvent(Events::LevelComplete);
  analytics::Analytics::NewDesignEvent(Events::ModeLevelCompleted(2, 12));

  std::ifstream in(hw.dataDir() / "analytics.jsonl");
  std::vector<std::string> events;
  std::string session;
  // Each line is parsed as a JSON document of its own. A malformed line or a missing key throws,
  // which fails the test.
  for (std::string line; std::getline(in, line);) {
    auto j = nlohmann::json::parse(line);
    events.push_back(j.at("event"));
    EXPECT_TRUE(j.at("time").is_number());
    // The first line supplies the session that the later ones must share. An empty one would slip
    // through this comparison, hence the check after the loop.
    if (session.empty()) session = j.at("session");
    EXPECT_EQ(j.at("session"), session);
  }
  // Exactly four lines in sending order, so neither Initialize call may write one of its own.
  EXPECT_EQ(events, (std::vector<std::string>{"Mode2 Level12 Started", "LevelStarted", "LevelComplete",
                                              "Mode2 Level12 Completed"}));
  EXPECT_FALSE(session.empty());
}

TEST(AnalyticsEvents, AFailureToAppendStaysOutOfTheGame) {
  engine::testing::HeadlessWorld hw;
  // A directory in the place of the log file makes the open fail whatever the user's file
  // permissions are.
  std::filesystem::create_directory(hw.dataDir() / "analytics.jsonl");  // cannot be opened for appending
  analytics::Analytics::SetSdk(nullptr);
  analytics::Analytics::NewDesignEvent(Events::LevelFailed);
  analytics::Analytics::NewDesignEvent(Events::LevelFailed);
  EXPECT_EQ(hw.log().Count(engine::LogLevel::Warning), 1) << "warned once, not per event";
}

// Each world keeps its own SDK: a recorder installed in one world is neither freed nor fed by
// another, as happened when a process-wide holder was swapped by the next world.
TEST(AnalyticsEvents, EachWorldKeepsItsOwnSdk) {
  engine::testing::HeadlessWorld first;
  analytics::RecordingAnalytics& record = analytics::Analytics::Record();
  analytics::Analytics::NewDesignEvent(Events::LevelStarted);
  {
    // Building a world makes it the current one, so the static Analytics calls now go to this
    // world while the recorder stays with the first.
    engine::testing::HeadlessWorld second;  // the current world now
    analytics::Analytics::NewDesignEvent(Events::LevelFailed);
    // Read straight after the event with no step in between, so the line must already have reached
    // the file.
    std::ifstream in(second.dataDir() / "analytics.jsonl");
    std::string line;
    ASSERT_TRUE(std::getline(in, line)) << "the second world logs to its own data directory";
    EXPECT_EQ(nlohmann::json::parse(line).at("event"), Events::LevelFailed);
  }
  // The second world has ended; a step of the first is what makes it current again, and the next
  // event relies on that.
  first.Step();  // the first world is current again
  analytics::Analytics::NewDesignEvent(Events::LevelComplete);
  // LevelFailed is absent because it was sent while the second world was current.
  EXPECT_EQ(record.events, (std::vector<std::string>{"LevelStarted", "LevelComplete"}));
  // The recorder takes the place of the local log, so the first world must not have created a
  // file.
  EXPECT_FALSE(std::filesystem::exists(first.dataDir() / "analytics.jsonl"));
}

// No world is built here on purpose. The failed precondition raises an assert and then throws, so
// a counting handler stands in for the usual one and lets the test go on to see the exception.
TEST(AnalyticsEvents, AnSdkNeedsAWorldToBelongTo) {
  int asserts = 0;
  engine::AssertHandler previous = engine::SetAssertHandler([&asserts](const char*, const char*, int) { ++asserts; });
  EXPECT_THROW(analytics::Analytics::Record(), std::logic_error) << "nothing would own it";
  EXPECT_THROW(analytics::Analytics::NewDesignEvent(Events::LevelStarted), std::logic_error);
  // Put back before the end of the test, because the counting handler refers to the local variable
  // asserts.
  engine::SetAssertHandler(std::move(previous));
  EXPECT_EQ(asserts, 2);
}

}  // namespace
