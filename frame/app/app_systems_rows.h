#pragma once
// The rows of the main system list, by name, and what builds each of them.
//
// The order of the list is fixed here once and for all. Every row has a builder: the
// frame's own rows come with theirs; rows owned by the layers above the frame (services,
// meta, the hosted game) are set by the app at start-up; a row nobody has set yet is a
// named, empty placeholder that runs nothing, so the order never moves when a row's
// feature arrives. Tests set recording stand-ins through the same interface.
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <thread>

#include "entity/app/feature.h"
#include "platform/ecs/systems.h"

class Contexts;
namespace engine {
class Engine;
}

// What a row's builder gets.
struct AppSystemsEnvironment {
  Contexts& contexts;
  std::thread::id mainThread;
  engine::Engine& engine;
};

class AppSystemsRows {
 public:
  using Builder = std::function<std::shared_ptr<ecs::ISystem>(const AppSystemsEnvironment& environment)>;

  // Row names of the list in order. "DynamicLinkSystems" and "NotificationSystems" are
  // built right after "InitGameCanvasSystem" and run where they stand in this list.
  static std::span<const std::string_view> Names();
  static bool IsRow(std::string_view name);

  // Builders of the frame's own rows; every other row is a placeholder.
  static AppSystemsRows Defaults();
  // Placeholders only.
  AppSystemsRows() = default;

  // Sets the builder of a row; std::invalid_argument for a name that is not a row.
  AppSystemsRows& Set(std::string_view row, Builder builder);
  bool HasBuilder(std::string_view row) const;

  // Builds a row: its builder's system, or a named empty placeholder (a feature for rows
  // whose name ends in "Feature" or "Systems", else a system that does nothing).
  std::shared_ptr<ecs::ISystem> Build(std::string_view row, const AppSystemsEnvironment& environment) const;

 private:
  std::map<std::string, Builder, std::less<>> builders_;
};

// A row whose system has not arrived yet: takes part in no phase.
class PlaceholderSystem final : public ecs::ISystem {
 public:
  explicit PlaceholderSystem(std::string_view name) : name_(name) {}
  const std::string& name() const noexcept { return name_; }

 private:
  std::string name_;
};

// A feature row whose members have not arrived yet: an empty list.
class PlaceholderFeature final : public Feature {
 public:
  explicit PlaceholderFeature(std::string_view name) : Feature(name), name_(name) {}
  const std::string& name() const noexcept { return name_; }

 private:
  std::string name_;
};
