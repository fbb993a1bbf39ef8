"""Reads component catalogues (TOML) into the model the emitter works from.

A context's components come from one or more catalogue files whose `context` is that
context. Listener components are derived from the declared events. Problems are reported
as one CatalogueError that lists every mistake found, each as "file:line: component: what".
"""

from __future__ import annotations

import hashlib
import re
import tomllib
from dataclasses import dataclass, field
from pathlib import Path

IDENT = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")
QUALIFIED = re.compile(r"^(::)?[A-Za-z_][A-Za-z0-9_]*(::[A-Za-z_][A-Za-z0-9_]*)*$")

SCALARS = {
    "bool": "bool",
    "int32": "std::int32_t",
    "int64": "std::int64_t",
    "float": "float",
    "double": "double",
}
VALUES = {
    "string": "std::string",
    "vec2": "math::Vec2",
    "vec3": "math::Vec3",
    "quat": "math::Quat",
    "color": "math::Color",
    "rect": "math::Rect",
    "datetime": "std::chrono::system_clock::time_point",
    "timespan": "std::chrono::milliseconds",
    "action": "std::function<void()>",
}
MATH_TYPES = {"vec2", "vec3", "quat", "color", "rect"}

EVENT_KINDS = ("a", "ar", "s", "sr")
COMPONENT_KEYS = {"name", "kind", "fields", "unique", "events", "cleanup", "prefix",
                  "app_scoped", "class", "contexts", "index"}
INDEX_KINDS = ("primary", "multi")
FILE_KEYS = {"context", "includes", "context_mixins", "component"}
PREFIXES = {"is", "are", "do", "has", "can", "should"}


class CatalogueError(Exception):
    """One or more catalogue mistakes; `messages` holds each, the text joins them by lines."""

    def __init__(self, messages):
        if isinstance(messages, str):
            messages = [messages]
        self.messages = list(messages)
        super().__init__("\n".join(self.messages))


class SourceMap:
    """Lines of one catalogue file, for messages: tomllib gives values, not positions."""

    HEADER = re.compile(r"^\s*\[\[\s*component\s*\]\]")
    TABLE = re.compile(r"^\s*\[")

    def __init__(self, name: str, text: str):
        self.name = name
        self.lines = text.splitlines()
        self.blocks: list[tuple[int, int]] = []   # per [[component]]: first and last line (1-based)
        starts = [i for i, line in enumerate(self.lines) if self.HEADER.match(line)]
        for n, start in enumerate(starts):
            end = len(self.lines)
            for j in range(start + 1, starts[n + 1] if n + 1 < len(starts) else len(self.lines)):
                if self.TABLE.match(self.lines[j]) and not self.HEADER.match(self.lines[j]):
                    end = j
                    break
            else:
                end = starts[n + 1] if n + 1 < len(starts) else len(self.lines)
            self.blocks.append((start + 1, end))

    def component_line(self, n: int) -> int:
        return self.blocks[n][0] if n < len(self.blocks) else 1

    def key_line(self, n: int, key: str, after: str | None = None) -> int:
        """The line of `key =` in the n-th component (after the line holding `after`, if
        given); the component's header line when it cannot be found."""
        if n >= len(self.blocks):
            return 1
        first, last = self.blocks[n]
        pattern = re.compile(r"(^|[\s{,])" + re.escape(key) + r"\s*=")
        start = first
        if after is not None:
            for i in range(first, last + 1):
                if after in self.lines[i - 1]:
                    start = i
                    break
        for i in range(start, last + 1):
            if pattern.search(self.lines[i - 1]):
                return i
        return first

    def file_key_line(self, key: str) -> int:
        pattern = re.compile(r"^\s*" + re.escape(key) + r"\s*=")
        for i, line in enumerate(self.lines, start=1):
            if self.HEADER.match(line):
                break
            if pattern.match(line):
                return i
        return 1

    def at(self, line: int) -> str:
        return f"{self.name}:{line}"


