#pragma once
// The skin layer's small views:
//  - SkinProgressView: the progress skin in the level-complete popup (its rules are
//    SkinProgressController's); the popup calls Setup when it is linked and Show from its own
//    show animation;
//  - SkinRewardView: the icon with which the chest content shows a won skin;
//  - BackgroundView: an image painted once, when it starts, in the skin configuration's
//    TileBackgroundColor.
// Each has a Build function that makes its UI tree under a parent, and RegisterTemplates
// registers them as the view templates "SkinProgressView" and "SkinRewardView".
#include "meta/skins/skin_progress.h"
#include "platform/engine/behaviour.h"
#include "platform/tween/tween.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class Contexts;
class UiAnimation;
namespace engine {
class Resources;
class SceneObject;
}  // namespace engine
namespace ui {
class Button;
class CanvasGroup;
class Image;
class Label;
class RectTransform;
struct Sprite;
}  // namespace ui

class SkinProgressView final : public engine::Behaviour {
 public:
  static constexpr const char* TemplateName = "SkinProgressView";

  // The tree: Frame, Fill (filled left to right), the icon group with Icon and Flare, the
  // progress caption (its opacity group, the outline and the label), and ShowOnComplete with
  // the two choice buttons.
  static SkinProgressView& Build(engine::SceneObject& parent);

  void Setup(Contexts& contexts);
  void Show(float delay, std::function<void()> onComplete);
  SkinProgressController* Controller() { return controller_.get(); }

  ui::Image* Fill = nullptr;
  ui::Image* Icon = nullptr;
  ui::Image* Frame = nullptr;
  engine::SceneObject* Flare = nullptr;
  ui::RectTransform* ImageGroup = nullptr;
  ui::RectTransform* ProgressCaption = nullptr;
  ui::Label* ProgressText = nullptr;
  std::vector<ui::Label*> ProgressOutline;  // the label's copies around it, in dark ink
  ui::CanvasGroup* ProgressTextCanvasGroup = nullptr;
  ui::Label* ButtonLabel = nullptr;
  ui::Label* LoseButtonLabel = nullptr;
  ui::CanvasGroup* ShowOnComplete = nullptr;
  ui::Button* GetSkinButton = nullptr;
  ui::Button* LoseSkinButton = nullptr;
  // Played while the choice can be made.
  std::vector<UiAnimation*> GetSkinAnimations;

 protected:
  void onDestroy() override;

 private:
  SkinProgressController::Look MakeLook();
  void KillTweens();
  // The progress label and its outline.
  void SetProgressText(const std::string& text);

  Contexts* contexts_ = nullptr;
  std::unique_ptr<SkinProgressController> controller_;
  tween::Tween _progressTween;
  std::vector<tween::Tween> effects_;
  float barValue_ = 0.f;
};

class SkinRewardView final : public engine::Behaviour {
 public:
  static constexpr const char* TemplateName = "SkinRewardView";
  static SkinRewardView& Build(engine::SceneObject& parent);

  void SetActive(bool active);
  void SetIcon(std::shared_ptr<const ui::Sprite> sprite);

  ui::Image* Icon = nullptr;
};

class BackgroundView final : public engine::Behaviour {
 public:
  // Adds the view beside an image on the same object.
  static BackgroundView& AddTo(ui::Image& image);

  ui::Image* Image = nullptr;

 protected:
  void start() override;
};

// Registers the templates "SkinProgressView" and "SkinRewardView".
void RegisterSkinViewTemplates(engine::Resources& resources);
