/*
 * Shows the coin balance as a counter with an icon and flies coins from a source point to that
 * icon. While enabled, CurrencyUiView publishes a function giving the icon's screen position on an
 * entity; FlyingCurrencyView looks it up when a flight request arrives and moves pooled images
 * along curves towards it. The counter hears of the new balance separately and animates only while
 * a flight request exists; otherwise it jumps to the value. The two views hold no pointer to each
 * other: they meet in the game context and take their timing from the same currency config.
 */
#include "meta/currency/currency_views.h"

#include "entity/app/generated/Config.h"
#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "frame/ui/ui_palette.h"
#include "frame/util/random_service.h"
#include "frame/view/assets.h"
#include "platform/engine/engine.h"
#include "platform/engine/resources.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/assets.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/tweens.h"

#include <algorithm>
#include <cmath>

namespace {

using UiPalette::kGold;

// The pointer is borrowed, and null when there are no contexts, no config component or an empty
// one. Callers look it up anew on each use, so a replaced config takes effect on the next call.
const ICurrencyConfig* Config(Contexts* contexts) {
  if (!contexts || !contexts->config().hasCurrencyConfig()) return nullptr;
  return contexts->config().currencyConfig().value.get();
}

// NaN and infinities become 0 as well as negatives; a computed -0.4 s therefore means no wait or
// no length.
float NonNegative(float seconds) { return std::isfinite(seconds) ? std::max(0.f, seconds) : 0.f; }

std::shared_ptr<const ui::Sprite> UiSprite(engine::SceneObject& object, const char* name) {
  engine::Engine* engine = object.scene().engine();
  return engine ? ui::loadSprite(engine->resources(), name) : nullptr;
}

const char* TypeName(FlyingParticleType type) {
  return type == FlyingParticleType::Experience ? "Experience" : "Currency";
}

}  // namespace

math::Vec2 CubicBezierPoint(math::Vec2 p0, math::Vec2 p1, math::Vec2 p2, math::Vec2 p3, float t) {
  // Clamping holds a coin at p0 before its start and at p3 after its end. Flights pass one point
  // as both p1 and p2: at t = 0.5 it weighs 3/8 + 3/8 = 0.75 and each end 0.125.
  t = std::clamp(t, 0.f, 1.f);
  const float u = 1.f - t;
  return u * u * u * p0 + 3.f * u * u * t * p1 + 3.f * u * t * t * p2 + t * t * t * p3;
}

// --- CurrencyUiView --------------------------------------------------------------------------

CurrencyUiView& CurrencyUiView::Build(engine::SceneObject& parent) {
  ui::RectTransform& root = ui::createUiObject(parent.scene(), "CurrencyUiView", &parent);
  root.setAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
  root.setSizeDelta({360.f, 110.f});
  // Built inactive, so the view wakes with its parts in place.
  root.sceneObject().setActive(false);
  auto& pill = root.sceneObject().addComponent<ui::Image>();
  pill.setSprite(UiSprite(parent, "UI/Pill"));
  pill.setType(ui::Image::Type::Sliced);
  pill.setColor({0.1f, 0.12f, 0.22f, 0.75f});
  pill.setRaycastTarget(false);
  auto& group = root.sceneObject().addComponent<ui::CanvasGroup>();

  ui::RectTransform& icon = ui::createUiObject(parent.scene(), "Icon", &root.sceneObject());
  icon.setAnchors({0.f, 0.5f}, {0.f, 0.5f});
  icon.setAnchoredPosition({60.f, 0.f});
  icon.setSizeDelta({86.f, 86.f});
  auto& coin = icon.sceneObject().addComponent<ui::Image>();
  coin.setSprite(UiSprite(parent, "UI/Circle"));
  coin.setColor(kGold);
  coin.setRaycastTarget(false);

  ui::RectTransform& text = ui::createUiObject(parent.scene(), "MoneyText", &root.sceneObject());
  // Stretched over the pill with room for the icon on the left: of 360 units, 360 - 115 - 20 = 225
  // remain for the number.
  text.setAnchors({0.f, 0.f}, {1.f, 1.f});
  text.setOffsetMin({115.f, 0.f});
  text.setOffsetMax({-20.f, 0.f});
  auto& label = text.sceneObject().addComponent<ui::Label>();
  label.setFontSize(56.f);
  label.setColor(math::Color::white());
  label.setAlignment({ui::HorizontalAlignment::Left, ui::VerticalAlignment::Middle});
  label.setRaycastTarget(false);

  auto& view = root.sceneObject().addComponent<CurrencyUiView>();
  view._moneyText = &label;
  view._icon = &icon;
  view._canvasGroup = &group;
  root.sceneObject().setActive(true);
  return view;
}

