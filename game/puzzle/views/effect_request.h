#pragma once
// Effect requests: a pooled Game entity naming the effect's template, with a local position
// and a tint; the frame's view system shows it.
#include "entity/game/generated.h"
#include "platform/math/math.h"

#include <string>

GameEntity* CreateEffectRequest(GameContext& game, const std::string& asset, const math::Vec3& position,
                                const math::Color& color);
