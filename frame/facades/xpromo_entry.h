#pragma once
// One cross-promotion record, as the service configuration lists them.
#include <string>

struct XpromoEntry {
  std::string Name;             // shown as the title
  std::string AppStoreAppId;    // the other platform's store id; not used
  std::string GooglePlayAppId;  // the promoted app's package name
  std::string AndroidTracker;   // the attribution tracker token of the promoted app
  std::string iOSTracker;       // not used
  std::string VideoClip;        // name of the video clip resource
  bool NonEuOnly = false;       // not shown to users under GDPR
};

struct XpromoEntryExtension {
  static const std::string& Tracker(const XpromoEntry& entry) { return entry.AndroidTracker; }
};
