/*
 * Moves modal views in and out: screens slide by their anchors, popups fade and scale, and a
 * dimming background shows while its category's stack has a popup on the same canvas. Show, Hide,
 * Suspend and Resume first kill the view's running tweens, so two transitions do not pull at it
 * together. Show puts an entry on the shared go-back list and Hide takes it off; Suspend leaves it
 * there, so Resume adds one only when it is absent.
 */
#include "frame/ui/ui_transitions.h"

#include "entity/app/listener_context_extension.h"
#include "entity/game/contexts.h"
#include "entity/game/view.h"
#include "frame/ui/ui_buttons.h"
#include "frame/ui/ui_widgets.h"
#include "frame/view/entity_link.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/tweens.h"

#include <algorithm>

// --- shared ----------------------------------------------------------------------------------

GameEntity* UiModalAnimator::LinkedEntity() const {
  auto* link = sceneObject().getComponent<EntityLink>();
  return link != nullptr ? link->entity() : nullptr;
}

bool UiModalAnimator::CanGoBack() const {
  GameEntity* entity = LinkedEntity();
  // This also decides what goes on the go-back list: when it is false, a screen adds nothing and a
  // popup adds an entry that blocks.
  return BackButton != nullptr && BackButton->sceneObject().activeSelf() && entity != nullptr && entity->isEnabled();
}

void UiModalAnimator::GoBack() {
  GameEntity* entity = LinkedEntity();
  // Going back only flags the entity as destroyed; the view is not hidden here. With no entity, or
  // a disabled one, the call does nothing.
  if (entity != nullptr && entity->isEnabled()) entity->isDestroyed(true);
}

void UiModalAnimator::AddListeners() {
  if (BackButton != nullptr) BackButton->AddClickListener(this, "GoBack", [this](UiButtonBase*) { GoBack(); });
}

void UiModalAnimator::RemoveListeners() {
  // This clears the button's whole click list, including listeners that others added.
  if (BackButton != nullptr) BackButton->RemoveAllClickListeners();
}

void UiModalAnimator::DropListeners() {
  // Called when a view starts to leave or to be dragged, so neither its back button nor its
  // delegate's controls react during the movement.
  RemoveListeners();
  if (IModalDelegate* d = Delegate()) d->RemoveListeners();
}

IModalDelegate* UiModalAnimator::Delegate() {
  // A failed lookup is not remembered, so a delegate added later is still found.
  if (delegate_ == nullptr) delegate_ = sceneObject().getComponent<IModalDelegate>();
  return delegate_;
}

std::vector<Action>* UiModalAnimator::GoBackActions() const {
  AppContext& app = Contexts::sharedInstance().app();
  return app.hasGoBackActions() ? app.goBackActions().Value.get() : nullptr;
}

namespace {
void RemoveEntry(std::vector<Action>* list, const Action& entry) {
  if (list == nullptr) return;
  // The most recent equal entry: the one this view pushed last.
  auto it = std::find(list->rbegin(), list->rend(), entry);
  // std::next(it).base() is the forward iterator to the element that it names. In [A, B, A] a
  // search for A finds index 2, and erasing it leaves [A, B].
  if (it != list->rend()) list->erase(std::next(it).base());
}
}  // namespace

// --- UiScreen --------------------------------------------------------------------------------

float UiScreen::AnimationDuration() { return Element().Theme().ScreenAnimationDuration(); }
tween::Ease UiScreen::AnimationEase() { return Element().Theme().ScreenAnimationEase(); }

// The screen starts at its hidden anchors, so the first Show has a distance to slide.
void UiScreen::awake() { ui::requireRect(sceneObject()).setAnchors(HideAnchorMin(), HideAnchorMax()); }

void UiScreen::KillTweens() {
  // The drag tween is included, so a transition that follows a drag takes over the anchors and the
  // next drag builds a new tween.
  for (tween::Sequence* s : {&showTween_, &hideTween_, &suspendTween_, &resumeTween_, &dragTween_}) {
    s->kill();
    *s = tween::Sequence();
  }
}

