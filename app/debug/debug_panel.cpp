/*
 * Draws the debug options in an ImGui window over the rendered picture and turns its widgets into
 * option writes and button presses. Showing the panel installs an overlay callback on the render
 * host and hiding it clears that callback. The callback runs Draw, which makes the ImGui context
 * on its first frame and has DrawOptions emit the widgets. SDL events go through OnEvent, which
 * feeds ImGui while the panel is visible and its context exists, and reports whether the panel
 * claims them. Releasing the context waits for the end of the frame when a widget of that frame
 * asks for it.
 */
#include "app/debug/debug_panel.h"

#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/render/render_host.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

namespace {

constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr float kFontSize = 15.f;
// Below this many picture pixels of height per panel unit the panel is drawn at 1:1; a tall
// offscreen picture (1920 pixels) is drawn at 2:1 so the panel reads as it does in a window.
constexpr float kReferenceHeight = 960.f;

// Key repeats are left out, so holding the key down toggles once instead of flickering.
bool IsToggleKey(const SDL_Event& event) {
  return event.type == SDL_KEYDOWN && event.key.repeat == 0 &&
         (event.key.keysym.sym == SDLK_F1 || event.key.keysym.sym == SDLK_BACKQUOTE);
}

bool IsMouseEvent(Uint32 type) {
  return type == SDL_MOUSEBUTTONDOWN || type == SDL_MOUSEBUTTONUP || type == SDL_MOUSEMOTION ||
         type == SDL_MOUSEWHEEL || type == SDL_FINGERDOWN || type == SDL_FINGERUP || type == SDL_FINGERMOTION;
}

bool IsKeyboardEvent(Uint32 type) { return type == SDL_KEYDOWN || type == SDL_KEYUP || type == SDL_TEXTINPUT; }

void ApplyStyle() {
  ImGuiStyle& style = ImGui::GetStyle();
  ImGui::StyleColorsDark(&style);
  style.WindowRounding = 8.f;
  style.FrameRounding = 5.f;
  style.GrabRounding = 5.f;
  style.WindowPadding = ImVec2(12.f, 10.f);
  style.FramePadding = ImVec2(7.f, 4.f);
  style.ItemSpacing = ImVec2(8.f, 6.f);
  style.WindowBorderSize = 0.f;
  ImVec4* colors = style.Colors;
  colors[ImGuiCol_WindowBg] = ImVec4(0.08f, 0.09f, 0.16f, 0.86f);
  colors[ImGuiCol_TitleBg] = ImVec4(0.16f, 0.2f, 0.36f, 1.f);
  colors[ImGuiCol_TitleBgActive] = ImVec4(0.2f, 0.26f, 0.48f, 1.f);
  colors[ImGuiCol_Header] = ImVec4(0.2f, 0.26f, 0.48f, 0.8f);
  colors[ImGuiCol_HeaderHovered] = ImVec4(0.28f, 0.36f, 0.62f, 0.9f);
  colors[ImGuiCol_Button] = ImVec4(0.95f, 0.66f, 0.18f, 0.85f);
  colors[ImGuiCol_ButtonHovered] = ImVec4(1.f, 0.76f, 0.3f, 1.f);
  colors[ImGuiCol_ButtonActive] = ImVec4(0.85f, 0.55f, 0.1f, 1.f);
  colors[ImGuiCol_FrameBg] = ImVec4(0.16f, 0.2f, 0.36f, 1.f);
}

}  // namespace

DebugPanel::DebugPanel(engine::Engine& engine, render::RenderHost& host, DebugOptions& options)
    : engine_(engine), host_(host), options_(options) {
  options_.SetPanel(this);
  // F1 through the engine's input as well: input scripts and headless runs open it that way.
  keyHook_ = engine_.addHook(engine::Stage::Input, [this] {
    if (engine_.input().keyWentDown(engine::Key::F1)) Toggle();
  });
  // OnEvent answers true for the toggle key: if one press also reached the hook above, the second
  // toggle would undo the first.
  host_.setEventFilter([this](const SDL_Event& event) { return OnEvent(event); });
}

// Hiding keeps the ImGui context, so a reopened panel finds its fonts and window state again; only
// Unload drops them.
void DebugPanel::SetVisible(bool visible) {
  visible_ = visible;
  if (visible)
    host_.setOverlay([this](int width, int height) { Draw(width, height); });
  else
    host_.setOverlay({});
}

// The hook, the filter and the overlay all capture this, so they are detached before the object
// goes.
DebugPanel::~DebugPanel() {
  options_.SetPanel(nullptr);
  engine_.removeHook(keyHook_);
  host_.setEventFilter({});
  host_.setOverlay({});
  Unload();
}

void DebugPanel::Destroy() {
  SetVisible(false);
  // Called from a button of the panel itself: the context goes once its frame is done.
  if (drawing_)
    destroyRequested_ = true;
  else
    Unload();
}

bool DebugPanel::OnEvent(const SDL_Event& event) {
  if (IsToggleKey(event)) {
    Toggle();
    return true;
  }
  // A panel just shown has no context until its first Draw, so events before that are not claimed.
  if (!visible_ || context_ == nullptr) return false;
  ImGui::SetCurrentContext(context_);
  ImGui_ImplSDL2_ProcessEvent(&event);
  const ImGuiIO& io = ImGui::GetIO();
  if (IsMouseEvent(event.type)) return io.WantCaptureMouse;
  if (IsKeyboardEvent(event.type)) return io.WantCaptureKeyboard;
  return false;
}