def lower_first(s: str) -> str:
    return s[:1].lower() + s[1:]


def upper_first(s: str) -> str:
    return s[:1].upper() + s[1:]


@dataclass
class CppType:
    text: str            # the C++ type
    by_value: bool       # passed by value (scalars, enums, pointers) or by const reference
    uses_math: bool = False
    entity_contexts: tuple[str, ...] = ()
    forward: tuple[str, ...] = ()   # class names to forward-declare (ref:Name)

    def param(self) -> str:
        return self.text if self.by_value else f"const {self.text}&"


def parse_type(text: str, where: str) -> CppType:
    if not isinstance(text, str) or not text:
        raise CatalogueError(f"{where}: a field type must be a non-empty text")
    if text in SCALARS:
        return CppType(SCALARS[text], True)
    if text in VALUES:
        return CppType(VALUES[text], False, uses_math=text in MATH_TYPES)
    if text == "object":
        return CppType("const void*", True)
    kind, _, rest = text.partition(":")
    if kind == "enum":
        if not QUALIFIED.match(rest):
            raise CatalogueError(f"{where}: bad enumeration name in {text!r}")
        return CppType(rest, True)
    if kind == "ref":
        if not QUALIFIED.match(rest):
            raise CatalogueError(f"{where}: bad class name in {text!r}")
        return CppType(f"std::shared_ptr<{rest}>", False, forward=(rest,))
    if kind == "entity":
        if not IDENT.match(rest):
            raise CatalogueError(f"{where}: bad context name in {text!r}")
        return CppType(f"{rest}Entity*", True, entity_contexts=(rest,))
    if kind in ("list", "set"):
        inner = parse_type(rest, where)
        container = "std::vector" if kind == "list" else "std::unordered_set"
        return CppType(f"std::shared_ptr<{container}<{inner.text}>>", False,
                       inner.uses_math, inner.entity_contexts, inner.forward)
    if kind == "cpp":
        if not rest.strip():
            raise CatalogueError(f"{where}: empty C++ type in {text!r}")
        return CppType(rest.strip(), False)
    raise CatalogueError(f"{where}: unknown field type {text!r}")


@dataclass
class Field:
    name: str
    type_text: str
    cpp: CppType

    @property
    def param_name(self) -> str:
        return "new" + upper_first(self.name)

    @property
    def arg_name(self) -> str:
        return lower_first(self.name)


@dataclass
class EventDecl:
    component: "Component"
    kind: str          # a, ar, s, sr
    priority: int
    order: int         # position among the component's declarations

    @property
    def any(self) -> bool:
        return self.kind in ("a", "ar")

    @property
    def removed(self) -> bool:
        return self.kind in ("ar", "sr")

    @property
    def base(self) -> str:
        c = self.component
        return (c.context + c.name) if c.shared else c.name

    @property
    def listener_name(self) -> str:
        return ("Any" if self.any else "") + self.base + ("Removed" if self.removed else "") + "Listener"

    @property
    def interface(self) -> str:
        return "I" + self.listener_name

    @property
    def callback(self) -> str:
        return "On" + ("Any" if self.any else "") + self.component.name + ("Removed" if self.removed else "")

    @property
    def system(self) -> str:
        return self.listener_name[: -len("Listener")] + "EventSystem"


