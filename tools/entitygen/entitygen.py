#!/usr/bin/env python3
"""entitygen: generates the entity model's C++ accessor layer of one context from its
component catalogues (TOML).

    entitygen.py --context App --out DIR [--include-prefix P] [--parts N]
                 [--stamp FILE] [--list-outputs] CATALOGUE.toml...
    entitygen.py --registry --out DIR [--include-prefix P] [--include HEADER]...
                 [--stamp FILE] CONTEXT=CATALOGUE.toml...

The second form reads the catalogues of all contexts, checks that shared classes are
declared alike everywhere, and writes the registry's entity-index table and lookups.

Writes DIR/<Context>*.h and *.cpp, touching only files whose text changed, so a catalogue
edit rebuilds only what it affects. --list-outputs prints the file names it would write.
"""

from __future__ import annotations

import argparse
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from catalogue import CatalogueError, check_shared, load  # noqa: E402
from emit import EmitError, Emitter  # noqa: E402
from registry import RegistryEmitter  # noqa: E402


def registry_files(a) -> tuple[dict[str, str], str]:
    by_context: dict[str, list[str]] = {}
    for item in a.catalogues:
        ctx, sep, path = item.partition("=")
        if not sep or not ctx or not path:
            raise CatalogueError(f"{item!r}: the registry takes CONTEXT=CATALOGUE.toml")
        by_context.setdefault(ctx, []).append(path)
    models, errors = [], []
    for ctx, paths in by_context.items():
        try:
            models.append(load(ctx, paths))
        except CatalogueError as e:
            errors += e.messages
    if not errors:
        errors = check_shared(models)
    if errors:
        raise CatalogueError(errors)
    files = RegistryEmitter(models, a.include_prefix or Path(a.out).name, a.include).files()
    return files, f"registry: {sum(1 for _ in files)} files\n"


def main(argv: list[str]) -> int:
    ap = argparse.ArgumentParser(prog="entitygen", description=__doc__.splitlines()[0])
    ap.add_argument("--context")
    ap.add_argument("--registry", action="store_true", help="write the entity-index registry")
    ap.add_argument("--include", action="append", default=[],
                    help="header the registry's generated header includes first")
    ap.add_argument("--out", required=True, help="directory for the generated files")
    ap.add_argument("--include-prefix", default=None,
                    help="include path of DIR as the generated files include each other")
    ap.add_argument("--parts", type=int, default=2, help="translation units for entity accessors")
    ap.add_argument("--stamp", default=None, help="file touched on every successful run")
    ap.add_argument("--list-outputs", action="store_true")
    ap.add_argument("catalogues", nargs="+")
    a = ap.parse_args(argv)
    if a.parts < 1:
        ap.error("--parts must be at least 1")
    if not a.registry and not a.context:
        ap.error("--context or --registry is required")
    try:
        if a.registry:
            files, summary = registry_files(a)
        else:
            model = load(a.context, a.catalogues)
            files = Emitter(model, a.include_prefix or Path(a.out).name, a.parts).files()
            summary = f"{model.name}: {len(model.components)} components\n"
    except CatalogueError as e:
        for message in e.messages:
            print(f"entitygen: error: {message}", file=sys.stderr)
        return 1
    except EmitError as e:
        print(f"entitygen: error: {e}", file=sys.stderr)
        return 1
    if a.list_outputs:
        print("\n".join(sorted(files)))
        return 0
    out = Path(a.out)
    out.mkdir(parents=True, exist_ok=True)
    for name, text in files.items():
        path = out / name
        try:
            if path.read_text() == text:
                continue
        except FileNotFoundError:
            pass
        tmp = path.with_suffix(path.suffix + ".tmp")
        tmp.write_text(text)
        tmp.replace(path)
    if a.stamp:
        Path(a.stamp).parent.mkdir(parents=True, exist_ok=True)
        Path(a.stamp).write_text(summary)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
