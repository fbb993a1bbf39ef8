#pragma once
// The modal views built on the UI kit's transitions, and the back swipe.
//
// ModalUiScreen and ModalUiPopup are the base classes of the app's screens and popups. For a
// show or resume they first activate the object (the base step) and then run the UiScreen's
// or UiPopup's animation, calling onComplete when it ends; for a hide or suspend they run the
// animation first and deactivate the object when it ends. Each finds the UiScreen or UiPopup
// on its own object at first use. A derived view overrides Show, Hide, Suspend or Resume and
// calls the base at a point of its own; its own button handlers go in an IModalDelegate on
// the same object, which the animators call once the view is fully shown.
//
// BackAreaView, inside a screen template, turns a horizontal (or vertical) drag into the back
// swipe: the screen and the one below it follow the finger; on release the screen closes or
// snaps back.
//
// Main thread only.
#include "frame/modal/back_swipe.h"
#include "frame/modal/modal_entity_view.h"
#include "frame/ui/ui_transitions.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/events.h"

#include <functional>
#include <stdexcept>
#include <string>

// The shared shape of ModalUiScreen and ModalUiPopup over their animator (UiScreen or UiPopup).
template <class Animator>
class ModalUiView : public ModalEntityView {
 public:
  // The animator on this object; throws when there is none.
  Animator& Kit() {
    if (animator_ == nullptr) animator_ = sceneObject()->template getComponent<Animator>();
    if (animator_ == nullptr)
      throw std::logic_error("\"" + sceneObject()->name() + "\" is a modal view without its animator");
    return *animator_;
  }

  void Show(Completion onComplete) override {
    ModalEntityView::Show(nullptr);
    Kit().Show(Report(std::move(onComplete)));
  }
  void Resume(Completion onComplete) override {
    ModalEntityView::Resume(nullptr);
    Kit().Resume(Report(std::move(onComplete)));
  }
  void Hide(Completion onComplete) override {
    Kit().Hide([this, onComplete = std::move(onComplete)](Animator*) { ModalEntityView::Hide(onComplete); });
  }
  void Suspend(Completion onComplete) override {
    Kit().Suspend([this, onComplete = std::move(onComplete)](Animator*) { ModalEntityView::Suspend(onComplete); });
  }

 private:
  std::function<void(Animator*)> Report(Completion onComplete) {
    return [this, onComplete = std::move(onComplete)](Animator*) {
      if (onComplete) onComplete(this);
    };
  }

  Animator* animator_ = nullptr;
};

class ModalUiScreen : public ModalUiView<UiScreen> {
 public:
  UiScreen& Screen() { return Kit(); }
  // The back swipe's progress, with the linked entity's current ModalState.
  void Drag(float drag);
};

class ModalUiPopup : public ModalUiView<UiPopup> {
 public:
  UiPopup& Popup() { return Kit(); }
};

// A screen or popup (Base: ModalUiScreen or ModalUiPopup) whose own listeners are set only
// while it is fully shown: AddListeners once a show or resume has finished (OnShown before it
// on a show, OnResumed after it on a resume), RemoveListeners as a hide or suspend starts.
template <class Base>
class ListeningModalView : public Base {
 public:
  using Completion = ModalEntityView::Completion;

  void Show(Completion onComplete) override {
    Base::Show([this, onComplete = std::move(onComplete)](ModalEntityView* view) {
      OnShown();
      AddListeners();
      if (onComplete) onComplete(view);
    });
  }
  void Resume(Completion onComplete) override {
    Base::Resume([this, onComplete = std::move(onComplete)](ModalEntityView* view) {
      AddListeners();
      OnResumed();
      if (onComplete) onComplete(view);
    });
  }
  void Hide(Completion onComplete) override {
    RemoveListeners();
    Base::Hide(std::move(onComplete));
  }
  void Suspend(Completion onComplete) override {
    RemoveListeners();
    Base::Suspend(std::move(onComplete));
  }

  virtual void AddListeners() {}
  virtual void RemoveListeners() {}
  using ModalEntityView::RemoveListeners;

 protected:
  virtual void OnShown() {}
  virtual void OnResumed() {}
};

class BackAreaView : public engine::Behaviour,
                     public ui::IBeginDragHandler,
                     public ui::IDragHandler,
                     public ui::IEndDragHandler {
 public:
  ::ModalCategory ModalCategory = ::ModalCategory::Screen;
  ::DragAxis DragAxis = ::DragAxis::Horizontal;

  void onBeginDrag(ui::PointerEventData& e) override;
  void onDrag(ui::PointerEventData& e) override;
  void onEndDrag(ui::PointerEventData& e) override;

  ModalUiScreen* PreviousScreen() const { return previousUiScreen_; }

 protected:
  void awake() override;

 private:
  bool CanGoBack() const;
  // A screen point in units of the reference resolution.
  math::Vec2 ToReference(math::Vec2 screen) const;
  float Progress(math::Vec2 screen) const;

  Contexts* contexts_ = nullptr;
  ModalUiScreen* modalUiScreen_ = nullptr;
  ModalUiScreen* previousUiScreen_ = nullptr;
  math::Vec2 startPosition_{0.f, 0.f};
};