float CurrencyUiView::CountDuration(const ICurrencyConfig& config, int rise) {
  float d = config.FlyingMoneyDuration();
  // With a duration of 1 s and a delay of 0.2 s, a rise of one coin counts for 1 - 0.4 = 0.6 s;
  // any other change takes the full second.
  if (rise == 1) d -= 2.f * config.FlyingMoneyDelay();
  return NonNegative(d);
}

void CurrencyUiView::awake() {
  contexts_ = &Contexts::sharedInstance();
  GameContext& game = contexts_->game();
  // The view makes and owns this entity. It carries the balance listener and, while the view is
  // enabled, the flight target; onDestroy destroys it.
  listener_ = game.CreateEntity();
  listener_->AddAnyCurrencyListener(static_cast<IAnyCurrencyListener*>(this));
  flights_ = &game.GetGroup(GameMatcher::StartFlyingParticles());
  // A balance that already exists is shown without counting. If there is none, the first
  // OnAnyCurrency finds no starting value and writes its number directly.
  if (game.hasCurrency()) {
    _currentValue = game.currency().Value;
    ShowValue(*_currentValue);
  }
  if (_canvasGroup) _canvasGroup->setAlpha(0.f);
}

void CurrencyUiView::onEnable() {
  if (!listener_ || !listener_->isEnabled()) return;
  // The stored function captures this view, so onDisable must remove it again; a disabled view is
  // then no longer offered as a target.
  listener_->ReplaceTargetFlyingParticles(FlyingParticleType::Currency, [this] { return TargetPosition(); });
}

void CurrencyUiView::onDisable() {
  if (listener_ && listener_->isEnabled() && listener_->hasTargetFlyingParticles())
    listener_->RemoveTargetFlyingParticles();
  KillTweens();
}

void CurrencyUiView::onDestroy() {
  // The tween callbacks and the listener entity both point at this view, so both have to go before
  // it does.
  KillTweens();
  if (listener_ && listener_->isEnabled()) listener_->Destroy();
  listener_ = nullptr;
}

math::Vec2 CurrencyUiView::TargetPosition() {
  // Read on every request because the icon can move; without an icon the last known position is
  // returned.
  if (_icon) _position = _icon->screenPosition();
  return _position;
}

void CurrencyUiView::KillTweens() {
  if (countTween_) countTween_.kill();
  if (popSequence_) popSequence_.kill();
  if (fadeTween_) fadeTween_.kill();
}

void CurrencyUiView::ShowValue(int value) {
  if (_moneyText) _moneyText->setText(std::to_string(value));
}

void CurrencyUiView::OnAnyCurrency(GameEntity*, std::int32_t value) {
  const ICurrencyConfig* config = Config(contexts_);
  // Counting needs an active object, a starting number, a flight in the context and a config. If
  // one is lacking, the number jumps to the new value.
  if (!sceneObject().activeInHierarchy() || !_currentValue || !flights_ || flights_->count() == 0 || !config) {
    _currentValue = value;
    ShowValue(value);
    return;
  }
  if (countTween_) countTween_.kill();
  // The change is measured from the number on display, not from the previous balance. If a count
  // from 10 to 15 has reached 12 when 20 arrives, the new count runs from 12 to 20.
  const float d = CountDuration(*config, value - *_currentValue);
  SetVisible(true);
  countValue_ = static_cast<float>(*_currentValue);
  countTween_ = tween::defaultManager()
                    .to<float>([this] { return countValue_; }, [this](const float& v) { countValue_ = v; },
                               static_cast<float>(value), d)
                    .onUpdate([this] {
                      // The cast drops the fraction, so 10.4 and 10.9 both read as 10 and the text
                      // changes only at 11. An update that shows a higher number restarts the
                      // icon's pop; a falling number changes the text alone.
                      const int b = static_cast<int>(countValue_);
                      if (_currentValue && b == *_currentValue) return;
                      if (!_currentValue || b > *_currentValue) {
                        if (popSequence_) popSequence_.kill();
                        if (_icon) {
                          popSequence_ = tween::defaultManager().sequence();
                          popSequence_.append(ui::tweenLocalScale(*_icon, {1.1f, 1.1f, 1.1f}, 0.2f))
                              .append(ui::tweenLocalScale(*_icon, {1.f, 1.f, 1.f}, 0.1f));
                        }
                      }
                      _currentValue = b;
                      ShowValue(b);
                    })
                    .onComplete([this] { SetVisible(_stayVisibleAfterGain); });
}

