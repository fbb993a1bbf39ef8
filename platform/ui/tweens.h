#pragma once
// Tween shortcuts for UI objects. Each returns the tween (add an ease, delay, loops or
// callbacks, or put it in a sequence) and uses the UI component it moves as the tween's
// target, so tween::Manager::kill(&component) stops it. A tween whose component has been
// destroyed runs on without touching anything.
//
// The manager defaults to the app's shared one.
#include "platform/math/math.h"
#include "platform/tween/tween.h"

namespace ui {

class CanvasGroup;
class Graphic;
class Image;
class RectTransform;

tween::Tween tweenAnchoredPosition(RectTransform& rt, math::Vec2 end, float duration,
                                   tween::Manager& manager = tween::defaultManager());
tween::Tween tweenAnchoredPositionX(RectTransform& rt, float end, float duration,
                                    tween::Manager& manager = tween::defaultManager());
tween::Tween tweenAnchoredPositionY(RectTransform& rt, float end, float duration,
                                    tween::Manager& manager = tween::defaultManager());
tween::Tween tweenAnchorMin(RectTransform& rt, math::Vec2 end, float duration,
                            tween::Manager& manager = tween::defaultManager());
tween::Tween tweenAnchorMax(RectTransform& rt, math::Vec2 end, float duration,
                            tween::Manager& manager = tween::defaultManager());
tween::Tween tweenAnchorMinX(RectTransform& rt, float end, float duration,
                             tween::Manager& manager = tween::defaultManager());
tween::Tween tweenAnchorMaxX(RectTransform& rt, float end, float duration,
                             tween::Manager& manager = tween::defaultManager());
tween::Tween tweenSizeDelta(RectTransform& rt, math::Vec2 end, float duration,
                            tween::Manager& manager = tween::defaultManager());
tween::Tween tweenLocalScale(RectTransform& rt, math::Vec3 end, float duration,
                             tween::Manager& manager = tween::defaultManager());
tween::Tween tweenLocalRotation(RectTransform& rt, math::Quat end, float duration,
                                tween::Manager& manager = tween::defaultManager());
// The group's alpha.
tween::Tween tweenAlpha(CanvasGroup& group, float end, float duration,
                        tween::Manager& manager = tween::defaultManager());
// An image's, raw image's or label's colour, or only its alpha (keeping the colour).
tween::Tween tweenColor(Graphic& graphic, math::Color end, float duration,
                        tween::Manager& manager = tween::defaultManager());
tween::Tween tweenAlpha(Graphic& graphic, float end, float duration, tween::Manager& manager = tween::defaultManager());
// A filled image's fill amount.
tween::Tween tweenFillAmount(Image& image, float end, float duration,
                             tween::Manager& manager = tween::defaultManager());

}  // namespace ui
