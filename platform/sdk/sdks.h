#pragma once
// The interfaces of a run's SDKs, as the app's code reaches them: Sdks::Current() once the
// run has installed its set (the sandboxes of sandboxes.h, in this build). The app's code needs
// only this header; the sandboxes and their script and recording stay out of its units.
#include "platform/sdk/ads.h"
#include "platform/sdk/attribution.h"
#include "platform/sdk/engine_analytics.h"
#include "platform/sdk/firebase.h"
#include "platform/sdk/notifications.h"
#include "platform/sdk/social.h"

namespace sdk {

struct Sdks {
  IAdMediationSdk* ads = nullptr;
  IFirebaseApp* firebaseApp = nullptr;
  IFirebaseAnalytics* firebaseAnalytics = nullptr;
  IFirebaseRemoteConfig* remoteConfig = nullptr;
  ICrashReporting* crashReporting = nullptr;
  IMessaging* messaging = nullptr;
  IDynamicLinks* dynamicLinks = nullptr;
  ISocialSdk* social = nullptr;
  IAttributionSdk* attribution = nullptr;
  IEngineAnalytics* engineAnalytics = nullptr;
  ILocalNotifications* notifications = nullptr;

  // The set in use; tests and the run install theirs and take it away with Use(nullptr).
  static const Sdks* Current();
  static void Use(const Sdks* sdks);
};

}  // namespace sdk