void CurrencyUiView::SetVisible(bool visible) {
  // Asking again for the current state leaves a running fade alone, so a second gain does not
  // restart the fade-in.
  if (visible == _visible) return;
  _visible = visible;
  if (!_canvasGroup) return;
  if (fadeTween_) fadeTween_.kill();
  const ICurrencyConfig* config = Config(contexts_);
  // Hiding waits half a second, leaving the final number readable. Showing with a duration of 1 s
  // and a delay of 0.2 s waits 1 - 0.4 - 0.3 = 0.3 s, so the 0.3 s fade ends at 0.6 s, just when a
  // one-coin count finishes.
  float delay = 0.5f;
  if (visible)
    delay = config ? NonNegative(config->FlyingMoneyDuration() - 2.f * config->FlyingMoneyDelay() - 0.3f) : 0.f;
  fadeTween_ = ui::tweenAlpha(*_canvasGroup, visible ? 1.f : 0.f, 0.3f).setDelay(delay);
}

// --- FlyingCurrencyView ----------------------------------------------------------------------

void FlyingCurrencyView::awake() {
  engine::SceneObject* root = sceneObject();
  _pool = std::make_unique<ResetableObjectPool<ui::Image*>>(
      [root]() -> ui::Image* {
        ui::RectTransform& rt = ui::createUiObject(root->scene(), "Coin", root);
        rt.setAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
        auto& image = rt.sceneObject().addComponent<ui::Image>();
        image.setColor(kGold);
        image.setRaycastTarget(false);
        return &image;
      },
      [](ui::Image*& coin, bool taken) { coin->sceneObject().setActive(taken); });
}

void FlyingCurrencyView::Link(Contexts& contexts, GameEntity* entity) {
  EntityView::Link(contexts, entity);
  entity->AddAnyStartFlyingParticlesListener(static_cast<IAnyStartFlyingParticlesListener*>(this));
}

void FlyingCurrencyView::RemoveListeners(GameEntity* entity) {
  // Undoes Link in reverse: the view's own listener comes off before the base class removes its
  // own.
  entity->RemoveAnyStartFlyingParticlesListener(static_cast<IAnyStartFlyingParticlesListener*>(this));
  EntityView::RemoveListeners(entity);
}

void FlyingCurrencyView::OnDestroyed(GameEntity* entity) {
  // Done before the base class handles the destruction, because the running tweens use this view,
  // its pool and its coins.
  KillFlights();
  EntityView::OnDestroyed(entity);
}

void FlyingCurrencyView::KillFlights() {
  // The set is emptied before the first kill, so a callback that erases from _tweens cannot
  // disturb this loop. flying_ holds the coins not yet handed back, which are then returned to the
  // pool here.
  auto running = std::move(_tweens);
  _tweens.clear();
  for (const auto& t : running)
    if (*t) t->kill();
  for (ui::Image* coin : flying_) _pool->Push(coin);
  flying_.clear();
}