@dataclass
class Component:
    name: str
    cls: str
    kind: str                       # data, flag, listener
    context: str
    fields: list[Field] = field(default_factory=list)
    unique: bool = False
    prefix: str = "is"
    events: list[EventDecl] = field(default_factory=list)
    cleanup: str | None = None      # destroy, remove
    app_scoped: bool = False
    contexts: tuple[str, ...] = ()
    order: int = 0                  # declaration order in the context
    source: str = ""
    line: int = 0                   # line of its [[component]] header in `source`
    listener_of: EventDecl | None = None
    index: int = -1
    entity_index: str | None = None     # primary, multi: an entity index keyed by the first field

    @property
    def where(self) -> str:
        if self.listener_of is not None:
            return f"{self.source}:{self.line} (derived from an event of {self.listener_of.component.name})"
        return f"{self.source}:{self.line}"

    @property
    def shared(self) -> bool:
        return len(self.contexts) > 1

    @property
    def lname(self) -> str:
        return lower_first(self.name)

    @property
    def is_flag(self) -> bool:
        return self.kind == "flag"

    @property
    def flag_property(self) -> str:
        return self.prefix + self.name

    def definition_text(self) -> str:
        """The declaration in words, for the message when two contexts disagree."""
        fields = ", ".join(f"{f.name}: {f.type_text}" for f in self.fields) or "no fields"
        extra = f", index {self.entity_index}" if self.entity_index else ""
        prefix = f", prefix {self.prefix}" if self.kind == "flag" else ""
        return f"{self.kind} {self.cls} ({fields}), contexts {list(self.contexts)}{prefix}{extra}"

    def definition_key(self) -> str:
        """What the generated class depends on (its include guard carries it)."""
        parts = [self.cls, self.kind, self.prefix] + [f"{f.name}:{f.type_text}" for f in self.fields]
        return hashlib.sha1("|".join(parts).encode()).hexdigest()[:10]


@dataclass
class ContextModel:
    name: str
    components: list[Component]         # by index
    includes: list[str]
    sources: list[str]
    mixins: list[str] = field(default_factory=list)

    def by_name(self, name: str) -> Component | None:
        for c in self.components:
            if c.name == name:
                return c
        return None

    @property
    def events(self) -> list[EventDecl]:
        """Event-list order: priority, then component name, then declaration order."""
        decls = [e for c in self.components for e in c.events]
        return sorted(decls, key=lambda e: (e.priority, e.component.name.lower(),
                                            e.component.name, e.order))

    @property
    def cleanups(self) -> list[Component]:
        """Cleanup-list order: declaration order."""
        return sorted((c for c in self.components if c.cleanup), key=lambda c: c.order)

    @property
    def shared_components(self) -> list[Component]:
        return [c for c in self.components if c.shared]


class _Where:
    """Places in one component's declaration: "file:line: component 'Name'"."""

    def __init__(self, smap: SourceMap, n: int, name):
        self.smap, self.n = smap, n
        self.label = f"component {name!r}" if isinstance(name, str) and name else f"component #{n + 1}"

    def __call__(self, key: str | None = None, after: str | None = None) -> str:
        line = self.smap.key_line(self.n, key, after) if key else self.smap.component_line(self.n)
        return f"{self.smap.at(line)}: {self.label}"


def _bool(value, where, key):
    if not isinstance(value, bool):
        raise CatalogueError(f"{where(key)}: `{key}` must be true or false")
    return value


def _parse_events(raw, comp: Component, where) -> list[EventDecl]:
    w = where("events")
    if not isinstance(raw, list):
        raise CatalogueError(f"{w}: `events` must be a list")
    decls = []
    seen = set()
    for i, item in enumerate(raw):
        if isinstance(item, str):
            kind, priority = item, 0
        elif isinstance(item, dict):
            unknown = set(item) - {"kind", "priority"}
            if unknown:
                raise CatalogueError(f"{w}: unknown event keys {sorted(unknown)}")
            kind, priority = item.get("kind"), item.get("priority", 0)
        else:
            raise CatalogueError(f"{w}: an event is a kind text or a table")
        if kind not in EVENT_KINDS:
            raise CatalogueError(f"{w}: unknown event kind {kind!r} (use a, ar, s or sr)")
        if not isinstance(priority, int) or isinstance(priority, bool):
            raise CatalogueError(f"{w}: event priority must be an integer")
        if kind in seen:
            raise CatalogueError(f"{w}: event {kind!r} declared twice")
        seen.add(kind)
        decls.append(EventDecl(comp, kind, priority, i))
    return decls


