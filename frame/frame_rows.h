#pragma once
// The frame's top wiring: the one place that sets the builders of every main-list row the
// frame's pieces own, piece by piece, the way a scene layer registers all its types at
// once. The pieces below know nothing of each other's rows; only this file sees them all.
#include "frame/core/app_systems_rows.h"
#include "frame/facades/facade_systems.h"

// The main list's rows with the frame's own builders; every other row is a placeholder that
// the app's wiring (or a test) may set.
AppSystemsRows FrameRows();

// The builders of one piece, for FrameRows and for tests that want a piece's rows alone.
void SetCoreRows(AppSystemsRows& rows);
void SetConfigRows(AppSystemsRows& rows);
void SetViewRows(AppSystemsRows& rows);
void SetLocalizationRows(AppSystemsRows& rows);
void SetUiRows(AppSystemsRows& rows);
void SetAudioRows(AppSystemsRows& rows);
void SetModalRows(AppSystemsRows& rows);
void SetHostingRows(AppSystemsRows& rows);
void SetEntityEventRows(AppSystemsRows& rows);
void SetSessionRows(AppSystemsRows& rows);

// Rows 11 "InitTrackingSystem" and 21 "AdsFeature" belong to the service integrations; until
// they arrive the app's wiring sets them here: the facades with the factories' trackers and
// ad back-end (none: no tracker, and NullAdProvider started at once, so every advert is
// "not ready"). FrameRows leaves them unset.
void SetFacadeRows(AppSystemsRows& rows, TrackerFactory trackers = {}, AdProviderFactory provider = {},
                   bool startProviderAtOnce = true);
