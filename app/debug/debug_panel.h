#pragma once
// The developer panel: a Dear ImGui window drawn over the game that lists the debug options by
// category, properties as number fields and buttons as buttons. F1 (or the backquote key in a
// window) opens and closes it; while open it takes the mouse and keyboard over its own area.
//
// The ImGui context is made when the panel first opens and released when it is destroyed
// (Record with UnloadOnClose), so a panel nobody opens costs nothing. Needs the GL renderer
// (a window or offscreen); main thread only; it must go before the render host and the engine.
#include "app/debug/debug_options.h"
#include "platform/engine/callbacks.h"

union SDL_Event;

namespace engine {
class Engine;
}
namespace render {
class RenderHost;
}
struct ImGuiContext;

class DebugPanel final : public IDebugPanel {
 public:
  static constexpr const char* Title = "Debug Options";

  DebugPanel(engine::Engine& engine, render::RenderHost& host, DebugOptions& options);
  ~DebugPanel() override;
  DebugPanel(const DebugPanel&) = delete;
  DebugPanel& operator=(const DebugPanel&) = delete;

  bool visible() const { return visible_; }
  void Show() { SetVisible(true); }
  void Toggle() { SetVisible(!visible_); }
  bool loaded() const { return context_ != nullptr; }
  void SetUnloadOnClose(bool unload) { unloadOnClose_ = unload; }

  // IDebugPanel
  bool UnloadOnClose() const override { return unloadOnClose_; }
  void Hide() override { SetVisible(false); }
  void Destroy() override;

 private:
  // The panel draws over the picture only while visible; a closed panel adds no GL work.
  void SetVisible(bool visible);
  bool OnEvent(const SDL_Event& event);
  void Draw(int width, int height);
  void Load(float pixelScale);
  void Unload();
  void DrawOptions();

  engine::Engine& engine_;
  render::RenderHost& host_;
  DebugOptions& options_;
  engine::CallbackId keyHook_ = 0;
  ImGuiContext* context_ = nullptr;
  bool visible_ = false;
  bool unloadOnClose_ = false;
  bool drawing_ = false;
  bool destroyRequested_ = false;
};
