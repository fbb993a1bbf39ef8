#pragma once
// Declarations the test-only Probe context's fields refer to.

#include <cstdint>
#include <utility>

enum class ProbeKind : std::int32_t { First = 0, Second = 1 };
class ProbeObject;
