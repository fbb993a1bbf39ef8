/*
 * Drives engine components (images, rects, tweens) from the current theme, language, safe area and
 * game state. The themed widgets funnel each change of enabled state or theme into UpdateState,
 * which reads the theme afresh through the linked UiElement. Widgets that follow app state own a
 * listener entity, created when they wake or become active and destroyed in the matching teardown.
 * They also apply the current state by hand at that point, so they need not wait for the next
 * change. The switch adds input: pointer events end in SetIsToggled, which refreshes the look and
 * then tells its listeners.
 */
#include "frame/ui/ui_widgets.h"

#include "entity/app/listener_context_extension.h"
#include "entity/game/contexts.h"
#include "frame/localization/localization.h"
#include "frame/ui/safe_area.h"
#include "frame/ui/theme_config.h"
#include "frame/ui/ui_sound.h"
#include "platform/engine/engine.h"
#include "platform/engine/resources.h"
#include "platform/ui/assets.h"  // the sprites' JSON form, for load<ui::Sprite>
#include "platform/ui/graphic.h"
#include "platform/ui/layout.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/tweens.h"

namespace {
// UiImage::Sprite returns a reference, so a wrapper without an Image needs an object that outlives
// the call to refer to.
const ThemeSprite kNoSprite;

// The caller owns the entity and must hand it back to DestroyListenerEntity with the same owner,
// as onDisable or onDestroy does below.
template <class Listener>
AppEntity* CreateAppListener(Listener* owner) {
  return ListenerContextExtension::CreateListenerEntity(Contexts::sharedInstance().app(), owner);
}
}  // namespace

// --- UiImage, UiRawImage ---------------------------------------------------------------------

const ThemeSprite& UiImage::Sprite() const { return Image != nullptr ? Image->sprite() : kNoSprite; }
void UiImage::Sprite(ThemeSprite sprite) {
  if (Image != nullptr) Image->setSprite(std::move(sprite));
}
// Without an Image this reads as white, so Alpha() then gives white's alpha.
math::Color UiImage::Color() const { return Image != nullptr ? Image->color() : math::Color::white(); }
void UiImage::Color(const math::Color& color) {
  if (Image != nullptr) Image->setColor(color);
}
void UiImage::Alpha(float alpha) {
  if (Image != nullptr) Image->setAlpha(alpha);
}

std::shared_ptr<const ui::Texture> UiRawImage::Texture() const {
  return RawImage != nullptr ? RawImage->texture() : nullptr;
}
void UiRawImage::Texture(std::shared_ptr<const ui::Texture> texture) {
  if (RawImage != nullptr) RawImage->setTexture(std::move(texture));
}
math::Color UiRawImage::Color() const { return RawImage != nullptr ? RawImage->color() : math::Color::white(); }
void UiRawImage::Color(const math::Color& color) {
  if (RawImage != nullptr) RawImage->setColor(color);
}
void UiRawImage::Alpha(float alpha) {
  if (RawImage != nullptr) RawImage->setAlpha(alpha);
}

// --- UiThemeableImage ------------------------------------------------------------------------

const UiThemeableImageStyleContent& UiThemeableImage::GetStyleContent(UiThemeableImageStyle style) {
  return ThemeableImageStyleOf(uiElement_.Of(*this).Theme(), style);
}

void UiThemeableImage::UpdateState() {
  UiElement& element = uiElement_.Of(*this);
  if (element.IsThemeable) Color(GetStyleContent(Style).Color);
}

// --- UiLocalizableImage ----------------------------------------------------------------------

void UiLocalizableImage::LocalizeImageKey(std::string key) {
  localizeImageKey_ = std::move(key);
  Localize();
}

// Leaves the sprite alone until a localization exists. With the text "title" and the language
// value "German" it tries "title_German", then "title"; with no language set it goes straight to
// "title".
void UiLocalizableImage::Localize() {
  AppContext& app = Contexts::sharedInstance().app();
  if (!IsLocalizable || !app.hasLocalization() || !app.localization().value) return;
  const std::string name = app.localization().value->Item(localizeImageKey_);
  engine::Resources& resources = engine()->resources();
  std::shared_ptr<ui::Sprite> sprite;
  if (app.hasLanguage())
    sprite = resources.load<ui::Sprite>(name + "_" + app.language().Value, engine::Resources::Missing::Quiet);
  if (!sprite) sprite = resources.load<ui::Sprite>(name, engine::Resources::Missing::Quiet);
  if (sprite) Sprite(std::move(sprite));
}

void UiLocalizableImage::OnAnyLocalization(AppEntity*, const std::shared_ptr<Localization>&) { Localize(); }

void UiLocalizableImage::onEnable() {
  listener_ = CreateAppListener(this);
  listener_->AddAnyLocalizationListener(static_cast<IAnyLocalizationListener*>(this));
  // The listener entity does not exist while the object is inactive, so a language change in that
  // time went unheard and is caught up here.
  Localize();
}