void DebugPanel::Load(float pixelScale) {
  IMGUI_CHECKVERSION();
  context_ = ImGui::CreateContext();
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // the panel keeps no layout file
  io.LogFilename = nullptr;
  // With an error code, exists answers false on a failed lookup instead of throwing, and the
  // built-in font is used.
  std::error_code ec;
  // Rasterised at the picture's scale, shown at the panel's: sharp on a tall picture.
  if (std::filesystem::exists(kFontFile, ec) && io.Fonts->AddFontFromFileTTF(kFontFile, kFontSize * pixelScale)) {
    // At a pixelScale of 2 the font is rasterised at 30 pixels and shown at half size, so it still
    // measures 15 units. The scale is fixed here until the context is unloaded and loaded again.
    io.FontGlobalScale = 1.f / pixelScale;
  } else {
    engine::logWarning("Debug panel: {} is missing; the built-in font is used", kFontFile);
    io.Fonts->AddFontDefault();
  }
  ApplyStyle();
  ImGui_ImplSDL2_InitForOpenGL(host_.window(), SDL_GL_GetCurrentContext());
  ImGui_ImplOpenGL3_Init("#version 330 core");
}

// Does nothing without a context, so the destructor may run it after Destroy already has. The
// backends keep their state in the current ImGui context, so they shut down before it is
// destroyed.
void DebugPanel::Unload() {
  destroyRequested_ = false;
  if (context_ == nullptr) return;
  ImGui::SetCurrentContext(context_);
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext(context_);
  context_ = nullptr;
}

void DebugPanel::Draw(int width, int height) {
  if (!visible_ || width <= 0 || height <= 0) return;
  // In a window the mouse comes in window units; offscreen there is no mouse and the panel
  // is laid out at the reference height.
  int windowW = 0, windowH = 0;
  const bool windowed = host_.hasWindow();
  if (windowed && host_.window() != nullptr) SDL_GetWindowSize(host_.window(), &windowW, &windowH);
  if (windowW <= 0 || windowH <= 0) {
    // A picture 1080 by 1920 gives a scale of 2 and a layout of 540 by 960; one 720 high rounds
    // 0.75 to 1 and stays 1:1. A window that reports a zero size also lands here.
    const float scale = std::max(1.f, std::round(static_cast<float>(height) / kReferenceHeight));
    windowW = static_cast<int>(static_cast<float>(width) / scale);
    windowH = static_cast<int>(static_cast<float>(height) / scale);
  }
  const float pixelScale = static_cast<float>(height) / static_cast<float>(windowH);
  if (context_ == nullptr) Load(pixelScale);
  ImGui::SetCurrentContext(context_);
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGuiIO& io = ImGui::GetIO();
  // The SDL backend's NewFrame fills in these two fields from the window, so they are overwritten
  // after it and before ImGui::NewFrame reads them.
  io.DisplaySize = ImVec2(static_cast<float>(windowW), static_cast<float>(windowH));
  io.DisplayFramebufferScale = ImVec2(static_cast<float>(width) / static_cast<float>(windowW), pixelScale);
  ImGui::NewFrame();
  // Option buttons run their callbacks inside DrawOptions; while this flag is set, Destroy only
  // records its request and the context outlives the frame.
  drawing_ = true;
  DrawOptions();
  drawing_ = false;
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  if (destroyRequested_) Unload();
}

void DebugPanel::DrawOptions() {
  const ImGuiIO& io = ImGui::GetIO();
  const float panelWidth = std::min(io.DisplaySize.x - 24.f, 350.f);
  ImGui::SetNextWindowPos(ImVec2(12.f, 12.f), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize(ImVec2(panelWidth, io.DisplaySize.y * 0.62f), ImGuiCond_FirstUseEver);
  bool open = true;
  if (!ImGui::Begin(Title, &open, ImGuiWindowFlags_NoCollapse)) {
    // ImGui wants End after every Begin, even one that returned false.
    ImGui::End();
    if (!open) Hide();
    return;
  }
  ImGui::TextDisabled("F1 closes the panel");
  const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
  for (std::string_view category : options_.Categories()) {
    const std::string header(category);
    if (!ImGui::CollapsingHeader(header.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) continue;
    // The category scopes the widget ids, so options of the same name in two categories stay
    // separate widgets.
    ImGui::PushID(header.c_str());
    bool firstButton = true;
    for (const DebugOption& option : options_.Options()) {
      if (option.category != category) continue;
      const std::string name(option.name);
      if (option.kind == DebugOptionKind::Property) {
        // A copy read afresh each frame; the option is written only when InputInt reports a
        // change, which for typed digits means Enter.
        int value = option.get();
        ImGui::SetNextItemWidth(panelWidth * 0.45f);
        if (ImGui::InputInt(name.c_str(), &value, 1, 100, ImGuiInputTextFlags_EnterReturnsTrue))
          options_.Set(option.name, value);
        firstButton = true;
        continue;
      }
      // Buttons flow left to right and wrap at the window's edge.
      const float buttonWidth = ImGui::CalcTextSize(name.c_str()).x + ImGui::GetStyle().FramePadding.x * 2.f;
      if (!firstButton) {
        // Both edges are in screen coordinates. With right at 338, a last button ending at 200 and
        // a spacing of 8, a button 100 wide ends at 308 and stays on the line; one 140 wide would
        // end at 348 and wraps.
        const float lastRight = ImGui::GetItemRectMax().x;
        if (lastRight + ImGui::GetStyle().ItemSpacing.x + buttonWidth < right) ImGui::SameLine();
      }
      firstButton = false;
      if (ImGui::Button(name.c_str())) option.press();
    }
    ImGui::PopID();
  }
  ImGui::End();
  if (!open) Hide();
}
