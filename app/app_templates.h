#pragma once
// The templates and named assets the app builds in code: the app camera, the screens and
// popups of every layer, the puzzle's and the level flow's scene templates (the in-level HUD
// with the app's pause button).
namespace engine {
class Resources;
}

void RegisterAppTemplates(engine::Resources& resources);
