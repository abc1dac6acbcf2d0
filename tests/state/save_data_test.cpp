// The save record's own rules: coins that never wrap, car entries for any index, the hash
// projection, and the digest's hex spelling.
#include <limits>
#include <type_traits>

#include "SaveFixture.h"

namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

static_assert(!std::is_copy_constructible_v<SaveData>, "a copy of the live record would go stale unseen");

TEST(SaveData, CoinsSaturateAtThe32BitLimits) {
  struct Case {
    int32_t start;
    int64_t amount;
    int32_t expected;
  };
  const Case cases[] = {
      {0, 1499, 1499},
      {2000, -500, 1500},
      {100, -500, -400},
      {kMax - 5, 10, kMax},
      {kMax, 1, kMax},
      {kMin + 5, -10, kMin},
      {kMin, -1, kMin},
      {0, std::numeric_limits<int64_t>::max(), kMax},
      {0, std::numeric_limits<int64_t>::min(), kMin},
      {kMax, std::numeric_limits<int64_t>::min(), kMin},
      {kMin, int64_t{kMax} * 3, kMax},
  };
  for (const Case& c : cases) {
    SaveData s;
    s.UserCoins = c.start;
    s.AddCoins(c.amount);
    EXPECT_EQ(s.UserCoins, c.expected) << c.start << " + " << c.amount;
  }
}

TEST(SaveData, CarEntryGivesANewEntryForAnyIndexTheListLacks) {
  SaveData s;
  s.CarsData = {CarData(true, 2, 3, {true, true}, {true}), CarData(false, 1, 8, {true}, {})};
  const std::pair<int64_t, CarData> cases[] = {
      {0, s.CarsData[0]},
      {1, s.CarsData[1]},
      {2, CarData(false, 1, 8, {}, {})},
      {2000000000, CarData::NewEntry()},
      {-1, CarData::NewEntry()},
      {int64_t{kMin}, CarData::NewEntry()},
  };
  for (const auto& [index, expected] : cases) EXPECT_EQ(s.CarEntry(index), expected) << index;
  EXPECT_EQ(CarData::NewEntry(), CarData(false, 1, 8, {}, {}));
}

TEST(SaveData, OwnedRimsAndPaintsAreGuardedAgainstShortLists) {
  CarData car(true, 1, 8, {true, false, true}, {false, true});
  // Rims count from 1, paints from 0.
  const std::tuple<int32_t, bool, bool> cases[] = {
      {-1, false, false}, {0, false, false}, {1, true, true}, {2, false, false},
      {3, true, false},   {4, false, false}, {kMax, false, false},
  };
  for (const auto& [n, rim, paint] : cases) {
    EXPECT_EQ(car.RimOwned(n), rim) << "rim " << n;
    EXPECT_EQ(car.PaintOwned(n), paint) << "paint " << n;
  }
  EXPECT_FALSE(CarData().RimOwned(1));
  EXPECT_FALSE(CarData().PaintOwned(0));
}

TEST(SaveData, NewRecordsAndTheProjection) {
  SaveData fresh;
  EXPECT_EQ(fresh.UserCoins, 0);
  EXPECT_EQ(fresh.sound, 1);
  EXPECT_EQ(fresh.music, 1);
  EXPECT_EQ(fresh.vibration, 1);
  EXPECT_FALSE(fresh.hashedSaveData.has_value());

  SaveData six(10, 20, 30, true, 40, 50);
  EXPECT_EQ(six.UserCoins, 10);
  EXPECT_EQ(six.LevelUnlockedOpen, 20);
  EXPECT_EQ(six.LevelUnlockedClose, 30);
  EXPECT_TRUE(six.PrivacyPolicy);
  EXPECT_EQ(six.CurrentLevelOpen, 40);
  EXPECT_EQ(six.CurrentLevelClose, 50);
  EXPECT_EQ(six.music, 1);

  six.CurrentLevel = 5;
  six.music = 0;
  six.StarterModeLevelUnlocked = 9;
  six.CarsData.push_back(CarData::NewEntry());
  six.hashedSaveData = "ABC";
  // The projection keeps the six hashed members and nothing else.
  EXPECT_EQ(state::WriteSaveText(six.ClassObject()), state::WriteSaveText(SaveData(10, 20, 30, true, 40, 50)));
}

TEST(SaveData, DigestBytesAreUppercaseHexWithoutLeadingZeros) {
  struct Case {
    const char* text;
    const char* key;
    const char* digest;
  };
  const Case cases[] = {
      // SHA-256("abc") = BA7816BF 8F01CFEA ... F20015AD: 0x01, 0x03, 0x00 and 0x0? lose their zero.
      {"abc", "", "BA7816BF8F1CFEA414140DE5DAE2223B0361A396177A9CB410FF61F2015AD"},
      {"ab", "c", "BA7816BF8F1CFEA414140DE5DAE2223B0361A396177A9CB410FF61F2015AD"},
      {"", "abc", "BA7816BF8F1CFEA414140DE5DAE2223B0361A396177A9CB410FF61F2015AD"},
      // SHA-256("") has no byte below 0x10: all 64 characters.
      {"", "", "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855"},
  };
  for (const Case& c : cases) EXPECT_EQ(state::DigestText(c.text, c.key), c.digest) << c.text << "|" << c.key;
}

}  // namespace

namespace {

// The record outlives every world, so a test (or a run) that changed it must not hand that to
// the next one: a button scheme left behind by one test once steered the next test's car.
TEST(SaveData, EachWorldStartsFromANewGame) {
  const SaveData* address = &SaveData::Instance;
  {
    engine::testing::HeadlessWorld first;
    SaveData& s = SaveData::Instance;
    s.AddCoins(777);
    s.currentControlType = 1;
    s.sound = 0;
    s.CurrentCar = 2;
    s.CarsData.push_back(CarData::NewEntry());
    s.hashedSaveData = "ABC";

    engine::testing::HeadlessWorld second;  // a new run while the old one is still around
    EXPECT_EQ(s.UserCoins, 0);
    EXPECT_EQ(s.currentControlType, 0);
    EXPECT_EQ(s.sound, 1);
    EXPECT_EQ(s.CurrentCar, 0);
    EXPECT_TRUE(s.CarsData.empty());
    EXPECT_FALSE(s.hashedSaveData.has_value());
    EXPECT_EQ(s.Password, second.world().settings().GetString("saveHashKey")) << "the new world's key";
    s.AddCoins(5);
  }
  EXPECT_EQ(SaveData::Instance.UserCoins, 0) << "the end of a run leaves a new game behind";
  EXPECT_EQ(&SaveData::Instance, address) << "the live record stays where callers find it";
}

}  // namespace
