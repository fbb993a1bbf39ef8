#pragma once
// The remote configuration as the configuration objects read it: the fetched values, one
// key's value, the integers they hold and the error logged for a key that cannot be read.
#include "entity/app/config_types.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>

// The fetched remote values of the shared contexts' Config context; null when none are
// fetched yet or they are no JSON object.
RemoteConfigValues FetchedRemoteConfig();

// The value of `key` in `remote` (null: no remote values); null when the key is absent.
const nlohmann::json* RemoteValue(const nlohmann::json* remote, const char* key);

// A remote-configuration integer: any JSON integer (whole numbers arrive as 64 bits), of which
// the low 32 bits are kept. False, with the field untouched, for any other value.
bool ReadRemoteInt32(const nlohmann::json& value, std::int32_t& field);

// The error logged for a remote key that could not be read into `field`.
std::string RemoteConfigError(const std::string& field);
