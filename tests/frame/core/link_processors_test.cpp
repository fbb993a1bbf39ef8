// Link and message processors: the first processor whose keys are all present takes the
// link, the others find nothing; a link without the keys stays; a game hosted again leaves
// only its new processor acting; a failing processor does not escape the frame.
#include "frame/core/link_processors.h"

#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "frame/facades/test_log.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace link_processors_test {
namespace {

// AppendDynamicLinkProcessor gets a processor's type and no arguments for it, so the processors
// reach the fixture's lines through this pointer. It is valid just between the fixture's
// constructor and destructor.
std::vector<std::string>* journal = nullptr;

// The character makes separate types with the same required key, so an entry tells which one ran:
// LevelProcessor<'a'> with level=4 writes "a:4".
template <char Name>
struct LevelProcessor final : AbstractDynamicLinkProcessor {
  std::vector<std::string> RequiredKeys() const override { return {"level"}; }
  void Execute(Contexts&) override { journal->push_back(std::string(1, Name) + ":" + Data().at("level")); }
};

struct LevelAndIdProcessor final : AbstractDynamicLinkProcessor {
  std::vector<std::string> RequiredKeys() const override { return {"id", "level"}; }
  void Execute(Contexts&) override {
    std::string text = "both:";
    // Walks the whole of Data() instead of looking up the two keys, so a key copied from the link
    // by mistake would show in the entry.
    for (const auto& [key, value] : Data()) text += key + "=" + value + ";";
    journal->push_back(text);
  }
};

// Matches the same links as LevelProcessor but throws in place of writing, to test what the list
// does with the exception.
struct ThrowingProcessor final : AbstractDynamicLinkProcessor {
  std::vector<std::string> RequiredKeys() const override { return {"level"}; }
  void Execute(Contexts&) override { throw std::runtime_error("broken"); }
};

struct MessageProcessor final : AbstractNotificationDataProcessor {
  std::vector<std::string> RequiredKeys() const override { return {"reward"}; }
  void Execute(Contexts&) override { journal->push_back("M:" + Data().at("reward")); }
};

class LinkProcessorsTest : public ::testing::Test {
 protected:
  LinkProcessorsTest() {
    journal = &lines;
    // Both lists have to be in the app context before a test appends a processor; without them an
    // append yields a registration with a null processor.
    contexts.app().ReplaceDynamicLinkSystems(links);
    contexts.app().ReplaceNotificationSystems(messages);
  }
  ~LinkProcessorsTest() override { journal = nullptr; }

  // Sets the link and runs the link list at once, with no other systems in between, so what is
  // left in the context afterwards is the work of the processors alone.
  void Link(const std::string& url) {
    contexts.app().ReplaceDynamicLink(url);
    links->Execute();
  }

