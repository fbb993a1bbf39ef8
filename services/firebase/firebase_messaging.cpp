// The deep-link and messaging listeners: registered once, at the first GameReady; every
// handler only hands its work to the main-thread dispatcher, whose action replaces the App
// component (a newer link or message overwrites one that no processor has taken yet).
#include "entity/game/contexts.h"
#include "frame/core/push_message.h"
#include "platform/ecs/dispatcher.h"
#include "platform/ecs/logging.h"
#include "platform/sdk/firebase.h"
#include "platform/sdk/sdks.h"
#include "services/firebase/firebase_feature.h"

#include <memory>
#include <utility>

namespace {

const sdk::Sdks* MessagingSdks() { return sdk::Sdks::Current(); }

// Queues `change` on the app's main-thread dispatcher from whatever thread the SDK calls on;
// it runs only while the listening system still exists.
template <class Change>
void QueueOnMain(const std::weak_ptr<ecs::MainThreadDispatcher>& dispatcher, const std::weak_ptr<bool>& alive,
                 Change change) {
  if (auto queue = dispatcher.lock()) {
    queue->Queue([alive, change = std::move(change)] {
      if (!alive.expired()) change();
    });
  }
}

std::weak_ptr<ecs::MainThreadDispatcher> DispatcherOf(AppContext& app) {
  if (app.hasMainThreadDispatcher()) return app.mainThreadDispatcher().Value;
  return {};
}

}  // namespace

InitFirebaseDynamicLinksSystem::InitFirebaseDynamicLinksSystem(Contexts& contexts)
    : ReactiveSystem(contexts.app().CreateCollector(AppMatcher::GameReady().Added())), contexts_(contexts) {}

void InitFirebaseDynamicLinksSystem::ExecuteEntities(std::vector<AppEntity*>&) {
  if (registered_) return;
  registered_ = true;
  sdk::IDynamicLinks* links = MessagingSdks() ? MessagingSdks()->dynamicLinks : nullptr;
  if (links == nullptr) {
    ecs::GetLogger("InitFirebaseDynamicLinksSystem").Warn("Dynamic Links are not available; no link is received");
    return;
  }
  AppContext* app = &contexts_.app();
  const std::weak_ptr<ecs::MainThreadDispatcher> dispatcher = DispatcherOf(*app);
  const std::weak_ptr<bool> alive = alive_;
  links->AddDynamicLinkReceivedHandler([app, dispatcher, alive](const std::string& url) {
    QueueOnMain(dispatcher, alive, [app, url] { app->ReplaceDynamicLink(url); });
  });
}

InitFirebaseMessagingSystem::InitFirebaseMessagingSystem(Contexts& contexts)
    : ReactiveSystem(contexts.app().CreateCollector(AppMatcher::GameReady().Added())), contexts_(contexts) {}

void InitFirebaseMessagingSystem::ExecuteEntities(std::vector<AppEntity*>&) {
  if (registered_) return;
  registered_ = true;
  sdk::IMessaging* messaging = MessagingSdks() ? MessagingSdks()->messaging : nullptr;
  if (messaging == nullptr) {
    ecs::GetLogger("InitFirebaseMessagingSystem").Warn("Cloud Messaging is not available; no message is received");
    return;
  }
  AppContext* app = &contexts_.app();
  const std::weak_ptr<ecs::MainThreadDispatcher> dispatcher = DispatcherOf(*app);
  const std::weak_ptr<bool> alive = alive_;
  messaging->AddTokenReceivedHandler([app, dispatcher, alive](const std::string& token) {
    QueueOnMain(dispatcher, alive, [app, token] {
#ifndef NDEBUG
      // The token addresses this device: only developer builds write it to the log.
      ecs::GetLogger("InitFirebaseMessagingSystem").Debug("Received Registration Token: " + token);
#endif
      app->ReplaceFirebaseMessagingToken(token);
    });
  });
  messaging->AddMessageReceivedHandler([app, dispatcher, alive](const sdk::MessagingMessage& received) {
    auto message = std::make_shared<PushMessage>();
    message->MessageId = received.messageId;
    message->Data = received.data;
    QueueOnMain(dispatcher, alive, [app, message] { app->ReplaceFirebaseMessagingMessage(message); });
  });
  messaging->SetTokenRegistrationOnInitEnabled(true);
}
