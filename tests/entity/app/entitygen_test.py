#!/usr/bin/env python3
"""Tests of the entity generator itself: catalogue errors, rewriting only what changed, and
that the build reruns it when a catalogue or the generator changes."""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[3]
GEN = ROOT / "tools" / "entitygen" / "entitygen.py"
BUILD_DIR: Path | None = None


def run(context, catalogues, out):
    return subprocess.run([sys.executable, str(GEN), "--context", context, "--out", str(out),
                           "--include-prefix", "gen", *map(str, catalogues)],
                          capture_output=True, text=True)


class Errors(unittest.TestCase):
    CASES = [
        ("unknown key", 'name = "A"\nkind = "flag"\nuniq = true', "unknown keys ['uniq']"),
        ("flag with fields", 'name = "A"\nkind = "flag"\nfields = [{name = "Value", type = "int32"}]',
         "a flag has no fields"),
        ("data without fields", 'name = "A"\nkind = "data"', "needs at least one field"),
        ("unknown type", 'name = "A"\nkind = "data"\nfields = [{name = "Value", type = "int16"}]',
         "unknown field type 'int16'"),
        ("listener kind", 'name = "A"\nkind = "listener"', "derived from events"),
        ("bad event", 'name = "A"\nkind = "flag"\nevents = ["x"]', "unknown event kind 'x'"),
        ("prefix on data", 'name = "A"\nkind = "data"\nprefix = "are"\nfields = [{name = "V", type = "bool"}]',
         "only flags take a `prefix`"),
        ("remove on data", 'name = "A"\nkind = "data"\ncleanup = "remove"\nfields = [{name = "V", type = "bool"}]',
         "cleanup \"remove\" clears a flag"),
        ("app-scoped, not unique", 'name = "A"\nkind = "flag"\napp_scoped = true', "app_scoped needs unique"),
        ("hides an entity member", 'name = "Enabled"\nkind = "flag"', "accessor isEnabled would hide"),
        ("not in its own contexts", 'name = "A"\nkind = "flag"\ncontexts = ["Game"]', "must include"),
    ]

    def test_each_mistake_names_file_component_and_problem(self):
        with tempfile.TemporaryDirectory() as tmp:
            for label, body, message in self.CASES:
                with self.subTest(label):
                    cat = Path(tmp) / "t.toml"
                    cat.write_text('context = "T"\n[[component]]\n' + body + "\n")
                    r = run("T", [cat], Path(tmp) / "out")
                    self.assertEqual(r.returncode, 1)
                    self.assertIn("t.toml", r.stderr)
                    self.assertIn(message, r.stderr)

    def test_derived_listener_name_may_not_clash_with_a_declared_component(self):
        with tempfile.TemporaryDirectory() as tmp:
            cat = Path(tmp) / "t.toml"
            cat.write_text(textwrap.dedent("""\
                context = "T"
                [[component]]
                name = "Foo"
                kind = "flag"
                events = ["a"]
                [[component]]
                name = "AnyFOOListener"
                kind = "flag"
                """))
            r = run("T", [cat], Path(tmp) / "out")
            self.assertEqual(r.returncode, 1)
            self.assertIn("clashes", r.stderr)

    def test_a_file_of_another_context_is_refused(self):
        with tempfile.TemporaryDirectory() as tmp:
            cat = Path(tmp) / "t.toml"
            cat.write_text('context = "Game"\n')
            r = run("App", [cat], Path(tmp) / "out")
            self.assertEqual(r.returncode, 1)
            self.assertIn("not 'App'", r.stderr)


def run_registry(pairs, out):
    return subprocess.run([sys.executable, str(GEN), "--registry", "--out", str(out),
                           "--include-prefix", "gen", *[f"{c}={p}" for c, p in pairs]],
                          capture_output=True, text=True)


