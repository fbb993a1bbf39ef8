#pragma once
// Feature: a named, ordered list of systems. The name documents the list where it is built;
// nothing stores or reads it, so two features of one name are unrelated lists.

#include "platform/ecs/systems.h"

#include <string_view>

class Feature : public ecs::Systems {
 public:
  Feature() = default;
  explicit Feature(std::string_view name) { static_cast<void>(name); }
};
