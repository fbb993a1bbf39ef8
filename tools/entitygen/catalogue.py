"""Reads component catalogues (TOML) into the model the emitter works from.

A context's components come from one or more catalogue files whose `context` is that
context. Listener components are derived from the declared events. Every problem is reported
as CatalogueError with the file and component it concerns.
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
                  "app_scoped", "class", "contexts"}
FILE_KEYS = {"context", "includes", "context_mixins", "component"}
PREFIXES = {"is", "are", "do", "has", "can", "should"}


class CatalogueError(Exception):
    pass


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
    listener_of: EventDecl | None = None
    index: int = -1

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

    def definition_key(self) -> str:
        """What must agree between the contexts that share this class."""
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


def _bool(value, where, key):
    if not isinstance(value, bool):
        raise CatalogueError(f"{where}: `{key}` must be true or false")
    return value


def _parse_events(raw, comp: Component, where: str) -> list[EventDecl]:
    if not isinstance(raw, list):
        raise CatalogueError(f"{where}: `events` must be a list")
    decls = []
    seen = set()
    for i, item in enumerate(raw):
        if isinstance(item, str):
            kind, priority = item, 0
        elif isinstance(item, dict):
            unknown = set(item) - {"kind", "priority"}
            if unknown:
                raise CatalogueError(f"{where}: unknown event keys {sorted(unknown)}")
            kind, priority = item.get("kind"), item.get("priority", 0)
        else:
            raise CatalogueError(f"{where}: an event is a kind text or a table")
        if kind not in EVENT_KINDS:
            raise CatalogueError(f"{where}: unknown event kind {kind!r} (use a, ar, s or sr)")
        if not isinstance(priority, int) or isinstance(priority, bool):
            raise CatalogueError(f"{where}: event priority must be an integer")
        if kind in seen:
            raise CatalogueError(f"{where}: event {kind!r} declared twice")
        seen.add(kind)
        decls.append(EventDecl(comp, kind, priority, i))
    return decls


def _parse_component(raw: dict, context: str, source: str, order: int) -> Component:
    name = raw.get("name")
    where = f"{source}: component {name!r}" if name else f"{source}: component #{order + 1}"
    if not isinstance(name, str) or not IDENT.match(name):
        raise CatalogueError(f"{where}: `name` must be an identifier")
    unknown = set(raw) - COMPONENT_KEYS
    if unknown:
        raise CatalogueError(f"{where}: unknown keys {sorted(unknown)}")
    kind = raw.get("kind")
    if kind not in ("data", "flag"):
        raise CatalogueError(f"{where}: `kind` must be \"data\" or \"flag\" "
                             "(listener components are derived from events)")
    cls = raw.get("class", name + "Component")
    if not isinstance(cls, str) or not IDENT.match(cls):
        raise CatalogueError(f"{where}: `class` must be an identifier")
    if cls != name + "Component" and cls != name:
        raise CatalogueError(f"{where}: `class` is either {name}Component or {name}")
    contexts = raw.get("contexts", [context])
    if (not isinstance(contexts, list) or not contexts
            or not all(isinstance(c, str) and IDENT.match(c) for c in contexts)):
        raise CatalogueError(f"{where}: `contexts` must be a list of context names")
    if context not in contexts:
        raise CatalogueError(f"{where}: `contexts` must include this file's context {context!r}")
    comp = Component(name=name, cls=cls, kind=kind, context=context, order=order, source=source,
                     contexts=tuple(sorted(set(contexts))))
    comp.unique = _bool(raw.get("unique", False), where, "unique")
    comp.app_scoped = _bool(raw.get("app_scoped", False), where, "app_scoped")

    raw_fields = raw.get("fields", [])
    if not isinstance(raw_fields, list):
        raise CatalogueError(f"{where}: `fields` must be a list")
    names = set()
    for f in raw_fields:
        if not isinstance(f, dict) or set(f) != {"name", "type"}:
            raise CatalogueError(f"{where}: a field is a table with `name` and `type`")
        fname = f["name"]
        if not isinstance(fname, str) or not IDENT.match(fname):
            raise CatalogueError(f"{where}: bad field name {fname!r}")
        if fname in names:
            raise CatalogueError(f"{where}: field {fname!r} declared twice")
        if fname == "entity":
            raise CatalogueError(f"{where}: a field may not be called `entity` (callback parameter)")
        names.add(fname)
        comp.fields.append(Field(fname, f["type"], parse_type(f["type"], f"{where}, field {fname!r}")))
    if kind == "flag" and comp.fields:
        raise CatalogueError(f"{where}: a flag has no fields")
    if kind == "data" and not comp.fields:
        raise CatalogueError(f"{where}: a data component needs at least one field")

    prefix = raw.get("prefix")
    if prefix is not None:
        if kind != "flag":
            raise CatalogueError(f"{where}: only flags take a `prefix`")
        if prefix not in PREFIXES:
            raise CatalogueError(f"{where}: unknown flag prefix {prefix!r}")
        comp.prefix = prefix
    cleanup = raw.get("cleanup")
    if cleanup is not None:
        if cleanup not in ("destroy", "remove"):
            raise CatalogueError(f"{where}: `cleanup` must be \"destroy\" or \"remove\"")
        if cleanup == "remove" and kind != "flag":
            raise CatalogueError(f"{where}: cleanup \"remove\" clears a flag; use \"destroy\" for data")
        comp.cleanup = cleanup
    comp.events = _parse_events(raw.get("events", []), comp, where)
    return comp


def _listener_component(decl: EventDecl, context: str, order: int) -> Component:
    interface = decl.interface
    f = Field("value", f"list:cpp:{interface}*",
              CppType(f"std::shared_ptr<std::vector<{interface}*>>", False))
    return Component(name=decl.listener_name, cls=decl.listener_name + "Component",
                     kind="listener", context=context, fields=[f], order=order,
                     source=decl.component.source, contexts=(context,), listener_of=decl)


def sort_key(cls: str) -> tuple[str, str]:
    """Numbering: ascending class name, compared without regard to case."""
    return (cls.lower(), cls)


def load(context: str, paths: list[str]) -> ContextModel:
    if not IDENT.match(context):
        raise CatalogueError(f"bad context name {context!r}")
    if not paths:
        raise CatalogueError(f"context {context}: no catalogue files given")
    declared: list[Component] = []
    includes: list[str] = []
    mixins: list[str] = []
    for path in paths:
        source = Path(path).name
        try:
            with open(path, "rb") as fh:
                doc = tomllib.load(fh)
        except OSError as e:
            raise CatalogueError(f"{path}: cannot read: {e.strerror}") from None
        except tomllib.TOMLDecodeError as e:
            raise CatalogueError(f"{path}: not valid TOML: {e}") from None
        unknown = set(doc) - FILE_KEYS
        if unknown:
            raise CatalogueError(f"{source}: unknown top-level keys {sorted(unknown)}")
        if doc.get("context") != context:
            raise CatalogueError(f"{source}: file is for context {doc.get('context')!r}, "
                                 f"not {context!r}")
        incs = doc.get("includes", [])
        if not isinstance(incs, list) or not all(isinstance(i, str) and i for i in incs):
            raise CatalogueError(f"{source}: `includes` must be a list of header paths")
        for inc in incs:
            if inc not in includes:
                includes.append(inc)
        mx = doc.get("context_mixins", [])
        if not isinstance(mx, list) or not all(isinstance(i, str) and IDENT.match(i) for i in mx):
            raise CatalogueError(f"{source}: `context_mixins` must be a list of class template names")
        mixins += [i for i in mx if i not in mixins]
        raw_components = doc.get("component", [])
        if not isinstance(raw_components, list):
            raise CatalogueError(f"{source}: use [[component]] tables")
        for raw in raw_components:
            if not isinstance(raw, dict):
                raise CatalogueError(f"{source}: use [[component]] tables")
            declared.append(_parse_component(raw, context, source, len(declared)))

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
                origin = (f"derived from an event of {comp.listener_of.component.name}"
                          if comp.listener_of else f"declared in {comp.source}")
                raise CatalogueError(f"context {context}: {what} {key!r} ({origin}) clashes with "
                                     f"{other.name!r} (names must differ in more than case)")
            table[key.lower()] = comp

    components.sort(key=lambda c: sort_key(c.cls))
    for i, comp in enumerate(components):
        comp.index = i
    return ContextModel(context, components, includes, [Path(p).name for p in paths], mixins)
