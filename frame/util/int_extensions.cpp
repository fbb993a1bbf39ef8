#include "frame/util/int_extensions.h"

#include <limits>

namespace IntExtensions {

int32_t Mod(int32_t x, int32_t m) {
  if (m == 0) return 0;
  // 64-bit so that INT32_MIN rem -1 is defined (it is 0).
  int64_t r = int64_t{x} % m;
  if (r < 0) r += m;
  return static_cast<int32_t>(r);
}

namespace {
// (n - start) rem interval, with interval 0 giving n - start; n >= start assumed.
int64_t SequenceRemainder(int32_t n, int32_t start, int32_t interval) {
  const int64_t offset = int64_t{n} - start;
  return interval == 0 ? offset : offset % interval;
}
}  // namespace

bool IsInIntervalSequence(int32_t n, int32_t start, int32_t interval) {
  if (n < start) return false;
  return SequenceRemainder(n, start, interval) == 0;
}

int32_t GetIndexInIntervalSequence(int32_t n, int32_t start, int32_t interval) {
  if (!IsInIntervalSequence(n, start, interval)) return -1;
  if (interval == 0) return 0;
  return static_cast<int32_t>((int64_t{n} - start) / interval);
}

int32_t SaturatingAdd(int32_t a, int32_t b) {
  int32_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int32_t>::min();
}

}  // namespace IntExtensions
