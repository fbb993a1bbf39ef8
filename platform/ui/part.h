#pragma once
// The common base of the UI's own behaviours: one cast tells what a behaviour is, which keeps
// the per-frame walks over the tree (draw list, layout) cheap.
#include "platform/engine/behaviour.h"
#include "platform/engine/scene_object.h"

#include <cstdint>

namespace ui {

namespace detail {
inline std::uint64_t hitSettingChanges = 0;
}  // namespace detail
// Counts changes of the settings that decide where and whether graphics take pointer hits
// (rect settings, canvas and canvas group switches, canvas scaling), process wide: with the
// scene's tree revision and engine::poseEpoch() a kept hit list sees in three compares that
// nothing changed. Main thread only.
inline std::uint64_t hitSettingsEpoch() { return detail::hitSettingChanges; }
// Stores `value` in `field` and counts the change, if it is one.
template <class T>
void setHitSetting(T& field, const T& value) {
  if (field == value) return;
  field = value;
  ++detail::hitSettingChanges;
}

enum class PartKind {
  RectTransform,
  Canvas,
  CanvasScaler,
  CanvasGroup,
  RectMask,
  Graphic,
  LayoutElement,
  LayoutGroup,
  ContentSizeFitter,
};

class Part : public engine::Behaviour {
 public:
  virtual PartKind partKind() const = 0;
};

// Calls fn(kind, part) for each UI part on the object, in component order.
template <class Fn>
void forEachPart(const engine::SceneObject& object, Fn&& fn) {
  const std::size_t n = object.behaviourCount();
  for (std::size_t i = 0; i < n; ++i) {
    if (const auto* p = dynamic_cast<const Part*>(object.behaviour(i))) fn(p->partKind(), *p);
  }
}

}  // namespace ui
