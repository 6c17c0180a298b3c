#!/usr/bin/env python3
"""Writes the macOS build's OpenGL binding from Khronos glcorearb.h.

Only the version blocks up to the given core version (4.1, the most a Mac
gives) are kept, with their types, enums and entry points; every function
becomes a pointer filled at run time by a lookup the caller hands over. A call
to a later entry point, or a later enum, is then a compile error.

Usage: generate_gl_loader.py GLCOREARB_H KHRPLATFORM_H OUT_DIR MAJOR.MINOR
Writes OUT_DIR/GlBinding.h, OUT_DIR/GlBindingLoader.cpp and
OUT_DIR/KHR/khrplatform.h; each file is replaced only once it is whole.
"""
import os
import re
import sys

BLOCK_START = re.compile(r"^#ifndef GL_VERSION_(\d)_(\d)\s*$")
PROTOTYPE = re.compile(r"^GLAPI\s+(.+?)\s*APIENTRY\s+(gl\w+)\s*\((.*)\);\s*$")


def version_blocks(lines, newest):
    """Yields (version, lines of the block) for every core block up to newest."""
    i = 0
    while i < len(lines):
        m = BLOCK_START.match(lines[i])
        if not m:
            i += 1
            continue
        version = (int(m.group(1)), int(m.group(2)))
        end = "#endif /* GL_VERSION_%d_%d */" % version
        j = i + 1
        while j < len(lines) and lines[j].rstrip() != end:
            j += 1
        if j == len(lines):
            raise SystemExit("glcorearb.h: no end for GL_VERSION_%d_%d" % version)
        if version <= newest:
            yield version, lines[i:j + 1]
        i = j + 1


def rewrite_block(block, functions):
    """Drops the prototypes of a block, collecting them as (name, PFN type)."""
    out = []
    in_prototypes = False
    for line in block:
        if line.startswith("#ifdef GL_GLEXT_PROTOTYPES"):
            in_prototypes = True
            continue
        if in_prototypes:
            if line.startswith("#endif"):
                in_prototypes = False
                continue
            m = PROTOTYPE.match(line)
            if not m:
                raise SystemExit("glcorearb.h: unexpected prototype line: " + line)
            name = m.group(2)
            functions.append((name, "PFN" + name.upper() + "PROC"))
            continue
        out.append(line)
    return out


def write_whole(path, text):
    temp = path + ".part"
    with open(temp, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    os.replace(temp, path)


def main(argv):
    if len(argv) != 5:
        raise SystemExit(__doc__)
    glcorearb, khrplatform, out_dir, version_text = argv[1:]
    major, minor = (int(part) for part in version_text.split("."))
    newest = (major, minor)
    with open(glcorearb, encoding="utf-8") as f:
        lines = f.read().splitlines()

    functions = []
    body = []
    versions = []
    for version, block in version_blocks(lines, newest):
        versions.append(version)
        body.extend(rewrite_block(block, functions))
        body.append("")
    if not versions or versions[-1] != newest:
        raise SystemExit("glcorearb.h: no GL_VERSION_%d_%d block" % newest)
    typedef_names = set(re.findall(r"\bPFN\w+PROC\b", "\n".join(body)))
    for name, pfn in functions:
        if pfn not in typedef_names:
            raise SystemExit("glcorearb.h: no %s for %s" % (pfn, name))

    source = os.path.basename(glcorearb)
    header = [
        "// Generated at build time by cmake/macos/generate_gl_loader.py from Khronos",
        "// %s: the OpenGL %d.%d core API and nothing later. Do not edit." % (source, major, minor),
        "#pragma once",
        "",
        "#ifndef APIENTRY",
        "#define APIENTRY",
        "#endif",
        "#ifndef APIENTRYP",
        "#define APIENTRYP APIENTRY *",
        "#endif",
        "",
        "extern \"C\" {",
        "",
    ]
    header.extend(body)
    header.append("}  // extern \"C\"")
    header.append("")
    header.append("namespace kyxgl {")
    for name, pfn in functions:
        header.append("extern %s %s;" % (pfn, name))
    header.append("")
    header.append("// Fills every entry point through `lookup`. Answers null when all were")
    header.append("// found, else the name of the first that was not (its pointer stays null).")
    header.append("const char* LoadEntryPoints(void* (*lookup)(const char* name));")
    header.append("}  // namespace kyxgl")
    header.append("")
    for name, _ in functions:
        header.append("#define %s kyxgl::%s" % (name, name))
    header.append("")

    loader = [
        "// Generated at build time by cmake/macos/generate_gl_loader.py. Do not edit.",
        "#include \"GlBinding.h\"",
        "",
        "namespace kyxgl {",
        "",
    ]
    # The macros would rename the definitions below; the pointers carry the
    # plain names inside the namespace.
    for name, _ in functions:
        loader.append("#undef %s" % name)
    loader.append("")
    for name, pfn in functions:
        loader.append("%s %s = nullptr;" % (pfn, name))
    loader.extend([
        "",
        "namespace {",
        "struct EntryPoint {",
        "  const char* name;",
        "  void** slot;",
        "};",
        "const EntryPoint kEntryPoints[] = {",
    ])
    for name, _ in functions:
        loader.append("    {\"%s\", reinterpret_cast<void**>(&%s)}," % (name, name))
    loader.extend([
        "};",
        "}  // namespace",
        "",
        "const char* LoadEntryPoints(void* (*lookup)(const char* name)) {",
        "  const char* firstMissing = nullptr;",
        "  for (const EntryPoint& entry : kEntryPoints) {",
        "    *entry.slot = lookup(entry.name);",
        "    if (!*entry.slot && !firstMissing) firstMissing = entry.name;",
        "  }",
        "  return firstMissing;",
        "}",
        "",
        "}  // namespace kyxgl",
        "",
    ])

    os.makedirs(os.path.join(out_dir, "KHR"), exist_ok=True)
    with open(khrplatform, encoding="utf-8") as f:
        write_whole(os.path.join(out_dir, "KHR", "khrplatform.h"), f.read())
    write_whole(os.path.join(out_dir, "GlBinding.h"), "\n".join(header))
    write_whole(os.path.join(out_dir, "GlBindingLoader.cpp"), "\n".join(loader))


if __name__ == "__main__":
    main(sys.argv)
