/*
 * Offers the pending deep link or push message to a processor, and ties processor systems to the
 * time their game is hosted. Both Process methods hand Take a lookup function, so the key check is
 * the same for a parsed query and for a message's data map. AppendProcessor puts a system into the
 * chosen list and returns the registration whose TearDown takes it out.
 */
#include "frame/core/link_processors.h"

#include "frame/util/http_utility.h"
#include "platform/ecs/logging.h"

#include <exception>

namespace {

const ecs::Logger& Log() { return ecs::GetLogger("LinkProcessors"); }

}  // namespace

void AbstractDynamicLinkProcessor::Process(Contexts& contexts) {
  AppContext& app = contexts.app();
  if (!app.hasDynamicLink()) return;
  const QueryParseResult query = HttpUtility::ParseQueryString(Uri{app.dynamicLink().Value});
  if (!query.ok()) {
    // The link stays for a newer one to replace; the tracking reports it as a warning.
    Log().Debug("Deep link left unprocessed: " + query.error);
    return;
  }
  if (!Take([&query](const std::string& key) { return query.parameters->Find(key); })) return;
  // Removed before the action runs, so a new link set by the action is not deleted afterwards, and
  // an action that throws does not leave the old one pending. Data already holds copies of the
  // values.
  app.RemoveDynamicLink();
  Execute(contexts);
}

void AbstractNotificationDataProcessor::Process(Contexts& contexts) {
  AppContext& app = contexts.app();
  if (!app.hasFirebaseMessagingMessage()) return;
  const std::shared_ptr<PushMessage> message = app.firebaseMessagingMessage().Value;
  if (!message) return;
  // Null means that the key is missing; a key with an empty value still counts as present. The
  // pointer leads into the message, which the shared pointer above keeps alive.
  const auto find = [&message](const std::string& key) -> const std::string* {
    const auto it = message->Data.find(key);
    return it == message->Data.end() ? nullptr : &it->second;
  };
  if (!Take(find)) return;
  app.RemoveFirebaseMessagingMessage();
  Execute(contexts);
}

namespace link_processors_detail {

void RunGuarded(const char* what, const std::function<void()>& run) {
  try {
    run();
  } catch (const std::exception& e) {
    Log().Error(std::string("A ") + what + " processor failed: " + e.what());
  }
}

}  // namespace link_processors_detail

ProcessorRegistration::ProcessorRegistration(std::weak_ptr<Feature> list, std::shared_ptr<ecs::ISystem> processor)
    : list_(std::move(list)), processor_(std::move(processor)) {}

void ProcessorRegistration::TearDown() {
  // The weak pointer does not prolong the list's life; if the list is already gone there is
  // nothing to undo. The reset below makes a second TearDown do nothing.
  if (std::shared_ptr<Feature> list = list_.lock(); list && processor_) list->Remove(*processor_);
  list_.reset();
}

std::shared_ptr<ProcessorRegistration> AppendProcessor(Contexts& contexts, std::shared_ptr<ecs::ISystem> processor,
                                                       bool toLinks) {
  AppContext& app = contexts.app();
  std::shared_ptr<Feature> list;
  if (toLinks && app.hasDynamicLinkSystems()) list = app.dynamicLinkSystems().value;
  if (!toLinks && app.hasNotificationSystems()) list = app.notificationSystems().value;
  if (!list) return std::make_shared<ProcessorRegistration>(std::weak_ptr<Feature>{}, nullptr);
  // Adds a copy of the pointer, because the registration below takes over the original and needs
  // the same object to find it again in Remove.
  list->Add(processor);
  return std::make_shared<ProcessorRegistration>(list, std::move(processor));
}
