/*
 * Gives each object its own life token and the next id, counted atomically from 1.
 */
#include "platform/engine/object.h"

#include <atomic>

namespace engine {

namespace {
std::atomic<std::uint64_t> gNextInstanceId{1};
}  // namespace

Object::Object() : token_(std::make_shared<char>(0)), id_(gNextInstanceId++) {}

}  // namespace engine