  Contexts contexts;
  std::shared_ptr<DynamicLinkSystems> links = std::make_shared<DynamicLinkSystems>();
  std::shared_ptr<NotificationSystems> messages = std::make_shared<NotificationSystems>();
  std::vector<std::string> lines;
};

TEST_F(LinkProcessorsTest, TheFirstMatchingProcessorTakesTheLink) {
  // Order of appending is order of precedence. "both" comes first but needs two keys, so level=4
  // falls through to 'a', and 'b' then finds no link. With id and level present, "both" wins.
  auto both = AppendDynamicLinkProcessor<LevelAndIdProcessor>(contexts);
  auto first = AppendDynamicLinkProcessor<LevelProcessor<'a'>>(contexts);
  auto second = AppendDynamicLinkProcessor<LevelProcessor<'b'>>(contexts);
  Link("twinspot://open?level=4");  // "both" lacks "id"
  EXPECT_EQ(lines, std::vector<std::string>{"a:4"});
  EXPECT_FALSE(contexts.app().hasDynamicLink());
  Link("twinspot://open?id=x&level=5&extra=1");
  EXPECT_EQ(lines.back(), "both:id=x;level=5;") << "only the required keys are copied";
  EXPECT_EQ(lines.size(), 2u);
}

TEST_F(LinkProcessorsTest, ALinkWithoutTheKeysOrWithARepeatedKeyStays) {
  auto processor = AppendDynamicLinkProcessor<LevelProcessor<'a'>>(contexts);
  // Three ways to miss: another key, the required key given twice, and no query at all. Each must
  // leave the link in the context unchanged, so that a processor appended later could still take
  // it.
  for (const char* url : {"twinspot://open?id=abc", "twinspot://open?level=1&level=2", "twinspot://open"}) {
    Link(url);
    ASSERT_TRUE(contexts.app().hasDynamicLink()) << url;
    EXPECT_EQ(contexts.app().dynamicLink().Value, url);
  }
  EXPECT_TRUE(lines.empty());
  // The value is percent-decoded before the processor sees it: %37 is the character with hex code
  // 37, the digit 7.
  Link("twinspot://open?level=%37");  // a newer link replaces the one left
  EXPECT_EQ(lines, std::vector<std::string>{"a:7"});
}

TEST_F(LinkProcessorsTest, AGameHostedAgainLeavesOnlyItsNewProcessor) {
  auto firstHosting = AppendDynamicLinkProcessor<LevelProcessor<'a'>>(contexts);
  EXPECT_EQ(links->executeSystems().size(), 1u);
  // Tear-down takes the entry out of the list. If it stayed, 'a' would stand ahead of 'b' and take
  // the link meant for the new hosting.
  firstHosting->TearDown();  // the game is unloaded
  EXPECT_TRUE(links->executeSystems().empty());
  auto secondHosting = AppendDynamicLinkProcessor<LevelProcessor<'b'>>(contexts);
  Link("twinspot://open?level=3");
  EXPECT_EQ(lines, std::vector<std::string>{"b:3"});
  EXPECT_EQ(links->executeSystems().size(), 1u);
  // The old registration must recognise that its own entry is gone; removing anything else here
  // would drop the second hosting's processor and bring the count to 0.
  firstHosting->TearDown();  // a second tear-down changes nothing
  EXPECT_EQ(links->executeSystems().size(), 1u);
}

TEST_F(LinkProcessorsTest, AFailingProcessorIsLoggedAndTheLinkIsGone) {
  facade_test::FacadeLog log;
  // The link is removed even though Execute throws; a link left in place would make the same
  // processor fail again on the next run.
  auto throwing = AppendDynamicLinkProcessor<ThrowingProcessor>(contexts);
  EXPECT_NO_THROW(Link("twinspot://open?level=3"));
  EXPECT_FALSE(contexts.app().hasDynamicLink());
  EXPECT_EQ(log.Of("LinkProcessors"), std::vector<std::string>{"A deep link processor failed: broken"});
}

// Follows the same rule as links, but the keys are looked up in the message's Data map instead of
// a URL query.
TEST_F(LinkProcessorsTest, MessagesAreProcessedByTheirDataKeys) {
  auto processor = AppendNotificationDataProcessor<MessageProcessor>(contexts);
  auto message = std::make_shared<PushMessage>();
  message->Data = {{"id", "1"}};
  contexts.app().ReplaceFirebaseMessagingMessage(message);
  messages->Execute();
  EXPECT_TRUE(contexts.app().hasFirebaseMessagingMessage()) << "no reward key: the message stays";
  auto rewarded = std::make_shared<PushMessage>();
  rewarded->Data = {{"reward", "coins"}};
  contexts.app().ReplaceFirebaseMessagingMessage(rewarded);
  messages->Execute();
  EXPECT_EQ(lines, std::vector<std::string>{"M:coins"});
  EXPECT_FALSE(contexts.app().hasFirebaseMessagingMessage());
}

// Uses no fixture, so the context has no lists and journal is null. The registration is still a
// usable object: its processor is null and its tear-down has nothing to undo.
TEST(LinkProcessorsWithoutLists, AppendingWithoutTheAppListsDoesNothing) {
  Contexts contexts;
  auto registration = AppendDynamicLinkProcessor<LevelProcessor<'a'>>(contexts);
  EXPECT_EQ(registration->processor(), nullptr);
  EXPECT_NO_THROW(registration->TearDown());
}

}  // namespace
}  // namespace link_processors_test