class Places(unittest.TestCase):
    """Where a mistake is: file:line, the first of a duplicate, every mistake at once."""

    def test_messages_give_the_line_of_the_mistake(self):
        with tempfile.TemporaryDirectory() as tmp:
            cat = Path(tmp) / "t.toml"
            cat.write_text(textwrap.dedent("""\
                context = "T"

                [[component]]
                name = "Fine"
                kind = "flag"

                [[component]]
                name = "Bad"
                kind = "data"
                fields = [ { name = "Value", type = "int16" } ]
                """))
            r = run("T", [cat], Path(tmp) / "out")
            self.assertEqual(r.returncode, 1)
            self.assertIn("t.toml:10: component 'Bad'", r.stderr)
            self.assertIn("unknown field type 'int16'", r.stderr)

    def test_a_duplicate_names_where_the_first_one_is(self):
        with tempfile.TemporaryDirectory() as tmp:
            a, b = Path(tmp) / "a.toml", Path(tmp) / "b.toml"
            a.write_text('context = "T"\n\n[[component]]\nname = "Twice"\nkind = "flag"\n')
            b.write_text('context = "T"\n[[component]]\nname = "Other"\nkind = "flag"\n'
                         '[[component]]\nname = "twice"\nkind = "flag"\n')
            r = run("T", [a, b], Path(tmp) / "out")
            self.assertEqual(r.returncode, 1)
            self.assertIn("b.toml:5", r.stderr)
            self.assertIn("declared at a.toml:3", r.stderr)

    def test_every_mistake_is_reported_not_only_the_first(self):
        with tempfile.TemporaryDirectory() as tmp:
            cat = Path(tmp) / "t.toml"
            cat.write_text('context = "T"\n'
                           '[[component]]\nname = "A"\nkind = "flug"\n'
                           '[[component]]\nname = "B"\nkind = "flag"\nuniq = true\n'
                           '[[component]]\nname = "C"\nkind = "data"\n')
            r = run("T", [cat], Path(tmp) / "out")
            self.assertEqual(r.returncode, 1)
            lines = [l for l in r.stderr.splitlines() if l.startswith("entitygen: error:")]
            self.assertEqual(len(lines), 3, r.stderr)
            self.assertIn("t.toml:4: component 'A'", lines[0])
            self.assertIn("t.toml:5: component 'B'", lines[1])
            self.assertIn("t.toml:9: component 'C'", lines[2])

    def test_an_unknown_enumeration_is_refused_with_its_field(self):
        with tempfile.TemporaryDirectory() as tmp:
            (Path(tmp) / "kinds.h").write_text("#pragma once\nenum class Known : int { A = 0 };\n")
            cat = Path(tmp) / "t.toml"
            cat.write_text('context = "T"\nincludes = ["kinds.h"]\n'
                           '[[component]]\nname = "Good"\nkind = "data"\n'
                           'fields = [ { name = "Value", type = "enum:Known" } ]\n'
                           '[[component]]\nname = "Wrong"\nkind = "data"\n'
                           'fields = [ { name = "Value", type = "list:enum:Unknwn" } ]\n')
            r = run("T", [cat], Path(tmp) / "out")
            self.assertEqual(r.returncode, 1)
            self.assertIn("t.toml:7: component 'Wrong', field 'Value': unknown enumeration 'Unknwn'",
                          r.stderr)
            self.assertNotIn("'Good'", r.stderr)

    def test_a_shared_class_declared_differently_in_two_contexts_is_refused(self):
        with tempfile.TemporaryDirectory() as tmp:
            a, b = Path(tmp) / "a.toml", Path(tmp) / "b.toml"
            shared = '[[component]]\nname = "Tag"\nkind = "data"\ncontexts = ["A", "B"]\n'
            a.write_text('context = "A"\n' + shared + 'fields = [ { name = "Value", type = "string" } ]\n')
            b.write_text('context = "B"\n' + shared + 'fields = [ { name = "Value", type = "int32" } ]\n')
            for label, catalogue in (("a", a), ("b", b)):
                with self.subTest(label):  # each context alone passes
                    self.assertEqual(run(label.upper(), [catalogue], Path(tmp) / label).returncode, 0)
            r = run_registry([("A", a), ("B", b)], Path(tmp) / "reg")
            self.assertEqual(r.returncode, 1)
            self.assertIn("b.toml:2: shared component 'Tag'", r.stderr)
            self.assertIn("Value: int32", r.stderr)
            self.assertIn("at a.toml:2 in context A", r.stderr)

    def test_a_shared_class_missing_from_a_context_it_names_is_refused(self):
        with tempfile.TemporaryDirectory() as tmp:
            a, b = Path(tmp) / "a.toml", Path(tmp) / "b.toml"
            a.write_text('context = "A"\n[[component]]\nname = "Tag"\nkind = "flag"\ncontexts = ["A", "B"]\n')
            b.write_text('context = "B"\n')
            r = run_registry([("A", a), ("B", b)], Path(tmp) / "reg")
            self.assertEqual(r.returncode, 1)
            self.assertIn("shared with context 'B', whose catalogues do not declare it", r.stderr)

    def test_index_marks_become_the_registry_table_and_typed_lookups(self):
        with tempfile.TemporaryDirectory() as tmp:
            a, b = Path(tmp) / "a.toml", Path(tmp) / "b.toml"
            tag = ('[[component]]\nname = "Tag"\nkind = "data"\nindex = "multi"\ncontexts = ["A", "B"]\n'
                   'fields = [ { name = "Value", type = "string" } ]\n')
            a.write_text('context = "A"\n' + tag + '[[component]]\nname = "Id"\nkind = "data"\n'
                         'index = "primary"\nfields = [ { name = "Key", type = "object" } ]\n')
            b.write_text('context = "B"\n' + tag)
            r = run_registry([("B", b), ("A", a)], Path(tmp) / "reg")
            self.assertEqual(r.returncode, 0, r.stderr)
            cpp = (Path(tmp) / "reg" / "EntityIndices.cpp").read_text()
            order = [cpp.index(t) for t in ('{"Id", "A", true', '{"Tag", "B", false', '{"Tag", "A", false')]
            self.assertEqual(order, sorted(order))
            self.assertIn("return context.idIndex().GetEntity(Key);", cpp)
            # The names stand alone: the registry's header takes them without any context's layer.
            names = (Path(tmp) / "reg" / "EntityIndexNames.h").read_text()
            self.assertIn('static constexpr std::string_view Tag = "Tag";', names)
            self.assertNotIn('#include "', names)
            self.assertIn("EntityIndexNames.h", (Path(tmp) / "reg" / "EntityIndices.h").read_text())
            self.assertEqual(run("A", [a], Path(tmp) / "a").returncode, 0)
            ctx = (Path(tmp) / "a" / "AContext.h").read_text()
            self.assertIn("using IdIndex = ecs::PrimaryEntityIndex<AEntity, const void*>;", ctx)
            self.assertIn("using TagIndex = ecs::EntityIndex<AEntity, std::string>;", ctx)

    def test_an_index_needs_a_key_field_of_a_key_type(self):
        with tempfile.TemporaryDirectory() as tmp:
            cat = Path(tmp) / "t.toml"
            cat.write_text('context = "T"\n[[component]]\nname = "F"\nkind = "flag"\nindex = "primary"\n'
                           '[[component]]\nname = "V"\nkind = "data"\nindex = "multi"\n'
                           'fields = [ { name = "P", type = "vec3" } ]\n')
            r = run("T", [cat], Path(tmp) / "out")
            self.assertEqual(r.returncode, 1)
            self.assertIn("t.toml:5: component 'F': an index is keyed by the first field", r.stderr)
            self.assertIn("t.toml:9: component 'V': an index key", r.stderr)


