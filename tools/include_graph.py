#!/usr/bin/env python3
"""Prints the include graph between the project's folders and checks its direction.

A node is a library folder: the nearest folder above a file that has a CMakeLists.txt (the
puzzle's views and its configuration are folders of their own, app/ is one node). Layers are
ranked by TWINSPOT_LAYERS in the top CMakeLists.txt (bottom up); a folder takes the rank of the
longest listed path it lies in. The exit status is 1 when a folder includes a folder of a higher
layer or when folders include each other in a circle, 0 otherwise.

Usage: tools/include_graph.py [--root DIR] [--quiet]
"""

import argparse
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inc")


def read_layers(root):
    """The layer list of the top CMakeLists.txt, bottom up."""
    with open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8") as f:
        text = f.read()
    match = re.search(r"set\(TWINSPOT_LAYERS\s+([^)]*)\)", text)
    if not match:
        raise SystemExit("include_graph: no TWINSPOT_LAYERS list in CMakeLists.txt")
    return [line.split("#")[0].strip() for line in match.group(1).splitlines() if line.split("#")[0].strip()]


def node_of(root, path):
    """The library folder of a path relative to root: its nearest folder with a CMakeLists.txt."""
    folder = os.path.dirname(path)
    while folder and not os.path.exists(os.path.join(root, folder, "CMakeLists.txt")):
        folder = os.path.dirname(folder)
    return folder or path.split("/")[0]


def rank_of(layers, node):
    best = None
    for index, layer in enumerate(layers):
        if node == layer or node.startswith(layer + "/"):
            if best is None or len(layer) > len(layers[best]):
                best = index
    return best


def collect(root, layers):
    """Edges node -> {node: [(file, include)]} from every source below the layer folders."""
    tops = sorted({layer.split("/")[0] for layer in layers})
    edges = {}
    for top in tops:
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs[:] = sorted(d for d in dirs if d != "build" and not d.startswith("."))
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.relpath(os.path.join(folder, name), root)
                source = node_of(root, path)
                with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                    for line in f:
                        match = INCLUDE.match(line)
                        if not match or match.group(1).split("/")[0] not in tops:
                            continue
                        target = node_of(root, match.group(1))
                        if target != source:
                            edges.setdefault(source, {}).setdefault(target, []).append((path, match.group(1)))
    return edges


def find_circles(edges):
    """Strongly connected groups of more than one folder (Tarjan), each sorted."""
    index, low, stack, on_stack, groups = {}, {}, [], set(), []
    counter = [0]
    nodes = sorted(set(edges) | {t for targets in edges.values() for t in targets})

    def visit(node):
        index[node] = low[node] = counter[0]
        counter[0] += 1
        stack.append(node)
        on_stack.add(node)
        for nxt in sorted(edges.get(node, {})):
            if nxt not in index:
                visit(nxt)
                low[node] = min(low[node], low[nxt])
            elif nxt in on_stack:
                low[node] = min(low[node], index[nxt])
        if low[node] == index[node]:
            group = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                group.append(member)
                if member == node:
                    break
            if len(group) > 1:
                groups.append(sorted(group))

    sys.setrecursionlimit(10000)
    for node in nodes:
        if node not in index:
            visit(node)
    return sorted(groups)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    parser.add_argument("--quiet", action="store_true", help="print only the faults")
    args = parser.parse_args(argv)
    root = os.path.abspath(args.root)
    layers = read_layers(root)
    edges = collect(root, layers)

    faults = []
    if not args.quiet:
        for source in sorted(edges):
            print(f"{source} -> {', '.join(sorted(edges[source]))}")
    for source in sorted(edges):
        source_rank = rank_of(layers, source)
        for target in sorted(edges[source]):
            target_rank = rank_of(layers, target)
            if source_rank is None or target_rank is None:
                unplaced = source if source_rank is None else target
                faults.append(f"{unplaced} is in no layer of TWINSPOT_LAYERS")
            elif target_rank > source_rank:
                file, used = edges[source][target][0]
                faults.append(f"upward: {source} ({layers[source_rank]}) includes {target} "
                              f"({layers[target_rank]}), e.g. {file} includes {used}")
    for group in find_circles(edges):
        detail = []
        for source in group:
            for target in group:
                if target in edges.get(source, {}):
                    file, used = edges[source][target][0]
                    detail.append(f"{file} includes {used}")
        faults.append(f"circle: {' <-> '.join(group)} ({'; '.join(detail)})")

    for fault in sorted(set(faults)):
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