tween::Sequence UiScreen::Slide(math::Vec2 min, math::Vec2 max, float duration, tween::Ease ease) {
  ui::RectTransform& rect = ui::requireRect(sceneObject());
  tween::Sequence sequence = tween::sequence();
  // Both anchors move together; one after the other would stretch the screen on the way.
  sequence.append(ui::tweenAnchorMin(rect, min, duration).setEase(ease))
      .join(ui::tweenAnchorMax(rect, max, duration).setEase(ease));
  return sequence;
}

void UiScreen::Show(Completion onComplete) {
  KillTweens();
  // Pushed before the slide starts, so the list follows the order of the Show calls and not of the
  // finished animations.
  if (CanGoBack())
    if (std::vector<Action>* list = GoBackActions()) list->push_back(GoBackAction());
  showTween_ = Slide(ShowAnchorMin(), ShowAnchorMax(), AnimationDuration(), AnimationEase());
  showTween_.onComplete(FinishShown<UiScreen>(this, std::move(onComplete)));
}

void UiScreen::Hide(Completion onComplete) {
  KillTweens();
  DropListeners();
  // Done without asking CanGoBack, whose answer may have changed since Show; if no entry was
  // pushed, none is found.
  RemoveEntry(GoBackActions(), GoBackAction());
  hideTween_ = Slide(HideAnchorMin(), HideAnchorMax(), AnimationDuration(), AnimationEase());
  hideTween_.onComplete([this, onComplete = std::move(onComplete)] {
    if (onComplete) onComplete(this);
  });
}

void UiScreen::Suspend(Completion onComplete) {
  KillTweens();
  // The go-back entry is left in the list, which is why Resume searches for it before it pushes.
  DropListeners();
  suspendTween_ = Slide(SuspendAnchorMin(), SuspendAnchorMax(), AnimationDuration(), AnimationEase());
  suspendTween_.onComplete([this, onComplete = std::move(onComplete)] {
    if (onComplete) onComplete(this);
  });
}

void UiScreen::Resume(Completion onComplete) {
  KillTweens();
  // A screen opened under another in the same frame was suspended before it ever showed, so
  // it has no entry yet: it takes one now, or the back key would pass it by.
  if (CanGoBack())
    if (std::vector<Action>* list = GoBackActions(); list != nullptr) {
      const Action entry = GoBackAction();
      if (std::find(list->begin(), list->end(), entry) == list->end()) list->push_back(entry);
    }
  resumeTween_ = Slide(ShowAnchorMin(), ShowAnchorMax(), AnimationDuration(), AnimationEase());
  resumeTween_.onComplete(FinishShown<UiScreen>(this, std::move(onComplete)));
}

void UiScreen::Drag(float drag, ModalState state) {
  // The first call of a drag chooses the target: hidden for a screen in view, shown for a
  // suspended one. Later calls only move along that tween. With a linear ease and a length of 1, a
  // drag of 0.25 puts the screen a quarter of the way.
  if (!dragTween_.isActive()) {
    DropListeners();
    if (state == ModalState::Show || state == ModalState::Resume) {
      dragTween_ = Slide(HideAnchorMin(), HideAnchorMax(), 1.f, tween::Ease::Linear);
    } else if (state == ModalState::Suspend) {
      dragTween_ = Slide(ShowAnchorMin(), ShowAnchorMax(), 1.f, tween::Ease::Linear);
    } else {
      return;
    }
  }
  dragTween_.goTo(drag, false);
}

// --- UiPopup ---------------------------------------------------------------------------------

namespace {
const math::Vec3 kShownScale{1.f, 1.f, 1.f};
// A popup grows from 80 to 100 percent in width and height as its alpha goes from 0 to 1.
const math::Vec3 kHiddenScale{0.8f, 0.8f, 1.f};
}  // namespace

