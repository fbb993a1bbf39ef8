#pragma once
// Integer helpers: a modulo that never goes negative, and "every interval-th number from
// start" sequences (chest levels, bonus-currency levels).
#include <cstdint>

namespace IntExtensions {

// 0 when m is 0; otherwise x rem m, plus m when that is negative (Mod(-1, 3) == 2).
int32_t Mod(int32_t x, int32_t m);

// n >= start and (n - start) rem interval == 0. Interval 0 admits only n == start;
// interval -1 admits every n >= start.
bool IsInIntervalSequence(int32_t n, int32_t start, int32_t interval);

// The position of n in that sequence ((n - start) / interval, 0 for interval 0), or -1
// when n is not in it.
int32_t GetIndexInIntervalSequence(int32_t n, int32_t start, int32_t interval);

// a + b, held at the int32 range instead of wrapping (stored counters, shown numbers).
int32_t SaturatingAdd(int32_t a, int32_t b);

}  // namespace IntExtensions
