#!/usr/bin/env python3
"""Reference values for the random-number tests, worked out independently of the C++ code.

Knuth's subtractive generator in its common form: modulus MBIG = 2^31 - 1, seed constant
161803398, 55 state values filled in the 21*i mod 55 order, stirred four times, two read
positions 21 apart. State arithmetic is 32-bit two's complement (it wraps), as the generator
has always been run. Prints the tables pasted into random_service_test.cpp.

Usage: python3 tests/frame/util/subtractive_reference.py
"""

MBIG = 2**31 - 1
MSEED = 161803398


def wrap32(v):
    v &= 0xFFFFFFFF
    return v - 2**32 if v >= 2**31 else v


class Subtractive:
    def __init__(self, seed):
        sub = MBIG if seed == -(2**31) else abs(seed)
        mj = wrap32(MSEED - sub)
        a = [0] * 56
        a[55] = mj
        mk = 1
        for i in range(1, 55):
            ii = (21 * i) % 55
            a[ii] = mk
            mk = wrap32(mj - mk)
            if mk < 0:
                mk = wrap32(mk + MBIG)
            mj = a[ii]
        for _ in range(4):
            for i in range(1, 56):
                a[i] = wrap32(a[i] - a[1 + (i + 30) % 55])
                if a[i] < 0:
                    a[i] = wrap32(a[i] + MBIG)
        self.a, self.inext, self.inextp = a, 0, 21

    def sample(self):
        self.inext = 1 if self.inext + 1 >= 56 else self.inext + 1
        self.inextp = 1 if self.inextp + 1 >= 56 else self.inextp + 1
        r = wrap32(self.a[self.inext] - self.a[self.inextp])
        if r == MBIG:
            r -= 1
        if r < 0:
            r = wrap32(r + MBIG)
        self.a[self.inext] = r
        return r

    def next_double(self):
        return self.sample() / MBIG

    def next_max(self, m):
        return int(self.next_double() * m)

    def next_range(self, lo, hi):
        return lo + int(self.next_double() * (hi - lo))


if __name__ == "__main__":
    for seed in (0, 1, 42, 161803398, 2147483647, -2147483648, -7):
        g = Subtractive(seed)
        print(f"seed {seed}: Next() x5 =", [g.sample() for _ in range(5)])
    g = Subtractive(12345)
    print("seed 12345: Int(10) x8 =", [g.next_max(10) for _ in range(8)])
    g = Subtractive(12345)
    print("seed 12345: Int(-5, 5) x8 =", [g.next_range(-5, 5) for _ in range(8)])
    g = Subtractive(99)
    chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
    print("seed 99: String(12) =", "".join(chars[g.next_range(0, 62)] for _ in range(12)))
    # Fisher-Yates from the end, one Int(i) per step.
    g = Subtractive(7)
    items = list(range(10))
    i = len(items)
    while i > 1:
        j = g.next_max(i)
        i -= 1
        items[j], items[i] = items[i], items[j]
    print("seed 7: Shuffle(0..9) =", items)