void FlyingCurrencyView::OnAnyStartFlyingParticles(GameEntity*, FlyingParticleType type, const math::Vec2& start,
                                                   std::int32_t amount) {
  if (!contexts_ || !_pool) return;
  const ICurrencyConfig* config = Config(contexts_);
  if (!config) return;
  sceneObject()->setAsLastSibling();
  const auto& targets = ContextsExtensions::GetEntitiesWithTargetFlyingParticles(contexts_->game(), type);
  GameEntity* target = nullptr;
  for (GameEntity* e : targets) {
    // The first entity with a usable position function wins; without one, no coin is taken from
    // the pool.
    if (e->targetFlyingParticles().ScreenPosition) {
      target = e;
      break;
    }
  }
  if (!target) return;
  // Read once per flight, so coins under way keep this end point even if the icon moves.
  const math::Vec2 end = target->targetFlyingParticles().ScreenPosition();
  // The curve's control point may lie this far from the start on each axis: a distance of 400
  // pixels with a factor of 0.5 gives up to 200 either way.
  const float spread = glm::length(end - start) * config->FlyingMoneyCurveDistance();
  const float maxDelay = NonNegative(config->FlyingMoneyDelay());
  auto& sprite = sprites_[type];
  // Kept per type once found; a null result is looked up again on the next flight. Without a
  // sprite the coins get a fixed size below.
  if (!sprite) sprite = UiSprite(*sceneObject(), (std::string("FlyingParticle") + TypeName(type)).c_str());
  RandomService* random = RandomService::View.get();
  auto coins = std::make_shared<std::vector<Coin>>();
  for (int i = 0; i < amount; ++i) {
    ui::Image* image = _pool->Get();
    if (sprite) {
      image->setSprite(sprite);
      image->setNativeSize();
    } else {
      image->rectTransform()->setSizeDelta({64.f, 64.f});
    }
    image->rectTransform()->setScreenPosition(start);
    // Without a random service each draw gives the middle of its range. The control point then
    // equals the start, so the coins fly straight, and all but the first share a delay of maxDelay
    // / 2.
    const auto draw = [random](float lo, float hi) { return random ? random->Float(lo, hi) : (lo + hi) * 0.5f; };
    const math::Vec2 control(draw(start.x - spread, start.x + spread), draw(start.y - spread, start.y + spread));
    const float delay = i == 0 ? 0.f : draw(0.f, maxDelay);
    // Hidden again after leaving the pool, until its own delay has passed.
    image->sceneObject().setActive(false);
    coins->push_back({image, control, delay});
    flying_.push_back(image);
  }
  auto value = std::make_shared<float>(0.f);
  // The handle sits behind a shared pointer so that the completion callback, built before the
  // tween is assigned, can name the entry to erase from _tweens.
  auto slot = std::make_shared<tween::Tween>();
  const auto place = [coins, value, start, end] {
    for (const Coin& coin : *coins) {
      // All coins share one clock running from 0 to maxDelay + 1, and each flies for one unit of
      // it. With a maxDelay of 0.2, a coin delayed by 0.1 shows while the clock is between 0.1 and
      // 1.1; at 1.2 every coin has arrived and is hidden.
      const float t = *value - coin.delay;
      coin.image->rectTransform()->setScreenPosition(CubicBezierPoint(start, coin.control, coin.control, end, t));
      coin.image->sceneObject().setActive(t > 0.f && t < 1.f);
    }
  };
  *slot = tween::defaultManager()
              .to<float>([value] { return *value; }, [value](const float& v) { *value = v; }, maxDelay + 1.f,
                         NonNegative(config->FlyingMoneyDuration()))
              .onUpdate(place)
              .onComplete([this, coins, slot] {
                for (const Coin& coin : *coins) {
                  // Taken off flying_ before going back to the pool, so that a later KillFlights
                  // does not push the same coin twice.
                  flying_.erase(std::remove(flying_.begin(), flying_.end(), coin.image), flying_.end());
                  _pool->Push(coin.image);
                }
                _tweens.erase(slot);
              });
  _tweens.insert(slot);
}

// --- templates -------------------------------------------------------------------------------

void RegisterCurrencyViewTemplates(engine::Resources& resources) {
  resources.registerTemplate(FlyingCurrencyView::TemplateName, [](engine::SceneObject& root) {
    auto& rect = ui::requireRect(root);
    // Anchors at the corners with zero offsets make the view fill its parent.
    rect.setAnchors({0, 0}, {1, 1});
    rect.setOffsetMin({0, 0});
    rect.setOffsetMax({0, 0});
    root.addComponent<FlyingCurrencyView>();
  });
}
