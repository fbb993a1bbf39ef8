/*
 * Keeps a widget in step with two things outside it: the enabled flags of its own and its parent's
 * element, and the active theme. Both arrive here and go on to the delegate found on the same
 * object. The theme listener exists from onEnable to onDisable, and disabling also drops the
 * cached theme, so the next read goes back to the Config context.
 */
#include "frame/ui/ui_element.h"

#include "entity/app/listener_context_extension.h"
#include "entity/game/contexts.h"

#include <stdexcept>

IUiElementDelegate* UiElement::Delegate() {
  if (delegate_ == nullptr) delegate_ = sceneObject().getComponent<IUiElementDelegate>();
  return delegate_;
}

const IThemeConfig& UiElement::Theme() {
  if (!themeConfig_) {
    ConfigContext& config = Contexts::sharedInstance().config();
    if (!config.hasThemeConfig() || !config.themeConfig().value)
      throw std::logic_error("UiElement on \"" + sceneObject().name() + "\": there is no active theme yet");
    themeConfig_ = config.themeConfig().value;
  }
  return *themeConfig_;
}

void UiElement::IsEnabled(bool value) {
  if (value == isEnabled_) return;
  isEnabled_ = value;
  if (IUiElementDelegate* d = Delegate()) d->OnEnabledChanged(value);
  // The children hear this element's own flag; their own isEnabled_ stays as it was.
  for (UiElement* child : UiElementExtension::GetTopLevelChildren(sceneObject())) child->ParentEnabledChanged(value);
}

bool UiElement::IsEnabledInHierarchy() const {
  for (const UiElement* e = this; e != nullptr;) {
    if (!e->isEnabled_) return false;
    engine::SceneObject* parent = e->sceneObject().parent();
    // A parent without an element ends the walk, so a disabled element above such a gap does not
    // count.
    e = parent != nullptr ? parent->getComponent<UiElement>() : nullptr;
  }
  return true;
}

void UiElement::ParentEnabledChanged(bool isEnabled) {
  if (IUiElementDelegate* d = Delegate()) d->OnParentEnabledChanged(isEnabled);
}

void UiElement::OnAnyThemeConfig(ConfigEntity*, const std::shared_ptr<IThemeConfig>& value) {
  // A null value empties the cache without telling the widget; the next Theme() call asks the
  // context again.
  themeConfig_ = value;
  if (!value) return;
  if (IUiElementDelegate* d = Delegate()) d->OnThemeChanged(*value);
}

void UiElement::onEnable() {
  listener_ = ListenerContextExtension::CreateListenerEntity(Contexts::sharedInstance().config(), this);
  listener_->AddAnyThemeConfigListener(static_cast<IAnyThemeConfigListener*>(this));
}

void UiElement::onDisable() {
  themeConfig_.reset();
  // The member is null before the entity is destroyed, so a later onDestroy does not pass the same
  // entity a second time.
  ConfigEntity* listener = listener_;
  listener_ = nullptr;
  ListenerContextExtension::DestroyListenerEntity(listener, this);
}

void UiElement::onDestroy() {
  ConfigEntity* listener = listener_;
  listener_ = nullptr;
  ListenerContextExtension::DestroyListenerEntity(listener, this);
}

std::vector<UiElement*> UiElementExtension::GetTopLevelChildren(const engine::SceneObject& parent) {
  std::vector<UiElement*> out;
  for (std::size_t i = 0; i < parent.childCount(); ++i)
    if (UiElement* e = parent.child(i)->getComponent<UiElement>()) out.push_back(e);
  return out;
}

UiElement& UiElementRef::Of(const engine::Behaviour& owner) {
  if (element_ == nullptr) element_ = owner.sceneObject().getComponent<UiElement>();
  if (element_ == nullptr)
    throw std::logic_error("\"" + owner.sceneObject().name() + "\" has a widget but no UiElement");
  return *element_;
}
