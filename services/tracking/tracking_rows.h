#pragma once
// The main-list rows of the analytics: "InitTrackingSystem" (the facade over the five
// trackers), "TrackingConsentSystem", the modal feature with the screen tracking, and the
// first members of "DynamicLinkSystems" and "NotificationSystems" (the link and message
// reports). The feeders of other features (network status, consent alert, skins) are added
// by those features' rows.
#include "frame/core/app_systems_rows.h"

void SetTrackingRows(AppSystemsRows& rows);
