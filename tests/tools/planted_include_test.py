#!/usr/bin/env python3
"""Plants one stray include in each layer of a copy of the tree and checks that the
configuration refuses every one of them (and nothing else), and that the include graph tool
reports the planted upward edges.

Usage: planted_include_test.py --root SRC --cmake CMAKE --work DIR [--generator G] [--cxx CXX] [--c CC]
"""

import argparse
import os
import re
import shutil
import subprocess
import sys

# (file, planted include, its library, the folder node the graph tool reports, upward?)
PLANTS = [
    ("platform/physics/world.cpp", "platform/render/camera.h", "platform_physics", "platform/physics", True),
    ("entity/app/entity_support.cpp", "frame/core/app_systems.h", "entity_app", "entity/app", True),
    ("frame/util/int_extensions.cpp", "game/levels/level_service.h", "frame_util", "frame/util", True),
    ("game/levels/level_service.cpp", "services/ads/ads_feature.h", "game_levels", "game/levels", True),
    ("meta/skins/skin_service.cpp", "game/levels/level_service.h", "meta_skins", "meta/skins", True),
    ("services/reachability/reachability.cpp", "app/wiring.h", "services_reachability", "services/reachability",
     True),
    # Same layer, but the screens library does not link the bot's: refused all the same.
    ("app/screens/pause_button.cpp", "app/bot.h", "app_screens", "app", False),
]


def copy_tree(root, dest):
    if os.path.exists(dest):
        shutil.rmtree(dest)
    shutil.copytree(root, dest, symlinks=True, ignore=shutil.ignore_patterns("build", ".git", "__pycache__"))


def plant(dest):
    for file, include, *_ in PLANTS:
        path = os.path.join(dest, file)
        if not os.path.exists(path):
            raise SystemExit(f"planted_include_test: {file} is gone; pick another file of its library")
        with open(path, "a", encoding="utf-8") as f:
            f.write(f'\n#include "{include}"\n')


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--generator", default="Ninja")
    parser.add_argument("--cxx")
    parser.add_argument("--c")
    args = parser.parse_args(argv)

    source = os.path.join(args.work, "src")
    binary = os.path.join(args.work, "build")
    copy_tree(args.root, source)
    plant(source)
    if os.path.exists(binary):
        shutil.rmtree(binary)

    command = [args.cmake, "-S", source, "-B", binary, "-G", args.generator, "-DCMAKE_BUILD_TYPE=Debug",
               "-DTWINSPOT_TESTS=OFF", "-DTWINSPOT_DEBUG_OPTIONS=ON"]
    if args.cxx:
        command.append(f"-DCMAKE_CXX_COMPILER={args.cxx}")
    if args.c:
        command.append(f"-DCMAKE_C_COMPILER={args.c}")
    env = dict(os.environ, CCACHE_DISABLE="1")
    result = subprocess.run(command, capture_output=True, text=True, env=env)
    # CMake wraps long messages; join the lines back before looking for them.
    output = re.sub(r"\s+", " ", result.stdout + result.stderr)

    faults = []
    if result.returncode == 0:
        faults.append("the configuration succeeded despite the planted includes")
    reported = len(re.findall(r"which \S+ does not link", output))
    if reported != len(PLANTS):
        faults.append(f"the layer check reported {reported} stray includes, {len(PLANTS)} were planted")
    for file, include, library, _, _ in PLANTS:
        expected = f"{file} (in {library}) includes {include}"
        if expected not in output:
            faults.append(f"not reported: {expected}")

    graph = subprocess.run([sys.executable, os.path.join(args.root, "tools", "include_graph.py"), "--quiet", "--root",
                            source], capture_output=True, text=True)
    if graph.returncode == 0:
        faults.append("include_graph.py passed the planted tree")
    for file, include, _, node, upward in PLANTS:
        if upward and f"upward: {node} (" not in graph.stderr:
            faults.append(f"include_graph.py did not report {node}'s upward include of {include}")

    if faults:
        print("\n".join(faults))
        print("--- configuration output ---")
        print(result.stdout[-6000:], result.stderr[-6000:])
        print("--- include_graph.py ---")
        print(graph.stderr)
        return 1
    shutil.rmtree(args.work)
    print(f"refused all {len(PLANTS)} planted includes")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
