"""Reads a TAPI v4 text stub (.tbd): the symbols a dylib and the libraries it
re-exports offer to one target, such as arm64-macos.

Only the subset of YAML that these stubs use is understood: documents started
by '---', top-level keys, lists of '- targets: [...]' entries, and flow lists
that run over several lines.
"""

import re

# A list entry's keys whose values name symbols; the Objective-C ones name
# classes, ivars and exception types whose linker symbols carry a prefix.
SYMBOL_KEYS = {
    "symbols": ("",),
    "weak-symbols": ("",),
    "thread-local-symbols": ("",),
    "objc-classes": ("_OBJC_CLASS_$_", "_OBJC_METACLASS_$_"),
    "objc-eh-types": ("_OBJC_EHTYPE_$_",),
    "objc-ivars": ("_OBJC_IVAR_$_",),
}
# Top-level sections whose entries offer symbols to clients.
OFFERING_SECTIONS = ("exports", "reexports")


class TbdError(Exception):
    pass


def _split_flow(text):
    """'[ a, 'b c', d ]' -> ['a', 'b c', 'd']."""
    inner = text.strip()
    if not (inner.startswith("[") and inner.endswith("]")):
        return [_unquote(inner)] if inner else []
    items = re.findall(r"'(?:[^']|'')*'|\"[^\"]*\"|[^,\s\[\]][^,\]]*", inner[1:-1])
    return [_unquote(i.strip()) for i in items if i.strip()]


def _unquote(s):
    if len(s) >= 2 and s[0] == s[-1] and s[0] in "'\"":
        return s[1:-1].replace("''", "'") if s[0] == "'" else s[1:-1]
    return s


def _logical_lines(text):
    """Joins a flow list that spans lines into one line; yields (indent, text)."""
    pending = None
    for raw in text.splitlines():
        line = raw.rstrip()
        if pending is not None:
            pending = (pending[0], pending[1] + " " + line.strip())
            if pending[1].count("[") <= pending[1].count("]"):
                yield pending
                pending = None
            continue
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        indent = len(line) - len(line.lstrip())
        body = line.strip()
        if body.count("[") > body.count("]"):
            pending = (indent, body)
        else:
            yield indent, body
    if pending is not None:
        raise TbdError("a list is not closed: " + pending[1][:60])


def parse_documents(text):
    """Returns one dict per document: top-level scalars and lists of entries."""
    docs = []
    for chunk in re.split(r"^---.*$", text, flags=re.M):
        chunk = re.sub(r"^\.\.\.\s*$", "", chunk, flags=re.M)
        if not chunk.strip():
            continue
        doc = {}
        section = None
        entry = None
        for indent, body in _logical_lines(chunk):
            if indent == 0:
                key, _, value = body.partition(":")
                value = value.strip()
                if value:
                    doc[key] = _split_flow(value) if value.startswith("[") else _unquote(value)
                    section = None
                else:
                    section = doc.setdefault(key, [])
                entry = None
                continue
            if section is None:
                raise TbdError("indented line outside a section: " + body[:60])
            if body.startswith("- "):
                entry = {}
                section.append(entry)
                body = body[2:].strip()
            if entry is None:
                raise TbdError("entry field before '- ': " + body[:60])
            key, _, value = body.partition(":")
            entry[key.strip()] = _split_flow(value.strip())
        docs.append(doc)
    if not docs:
        raise TbdError("no documents")
    return docs


def _symbols_for(doc, target):
    found = set()
    for section in OFFERING_SECTIONS:
        for entry in doc.get(section, []):
            if target not in entry.get("targets", []):
                continue
            for key, prefixes in SYMBOL_KEYS.items():
                for name in entry.get(key, []):
                    found.update(p + name for p in prefixes)
    return found


def available_symbols(text, target, install_name=None):
    """Symbols that linking the first document's library (or `install_name`)
    offers to `target`, following re-exported libraries within the file."""
    docs = parse_documents(text)
    by_name = {d.get("install-name"): d for d in docs}
    root = by_name.get(install_name) if install_name else docs[0]
    if root is None:
        raise TbdError("no document for " + str(install_name))
    if target not in root.get("targets", []):
        raise TbdError("%s is not built for %s" % (root.get("install-name"), target))
    found, seen, queue = set(), set(), [root]
    while queue:
        doc = queue.pop()
        name = doc.get("install-name")
        if name in seen:
            continue
        seen.add(name)
        found |= _symbols_for(doc, target)
        for entry in doc.get("reexported-libraries", []):
            if target in entry.get("targets", []):
                for lib in entry.get("libraries", []):
                    if lib not in by_name:
                        raise TbdError("re-exported %s is not in the stub" % lib)
                    queue.append(by_name[lib])
    return found