KEY_TYPES = {"string", "object"}


def _parse_component(raw: dict, context: str, smap: SourceMap, n: int, order: int) -> Component:
    source = smap.name
    name = raw.get("name")
    where = _Where(smap, n, name)
    if not isinstance(name, str) or not IDENT.match(name):
        raise CatalogueError(f"{where('name')}: `name` must be an identifier")
    unknown = set(raw) - COMPONENT_KEYS
    if unknown:
        raise CatalogueError(f"{where()}: unknown keys {sorted(unknown)}")
    kind = raw.get("kind")
    if kind not in ("data", "flag"):
        raise CatalogueError(f"{where('kind')}: `kind` must be \"data\" or \"flag\" "
                             "(listener components are derived from events)")
    cls = raw.get("class", name + "Component")
    if not isinstance(cls, str) or not IDENT.match(cls):
        raise CatalogueError(f"{where('class')}: `class` must be an identifier")
    if cls != name + "Component" and cls != name:
        raise CatalogueError(f"{where('class')}: `class` is either {name}Component or {name}")
    contexts = raw.get("contexts", [context])
    if (not isinstance(contexts, list) or not contexts
            or not all(isinstance(c, str) and IDENT.match(c) for c in contexts)):
        raise CatalogueError(f"{where('contexts')}: `contexts` must be a list of context names")
    if context not in contexts:
        raise CatalogueError(f"{where('contexts')}: `contexts` must include this file's context {context!r}")
    comp = Component(name=name, cls=cls, kind=kind, context=context, order=order, source=source,
                     line=smap.component_line(n), contexts=tuple(sorted(set(contexts))))
    comp.unique = _bool(raw.get("unique", False), where, "unique")
    comp.app_scoped = _bool(raw.get("app_scoped", False), where, "app_scoped")

    raw_fields = raw.get("fields", [])
    if not isinstance(raw_fields, list):
        raise CatalogueError(f"{where('fields')}: `fields` must be a list")
    names = set()
    for f in raw_fields:
        if not isinstance(f, dict) or set(f) != {"name", "type"}:
            raise CatalogueError(f"{where('fields')}: a field is a table with `name` and `type`")
        fname = f["name"]
        fw = where("name", after="fields") if not isinstance(fname, str) else \
            f"{smap.at(smap.key_line(n, 'name', after=repr(fname).replace(chr(39), chr(34))))}: {where.label}"
        if not isinstance(fname, str) or not IDENT.match(fname):
            raise CatalogueError(f"{fw}: bad field name {fname!r}")
        if fname in names:
            raise CatalogueError(f"{fw}: field {fname!r} declared twice")
        if fname == "entity":
            raise CatalogueError(f"{fw}: a field may not be called `entity` (callback parameter)")
        names.add(fname)
        comp.fields.append(Field(fname, f["type"], parse_type(f["type"], f"{fw}, field {fname!r}")))
    if kind == "flag" and comp.fields:
        raise CatalogueError(f"{where('fields')}: a flag has no fields")
    if kind == "data" and not comp.fields:
        raise CatalogueError(f"{where()}: a data component needs at least one field")

    prefix = raw.get("prefix")
    if prefix is not None:
        if kind != "flag":
            raise CatalogueError(f"{where('prefix')}: only flags take a `prefix`")
        if prefix not in PREFIXES:
            raise CatalogueError(f"{where('prefix')}: unknown flag prefix {prefix!r}")
        comp.prefix = prefix
    cleanup = raw.get("cleanup")
    if cleanup is not None:
        if cleanup not in ("destroy", "remove"):
            raise CatalogueError(f"{where('cleanup')}: `cleanup` must be \"destroy\" or \"remove\"")
        if cleanup == "remove" and kind != "flag":
            raise CatalogueError(f"{where('cleanup')}: cleanup \"remove\" clears a flag; use \"destroy\" for data")
        comp.cleanup = cleanup
    index = raw.get("index")
    if index is not None:
        if index not in INDEX_KINDS:
            raise CatalogueError(f"{where('index')}: `index` must be \"primary\" or \"multi\"")
        if not comp.fields:
            raise CatalogueError(f"{where('index')}: an index is keyed by the first field; a flag has none")
        key = comp.fields[0].type_text
        if key not in KEY_TYPES and not key.startswith("enum:"):
            raise CatalogueError(f"{where('index')}: an index key (the first field, "
                                 f"{comp.fields[0].name}) must be a string, an enumeration or an "
                                 f"object, not {key!r}")
        comp.entity_index = index
    comp.events = _parse_events(raw.get("events", []), comp, where)
    return comp