void UiPopup::awake() {
  if (CanvasGroup != nullptr) CanvasGroup->setAlpha(0.f);
  sceneObject().setLocalScale(kHiddenScale);
}

void UiPopup::KillTweens() {
  for (tween::Sequence* s : {&showTween_, &hideTween_, &suspendTween_, &resumeTween_}) {
    s->kill();
    *s = tween::Sequence();
  }
}

float UiPopup::Duration() { return Element().Theme().PopupAnimationDuration(); }

tween::Sequence UiPopup::Fade(float alpha, math::Vec3 scale, float duration, std::optional<tween::Ease> ease) {
  ui::RectTransform& rect = ui::requireRect(sceneObject());
  tween::Sequence sequence = tween::sequence();
  tween::Tween scaling = ui::tweenLocalScale(rect, scale, duration);
  // Only the scale takes the given ease. Hide and Suspend pass none and leave the tween at its
  // default.
  if (ease) scaling.setEase(*ease);
  if (CanvasGroup != nullptr) {
    sequence.append(ui::tweenAlpha(*CanvasGroup, alpha, duration)).join(scaling);
  } else {
    // Without a canvas group the scaling alone gives the sequence its length and its end.
    sequence.append(scaling);
  }
  return sequence;
}

void UiPopup::PutBackEntry() {
  // A popup pushes an entry even when it can't go back, so that the entry of a view below is not
  // the last one. With no list, backEntry_ stays empty and Resume tries again.
  if (std::vector<Action>* list = GoBackActions()) {
    // Remembered, so the hide takes off exactly this entry whatever CanGoBack says by then.
    backEntry_ = CanGoBack() ? GoBackAction() : Action(this, "BlockGoBack", [this] { BlockGoBack(); });
    list->push_back(*backEntry_);
  }
}

void UiPopup::Show(Completion onComplete) {
  KillTweens();
  PutBackEntry();
  // Without Animate the duration is 0, but the sequence is still built, so the completion is
  // attached in the same way.
  showTween_ = Fade(1.f, kShownScale, Animate ? Duration() : 0.f, Element().Theme().PopupAnimationEase());
  showTween_.onComplete(FinishShown<UiPopup>(this, std::move(onComplete)));
}

void UiPopup::Hide(Completion onComplete) {
  KillTweens();
  DropListeners();
  if (backEntry_) {
    RemoveEntry(GoBackActions(), *backEntry_);
    // Emptied so that a second Hide removes nothing more and a later Resume knows it has to push
    // again.
    backEntry_.reset();
  }
  hideTween_ = Fade(0.f, kHiddenScale, Animate ? Duration() : 0.f, std::nullopt);
  hideTween_.onComplete([this, onComplete = std::move(onComplete)] {
    if (onComplete) onComplete(this);
  });
}

void UiPopup::Suspend(Completion onComplete) {
  KillTweens();
  DropListeners();
  suspendTween_ = Fade(0.f, kHiddenScale, Duration(), std::nullopt);
  suspendTween_.onComplete([this, onComplete = std::move(onComplete)] {
    if (onComplete) onComplete(this);
  });
}

void UiPopup::Resume(Completion onComplete) {
  KillTweens();
  // Opened under another in the same frame, it was suspended before it ever showed: without
  // its entry the back key would act on what lies below it.
  if (!backEntry_) PutBackEntry();
  resumeTween_ = Fade(1.f, kShownScale, Duration(), Element().Theme().PopupAnimationEase());
  resumeTween_.onComplete(FinishShown<UiPopup>(this, std::move(onComplete)));
}

void UiPopup::UpdateState() {
  UiElement& element = Element();
  if (!element.IsThemeable || Popup == nullptr) return;
  Popup->Sprite(element.Theme().PopupSprite());
  Popup->Color(element.Theme().PopupColor());
}

// --- UiPopupBackground -----------------------------------------------------------------------

