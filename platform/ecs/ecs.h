#pragma once
// The entity framework in one include.
#include "platform/ecs/collector.h"
#include "platform/ecs/component.h"
#include "platform/ecs/context.h"
#include "platform/ecs/context_info.h"
#include "platform/ecs/entity.h"
#include "platform/ecs/entity_index.h"
#include "platform/ecs/errors.h"
#include "platform/ecs/event.h"
#include "platform/ecs/group.h"
#include "platform/ecs/matcher.h"
#include "platform/ecs/systems.h"