def _listener_component(decl: EventDecl, context: str, order: int) -> Component:
    interface = decl.interface
    f = Field("value", f"list:cpp:{interface}*",
              CppType(f"std::shared_ptr<std::vector<{interface}*>>", False))
    return Component(name=decl.listener_name, cls=decl.listener_name + "Component",
                     kind="listener", context=context, fields=[f], order=order,
                     source=decl.component.source, line=decl.component.line,
                     contexts=(context,), listener_of=decl)


def sort_key(cls: str) -> tuple[str, str]:
    """Numbering: ascending class name, compared without regard to case."""
    return (cls.lower(), cls)


ENUM_DECL = re.compile(r"\benum\s+(?:class\s+|struct\s+)?([A-Za-z_][A-Za-z0-9_]*)")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def _find_root(path: Path, include: str) -> Path | None:
    for base in [path.parent, *path.parent.parents]:
        if (base / include).is_file():
            return base
    return None


def declared_enums(catalogue: Path, includes: list[str]) -> tuple[set[str], list[str]]:
    """Enumeration names declared in the included headers and the project headers they
    include in turn; the second value lists includes that could not be found."""
    names: set[str] = set()
    missing: list[str] = []
    seen: set[Path] = set()
    todo: list[tuple[Path, str]] = []
    for inc in includes:
        root = _find_root(catalogue.resolve(), inc)
        if root is None:
            missing.append(inc)
        else:
            todo.append((root, inc))
    while todo:
        root, inc = todo.pop()
        path = (root / inc).resolve()
        if path in seen or not path.is_file():
            continue
        seen.add(path)
        text = path.read_text(errors="replace")
        names.update(ENUM_DECL.findall(text))
        for nested in INCLUDE.findall(text):
            if (root / nested).is_file():
                todo.append((root, nested))
    return names, missing


def _enum_names(t: str) -> list[str]:
    kind, _, rest = t.partition(":")
    if kind == "enum":
        return [rest.split("::")[-1]]
    if kind in ("list", "set"):
        return _enum_names(rest)
    return []