class Rewriting(unittest.TestCase):
    def test_unchanged_catalogue_keeps_files_and_a_change_renumbers(self):
        with tempfile.TemporaryDirectory() as tmp:
            cat = Path(tmp) / "t.toml"
            cat.write_text('context = "T"\n[[component]]\nname = "Zed"\nkind = "flag"\n')
            out = Path(tmp) / "out"
            self.assertEqual(run("T", [cat], out).returncode, 0)
            stamps = {p.name: p.stat().st_mtime_ns for p in out.iterdir()}
            self.assertEqual(run("T", [cat], out).returncode, 0)
            self.assertEqual(stamps, {p.name: p.stat().st_mtime_ns for p in out.iterdir()})

            cat.write_text(cat.read_text() + '[[component]]\nname = "alpha"\nkind = "flag"\n')
            self.assertEqual(run("T", [cat], out).returncode, 0)
            lookup = (out / "TComponentsLookup.h").read_text()
            self.assertIn("static constexpr int alpha = 0;", lookup)
            self.assertIn("static constexpr int Zed = 1;", lookup)

    def test_several_files_merge_in_order(self):
        with tempfile.TemporaryDirectory() as tmp:
            a, b = Path(tmp) / "a.toml", Path(tmp) / "b.toml"
            a.write_text('context = "T"\n[[component]]\nname = "Second"\nkind = "flag"\ncleanup = "destroy"\n')
            b.write_text('context = "T"\n[[component]]\nname = "First"\nkind = "flag"\ncleanup = "destroy"\n')
            out = Path(tmp) / "out"
            self.assertEqual(run("T", [a, b], out).returncode, 0)
            cleanup = (out / "TCleanupSystems.cpp").read_text()
            self.assertLess(cleanup.index("Add(std::make_unique<DestroySecondTSystem>"),
                            cleanup.index("Add(std::make_unique<DestroyFirstTSystem>"))


