#!/usr/bin/env python3
"""Sums a log of tools/build/compile_cpu.py: steps, CPU minutes, the steps over a bound.

    tools/build/compile_report.py /tmp/steps.tsv [--over 15] [--top 15]

A step compiled more than once (a rebuild into the same log) counts with its last time.
"""
import argparse


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("log")
    parser.add_argument("--over", type=float, default=15.0)
    parser.add_argument("--top", type=int, default=15)
    opts = parser.parse_args()
    steps = {}
    for line in open(opts.log, encoding="utf-8"):
        parts = line.rstrip("\n").split("\t")
        if len(parts) != 3:
            continue
        steps[parts[2]] = (float(parts[0]), float(parts[1]))
    cpu = sorted(((c, w, o) for o, (c, w) in steps.items()), reverse=True)
    total = sum(c for c, _, _ in cpu)
    over = [s for s in cpu if s[0] > opts.over]
    print(f"steps {len(cpu)}  CPU {total / 60:.1f} min  over {opts.over:g} s: {len(over)}")
    for c, w, o in cpu[: opts.top]:
        print(f"{c:7.1f} {w:7.1f}  {o}")


if __name__ == "__main__":
    main()