def load(context: str, paths: list[str]) -> ContextModel:
    if not IDENT.match(context):
        raise CatalogueError(f"bad context name {context!r}")
    if not paths:
        raise CatalogueError(f"context {context}: no catalogue files given")
    errors: list[str] = []
    declared: list[Component] = []
    includes: list[str] = []
    mixins: list[str] = []
    enum_uses: list[tuple[Component, Field, str]] = []
    enum_names: set[str] = set()
    enum_missing: list[tuple[str, str]] = []
    for path in paths:
        source = Path(path).name
        try:
            text = Path(path).read_bytes().decode("utf-8", errors="replace")
            doc = tomllib.loads(text)
        except OSError as e:
            errors.append(f"{path}: cannot read: {e.strerror}")
            continue
        except tomllib.TOMLDecodeError as e:
            errors.append(f"{path}: not valid TOML: {e}")
            continue
        smap = SourceMap(source, text)
        unknown = set(doc) - FILE_KEYS
        if unknown:
            errors.append(f"{smap.at(1)}: unknown top-level keys {sorted(unknown)}")
        if doc.get("context") != context:
            errors.append(f"{smap.at(smap.file_key_line('context'))}: file is for context "
                          f"{doc.get('context')!r}, not {context!r}")
            continue
        incs = doc.get("includes", [])
        if not isinstance(incs, list) or not all(isinstance(i, str) and i for i in incs):
            errors.append(f"{smap.at(smap.file_key_line('includes'))}: `includes` must be a list of header paths")
            incs = []
        for inc in incs:
            if inc not in includes:
                includes.append(inc)
        found, missing = declared_enums(Path(path), incs)
        enum_names |= found
        enum_missing += [(f"{smap.at(smap.file_key_line('includes'))}", m) for m in missing]
        mx = doc.get("context_mixins", [])
        if not isinstance(mx, list) or not all(isinstance(i, str) and IDENT.match(i) for i in mx):
            errors.append(f"{smap.at(smap.file_key_line('context_mixins'))}: "
                          "`context_mixins` must be a list of class template names")
            mx = []
        mixins += [i for i in mx if i not in mixins]
        raw_components = doc.get("component", [])
        if not isinstance(raw_components, list):
            errors.append(f"{smap.at(1)}: use [[component]] tables")
            continue
        for n, raw in enumerate(raw_components):
            if not isinstance(raw, dict):
                errors.append(f"{smap.at(smap.component_line(n))}: use [[component]] tables")
                continue
            try:
                comp = _parse_component(raw, context, smap, n, len(declared))
            except CatalogueError as e:
                errors += e.messages
                continue
            declared.append(comp)
            for f in comp.fields:
                for e in _enum_names(f.type_text):
                    enum_uses.append((comp, f, e))

    for comp, f, name in enum_uses:
        if name not in enum_names:
            heads = ", ".join(includes) or "no headers"
            errors.append(f"{comp.where}: component {comp.name!r}, field {f.name!r}: unknown "
                          f"enumeration {name!r} (not declared in {heads})")
    for where, inc in enum_missing:
        errors.append(f"{where}: included header {inc!r} not found")

    components = list(declared)
    for comp in declared:
        for decl in comp.events:
            components.append(_listener_component(decl, context, len(components)))

    by_name: dict[str, Component] = {}
    by_cls: dict[str, Component] = {}
    for comp in components:
        for table, key, what in ((by_name, comp.name, "component"), (by_cls, comp.cls, "class")):
            other = table.get(key.lower())
            if other is not None:
                if other is comp:
                    continue
                errors.append(f"{comp.where}: {what} {key!r} clashes with {other.name!r} declared "
                              f"at {other.where} (names must differ in more than case)")
                continue
            table[key.lower()] = comp

    if errors:
        raise CatalogueError(errors)
    components.sort(key=lambda c: sort_key(c.cls))
    for i, comp in enumerate(components):
        comp.index = i
    return ContextModel(context, components, includes, [Path(p).name for p in paths], mixins)


def check_shared(models: list[ContextModel]) -> list[str]:
    """A class shared by several contexts must be declared alike in each of them, and by each
    context it names among those given."""
    errors = []
    present = {m.name for m in models}
    seen: dict[str, Component] = {}
    for m in models:
        for c in m.components:
            if not c.shared:
                continue
            first = seen.get(c.cls)
            if first is None:
                seen[c.cls] = c
                for other in c.contexts:
                    if other in present and next((o for o in models if o.name == other)).by_name(c.name) is None:
                        errors.append(f"{c.where}: component {c.name!r} is shared with context "
                                      f"{other!r}, whose catalogues do not declare it")
                continue
            if first.definition_text() != c.definition_text():
                errors.append(f"{c.where}: shared component {c.name!r} is declared as "
                              f"{c.definition_text()} in context {c.context}, but as "
                              f"{first.definition_text()} at {first.where} in context {first.context}")
    return errors
