#pragma once
// Processors of deep links and push messages: a game acts on a link or a message whose data
// holds given keys by defining a processor (its required keys and its action) and appending
// a processor system to the App's DynamicLinkSystems (or NotificationSystems) list.
//
// A processor system runs when the link (message) is added or replaced. It makes a fresh
// processor, which: finds the pending link, reads its query (HttpUtility), and unless every
// required key is there leaves the link in place; otherwise it removes the link (so later
// processors find nothing), copies the required keys' values into Data and runs Execute.
// The first processor in list order whose keys are all present consumes the link. A link
// whose query cannot be read (a repeated key) is left in place, like one without the keys.
//
// Everything here runs on the main thread; links and messages reach the App context through
// the main-thread dispatcher.
#include "entity/game/contexts.h"
#include "entity/game/generated.h"
#include "frame/core/app_systems.h"
#include "frame/core/push_message.h"
#include "platform/ecs/systems.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

// What a link or message processor has in common.
class DataProcessor {
 public:
  virtual ~DataProcessor() = default;
  // The values of the required keys, filled before Execute.
  const std::map<std::string, std::string>& Data() const noexcept { return data_; }
  // The keys that must all be present for this processor to take the link or message.
  virtual std::vector<std::string> RequiredKeys() const = 0;
  // The processor's action, called with Data filled.
  virtual void Execute(Contexts& contexts) = 0;

 protected:
  // Takes the data when every required key is in `source`: copies them into Data and
  // returns true; else false and Data stays empty.
  template <class Lookup>
  bool Take(const Lookup& find) {
    const std::vector<std::string> keys = RequiredKeys();
    for (const std::string& key : keys)
      if (find(key) == nullptr) return false;
    for (const std::string& key : keys) data_[key] = *find(key);
    return true;
  }

 private:
  std::map<std::string, std::string> data_;
};

// A processor of the pending App DynamicLink's query.
class AbstractDynamicLinkProcessor : public DataProcessor {
 public:
  // Consumes the pending link and runs Execute, or leaves everything as it is.
  void Process(Contexts& contexts);
};

// A processor of the pending App FirebaseMessagingMessage's data.
class AbstractNotificationDataProcessor : public DataProcessor {
 public:
  void Process(Contexts& contexts);
};

namespace link_processors_detail {

// Runs a fresh processor once per run in which links (messages) were collected; an exception
// from a processor's action is logged and does not reach the rest of the frame.
void RunGuarded(const char* what, const std::function<void()>& run);

}  // namespace link_processors_detail

// Reacts to App DynamicLink added or replaced.
template <class T>
class DynamicLinkProcessorSystem final : public ecs::ReactiveSystem<AppEntity> {
  static_assert(std::is_base_of_v<AbstractDynamicLinkProcessor, T>, "T must be an AbstractDynamicLinkProcessor");

 public:
  explicit DynamicLinkProcessorSystem(Contexts& contexts)
      : ReactiveSystem(contexts.app().CreateCollector(AppMatcher::DynamicLink().Added())), contexts_(contexts) {}
  bool Filter(AppEntity* entity) override { return entity->hasDynamicLink(); }
  void ExecuteEntities(std::vector<AppEntity*>&) override {
    link_processors_detail::RunGuarded("deep link", [this] { T().Process(contexts_); });
  }

 private:
  Contexts& contexts_;
};

// Reacts to App FirebaseMessagingMessage added or replaced.
template <class T>
class NotificationDataProcessorSystem final : public ecs::ReactiveSystem<AppEntity> {
  static_assert(std::is_base_of_v<AbstractNotificationDataProcessor, T>,
                "T must be an AbstractNotificationDataProcessor");

 public:
  explicit NotificationDataProcessorSystem(Contexts& contexts)
      : ReactiveSystem(contexts.app().CreateCollector(AppMatcher::FirebaseMessagingMessage().Added())),
        contexts_(contexts) {}
  bool Filter(AppEntity* entity) override { return entity->hasFirebaseMessagingMessage(); }
  void ExecuteEntities(std::vector<AppEntity*>&) override {
    link_processors_detail::RunGuarded("push message", [this] { T().Process(contexts_); });
  }

 private:
  Contexts& contexts_;
};

// A processor system a game appended to one of the App's lists, for as long as the game is
// hosted: the game's feature adds this registration to itself, and its TearDown (when the
// game is unloaded) takes the processor system out of the list again, so that hosting the
// game again does not leave an earlier copy acting on links.
class ProcessorRegistration final : public ecs::ITearDownSystem {
 public:
  ProcessorRegistration(std::weak_ptr<Feature> list, std::shared_ptr<ecs::ISystem> processor);
  void TearDown() override;
  const std::shared_ptr<ecs::ISystem>& processor() const noexcept { return processor_; }

 private:
  std::weak_ptr<Feature> list_;
  std::shared_ptr<ecs::ISystem> processor_;
};

// Appends a processor system for T to App DynamicLinkSystems (NotificationSystems) and
// returns its registration; without the list (a context that holds none), nothing is
// appended and the registration does nothing.
std::shared_ptr<ProcessorRegistration> AppendProcessor(Contexts& contexts, std::shared_ptr<ecs::ISystem> processor,
                                                       bool toLinks);

template <class T>
std::shared_ptr<ProcessorRegistration> AppendDynamicLinkProcessor(Contexts& contexts) {
  return AppendProcessor(contexts, std::make_shared<DynamicLinkProcessorSystem<T>>(contexts), true);
}

template <class T>
std::shared_ptr<ProcessorRegistration> AppendNotificationDataProcessor(Contexts& contexts) {
  return AppendProcessor(contexts, std::make_shared<NotificationDataProcessorSystem<T>>(contexts), false);
}
