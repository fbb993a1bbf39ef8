#include "app/app_rows.h"

#include "frame/frame_rows.h"
#include "meta/chests/chest_system.h"
#include "meta/currency/currency_feature.h"
#include "meta/skins/skin_feature.h"
#include "platform/engine/log.h"
#include "platform/sdk/firebase.h"
#include "platform/sdk/sdks.h"
#include "services/ads/ads_feature.h"
#include "services/firebase/firebase_feature.h"
#include "services/misc/sdk_startup.h"
#include "services/notifications/notifications.h"
#include "services/privacy/consent_alert.h"
#include "services/privacy/gdpr.h"
#include "services/privacy/privacy_service.h"
#include "services/reachability/reachability.h"
#include "services/tracking/tracker_support.h"
#include "services/tracking/tracking_rows.h"
#include "services/tracking/tracking_systems.h"

#include <memory>
#include <string>

// --- the meta layer's hooks ----------------------------------------------------------------

namespace {

void InstallMetaHooks() {
  // The hosted game's skin list: the chest readiness and the two skin trackers.
  SkinFeatureRows& skins = SkinFeatureRows::Installed();
  skins.chestsFeature = [](Contexts& c) { return std::make_shared<ChestsFeature>(c); };
  skins.trackSkinSelectedSystem = [](Contexts& c) { return std::make_shared<TrackSkinSelectedSystem>(c); };
  skins.trackSkinUnlockedSystem = [](Contexts& c) { return std::make_shared<TrackSkinUnlockedSystem>(c); };
  // The spent total reaches the analytics SDK as a user property, when one is up.
  CurrencyAnalytics::SetUserProperty = [](const std::string& name, const std::string& value) {
    if (sdk::IFirebaseAnalytics* analytics = TrackerSupport::Sdks().firebaseAnalytics)
      analytics->SetUserProperty(name, value);
    else
      engine::logWarning("The user property {} was not set: no analytics SDK", name);
  };
}

}  // namespace

// --- AppRows -------------------------------------------------------------------------------

AppSystemsRows AppRows(const AppServices& services) {
  AppSystemsRows rows = FrameRows();
  rows.services() = services;
  InstallMetaHooks();
  // The rows of the layers above the frame (services, meta, the hosted game) are set here.
  // The tracking and advertising facades, with no ad SDK attached yet.
  SetFacadeRows(rows);
  // The analytics: the facade over the five trackers (row "InitTrackingSystem"), the
  // consent switch, the screen tracking in the modal feature, and the link and message
  // reports; the trackers reach the SDKs of the run (the sandboxes) as the current set.
  SetTrackingRows(rows);
  // Notifications, reachability, the rating and vibration settings, the store page and
  // haptics.
  SetNotificationRows(rows);
  SetReachabilityRows(rows);
  // The network status reaches the trackers from the end of the reachability feature.
  rows.Set(AppRow::ReachabilityFeature, [](const AppSystemsEnvironment& env) -> std::shared_ptr<ecs::ISystem> {
    return std::make_shared<ReachabilityFeature>(env, DesktopNetworkReachability,
                                                 std::make_shared<TrackNetworkStatusSystem>(env.contexts));
  });
  SetDeviceServiceRows(rows);
  // Consent: the stored answers and the consent popups (holding the pre-service gate), the
  // consent-alert stage that starts the SDKs, the lifetime-value prediction.
  SetPrivacyRows(rows);
  SetGdprRows(rows);
  SetConsentAlertRows(rows);
  // The SDK start-ups hold the service gate until the consent stage sets
  // InitializeServices; a list without that stage would never open the gate, so they join
  // only with it.
  if (rows.HasBuilder(AppRow::ConsentAlertFeature)) SetSdkStartupRows(rows);
  // Remote configuration (it holds the pre-service gate until the fetch has ended), the
  // analytics modules (they hold the service gate until the consent stage sets
  // InitializeServices; without that stage, until the pre-service gate has opened) and the
  // link and message listeners.
  SetFirebaseRows(rows, rows.HasBuilder(AppRow::ConsentAlertFeature)
                            ? FirebaseModulesStart::OnInitializeServices
                            : FirebaseModulesStart::OnAllPreServicesInitialized);
  // Adverts over the ad-mediation SDK. The social SDK's start-up starts the provider with the
  // player's consent; a list without it starts the provider at once.
  SetAdsRows(rows, /*startProviderAtOnce=*/!rows.HasBuilder(AppRow::InitFacebookSystem));
  return rows;
}
