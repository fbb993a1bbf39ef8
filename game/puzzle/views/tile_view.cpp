/*
 * Keeps a tray slot in step with the game: its place, its completion flash, its slide to the next
 * level and, for the bonus slot, the badge and countdown. The bonus slot is either closed (badge
 * shown, collider on, tap layer) or open (countdown shown, collider off), and ShowClosed and
 * OnAnyBonusTileAvailable switch between the two. The "Any" events are not tied to this slot's own
 * entity, so handlers check isBonusTile before doing what only the bonus slot should. Movement,
 * flash, badge and delayed effect have separate tweens, so one can restart without stopping the
 * others.
 */
#include "game/puzzle/views/tile_view.h"

#include "entity/app/config_types.h"
#include "entity/game/contexts.h"
#include "entity/game/generated.h"
#include "frame/localization/localization.h"
#include "frame/ui/ui_labels.h"
#include "game/puzzle/views/block_visual.h"
#include "game/puzzle/views/effect_request.h"
#include "game/puzzle/views/view_support.h"
#include "platform/engine/scene_object.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"
#include "platform/render/renderers.h"
#include "platform/ui/world_text.h"

#include <cmath>
#include <cstdio>

namespace Twinspot {

// Fractions are dropped and minutes wrap at the hour: 125.9 gives "02:05", and so does 3725. Zero,
// negative, infinite and NaN inputs give "00:00"; the finite test comes before the cast because
// converting NaN or infinity to int is undefined.
std::string TileView::FormatRemaining(float seconds) {
  const int total = std::isfinite(seconds) && seconds > 0.f ? static_cast<int>(seconds) : 0;
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", (total / 60) % 60, total % 60);
  return text;
}

// Moves the slot sideways so that its body, which hangs kBodyDepth behind the root, appears on the
// eye's sight line through `point`. For an eye at x 0, z -16, a point at x 4, z 0 and a depth of
// 0.4, k is 0.025 and x becomes 4.1. z is unchanged because the body's own offset already supplies
// the depth.
math::Vec3 TileView::AlignedToEye(const math::Vec3& point, const math::Vec3& eye) {
  // A point level with the eye would divide by zero, and one behind it has no forward sight line.
  if (point.z <= eye.z) return point;
  const float k = kBodyDepth / (point.z - eye.z);
  return {point.x + (point.x - eye.x) * k, point.y + (point.y - eye.y) * k, point.z};
}

void TileView::PlaceAt(const math::Vec3& point) {
  // Without a camera the slot stays at the unadjusted point.
  math::Vec3 placed = point;
  if (contexts_ && contexts_->game().hasCamera() && contexts_->game().camera().Value)
    placed = AlignedToEye(point, contexts_->game().camera().Value->sceneObject().position());
  engine::Behaviour::sceneObject().setPosition(placed);
}

void TileView::Link(Contexts& contexts, GameEntity* entity) {
  EntityView::Link(contexts, entity);
  // The camera is fitted to the level before its slots are built: each slot lines up with it
  // as it links (a refit lines them up again).
  if (entity->hasPosition3()) PlaceAt(entity->position3().Value);
  entity->AddPosition3Listener(static_cast<IPosition3Listener*>(this));
  entity->AddTileCompleteListener(static_cast<ITileCompleteListener*>(this));
  entity->AddBonusTileListener(static_cast<IBonusTileListener*>(this));
  entity->AddAnyBonusTileAvailableListener(static_cast<IAnyBonusTileAvailableListener*>(this));
  entity->AddAnyBonusTileAvailableRemovedListener(static_cast<IAnyBonusTileAvailableRemovedListener*>(this));
  entity->AddAnyBonusTileRemainingTimeListener(static_cast<IAnyBonusTileRemainingTimeListener*>(this));
  entity->AddAnyStartNextLevelListener(static_cast<IAnyStartNextLevelListener*>(this));
  // The bonus slot may have opened before this view was linked, so the current state is applied
  // directly instead of waiting for a change.
  if (contexts.game().isBonusTileAvailable()) OnAnyBonusTileAvailable(entity);
}

// Mirrors Link: a listener added there needs its removal here.
void TileView::RemoveListeners(GameEntity* entity) {
  EntityView::RemoveListeners(entity);
  entity->RemovePosition3Listener(static_cast<IPosition3Listener*>(this));
  entity->RemoveTileCompleteListener(static_cast<ITileCompleteListener*>(this));
  entity->RemoveBonusTileListener(static_cast<IBonusTileListener*>(this));
  entity->RemoveAnyBonusTileAvailableListener(static_cast<IAnyBonusTileAvailableListener*>(this));
  entity->RemoveAnyBonusTileAvailableRemovedListener(static_cast<IAnyBonusTileAvailableRemovedListener*>(this));
  entity->RemoveAnyBonusTileRemainingTimeListener(static_cast<IAnyBonusTileRemainingTimeListener*>(this));
  entity->RemoveAnyStartNextLevelListener(static_cast<IAnyStartNextLevelListener*>(this));
}

void TileView::onDestroy() {
  // The tween callbacks capture this view, so they are stopped before the base class tears it
  // down.
  KillAll();
  EntityView::onDestroy();
}

void TileView::KillAll() {
  moveSequence_.kill();
  flashSequence_.kill();
  badgeSequence_.kill();
  effectCall_.kill();
}

void TileView::OnPosition3(GameEntity*, const math::Vec3& value) { PlaceAt(value); }

void TileView::ShowTimer(bool shown) {
  if (BonusRemainingTime) BonusRemainingTime->sceneObject().setActive(shown);
  if (!BonusCaption) return;
  BonusCaption->sceneObject().setActive(shown);
  // Font and text are set at each showing, so the caption follows the language current at that
  // moment. Without a localization it keeps its previous text.
  if (shown && contexts_ && contexts_->app().hasLocalization() && contexts_->app().localization().value) {
    // The caption's letters come from the language's world font where the theme lists one.
    if (ThemeFont font = WorldLanguageFont()) BonusCaption->setFont(std::move(font));
    BonusCaption->setText(contexts_->app().localization().value->TwinspotBonusSlotCaption());
  }
}

void TileView::ShowClosed() {
  // A slot built while the bonus slot is open (a restart, a retry, the next level) stays
  // open: a tap on it could open nothing, so it shows no advert badge and takes no tap.
  if (contexts_ && contexts_->game().isBonusTileAvailable()) {
    ShowTimer(true);
    return;
  }
  if (BoxCollider) BoxCollider->setEnabled(true);
  engine::Behaviour::sceneObject().setLayer(kTapLayer);
  // An unfinished shrink would keep overwriting the scale set below and finally hide the badge.
  badgeSequence_.kill();
  if (BonusContainer) {
    BonusContainer->setActive(true);
    // These are the template's own position and scale for the badge; the scale has to be restored
    // because opening shrinks it to zero.
    BonusContainer->setLocalPosition({0.f, 0.f, 0.36f});
    BonusContainer->setLocalScale({1.f, 1.f, 3.f});
  }
  // The countdown shows only while there is time to count.
  ShowTimer(false);
}

void TileView::OnBonusTile(GameEntity*) { ShowClosed(); }

void TileView::OnAnyBonusTileAvailableRemoved(GameEntity*) {
  if (linkedEntity_ && linkedEntity_->isBonusTile()) ShowClosed();
}

void TileView::OnAnyBonusTileAvailable(GameEntity*) {
  if (!linkedEntity_ || !contexts_) return;
  if (linkedEntity_->isBonusTile()) {
    ShowTimer(true);
    // Restarting the wait keeps two openings in quick succession from producing two bursts.
    effectCall_.kill();
    effectCall_ = tween::delayedCall(
        0.2f,
        [this] {
          const ITwinspotConfig* config = contexts_ ? TwinspotConfigOf(*contexts_) : nullptr;
          // The burst uses the third block colour, so a shorter list skips it.
          if (!config || config->BlockColors().size() < 3) return;
          math::Vec3 p = engine::Behaviour::sceneObject().localPosition();
          p.z = 0.f;
          CreateEffectRequest(contexts_->game(), "MergeEffectMini", p, config->BlockColors()[2]);
        },
        tween::Clock::Real);
  }
  // Lets the countdown take each of its two colours once more in the new opening.
  activeColorSet_ = false;
  deactiveColorSet_ = false;
  // From here on the code runs for ordinary slots too, leaving them untappable and on layer 0.
  if (BoxCollider) BoxCollider->setEnabled(false);
  engine::Behaviour::sceneObject().setLayer(0);
  if (!BonusContainer) return;
  engine::SceneObject* badge = BonusContainer;
  badgeSequence_.kill();
  badgeSequence_ = tween::sequence();
  badgeSequence_.appendInterval(0.2f)
      .append(tween::to<math::Vec3>([badge] { return badge->localScale(); },
                                    [badge](const math::Vec3& s) { badge->setLocalScale(s); }, math::Vec3(0.f), 0.25f)
                  .setEase(tween::Ease::OutBack))
      .setTarget(this)
      .onComplete([badge] { badge->setActive(false); });
}

void TileView::OnAnyBonusTileRemainingTime(GameEntity*, float r) {
  const ITwinspotConfig* config = contexts_ ? TwinspotConfigOf(*contexts_) : nullptr;
  // Whole minutes choose the colour: 150 s gives 2 and the active colour, 90 s gives 1 and changes
  // nothing, 59 s gives 0 and the deactive colour. The flags keep later updates from setting the
  // same colour again.
  const int minutes = std::isfinite(r) && r > 0.f ? static_cast<int>(r) / 60 : 0;
  if (BonusRemainingTime && config) {
    if (!activeColorSet_ && minutes >= 2) {
      BonusRemainingTime->setColor(config->BonusActiveColor());
      activeColorSet_ = true;
    } else if (!deactiveColorSet_ && minutes == 0) {
      BonusRemainingTime->setColor(config->BonusDeactiveColor());
      deactiveColorSet_ = true;
    }
  }
  if (BonusRemainingTime) BonusRemainingTime->setText(FormatRemaining(r));
}

void TileView::OnTileComplete(GameEntity*, float w) {
  flashSequence_.kill();
  // The flash starts from the stored Color, not the colour on screen, so interrupting one flash
  // with another never leaves the slot permanently paler.
  const math::Color base = Color;
  const math::Color half = LerpColor(base, math::Color::white(), 0.5f);
  auto set = [this](const math::Color& c) { WriteColor(c); };
  flashSequence_ = tween::sequence();
  // After w seconds the slot goes halfway to white and back, 0.15 s each way.
  flashSequence_.appendInterval(w)
      .append(tween::value<math::Color>(base, half, 0.15f, set))
      .append(tween::value<math::Color>(half, base, 0.15f, set))
      .setTarget(this);
}

void TileView::OnAnyStartNextLevel(GameEntity*, std::int32_t) {
  const ITwinspotConfig* config = contexts_ ? TwinspotConfigOf(*contexts_) : nullptr;
  if (!config) return;
  // The slide is kept in moveSequence_, which is how KillAll can stop it.
  StartNextLevelSlide(engine::Behaviour::sceneObject(), config->ZAmount(), config->TransitionDuration(), moveSequence_);
}

void TileView::WriteColor(const math::Color& color) {
  if (!BaseMeshRenderer) return;
  // The current block is read first so that properties other than the base colour survive the
  // write. The colour goes on the renderer's block because the slots share one material.
  BaseMeshRenderer->GetPropertyBlock(mpb_);
  mpb_.SetColor(BlockVisual::BaseColor(), color);
  BaseMeshRenderer->SetPropertyBlock(mpb_);
}

// Reads the colour now on the renderer, which differs from Color during a flash; Color is the
// fallback.
math::Color TileView::shownColor() const {
  return BaseMeshRenderer ? BaseMeshRenderer->propertyBlock().GetColor(BlockVisual::BaseColor(), Color) : Color;
}

}  // namespace Twinspot
