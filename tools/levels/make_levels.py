#!/usr/bin/env python3
"""Generates the level list of "Twinspot Config" from a short difficulty curve.

usage: make_levels.py CURVE_JSON CONFIG_JSON [--check]

The curve names the tutorial levels (block types and blocks each) and a few anchor levels
between which the number of block types and of blocks rise linearly. Every level gets main
ids (a fresh board) and continue ids (added to the board left by the previous level), each a
shuffled list in which every type occurs a multiple of three times. Main block counts are
rounded to multiples of six, so half of the level's triples win it. The shuffle uses its own
generator seeded from the curve, so the output depends on the curve alone.

The tool rewrites the "levels" and "tutorialLevels" fields of CONFIG_JSON and keeps every
other field. With --check it only reports whether the file is up to date.
"""
import json
import sys
from pathlib import Path


class Lcg:
    """A 64-bit linear congruential generator (Knuth's MMIX constants)."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFFFFFFFFFF

    def below(self, n):
        self.state = (self.state * 6364136223846793005 + 1442695040888963407) & 0xFFFFFFFFFFFFFFFF
        return (self.state >> 33) % n

    def shuffle(self, items):
        for i in range(len(items) - 1, 0, -1):
            j = self.below(i + 1)
            items[i], items[j] = items[j], items[i]


def ids_for(blocks, types, rng):
    """`blocks` ids (a multiple of three) over `types` types, each a multiple of three times."""
    triples = blocks // 3
    if triples < 1 or types < 1:
        raise ValueError("a level needs at least one triple and one type")
    counts = [0] * types
    first = rng.below(types)  # which type gets the extra triples
    for t in range(triples):
        counts[(first + t) % types] += 3
    ids = [t for t in range(types) for _ in range(counts[t])]
    rng.shuffle(ids)
    return ids, counts


def interpolate(curve, level):
    for a, b in zip(curve, curve[1:]):
        if a["level"] <= level <= b["level"]:
            f = (level - a["level"]) / (b["level"] - a["level"])
            return a["types"] + f * (b["types"] - a["types"]), a["blocks"] + f * (b["blocks"] - a["blocks"])
    last = curve[-1]
    return last["types"], last["blocks"]


def round_to(value, step, minimum):
    return max(minimum, int(round(value / step)) * step)


def make_levels(curve):
    rng = Lcg(curve["seed"])
    share = curve["continueShare"]
    levels = []
    for level in range(curve["levelCount"]):
        if level < len(curve["tutorial"]):
            tutorial = curve["tutorial"][level]
            types, blocks = tutorial["types"], tutorial["blocks"]
            if blocks % 3:
                raise ValueError(f"tutorial level {level}: blocks must be a multiple of three")
        else:
            t, b = interpolate(curve["curve"], level)
            types, blocks = int(round(t)), round_to(b, 6, 6)
        main, main_counts = ids_for(blocks, types, rng)
        cont, cont_counts = ids_for(round_to(blocks * share, 3, 3), types, rng)
        levels.append({"mainIdCounts": main_counts, "continuelIdCounts": cont_counts,
                       "mainIds": main, "continueIds": cont})
    return levels


def render(config):
    """The config as text: one level per line keeps the file short and its diffs readable."""
    levels = config["levels"]
    head = {k: v for k, v in config.items() if k != "levels"}
    text = json.dumps(head, indent=2)
    body = ",\n".join("    " + json.dumps(level, separators=(", ", ": ")) for level in levels)
    return text[:-2] + ',\n  "levels": [\n' + body + "\n  ]\n}\n"


def main(argv):
    args = [a for a in argv[1:] if a != "--check"]
    if len(args) != 2:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    curve = json.loads(Path(args[0]).read_text())
    target = Path(args[1])
    config = json.loads(target.read_text())
    config["tutorialLevels"] = len(curve["tutorial"])
    config["levels"] = make_levels(curve)
    text = render(config)
    if "--check" in argv:
        if target.read_text() != text:
            print(f"{target} is not what {args[0]} generates; run make_levels.py", file=sys.stderr)
            return 1
        return 0
    target.write_text(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