void UiLocalizableImage::onDisable() {
  // The field is cleared first, so it never points at an entity that is being destroyed.
  AppEntity* listener = listener_;
  listener_ = nullptr;
  ListenerContextExtension::DestroyListenerEntity(listener, this);
}

// --- UiBackground ----------------------------------------------------------------------------

const UiBackgroundStyleContent& UiBackground::GetStyleContent(UiBackgroundStyle style) {
  return BackgroundStyleOf(uiElement_.Of(*this).Theme(), style);
}

void UiBackground::UpdateState() {
  if (!uiElement_.Of(*this).IsThemeable || Image == nullptr) return;
  const UiBackgroundStyleContent& record = GetStyleContent(Style);
  Image->Sprite(record.Sprite);
  Image->Color(record.Color);
}

void UiBackground::OnAnySafeArea(AppEntity*, std::int32_t top, std::int32_t bottom, std::int32_t, std::int32_t) {
  ui::RectTransform& rect = ui::requireRect(sceneObject());
  // The insets in canvas units, unrounded: the canvas's own inset strips are truncated, so the
  // background grown by the exact insets (and one unit) reaches both edges of the screen. Whole
  // units lost to truncation once left the screen's top pixel row bare on a long phone.
  const auto& f = Contexts::sharedInstance().app().safeAreaFactor();
  // Canvas units per screen pixel, or 1 while the screen height is still zero, which avoids
  // dividing by zero.
  const float perPixel = f.BorderScreenSize.y > 0.f ? f.BorderCanvasSize.y / f.BorderScreenSize.y : 1.f;
  // Growth around a centred pivot is even, so the shift by half the difference gives each edge its
  // own inset. With 0.5 units per pixel, top 100 and bottom 60, the height grows by 81 and the
  // centre moves up 10: the top edge gains 50.5 units and the bottom edge 30.5, each its inset
  // plus half a unit.
  rect.setAnchoredPosition({0.f, perPixel * static_cast<float>(top - bottom) * 0.5f});
  rect.setSizeDelta({0.f, perPixel * static_cast<float>(top + bottom) + 1.f});
}

void UiBackground::onEnable() {
  AppContext& app = Contexts::sharedInstance().app();
  listener_ = CreateAppListener(this);
  listener_->AddAnySafeAreaListener(static_cast<IAnySafeAreaListener*>(this));
  // Applies insets that were set before this listener existed or changed while the object was
  // inactive.
  if (app.hasSafeArea()) {
    const auto& area = app.safeArea();
    OnAnySafeArea(app.safeAreaEntity(), area.Top, area.Bottom, area.Left, area.Right);
  }
  UpdateState();
}

void UiBackground::onDisable() {
  AppEntity* listener = listener_;
  listener_ = nullptr;
  ListenerContextExtension::DestroyListenerEntity(listener, this);
}

// --- UiBanner --------------------------------------------------------------------------------

void UiBanner::awake() {
  Contexts& contexts = Contexts::sharedInstance();
  if (auto* image = sceneObject().getComponent<UiImage>(); image != nullptr && image->Image != nullptr) {
    ConfigContext& config = contexts.config();
    if (config.hasThemeConfig() && config.themeConfig().value)
      image->Color(config.themeConfig().value->BannerBackgroundColor());
    image->Image->setEnabled(false);
  }
  // Registered from awake to onDestroy, not while enabled: UpdateVisible deactivates this very
  // object, and the listener must outlast that to activate it again.
  listener_ = CreateAppListener(this);
  listener_->AddAnyAdsDisabledListener(static_cast<IAnyAdsDisabledListener*>(this));
  listener_->AddAnyAdsDisabledRemovedListener(static_cast<IAnyAdsDisabledRemovedListener*>(this));
  listener_->AddAnyActiveGameListener(static_cast<IAnyActiveGameListener*>(this));
  listener_->AddAnyActiveGameRemovedListener(static_cast<IAnyActiveGameRemovedListener*>(this));
  listener_->AddAnySafeAreaListener(static_cast<IAnySafeAreaListener*>(this));
  // Comes last because it may deactivate the object at once.
  UpdateVisible();
}

void UiBanner::onDestroy() {
  AppEntity* listener = listener_;
  listener_ = nullptr;
  ListenerContextExtension::DestroyListenerEntity(listener, this);
}

void UiBanner::SetBannerBackgroundColor(const math::Color& color) {
  if (auto* image = sceneObject().getComponent<UiImage>()) image->Color(color);
}

void UiBanner::UpdateVisible() {
  AppContext& app = Contexts::sharedInstance().app();
  sceneObject().setActive(!app.areAdsDisabled() && app.isActiveGame());
}

