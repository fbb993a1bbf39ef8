/*
 * Finds a component's remote configuration by visiting its "value" field: compile-time checks
 * discard field types that cannot qualify, then a run-time cast tests the held object.
 */
#include "entity/app/config_remote.h"

#include "entity/app/generated/ConfigFields.h"

#include <type_traits>

namespace {

template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};

}  // namespace

std::shared_ptr<IRemoteConfig> RemoteConfigInValueField(const ConfigEntity& entity, int index) {
  if (!entity.HasComponent(index)) return nullptr;
  std::shared_ptr<IRemoteConfig> found;
  ConfigComponentFields::Visit(entity.GetComponent(index), index, "value", [&](const auto& field) {
    using Field = std::remove_cvref_t<decltype(field)>;
    if constexpr (IsSharedPtr<Field>::value) {
      using Held = typename Field::element_type;
      // Only a complete polymorphic class can be an IRemoteConfig.
      if constexpr (requires { sizeof(Held); }) {
        // The cast shares ownership with the field; for a null pointer or an object of another
        // class it yields null, which the caller receives.
        if constexpr (std::is_polymorphic_v<Held>) found = std::dynamic_pointer_cast<IRemoteConfig>(field);
      }
    }
  });
  return found;
}
