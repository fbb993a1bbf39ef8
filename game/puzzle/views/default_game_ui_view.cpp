/*
 * Runs two label countdowns for the Same boost as tween sequences, started by entity events. The
 * count-in ends by scheduling a delayed call that sets BlockSameBoost, and that flag's own event
 * then starts the second countdown. A change of level stops both sequences and the pending call.
 * Visibility is separate: it combines the base view's answer with a set of blockers held in the
 * game context.
 */
#include "game/puzzle/views/default_game_ui_view.h"

#include "entity/game/contexts.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/tweens.h"

#include <string>

namespace Twinspot {

namespace {

// Without a rect the label gets an empty wait of the same length, so the steps of the countdown
// keep their timing.
tween::Tween ScaleLabel(ui::Label& label, float scale, float duration) {
  ui::RectTransform* rect = label.sceneObject().getComponent<ui::RectTransform>();
  if (rect) return ui::tweenLocalScale(*rect, math::Vec3(scale, scale, 1.f), duration);
  return tween::delayedCall(
      duration, [] {}, tween::Clock::Scaled);
}

tween::Tween FadeGroup(ui::CanvasGroup* group, float alpha, float duration) {
  if (group) return ui::tweenAlpha(*group, alpha, duration);
  return tween::delayedCall(
      duration, [] {}, tween::Clock::Scaled);
}

}  // namespace

void DefaultGameUiView::Link(Contexts& contexts, GameEntity* entity) {
  GameUiView::Link(contexts, entity);
  entity->AddAnyDefaultGameUiBlockersListener(static_cast<IAnyDefaultGameUiBlockersListener*>(this));
  entity->AddAnyCurrentLevelListener(static_cast<IAnyCurrentLevelListener*>(this));
  entity->AddAnyBlockSameBoostListener(static_cast<IAnyBlockSameBoostListener*>(this));
  entity->AddAnyStartSameBoostListener(static_cast<IAnyStartSameBoostListener*>(this));
  entity->AddAnyBlockSameBoostRemovedListener(static_cast<IAnyBlockSameBoostRemovedListener*>(this));
  entity->AddAnyBlockSameBoostTimeRemainingRemovedListener(
      static_cast<IAnyBlockSameBoostTimeRemainingRemovedListener*>(this));
  // Both counters start out transparent until a boost event fades them in.
  HideTimers();
}

void DefaultGameUiView::RemoveListeners(GameEntity* entity) {
  GameUiView::RemoveListeners(entity);
  entity->RemoveAnyDefaultGameUiBlockersListener(static_cast<IAnyDefaultGameUiBlockersListener*>(this));
  entity->RemoveAnyCurrentLevelListener(static_cast<IAnyCurrentLevelListener*>(this));
  entity->RemoveAnyBlockSameBoostListener(static_cast<IAnyBlockSameBoostListener*>(this));
  entity->RemoveAnyStartSameBoostListener(static_cast<IAnyStartSameBoostListener*>(this));
  entity->RemoveAnyBlockSameBoostRemovedListener(static_cast<IAnyBlockSameBoostRemovedListener*>(this));
  entity->RemoveAnyBlockSameBoostTimeRemainingRemovedListener(
      static_cast<IAnyBlockSameBoostTimeRemainingRemovedListener*>(this));
}

void DefaultGameUiView::onDestroy() {
  KillSequences();
  GameUiView::onDestroy();
}

// A missing blocker component, a null set and an empty set all count as unblocked.
bool DefaultGameUiView::IsVisible() {
  if (!GameUiView::IsVisible()) return false;
  if (!contexts_) return true;
  GameContext& game = contexts_->game();
  return !game.hasDefaultGameUiBlockers() || !game.defaultGameUiBlockers().Value ||
         game.defaultGameUiBlockers().Value->empty();
}

void DefaultGameUiView::OnAnyDefaultGameUiBlockers(GameEntity*,
                                                   const std::shared_ptr<std::unordered_set<const void*>>&) {
  // The new value is not used here, since IsVisible reads the set from the context itself.
  UpdateVisible();
}

void DefaultGameUiView::HideTimers() {
  if (TimerGroup) TimerGroup->setAlpha(0.f);
  if (TimerGroup2) TimerGroup2->setAlpha(0.f);
}

// The numbering crosses over: countdownSequence_ drives the count-in in TimerGroup2, while
// countdownSequence2_ drives the running count in TimerGroup.
void DefaultGameUiView::KillSequences() {
  countdownSequence_.kill();
  countdownSequence2_.kill();
  goCall_.kill();
}

void DefaultGameUiView::OnAnyCurrentLevel(GameEntity*, std::int32_t) {
  HideTimers();
  // The pending "Go!" goes too: a count-in of the old level must not start the boost on the
  // new one.
  KillSequences();
}

void DefaultGameUiView::OnAnyStartSameBoost(GameEntity*) {
  // Without this label no sequence is built, so this view does not set BlockSameBoost either.
  if (!BoostCountdownLabel) return;
  if (TimerGroup2) TimerGroup2->setAlpha(1.f);
  countdownSequence_.kill();
  // A restart must also cancel the earlier "Go!" call, or it would set the flag in the middle of
  // the new count-in.
  goCall_.kill();
  countdownSequence_ = tween::sequence();
  ui::Label* label = BoostCountdownLabel;
  label->setText("");
  for (int n = 3; n >= 0; --n) {
    // Each number is larger than the last: 3 gives 1, 2 gives 1.2 and 1 gives 1.4. "Go!" returns
    // to 1.
    const float s = n > 0 ? 1.f + 0.2f * static_cast<float>(3 - n) : 1.f;
    countdownSequence_.appendCallback([this, label, n] {
      label->setText(n > 0 ? std::to_string(n) : "Go!");
      if (n != 0) return;
      Contexts* contexts = contexts_;
      // Kept outside the sequence because it outlasts it: "Go!" appears at 1.8 s and its step ends
      // at 2.4 s, but the call fires 0.75 s after it appears.
      goCall_ = tween::delayedCall(
          kGoDelay,
          [contexts] {
            GameContext& game = contexts->game();
            // Checked when the delay ends, so a start request withdrawn in the meantime does not
            // set the block.
            if (game.isStartSameBoost()) game.isBlockSameBoost(true);
          },
          tween::Clock::Real);
    });
    // The first fade runs alongside the 0.1 s pop, so a step lasts 0.1 + 0.2 + 0.3 = 0.6 s.
    countdownSequence_.append(ScaleLabel(*label, 1.1f * s, 0.1f))
        .join(FadeGroup(TimerGroup2, 1.f, 0.1f))
        .append(ScaleLabel(*label, s, 0.2f))
        .append(FadeGroup(TimerGroup2, 0.f, 0.3f));
  }
}

void DefaultGameUiView::OnAnyBlockSameBoost(GameEntity*) {
  if (!BoostRemainingTimeLabel) return;
  countdownSequence2_.kill();
  countdownSequence2_ = tween::sequence();
  ui::Label* label = BoostRemainingTimeLabel;
  label->setText("");
  for (int n = 6; n >= 0; --n) {
    // Colours follow display order: 6 takes index 0 and "Epic!" takes index 6, so the loop's range
    // must match the array's seven entries.
    const math::Color color = Colors[static_cast<std::size_t>(6 - n)];
    countdownSequence2_.appendCallback([label, n, color] {
      label->setColor(color);
      label->setText(n > 0 ? std::to_string(n) : "Epic!");
    });
    // Each second pops in and stays fully shown; only "Epic!" fades out.
    countdownSequence2_.append(ScaleLabel(*label, 1.1f, 0.2f))
        .join(FadeGroup(TimerGroup, 1.f, 0.1f))
        .append(ScaleLabel(*label, 1.f, 0.3f));
    // Both branches last 0.5 s, which brings each step to 0.2 + 0.3 + 0.5 = 1 s.
    if (n == 0)
      countdownSequence2_.append(FadeGroup(TimerGroup, 0.f, 0.5f));
    else
      countdownSequence2_.appendInterval(0.5f);
  }
}

void DefaultGameUiView::OnAnyBlockSameBoostRemoved(GameEntity*) { HideTimers(); }
void DefaultGameUiView::OnAnyBlockSameBoostTimeRemainingRemoved(GameEntity*) { HideTimers(); }

}  // namespace Twinspot
