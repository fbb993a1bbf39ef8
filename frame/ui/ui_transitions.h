#pragma once
// How screens and popups come and go, and their back handling.
//
// UiScreen slides a full-screen view by its anchors: it waits one parent width to the right
// (Hide), fills the parent when shown, and moves one width to the left when a newer screen
// covers it (Suspend). UiPopup fades its group alpha and scales between (0.8, 0.8, 1) and 1.
// Both register the view's go-back action in the App list GoBackActions (the back key runs
// the last entry) and wire the view's own buttons, through its IModalDelegate, only while the
// view is fully shown: after a show or resume has finished, and never after a hide, suspend
// or drag has begun. Each operation replaces the running one, whose completion never comes.
//
// UiPopupBackground dims everything behind the top popup of one modal category.
//
// Main thread only; all motion runs on the shared tween manager.
#include "entity/app/generated/App.h"
#include "entity/game/generated.h"
#include "frame/ui/ui_element.h"
#include "platform/math/math.h"
#include "platform/tween/tween.h"

#include <functional>
#include <optional>

class UiImage;
class UiImageButton;
class UiBackground;
namespace ui {
class CanvasGroup;
}

// Implemented by a screen's or popup's view to attach and drop its own button handlers.
class IModalDelegate {
 public:
  virtual ~IModalDelegate() = default;
  virtual void AddListeners() = 0;
  virtual void RemoveListeners() = 0;
};

// What UiScreen and UiPopup share: the linked entity, the delegate and the back button.
class UiModalAnimator : public engine::Behaviour, public IUiElementDelegate {
 public:
  UiImageButton* BackButton = nullptr;

  // The Game entity linked to this object; null when it is not linked.
  GameEntity* LinkedEntity() const;
  // The back button's object is active (its own flag) and the linked entity is alive.
  bool CanGoBack() const;
  // Closes the view through its modal stack.
  void GoBack();
  // Wires GoBack to the back button's clicks / clears the back button's click listeners.
  void AddListeners();
  void RemoveListeners();

  void OnEnabledChanged(bool) override {}
  void OnParentEnabledChanged(bool) override {}
  void OnThemeChanged(const IThemeConfig&) override {}

 protected:
  IModalDelegate* Delegate();
  UiElement& Element() { return uiElement_.Of(*this); }
  // The App list GoBackActions, or null before it exists.
  std::vector<Action>* GoBackActions() const;
  Action GoBackAction() {
    return Action(this, "GoBack", [this] { GoBack(); });
  }
  // AddListeners, the delegate's AddListeners, then the completion.
  template <class Self>
  std::function<void()> FinishShown(Self* self, std::function<void(Self*)> onComplete) {
    return [this, self, onComplete = std::move(onComplete)] {
      AddListeners();
      if (IModalDelegate* d = Delegate()) d->AddListeners();
      if (onComplete) onComplete(self);
    };
  }
  // Clears the back button and the delegate's listeners.
  void DropListeners();

 private:
  IModalDelegate* delegate_ = nullptr;
  UiElementRef uiElement_;
};

class UiScreen : public UiModalAnimator {
 public:
  using Completion = std::function<void(UiScreen*)>;

  virtual float AnimationDuration();
  virtual tween::Ease AnimationEase();
  virtual math::Vec2 ShowAnchorMin() const { return {0.f, 0.f}; }
  virtual math::Vec2 ShowAnchorMax() const { return {1.f, 1.f}; }
  virtual math::Vec2 HideAnchorMin() const { return {1.f, 0.f}; }
  virtual math::Vec2 HideAnchorMax() const { return {2.f, 1.f}; }
  virtual math::Vec2 SuspendAnchorMin() const { return {-1.f, 0.f}; }
  virtual math::Vec2 SuspendAnchorMax() const { return {0.f, 1.f}; }

  void Show(Completion onComplete);
  void Hide(Completion onComplete);
  void Suspend(Completion onComplete);
  void Resume(Completion onComplete);
  // Follows the back swipe: drag 0 to 1 places a paused 1-second slide towards Hide (state
  // Show or Resume) or towards Show (state Suspend); state Hide moves nothing.
  void Drag(float drag, ModalState state);
  void KillTweens();

  tween::Sequence ShowTween() const { return showTween_; }
  tween::Sequence HideTween() const { return hideTween_; }
  tween::Sequence SuspendTween() const { return suspendTween_; }
  tween::Sequence ResumeTween() const { return resumeTween_; }
  tween::Sequence DragTween() const { return dragTween_; }

 protected:
  void awake() override;
  void onDestroy() override { KillTweens(); }

 private:
  tween::Sequence Slide(math::Vec2 min, math::Vec2 max, float duration, tween::Ease ease);

  tween::Sequence showTween_, hideTween_, suspendTween_, resumeTween_, dragTween_;
};

class UiPopup : public UiModalAnimator {
 public:
  using Completion = std::function<void(UiPopup*)>;

  UiImage* Popup = nullptr;
  ui::CanvasGroup* CanvasGroup = nullptr;
  // Off: show and hide take no time.
  bool Animate = true;

  void Show(Completion onComplete);
  void Hide(Completion onComplete);
  void Suspend(Completion onComplete);
  void Resume(Completion onComplete);
  // The entry of a popup whose back button is inactive: the back key does nothing.
  void BlockGoBack() {}
  void KillTweens();
  void UpdateState();

  void OnEnabledChanged(bool) override { UpdateState(); }
  void OnParentEnabledChanged(bool) override { UpdateState(); }
  void OnThemeChanged(const IThemeConfig&) override { UpdateState(); }

  tween::Sequence ShowTween() const { return showTween_; }
  tween::Sequence HideTween() const { return hideTween_; }
  tween::Sequence SuspendTween() const { return suspendTween_; }
  tween::Sequence ResumeTween() const { return resumeTween_; }

 protected:
  void awake() override;
  void onEnable() override { UpdateState(); }
  void onDestroy() override { KillTweens(); }

 private:
  tween::Sequence Fade(float alpha, math::Vec3 scale, float duration, std::optional<tween::Ease> ease);
  float Duration();

  tween::Sequence showTween_, hideTween_, suspendTween_, resumeTween_;
  // Puts this popup's back entry (its GoBack, or a block while its back button is inactive)
  // on GoBackActions and remembers it.
  void PutBackEntry();
  // The back entry this popup put on GoBackActions at its show (or at the resume of a popup
  // that never showed), taken off again at its hide.
  std::optional<Action> backEntry_;
};

class UiPopupBackground : public engine::Behaviour, public IUiElementDelegate, public IAnyModalStackListener {
 public:
  UiBackground* Background = nullptr;
  ModalCategory Category = ModalCategory::Popup;

  bool IsShowing() const { return isShowing_; }
  void Show(GameEntity* top);
  void Hide();
  void UpdateState();
  void OnAnyModalStack(AppEntity* entity, ModalCategory category,
                       const std::shared_ptr<std::vector<GameEntity*>>& value) override;
  void OnEnabledChanged(bool) override { UpdateState(); }
  void OnParentEnabledChanged(bool) override { UpdateState(); }
  void OnThemeChanged(const IThemeConfig&) override { UpdateState(); }

 protected:
  void awake() override;
  void onEnable() override { UpdateState(); }
  void onDestroy() override;

 private:
  const IThemeConfig& Theme() { return uiElement_.Of(*this).Theme(); }

  AppEntity* listener_ = nullptr;
  bool isShowing_ = false;
  tween::Tween tween_;
  UiElementRef uiElement_;
};
