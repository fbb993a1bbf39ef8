#include "frame/app/init_random_system.h"

#include "frame/app/random_service.h"
#include "platform/engine/engine.h"

void InitRandomSystem::Initialize() {
  // The tick count wraps into 32 bits like the system's own signed tick counter.
  SubtractiveRandom seeds(static_cast<int32_t>(static_cast<uint32_t>(engine_.clock().tickCountMs())));
  engine_.random().initState(seeds.Next());
  RandomService::App = std::make_shared<RandomService>(seeds.Next());
  RandomService::View = std::make_shared<RandomService>(seeds.Next());
}
