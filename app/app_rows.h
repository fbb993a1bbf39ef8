#pragma once
// The main list as the app builds it: the frame's rows, then the rows of the layers above the
// frame (services, meta, the hosted game) and the hooks the meta layer calls out through.
#include "frame/core/app_systems_rows.h"

// The main list's rows as the app runs them, over the given app-wide services.
AppSystemsRows AppRows(const AppServices& services);
