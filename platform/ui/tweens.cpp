/*
 * Builds tweens that animate one property of a UI component from its current value to a given end
 * value. Each public function supplies a getter and a setter to propertyTween(), which wraps them
 * with a handle to the component and registers the tween with the manager passed in. The component
 * may be destroyed while its tween is still held by the manager, so the callbacks look it up again
 * on each call and fall back on a remembered value.
 */
#include "platform/ui/tweens.h"

#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace ui {

namespace {

// A tween of one property of a component, reached through a handle so that a destroyed
// component is simply left alone.
template <class T, class C, class Get, class Set>
tween::Tween propertyTween(tween::Manager& manager, C& component, T end, float duration, Get get, Set set) {
  // The callbacks capture this handle rather than the reference, which would dangle once the
  // component is gone.
  engine::Handle<C> handle(&component);
  // Shared by both callbacks, and seeded now so that the getter has a value to return even if the
  // component is destroyed before its first call.
  auto last = std::make_shared<T>(get(component));
  return manager
      .to<T>(
          [handle, last, get]() {
            if (C* c = handle.get()) *last = get(*c);
            return *last;
          },
          [handle, last, set](const T& v) {
            *last = v;
            // The value is remembered before this check, so after destruction the getter keeps
            // returning what was last set instead of an outdated reading.
            if (C* c = handle.get()) set(*c, v);
          },
          end, duration)
      .setTarget(&component);
}

}  // namespace

tween::Tween tweenAnchoredPosition(RectTransform& rt, math::Vec2 end, float duration, tween::Manager& m) {
  return propertyTween<math::Vec2>(
      m, rt, end, duration, [](RectTransform& r) { return r.anchoredPosition(); },
      [](RectTransform& r, const math::Vec2& v) { r.setAnchoredPosition(v); });
}

// The setter reads the current y at every step instead of saving it at the start, so this can run
// alongside tweenAnchoredPositionY() on the same rectangle. A step to x = 12 on a rectangle now at
// (10, 7) writes (12, 7), whatever y was when the tween was made. tweenAnchoredPosition() writes
// both coordinates and would override such a partner.
tween::Tween tweenAnchoredPositionX(RectTransform& rt, float end, float duration, tween::Manager& m) {
  return propertyTween<float>(
      m, rt, end, duration, [](RectTransform& r) { return r.anchoredPosition().x; },
      [](RectTransform& r, const float& v) {
        r.setAnchoredPosition({v, r.anchoredPosition().y});
      });
}

tween::Tween tweenAnchoredPositionY(RectTransform& rt, float end, float duration, tween::Manager& m) {
  return propertyTween<float>(
      m, rt, end, duration, [](RectTransform& r) { return r.anchoredPosition().y; },
      [](RectTransform& r, const float& v) {
        r.setAnchoredPosition({r.anchoredPosition().x, v});
      });
}

tween::Tween tweenAnchorMin(RectTransform& rt, math::Vec2 end, float duration, tween::Manager& m) {
  return propertyTween<math::Vec2>(
      m, rt, end, duration, [](RectTransform& r) { return r.anchorMin(); },
      [](RectTransform& r, const math::Vec2& v) { r.setAnchorMin(v); });
}

tween::Tween tweenAnchorMax(RectTransform& rt, math::Vec2 end, float duration, tween::Manager& m) {
  return propertyTween<math::Vec2>(
      m, rt, end, duration, [](RectTransform& r) { return r.anchorMax(); },
      [](RectTransform& r, const math::Vec2& v) { r.setAnchorMax(v); });
}

// Changes only the minimum anchor's x and keeps its current y; the maximum anchor stays put unless
// tweenAnchorMaxX() is run as well. Moving anchors from 0..1 to 1..2 takes both, with ends 1 and 2
// and equal durations.
tween::Tween tweenAnchorMinX(RectTransform& rt, float end, float duration, tween::Manager& m) {
  return propertyTween<float>(
      m, rt, end, duration, [](RectTransform& r) { return r.anchorMin().x; },
      [](RectTransform& r, const float& v) {
        r.setAnchorMin({v, r.anchorMin().y});
      });
}

tween::Tween tweenAnchorMaxX(RectTransform& rt, float end, float duration, tween::Manager& m) {
  return propertyTween<float>(
      m, rt, end, duration, [](RectTransform& r) { return r.anchorMax().x; },
      [](RectTransform& r, const float& v) {
        r.setAnchorMax({v, r.anchorMax().y});
      });
}

tween::Tween tweenSizeDelta(RectTransform& rt, math::Vec2 end, float duration, tween::Manager& m) {
  return propertyTween<math::Vec2>(
      m, rt, end, duration, [](RectTransform& r) { return r.sizeDelta(); },
      [](RectTransform& r, const math::Vec2& v) { r.setSizeDelta(v); });
}

tween::Tween tweenLocalScale(RectTransform& rt, math::Vec3 end, float duration, tween::Manager& m) {
  return propertyTween<math::Vec3>(
      m, rt, end, duration, [](RectTransform& r) { return r.localScale(); },
      [](RectTransform& r, const math::Vec3& v) { r.setLocalScale(v); });
}

// The value is tweened as one quaternion, not as separate angles, so `end` is a complete local
// rotation and not an amount to turn by.
tween::Tween tweenLocalRotation(RectTransform& rt, math::Quat end, float duration, tween::Manager& m) {
  return propertyTween<math::Quat>(
      m, rt, end, duration, [](RectTransform& r) { return r.localRotation(); },
      [](RectTransform& r, const math::Quat& v) { r.setLocalRotation(v); });
}

tween::Tween tweenAlpha(CanvasGroup& group, float end, float duration, tween::Manager& m) {
  return propertyTween<float>(
      m, group, end, duration, [](CanvasGroup& g) { return g.alpha(); },
      [](CanvasGroup& g, const float& v) { g.setAlpha(v); });
}

// Every step writes the whole colour, alpha included, so `end` must carry the alpha wanted at the
// finish. To change the opacity alone, use the tweenAlpha() overload for graphics.
tween::Tween tweenColor(Graphic& graphic, math::Color end, float duration, tween::Manager& m) {
  return propertyTween<math::Color>(
      m, graphic, end, duration, [](Graphic& g) { return g.color(); },
      [](Graphic& g, const math::Color& v) { g.setColor(v); });
}

tween::Tween tweenAlpha(Graphic& graphic, float end, float duration, tween::Manager& m) {
  return propertyTween<float>(
      m, graphic, end, duration, [](Graphic& g) { return g.alpha(); },
      [](Graphic& g, const float& v) { g.setAlpha(v); });
}

// `end` is handed on as given, with no range check here.
tween::Tween tweenFillAmount(Image& image, float end, float duration, tween::Manager& m) {
  return propertyTween<float>(
      m, image, end, duration, [](Image& i) { return i.fillAmount(); },
      [](Image& i, const float& v) { i.setFillAmount(v); });
}

}  // namespace ui
