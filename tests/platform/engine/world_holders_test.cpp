// Per-run state kept by the world: made on first use, its own in every world, gone with the
// world only after the objects that lean on it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/testing/HeadlessWorld.h"

namespace engine {
namespace {

std::vector<std::string>* g_events = nullptr;

struct Tally {
  int count = 0;
};

struct Named {
  std::string name;
  ~Named() {
    if (g_events) g_events->push_back("~" + name);
  }
};
struct Later : Named {};

/// Looks at its world's state when destroyed, as a renderer leaves its world's list.
class Leaver : public Component {
 public:
  void OnDestroy() override {
    const Named* n = world().FindHolder<Named>();
    if (g_events) g_events->push_back("OnDestroy sees " + (n ? n->name : std::string("nothing")));
  }
};

TEST(WorldHolders, EachWorldHasItsOwn) {
  testing::HeadlessWorld a;
  EXPECT_EQ(a.world().FindHolder<Tally>(), nullptr) << "made on first use only";
  a.world().Holder<Tally>().count = 3;
  EXPECT_EQ(&a.world().Holder<Tally>(), a.world().FindHolder<Tally>()) << "one per world";
  testing::HeadlessWorld b;
  EXPECT_EQ(b.world().Holder<Tally>().count, 0);
  EXPECT_EQ(a.world().Holder<Tally>().count, 3);
}

TEST(WorldHolders, OutliveTheWorldsObjectsAndGoNewestFirst) {
  std::vector<std::string> events;
  g_events = &events;
  {
    testing::HeadlessWorld hw;
    hw.world().Holder<Named>().name = "first";
    hw.world().Holder<Later>().name = "later";
    hw.world().CreateGameObject("kept")->AddComponent<Leaver>();
    hw.world().DontDestroyOnLoad(hw.world().Find("kept"));
    hw.world().CreateGameObject("plain")->AddComponent<Leaver>();
    hw.Step();
  }
  g_events = nullptr;
  EXPECT_EQ(events, (std::vector<std::string>{"OnDestroy sees first", "OnDestroy sees first", "~later", "~first"}));
}

}  // namespace
}  // namespace engine
