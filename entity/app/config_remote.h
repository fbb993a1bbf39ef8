#pragma once
// What the remote-configuration start-up needs to find configuration objects: the object
// held in the public field named exactly "value" of a Config component, when it is an
// IRemoteConfig.

#include "entity/app/config_types.h"
#include "entity/app/generated/ConfigEntity.h"

#include <memory>

// The IRemoteConfig in the field "value" of the component at `index` of `entity`; null when
// the entity does not hold that component, the component has no field "value", or the
// field holds no IRemoteConfig. The IRemoteConfig registration itself names its field
// "Value", so it is never found here.
std::shared_ptr<IRemoteConfig> RemoteConfigInValueField(const ConfigEntity& entity, int index);
