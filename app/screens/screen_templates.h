#pragma once
// The templates of the app's own screens and popups: "MainMenu" and the hosted game's
// "Twinspot MainMenu", "SettingsScreen", "ReachabilityPopup" and "RecordingPopup", laid out
// for the reference resolution and themed by the active theme.
namespace engine {
class Resources;
}

void RegisterScreenTemplates(engine::Resources& resources);
