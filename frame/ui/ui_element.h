#pragma once
// UiElement: the logical enabled state and the theme binding that every themed widget of the
// UI kit carries beside it on the same object.
//
// The enabled state is independent of the object's active flag and survives deactivation. A
// change reaches the widget on the same object (OnEnabledChanged) and the elements on the
// direct children only (OnParentEnabledChanged); IsEnabledInHierarchy walks up through
// consecutive ancestors that carry an element. While active, the element listens for the
// Config context's ThemeConfig and hands each new theme to its widget.
//
// Main thread only.
#include "entity/app/generated/Config.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/scene_object.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class IThemeConfig;

// Implemented by every themed widget; its UiElement calls it.
class IUiElementDelegate {
 public:
  virtual ~IUiElementDelegate() = default;
  // The element on the widget's own object changed its enabled state.
  virtual void OnEnabledChanged(bool isEnabled) = 0;
  // The element on the object directly above changed its enabled state.
  virtual void OnParentEnabledChanged(bool isEnabled) = 0;
  // The active theme was set or replaced.
  virtual void OnThemeChanged(const IThemeConfig& theme) = 0;
};

class UiElement final : public engine::Behaviour, public IAnyThemeConfigListener {
 public:
  // Whether the widget takes its look from the theme (set in the template).
  bool IsThemeable = true;

  // The widget on the same object; looked up again on each use until one is found.
  IUiElementDelegate* Delegate();
  // The active theme, read from the Config context when nothing is cached. Throws when the
  // Config context holds no theme.
  const IThemeConfig& Theme();

  bool IsEnabled() const { return isEnabled_; }
  void IsEnabled(bool value);
  bool IsEnabledInHierarchy() const;

  void ParentEnabledChanged(bool isEnabled);
  void OnAnyThemeConfig(ConfigEntity* entity, const std::shared_ptr<IThemeConfig>& value) override;

 protected:
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  IUiElementDelegate* delegate_ = nullptr;
  std::shared_ptr<IThemeConfig> themeConfig_;
  ConfigEntity* listener_ = nullptr;
  bool isEnabled_ = true;
};

struct UiElementExtension {
  // The UiElement of each direct child that has one, in child order.
  static std::vector<UiElement*> GetTopLevelChildren(const engine::SceneObject& parent);
};

// The element on an object, looked up on first use and kept.
class UiElementRef {
 public:
  UiElement& Of(const engine::Behaviour& owner);

 private:
  UiElement* element_ = nullptr;
};

// A multicast list of listeners with an identity: a listener is equal to another when both
// name the same target object and method. Add appends; Remove takes out the last equal
// registration; Invoke runs the listeners present when it began, in the order added.
template <class Arg>
class UiListeners {
 public:
  using Call = std::function<void(Arg)>;

  void Add(const void* target, std::string method, Call call) {
    entries_.push_back(Entry{target, std::move(method), std::move(call)});
  }
  // Whether a registration was removed.
  bool Remove(const void* target, std::string_view method) {
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
      if (it->target != target || it->method != method) continue;
      entries_.erase(std::next(it).base());
      return true;
    }
    return false;
  }
  void Clear() { entries_.clear(); }
  std::size_t Count() const { return entries_.size(); }
  bool Empty() const { return entries_.empty(); }
  void Invoke(Arg arg) const {
    const std::vector<Entry> snapshot = entries_;
    for (const Entry& e : snapshot)
      if (e.call) e.call(arg);
  }

 private:
  struct Entry {
    const void* target;
    std::string method;
    Call call;
  };
  std::vector<Entry> entries_;
};
