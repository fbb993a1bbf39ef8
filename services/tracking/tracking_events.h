/*
 * Keeps the texts under which events, parameters and user properties are reported, so that
 * trackers name the same thing alike. The constants are plain character pointers: comparing two
 * with == compares addresses, not text. Being inline, each is one object shared by the sources
 * that include the header. The texts are the contract with the stored reports: a constant can be
 * renamed freely, but a changed text starts a new event or parameter and cuts it off from earlier
 * data.
 */
#pragma once
// The analytics event names and parameter keys that the trackers share, and the analytics
// platform's predefined names the Firebase tracker uses.
namespace TrackingEvents {

// Currency.
inline constexpr const char* CurrencyReceive = "currency_receive";
// The text is "source" although the constant says trigger; the key whose text is "trigger" is
// ParameterConsentTrigger.
inline constexpr const char* ParameterCurrencyTrigger = "source";
inline constexpr const char* ParameterCurrencyAmount = "amount";
inline constexpr const char* ParameterCurrencyBalance = "balance";

// Level events.
inline constexpr const char* LevelAllComplete = "level_all_complete";
inline constexpr const char* LevelStart = "level_start";
inline constexpr const char* LevelComplete = "level_complete";
// Complete, fail, retry and skip are separate event names here, unlike the platform's single
// "level_end" further down.
inline constexpr const char* LevelFail = "level_fail";
inline constexpr const char* LevelRetry = "level_retry";
inline constexpr const char* LevelHint = "level_hint";
inline constexpr const char* LevelSkip = "level_skip";

// Level parameters.
inline constexpr const char* LevelParamLevel = "level";
// Not interchangeable with "level": the level operations take level and shownLevel as two separate
// values, and a mixed-up key would report one as the other.
inline constexpr const char* LevelParamShownLevel = "shown_level";
inline constexpr const char* LevelParamReused = "reused";
// Same text as Duration in the session group, but a separate constant, so changing one leaves the
// other as it is.
inline constexpr const char* LevelParamDuration = "duration";
inline constexpr const char* LevelParamFails = "fails";
inline constexpr const char* LevelParamRetries = "retries";
// This is a parameter key; the event for a skipped level is LevelSkip, "level_skip".
inline constexpr const char* LevelParamSkipped = "skipped";
inline constexpr const char* LevelParamHint = "hint";
inline constexpr const char* LevelParamLevelId = "level_id";
inline constexpr const char* LevelParamPreviousResult = "previous_result";
inline constexpr const char* LevelParamProgression = "progression";
inline constexpr const char* LevelParamStartTimestamp = "level_start_ts";
// Plain "result", to be kept apart from "previous_result" above.
inline constexpr const char* LevelParamEndResult = "result";
inline constexpr const char* LevelParamMetaData1 = "meta_data1";
inline constexpr const char* LevelParamMetaData2 = "meta_data2";
inline constexpr const char* LevelParamMetaData3 = "meta_data3";
inline constexpr const char* LevelParamCurrentSessionLength = "current_session_length";
inline constexpr const char* LevelParamCurrencyReceived = "currency_received";

// Skins.
inline constexpr const char* SkinUnlocked = "skin_unlocked";
inline constexpr const char* SkinSelected = "skin_selected";
inline constexpr const char* SkinSelectorButton = "skin_selector_button";
inline constexpr const char* SkinInstagram = "skin_instagram";
inline constexpr const char* Theme = "theme";

// Adverts.
inline constexpr const char* InterstitialShow = "interstitial_show";
// The interstitial_ and rewarded_video_ names carry the advert format in the event name itself.
inline constexpr const char* InterstitialFail = "interstitial_fail";
inline constexpr const char* RewardedVideoShow = "rewarded_video_show";
inline constexpr const char* RewardedVideoComplete = "rewarded_video_complete";
inline constexpr const char* RewardedVideoFail = "rewarded_video_fail";
// A different key from "ad_fail_reason" below: a report that reads one does not see values sent
// under the other.
inline constexpr const char* ParameterError = "error";
inline constexpr const char* AdClick = "ad_clicked";
// The ad_ names leave the format open, so one name can serve several formats, with "ad_type" as
// the key to tell them apart.
inline constexpr const char* AdShow = "ad_show";
inline constexpr const char* AdComplete = "ad_complete";
inline constexpr const char* AdFail = "ad_fail";
inline constexpr const char* ParameterAdType = "ad_type";
inline constexpr const char* ParameterAdLocation = "ad_location";
inline constexpr const char* ParameterAdFunnel = "ad_funnel";
inline constexpr const char* ParameterAdFailReason = "ad_fail_reason";
inline constexpr const char* ParameterAdRevenue = "revenue";
inline constexpr const char* ParameterAdCountry = "country";
inline constexpr const char* ParameterAdNetwork = "network";
// Written in camel case unlike the other keys. Analytics keys are case-sensitive, so tidying it to
// snake case would create a new parameter.
inline constexpr const char* ParameterAdUnitId = "adUnitId";
// User properties describe the user and are set on their own, not passed as a parameter of one
// event.
inline constexpr const char* UserPropertyTotalInterstitials = "total_interstitials";
inline constexpr const char* UserPropertyTotalRewarded = "total_rewarded";

// Rating and the consent alert.
inline constexpr const char* Rate = "rate";
inline constexpr const char* ConsentAlertAppStart = "app_start";
inline constexpr const char* ConsentAlertAd = "ad";
inline constexpr const char* ParameterConsentTrigger = "trigger";
inline constexpr const char* PreConsentAlertShow = "ca_pre_show";
// The "ca_pre_" texts and the "ca_" texts below differ only in that prefix, so the wrong constant
// still yields a plausible event.
inline constexpr const char* PreConsentAlertOk = "ca_pre_ok";
inline constexpr const char* PreConsentAlertCancel = "ca_pre_cancel";
inline constexpr const char* PreConsentAlertLater = "ca_pre_later";
inline constexpr const char* ConsentAlertShow = "ca_show";
inline constexpr const char* ConsentAlertOk = "ca_ok";
// The text says "deny" where the constant says cancel, and the matching earlier step uses
// "ca_pre_cancel"; a query over both steps has to name both words.
inline constexpr const char* ConsentAlertCancel = "ca_deny";

// Links, notifications, privacy.
inline constexpr const char* DeeplinkOpen = "deeplink_open";
inline constexpr const char* ParameterDeeplinkId = "id";
inline constexpr const char* NotificationOpen = "notification_open";
// Same text as ParameterDeeplinkId; only the event name tells whether an "id" belongs to a link or
// to a message.
inline constexpr const char* ParameterMessageId = "id";
inline constexpr const char* GdprOptOut = "gdpr_optout";
inline constexpr const char* ParameterGdprAdvertising = "advertising";
inline constexpr const char* ParameterGdprAnalytics = "analytics";
inline constexpr const char* NotificationPermission = "notification_permission";
inline constexpr const char* NotificationPermissionParamGranted = "granted";
inline constexpr const char* TrackingAuthStatus = "tracking_auth_status";

// Lifetime value.
inline constexpr const char* LtvPrediction = "ltv_prediction";
inline constexpr const char* ParameterTimeSinceInstall = "seconds_since_install";
inline constexpr const char* ParameterPredictedLtv = "predicted_ltv";
inline constexpr const char* ParameterConversionValue = "conversion_value";
inline constexpr const char* ParameterSegment = "segment";
inline constexpr const char* ParameterModelVersion = "model_version";
inline constexpr const char* ParameterPreAttUser = "pre_att_user";
// "country_id" here, but "country" for adverts, so the two cannot be joined under one key.
inline constexpr const char* ParameterCountryCode = "country_id";
inline constexpr const char* ParameterApiVersion = "api_version";
inline constexpr const char* Ltv = "user_ltv";
// "value" is also the text of ParameterGuiElementValue and kParameterValue; its meaning depends on
// the event it is sent with.
inline constexpr const char* ParameterLtv = "value";
inline constexpr const char* ParameterCurrency = "currency";

// Device and app session.
inline constexpr const char* UserPropertyNetworkStatus = "network_status";
inline constexpr const char* SafeArea = "safe_area";
// The event and its parameter share one text, which does not clash because event names and
// parameter keys are looked up separately.
inline constexpr const char* ParameterSafeArea = "safe_area";
inline constexpr const char* SessionStart = "session_start";
inline constexpr const char* SessionEnd = "session_end";
inline constexpr const char* Duration = "duration";

// Interface and boosts.
inline constexpr const char* GuiInteraction = "gui_interaction";
inline constexpr const char* ParameterGuiElement = "gui_element";
inline constexpr const char* ParameterGuiElementValue = "value";
inline constexpr const char* Xpromo = "xpromo";
inline constexpr const char* BoosterUse = "booster_use";
inline constexpr const char* BoosterTypeParam = "booster_type";
inline constexpr const char* BoosterUseLevelParam = "booster_use_level";
inline constexpr const char* BoosterCollect = "booster_collect";
// There is no underscore between "unlock" and "type", unlike "booster_type"; the key has to be
// matched exactly as it stands.
inline constexpr const char* BoosterUnlockTypeParam = "booster_unlocktype";
inline constexpr const char* BoosterBalance = "booster_balance";
inline constexpr const char* BoosterAmount = "booster_amount";

}  // namespace TrackingEvents

// The analytics platform's predefined event and parameter names (the values it publishes).
namespace FirebaseAnalyticsNames {
// Equal to TrackingEvents::LevelStart, so both constants lead to the same event, just as
// kParameterLevel equals LevelParamLevel. These texts belong to the platform and are not free to
// change.
inline constexpr const char* kEventLevelStart = "level_start";
// Covers the end of a level whatever the outcome, so the outcome has to travel as a parameter;
// FirebaseTracker::TrackLevelEnd takes it as its result text.
inline constexpr const char* kEventLevelEnd = "level_end";
inline constexpr const char* kParameterLevel = "level";
inline constexpr const char* kEventScreenView = "screen_view";
inline constexpr const char* kParameterScreenName = "screen_name";
inline constexpr const char* kParameterScreenClass = "screen_class";
inline constexpr const char* kEventLogin = "login";
inline constexpr const char* kParameterValue = "value";
inline constexpr const char* kEventAddToWishlist = "add_to_wishlist";
inline constexpr const char* kParameterContentType = "content_type";
}  // namespace FirebaseAnalyticsNames
