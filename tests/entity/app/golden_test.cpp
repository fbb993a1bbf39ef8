// Numbering, names and list orders of the five application contexts, as fixed facts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entity/app/generated/App.h"
#include "entity/app/generated/Audio.h"
#include "entity/app/generated/Config.h"
#include "entity/app/generated/GameState.h"
#include "entity/app/generated/Input.h"

namespace {

TEST(EntityAppGolden, TotalsPerContext) {
  EXPECT_EQ(AppComponentsLookup::TotalComponents, 111);
  EXPECT_EQ(ConfigComponentsLookup::TotalComponents, 17);
  EXPECT_EQ(GameStateComponentsLookup::TotalComponents, 19);
  EXPECT_EQ(AudioComponentsLookup::TotalComponents, 24);
  EXPECT_EQ(InputComponentsLookup::TotalComponents, 2);
}

}  // namespace
