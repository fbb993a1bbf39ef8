/*
 * Gives configuration objects their view of the remote values: one function fetches the
 * dictionary, one looks up a key in it, and one converts the integer found there.
 */
#include "frame/config/remote_config.h"

#include "entity/app/generated/Config.h"
#include "entity/game/contexts.h"

#include <nlohmann/json.hpp>

RemoteConfigValues FetchedRemoteConfig() {
  auto& config = Contexts::sharedInstance().config();
  RemoteConfigValues values;
  if (config.hasRemoteConfig()) values = config.remoteConfig().Value;
  // Anything but a JSON object is treated as not fetched, so lookups by key have an object to work
  // on.
  if (values && !values->is_object()) values.reset();
  return values;
}

const nlohmann::json* RemoteValue(const nlohmann::json* remote, const char* key) {
  if (remote == nullptr) return nullptr;
  auto it = remote->find(key);
  // The pointer leads into `remote` and is valid only while that dictionary lives unchanged.
  return it == remote->end() ? nullptr : &*it;
}

bool ReadRemoteInt32(const nlohmann::json& value, std::int32_t& field) {
  if (!value.is_number_integer()) return false;
  // Going through unsigned 64 bits keeps the low bits of negative numbers too: -1 stays -1, and
  // 4294967297 becomes 1.
  const auto wide =
      value.is_number_unsigned() ? value.get<std::uint64_t>() : static_cast<std::uint64_t>(value.get<std::int64_t>());
  field = static_cast<std::int32_t>(static_cast<std::uint32_t>(wide & 0xffffffffu));
  return true;
}

std::string RemoteConfigError(const std::string& field) {
  return field + " could not be loaded from Firebase. Did you update RemoteConfig in the Firebase dashboard?";
}