void UiPopupBackground::awake() {
  // Registered in awake and kept until onDestroy, because the object switches itself off below and
  // must still hear of stack changes while inactive.
  listener_ = ListenerContextExtension::CreateListenerEntity(Contexts::sharedInstance().app(), this);
  listener_->AddAnyModalStackListener(static_cast<IAnyModalStackListener*>(this));
  if (Background != nullptr) {
    math::Color color = Theme().PopupBackground().Color;
    // The theme's colour with no alpha, so the first Show changes only the opacity.
    color.a = 0.f;
    Background->Color(color);
  }
  sceneObject().setActive(false);
}

void UiPopupBackground::onDestroy() {
  // The completion set in Hide uses this object, so the tween must not outlive it.
  tween_.kill();
  AppEntity* listener = listener_;
  listener_ = nullptr;
  ListenerContextExtension::DestroyListenerEntity(listener, this);
}

void UiPopupBackground::UpdateState() {
  // Only the sprite is set here; writing the colour too would disturb a fade in progress.
  if (Background != nullptr) Background->Sprite(Theme().PopupBackground().Sprite);
}

namespace {

engine::SceneObject& RootOf(engine::SceneObject& object) {
  engine::SceneObject* root = &object;
  while (root->parent() != nullptr) root = root->parent();
  return *root;
}

// Whether the popup's view hangs under another root (the other canvas): then that canvas's
// dimming serves it, and this one, drawn over or under it, must stay clear.
bool OnAnotherCanvas(engine::SceneObject& dimming, GameEntity* top) {
  engine::SceneObject* view =
      top != nullptr && top->hasView() && top->view().Value ? top->view().Value->sceneObject() : nullptr;
  // A popup without a view counts as being on this canvas, so the dimming still shows for it.
  return view != nullptr && &RootOf(*view) != &RootOf(dimming);
}

}  // namespace

void UiPopupBackground::OnAnyModalStack(AppEntity*, ModalCategory category,
                                        const std::shared_ptr<std::vector<GameEntity*>>& value) {
  if (category != Category) return;
  if (value && !value->empty() && !OnAnotherCanvas(sceneObject(), value->back())) {
    Show(value->back());
  } else {
    Hide();
  }
}

void UiPopupBackground::Show(GameEntity* top) {
  // Further changes of a stack that stays filled end here, so the fade does not start over.
  if (isShowing_) return;
  isShowing_ = true;
  // A view at sibling index 3 puts the dimming at 2; one at 0 would give -1, which is raised to 0.
  // Without a view the dimming keeps its place.
  engine::SceneObject* view =
      top != nullptr && top->hasView() && top->view().Value ? top->view().Value->sceneObject() : nullptr;
  // Just behind the top popup's view; never before the first place.
  if (view != nullptr) sceneObject().setSiblingIndex(std::max(0, view->siblingIndex() - 1));
  sceneObject().setActive(true);
  // Stops a Hide that is still fading, whose completion would switch the object off under the new
  // popup.
  tween_.kill();
  // The dimming arrives before the popup does: with a popup duration of 0.3 it takes 0.2.
  if (Background != nullptr && Background->Image != nullptr && Background->Image->Image != nullptr)
    tween_ = ui::tweenColor(*Background->Image->Image, Theme().PopupBackground().Color,
                            Theme().PopupAnimationDuration() / 1.5f);
}

void UiPopupBackground::Hide() {
  if (!isShowing_) return;
  isShowing_ = false;
  tween_.kill();
  // With no image there is nothing to fade, so the object goes off at once.
  if (Background == nullptr || Background->Image == nullptr || Background->Image->Image == nullptr) {
    sceneObject().setActive(false);
    return;
  }
  // Starts from the colour now on the image, so a Hide that interrupts a fade-in does not jump.
  math::Color target = Background->Color();
  target.a = 0.f;
  tween_ = ui::tweenColor(*Background->Image->Image, target, Theme().PopupAnimationDuration());
  // The object stays active until the fade ends. isShowing_ is already false, so a Show in between
  // is accepted and kills this tween.
  tween_.onComplete([this] { sceneObject().setActive(false); });
}