void UiBanner::OnAnySafeArea(AppEntity*, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {
  // The event serves only as the signal to recompute; the insets it carries are not used. The
  // result is a whole number of units, written to both the rect and the layout element so that the
  // two agree.
  const int h = SafeAreaUtil::CalculatePhysicalHeight(Height);
  ui::requireRect(sceneObject()).setSizeDelta({0.f, static_cast<float>(h)});
  if (auto* layout = sceneObject().getComponent<ui::LayoutElement>()) layout->preferredHeight = static_cast<float>(h);
}

// --- UiScrollView ----------------------------------------------------------------------------

void UiScrollView::UpdateState() {
  UiElement& element = uiElement_.Of(*this);
  if (!element.IsThemeable) return;
  const IThemeConfig& theme = element.Theme();
  for (ui::Image* bar : {HorizontalScrollbar, VerticalScrollbar}) {
    if (bar == nullptr) continue;
    bar->setSprite(theme.ScrollbarSprite());
    bar->setColor(theme.ScrollbarColor());
  }
}

// --- UiSwitch --------------------------------------------------------------------------------

void UiSwitch::SetIsToggled(bool isToggled, bool animated) {
  // Both fields must be set before UpdateState, which reads them and clears isAnimated_; the
  // feedback below therefore tests the parameter. A call with animated false changes the switch
  // without sound or haptic.
  isToggled_ = isToggled;
  isAnimated_ = animated;
  UpdateState();
  if (animated) {
    UiFeedback::PlaySound(engine(), uiElement_.Of(*this).Theme().Button().Sound);
    UiFeedback::RequestSelectionHaptic();
  }
  // Runs last, so a listener that asks IsToggled gets the new value.
  onToggle_.Invoke(this);
}

void UiSwitch::UpdateState() {
  // A knob move still running would otherwise go on pulling the knob towards its former target.
  tween_.kill();
  const math::Vec2 target = isToggled_ ? ToggleOnPosition : ToggleOffPosition;
  if (Knob != nullptr) {
    ui::RectTransform& knob = ui::requireRect(Knob->sceneObject());
    if (isAnimated_) {
      tween_ = ui::tweenAnchoredPosition(knob, target, ToggleDuration);
    } else {
      knob.setAnchoredPosition(target);
    }
  }
  UiElement& element = uiElement_.Of(*this);
  if (element.IsThemeable) {
    const IThemeConfig& theme = element.Theme();
    if (Outer) Outer->Sprite(theme.SwitchOuterSprite());
    if (Inner) Inner->Sprite(theme.SwitchInnerSprite());
    if (Knob) Knob->Sprite(theme.SwitchKnobSprite());
    const bool enabled = element.IsEnabledInHierarchy();
    const math::Color outer = enabled ? theme.SwitchOuterColor() : theme.SwitchOuterDisabledColor();
    // Four colours, by enabled and toggled: a switch that is on but disabled takes the disabled-on
    // colour.
    const math::Color inner =
        enabled ? (isToggled_ ? theme.SwitchInnerOnColor() : theme.SwitchInnerOffColor())
                : (isToggled_ ? theme.SwitchInnerDisabledOnColor() : theme.SwitchInnerDisabledOffColor());
    const math::Color knob = enabled ? theme.SwitchKnobColor() : theme.SwitchKnobDisabledColor();
    if (Outer) Outer->Color(outer);
    UpdateInnerColor(inner);
    if (Knob) Knob->Color(knob);
  }
  // Animation lasts for one refresh only. A later refresh from a theme or enabled change puts the
  // knob straight at its target. This must stay after UpdateInnerColor, which also reads the flag.
  isAnimated_ = false;
}

// Fades only when called from an animated UpdateState; at other times the flag is false and the
// colour is set at once.
void UiSwitch::UpdateInnerColor(const math::Color& color) {
  if (Inner == nullptr) return;
  if (!isAnimated_) {
    Inner->Color(color);
    return;
  }
  // Stops the earlier fade so that two tweens never write the same colour.
  innerTween_.kill();
  if (Inner->Image != nullptr) innerTween_ = ui::tweenColor(*Inner->Image, color, ToggleDuration);
}

void UiSwitch::onPointerDown(ui::PointerEventData&) {
  if (!uiElement_.Of(*this).IsEnabledInHierarchy()) return;
  // Arms onPointerExit, which ignores a pointer that merely passes over the switch.
  isPointerDown_ = true;
}

void UiSwitch::onPointerClick(ui::PointerEventData&) {
  if (!uiElement_.Of(*this).IsEnabledInHierarchy()) return;
  // Disarms the exit, so the pointer leaving after a click does not flip the switch back.
  isPointerDown_ = false;
  SetIsToggled(!IsToggled(), true);
}

void UiSwitch::onPointerExit(ui::PointerEventData&) {
  if (!uiElement_.Of(*this).IsEnabledInHierarchy() || !isPointerDown_) return;
  // Cleared before the flip, so leaving again without a new press does nothing. A switch that is
  // on, pressed and slid off turns off once.
  isPointerDown_ = false;
  SetIsToggled(!IsToggled(), true);
}
