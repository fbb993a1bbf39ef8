#pragma once
// Effect requests: a pooled Game entity naming the effect's template, with an optional local
// placement, tint and parent view; the frame's view system shows it with an EffectView.
#include "entity/game/generated/GameContext.h"
#include "platform/math/math.h"

#include <memory>
#include <optional>
#include <string>

class IView;

struct GameContextEffectsExtension {
  GameContextEffectsExtension() = delete;

  // The general form: Asset, the placement values and colour that are present, Parent when
  // a parent is given, and Pooled.
  static GameEntity* CreateEffect(GameContext& game, const std::string& asset, std::optional<math::Vec3> position,
                                  std::optional<math::Quat> rotation, std::optional<math::Vec3> scale,
                                  std::optional<math::Color> color, std::shared_ptr<IView> parent);
  // No scale; the colour is always present.
  static GameEntity* CreateEffect(GameContext& game, const std::string& asset, std::optional<math::Vec3> position,
                                  std::optional<math::Quat> rotation, const math::Color& color,
                                  std::shared_ptr<IView> parent);
  // No scale and no colour.
  static GameEntity* CreateEffect(GameContext& game, const std::string& asset, std::optional<math::Vec3> position,
                                  std::optional<math::Quat> rotation, std::shared_ptr<IView> parent);
};

// An effect at a local position with a tint, under the scene's root.
GameEntity* CreateEffectRequest(GameContext& game, const std::string& asset, const math::Vec3& position,
                                const math::Color& color);
