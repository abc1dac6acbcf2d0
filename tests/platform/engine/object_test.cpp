/*
 * Steps a fresh headless world three frames and checks the frame count.
 */
#include <gtest/gtest.h>
#include "platform/engine/testing/HeadlessWorld.h"
TEST(Smoke, Builds) { engine::testing::HeadlessWorld hw; hw.Step(3); EXPECT_EQ(hw.world().time().frameCount, 3); }
