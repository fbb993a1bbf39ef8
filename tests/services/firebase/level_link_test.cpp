// The "level" deep link: which values start a level (a progress index, on a fresh board) and
// which are refused, and that a link with the key is consumed either way.
#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "entity/game/generated/Game.h"
#include "game/levels/level_link_processor.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace level_link_test {
namespace {

// Puts one deep link per case on the app context, executes the link system once, and checks the
// start requests, whether the link component remains, and the completed-level progress. The
// fixture installs a new shared Contexts for each case and seeds the progress with 2. No expected
// start is 2, so a refusal that left the seed alone cannot be confused with an accepted link that
// moved it.
struct LinkCase {
  const char* name;
  std::string link;
  std::optional<int> started;  // the requested progress index; none: no level starts
  // Separate from started: a bad number is refused yet consumed, while a link with no level key,
  // or with the key twice, stays on the context.
  bool consumed;
};

// googletest finds this through the namespace of LinkCase, so it must stay beside the struct;
// failures then show the link.
void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name << " " << c.link; }

class LevelLinkTest : public ::testing::TestWithParam<LinkCase> {
 protected:
  LevelLinkTest() {
    Contexts::sharedInstance(std::make_unique<Contexts>());
    contexts().game().ReplaceLevelCount(40);
    contexts().game().ReplaceCompletedLevels(2);
    contexts().game().ReplaceHighestLevel(2);
  }
  ~LevelLinkTest() override { Contexts::sharedInstance(nullptr); }
  Contexts& contexts() { return Contexts::sharedInstance(); }

  // Looks at every game entity, so comparing the result with a one-element vector also proves that
  // no second request was made.
  std::vector<int> Requests() {
    std::vector<int> out;
    for (GameEntity* entity : contexts().game().GetEntities())
      if (entity->hasStartLevel()) out.push_back(entity->startLevel().Value);
    return out;
  }
};

TEST_P(LevelLinkTest, StartsTheLevelOrRefusesIt) {
  const LinkCase& c = GetParam();
  DynamicLinkProcessorSystem<LevelDynamicLinkProcessor> system(contexts());
  contexts().app().ReplaceDynamicLink(c.link);
  system.Execute();
  EXPECT_EQ(contexts().app().hasDynamicLink(), !c.consumed);
  if (c.started) {
    EXPECT_EQ(Requests(), std::vector<int>{*c.started});
    // An accepted link moves the progress as well: with 12 requested, the value goes from the
    // seeded 2 to 12.
    EXPECT_EQ(contexts().game().completedLevels().Value, *c.started);
  } else {
    EXPECT_TRUE(Requests().empty());
    EXPECT_EQ(contexts().game().completedLevels().Value, 2) << "the progress stays";
  }
}

// The largest accepted value lies far above the seeded count of 40, so that count does not limit a
// link. Escapes are decoded before parsing: %31%32 becomes 12. The names become test name suffixes
// and must be unique, without spaces.
INSTANTIATE_TEST_SUITE_P(
    Links, LevelLinkTest,
    ::testing::Values(LinkCase{"Three", "twinspot://open?level=3", 3, true},
                      LinkCase{"Zero", "twinspot://open?level=0", 0, true},
                      LinkCase{"Escaped", "twinspot://open?level=%31%32&id=abc", 12, true},
                      LinkCase{"Signed", "twinspot://open?level=+7", 7, true},
                      LinkCase{"Blanks", "twinspot://open?level=%205%20", 5, true},
                      LinkCase{"Largest", "twinspot://open?level=1000000", LevelDynamicLinkProcessor::MaxLevel, true},
                      LinkCase{"MinusOne", "twinspot://open?level=-1", std::nullopt, true},
                      LinkCase{"Negative", "twinspot://open?level=-3", std::nullopt, true},
                      LinkCase{"Huge", "twinspot://open?level=1000001", std::nullopt, true},
                      LinkCase{"BeyondInt", "twinspot://open?level=99999999999", std::nullopt, true},
                      LinkCase{"Word", "twinspot://open?level=abc", std::nullopt, true},
                      LinkCase{"Fraction", "twinspot://open?level=3.5", std::nullopt, true},
                      LinkCase{"Empty", "twinspot://open?level=", std::nullopt, true},
                      LinkCase{"NoLevelKey", "twinspot://open?id=abc", std::nullopt, false},
                      LinkCase{"RepeatedKey", "twinspot://open?level=3&level=4", std::nullopt, false}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
}  // namespace level_link_test
