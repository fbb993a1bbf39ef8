#!/usr/bin/env python3
"""Compiler launcher that records each compile step's CPU time.

Configure a build with it in place of ccache, for a measurement only:

    cmake --preset test -DCCACHE_PROGRAM=$PWD/tools/build/compile_cpu.py
    COMPILE_CPU_LOG=/tmp/steps.tsv cmake --build --preset test

Each step appends "cpu_seconds<TAB>wall_seconds<TAB>object" to $COMPILE_CPU_LOG (the
compiler's user + system time, which a loaded machine disturbs less than wall time).
tools/build/compile_report.py sums a log.
"""
import os
import subprocess
import sys
import time


def main() -> int:
    args = sys.argv[1:]
    start = time.monotonic()
    proc = subprocess.Popen(args)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.monotonic() - start
    code = os.waitstatus_to_exitcode(status)
    log = os.environ.get("COMPILE_CPU_LOG")
    if log:
        out = args[args.index("-o") + 1] if "-o" in args else args[-1]
        with open(log, "a", encoding="utf-8") as f:
            f.write(f"{usage.ru_utime + usage.ru_stime:.2f}\t{wall:.2f}\t{out}\n")
    return code


if __name__ == "__main__":
    sys.exit(main())
