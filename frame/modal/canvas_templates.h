#pragma once
// The canvas templates the frame builds at start:
//  - "Safe App Canvas": the app's UI canvas (drawn over the game's), a SafeCanvasView with
//    an unsafe background behind everything, the safe content area between the top and
//    bottom insets, and an unsafe foreground over everything. The content area carries the
//    dimming backgrounds of the Popup and ModalPopup stacks.
//  - "Safe Game Canvas": the same for the game's UI, under the app canvas.
//  - "EventSystem": the UI event system that routes the pointer to both.
//  - "AsyncLoading": the loading overlay (frame/modal/async_loading.h).
// Both canvases scale with the screen from the app configuration's reference resolution
// (matching the width), grown by the safe insets.
namespace engine {
class Resources;
}

inline constexpr int kGameCanvasSortingOrder = 0;
inline constexpr int kAppCanvasSortingOrder = 10;

void RegisterCanvasTemplates(engine::Resources& resources);