class Parts(unittest.TestCase):
    """A context spread over several sources: every system in the list once, in the one
    source's order, and the accessors cut into parts of about equal length."""

    # Plain flags, then (by name) data components with events and their listeners: the
    # latter's accessors are several times a flag's, so parts cut by count would be lopsided.
    CATALOGUE = 'context = "T"\n' + "".join(
        f'[[component]]\nname = "Aflag{i}"\nkind = "flag"\n' for i in range(12)) + "".join(
        f'[[component]]\nname = "Zdata{i}"\nkind = "data"\nfields = [{{ name = "Value", type = "int32" }}]\n'
        f'events = ["s", "sr"]\n' for i in range(12))

    def generate(self, tmp, parts):
        cat = Path(tmp) / "t.toml"
        cat.write_text(self.CATALOGUE)
        out = Path(tmp) / f"out{parts}"
        r = subprocess.run([sys.executable, str(GEN), "--context", "T", "--out", str(out),
                            "--include-prefix", "gen", "--parts", str(parts), str(cat)],
                           capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stderr)
        return out

    @staticmethod
    def added(text):
        return re.findall(r"Add\(std::make_unique<(\w+)>", text)

    def test_the_event_systems_list_keeps_its_order_across_parts(self):
        with tempfile.TemporaryDirectory() as tmp:
            one = self.added((self.generate(tmp, 1) / "TEventSystems1.cpp").read_text())
            out = self.generate(tmp, 5)
            first = (out / "TEventSystems1.cpp").read_text()
            ctor = first[first.index("TEventSystems::TEventSystems("):]
            order = [int(k) for k in re.findall(r"AddPart(\d+)\(context\);", ctor)]
            self.assertEqual(order, sorted(order))
            header = (out / "TEventSystems.h").read_text()
            spread = []
            for k in order:
                self.assertIn(f"void AddPart{k}(TContext& context);", header)
                spread += self.added((out / f"TEventSystems{k}.cpp").read_text())
            self.assertEqual(len(one), 24)
            self.assertEqual(spread, one)

    def test_entity_parts_hold_about_equal_text_and_every_accessor_once(self):
        with tempfile.TemporaryDirectory() as tmp:
            signatures = re.compile(r"^void TEntity::\w+\(.*\) \{", re.M)
            one = signatures.findall((self.generate(tmp, 1) / "TEntity1.cpp").read_text())
            out = self.generate(tmp, 4)
            texts = [(out / f"TEntity{k}.cpp").read_text() for k in range(1, 5)]
            defined = [d for t in texts for d in signatures.findall(t)]
            self.assertGreater(len(one), 48)
            self.assertEqual(defined, one)
            sizes = [len(t) for t in texts]
            self.assertLess(max(sizes), 1.6 * min(sizes), sizes)


@unittest.skipIf(shutil.which("ninja") is None, "ninja not installed")
class BuildGraph(unittest.TestCase):
    def test_generated_files_depend_on_catalogue_and_generator(self):
        if BUILD_DIR is None or not (BUILD_DIR / "build.ninja").exists():
            self.skipTest("no build directory given")
        stamp = "generated/entity/app/generated/App.stamp"
        r = subprocess.run(["ninja", "-C", str(BUILD_DIR), "-t", "query", stamp],
                           capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stderr)
        inputs = r.stdout.split("outputs:")[0]
        for needed in ("entity/app/app.toml", "tools/entitygen/entitygen.py",
                       "tools/entitygen/catalogue.py", "tools/entitygen/emit.py"):
            self.assertIn(needed, inputs)
        r = subprocess.run(["ninja", "-C", str(BUILD_DIR), "-t", "query",
                            "generated/entity/app/generated/AppComponentsLookup.h"],
                           capture_output=True, text=True)
        self.assertIn("entitygen", r.stdout)


if __name__ == "__main__":
    ap = argparse.ArgumentParser()
    ap.add_argument("--build-dir")
    args, rest = ap.parse_known_args()
    if args.build_dir:
        BUILD_DIR = Path(args.build_dir)
    unittest.main(argv=[sys.argv[0], *rest])
