#!/usr/bin/env python3
"""Checks a cross-built macOS plugin bundle or program without a Mac.

  macho_check.py bundle DIR.bundle --tbd libSystem.tbd --version 1.0.0 --export _plugMain ...
  macho_check.py executable FILE --tbd libSystem.tbd
  macho_check.py signature FILE          (only the code signature of each slice)
  macho_check.py package ARCHIVE.zip --bundle DIR.bundle [--file FILE ...]

Prints one line per check and stops at the first failure with exit status 1
(2 for a usage or tool error). Load commands and code signatures are parsed
here; symbol tables are read with llvm-nm, and llvm-lipo and llvm-otool are
asked too, so two independent readers must agree on the slices and dylibs.
"""

import argparse
import glob
import os
import plistlib
import re
import shutil
import struct
import subprocess
import sys
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import codesign  # noqa: E402
import tbd  # noqa: E402

FAT_MAGIC, FAT_MAGIC_64 = 0xCAFEBABE, 0xCAFEBABF
MH_MAGIC_64 = 0xFEEDFACF
CPU_NAMES = {(0x0100000C, 0): "arm64", (0x0100000C, 2): "arm64e", (0x01000007, 3): "x86_64",
             (0x01000007, 8): "x86_64h"}
MH_PIE = 0x200000
FILE_TYPES = {1: "MH_OBJECT", 2: "MH_EXECUTE", 6: "MH_DYLIB", 8: "MH_BUNDLE"}
LC_CODE_SIGNATURE = 0x1D
LC_BUILD_VERSION = 0x32
LC_VERSION_MIN = {0x24: "LC_VERSION_MIN_MACOSX", 0x25: "LC_VERSION_MIN_IPHONEOS"}
DYLIB_COMMANDS = {0xC: "LC_LOAD_DYLIB", 0x80000018: "LC_LOAD_WEAK_DYLIB", 0x8000001F: "LC_REEXPORT_DYLIB",
                  0x20: "LC_LAZY_LOAD_DYLIB", 0x80000023: "LC_LOAD_UPWARD_DYLIB"}
PLATFORM_MACOS = 1
TBD_TARGETS = {"arm64": "arm64-macos", "x86_64": "x86_64-macos"}
# GL and CGL entry points are looked up in the OpenGL framework at run time;
# an import of one would tie the binary to a framework it must not link.
GL_IMPORT = re.compile(r"^_(gl[A-Z0-9]|CGL[A-Z])")


class CheckFailed(Exception):
    pass


class Slice:
    def __init__(self, arch, data, offset):
        self.arch, self.data, self.offset = arch, data, offset
        self.filetype = None
        self.commands = []  # (cmd, bytes)


def _version(v):
    return "%d.%d.%d" % (v >> 16, (v >> 8) & 0xFF, v & 0xFF) if v & 0xFF else "%d.%d" % (v >> 16, (v >> 8) & 0xFF)


def _parse_version(text):
    parts = [int(p) for p in text.split(".")] + [0, 0]
    return (parts[0] << 16) | (parts[1] << 8) | parts[2]


def read_slices(path):
    """Returns the file's slices (one for a thin file) with their load commands."""
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 8:
        raise CheckFailed("%s is too short for Mach-O" % path)
    magic = struct.unpack_from(">I", data)[0]
    spans = []
    if magic in (FAT_MAGIC, FAT_MAGIC_64):
        count = struct.unpack_from(">I", data, 4)[0]
        entry = ">IIQQII" if magic == FAT_MAGIC_64 else ">IIIII"
        size = struct.calcsize(entry)
        if 8 + count * size > len(data):
            raise CheckFailed("fat header lists %d slices, more than the file holds" % count)
        for i in range(count):
            cpu, sub, off, length, align = struct.unpack_from(entry, data, 8 + i * size)[:5]
            if off + length > len(data):
                raise CheckFailed("slice %d (offset %d, %d bytes) runs past the end of the file" % (i, off, length))
            if off % (1 << align):
                raise CheckFailed("slice %d at offset %d is not aligned to 2^%d" % (i, off, align))
            spans.append((off, length, (cpu, sub & 0x00FFFFFF)))
    else:
        spans.append((0, len(data), None))
    slices = []
    for off, length, fat_cpu in spans:
        body = data[off:off + length]
        if len(body) < 32 or struct.unpack_from("<I", body)[0] != MH_MAGIC_64:
            raise CheckFailed("slice at offset %d is no 64-bit little-endian Mach-O" % off)
        _, cpu, sub, filetype, ncmds, sizeofcmds, flags, _ = struct.unpack_from("<8I", body)
        s = Slice(CPU_NAMES.get((cpu, sub & 0x00FFFFFF), "cpu 0x%x/%d" % (cpu, sub & 0xFFFFFF)), body, off)
        if fat_cpu is not None and fat_cpu != (cpu, sub & 0x00FFFFFF):
            raise CheckFailed("slice at offset %d is %s, but the fat header calls it cpu 0x%x/%d"
                              % (off, s.arch, fat_cpu[0], fat_cpu[1]))
        s.filetype, s.flags = filetype, flags
        at = 32
        for _ in range(ncmds):
            if at + 8 > 32 + sizeofcmds:
                raise CheckFailed("%s: load commands run past sizeofcmds" % s.arch)
            cmd, cmdsize = struct.unpack_from("<II", body, at)
            if cmdsize < 8 or at + cmdsize > 32 + sizeofcmds:
                raise CheckFailed("%s: load command 0x%x has a bad size %d" % (s.arch, cmd, cmdsize))
            s.commands.append((cmd, body[at:at + cmdsize]))
            at += cmdsize
        slices.append(s)
    return magic in (FAT_MAGIC, FAT_MAGIC_64), slices


def find_tool(name):
    for candidate in [name] + ["%s-%d" % (name, v) for v in range(20, 13, -1)]:
        if shutil.which(candidate):
            return shutil.which(candidate)
    found = sorted(glob.glob("/usr/lib/llvm-*/bin/" + name))
    if found:
        return found[-1]
    raise SystemExit("error: %s not found (Debian package llvm)" % name)


def run_tool(args):
    result = subprocess.run(args, capture_output=True, text=True)
    if result.returncode != 0:
        raise CheckFailed("%s failed: %s" % (" ".join(args), result.stderr.strip()))
    return result.stdout


class Checker:
    def __init__(self, label):
        self.label = label

    def ok(self, what, text):
        print("ok    %-28s %s" % (self.label + (" " + what if what else "") + ":", text), flush=True)

    def fail(self, what, text):
        raise CheckFailed("%s%s: %s" % (self.label, " " + what if what else "", text))


def _arch_args(fat, s, flag):
    """llvm-nm takes --arch=NAME, llvm-otool -arch NAME; a thin file takes neither."""
    if not fat:
        return []
    return [flag + s.arch] if flag.endswith("=") else [flag, s.arch]


def check_universal(c, path, fat, slices, archs):
    names = [s.arch for s in slices]
    if not fat or sorted(names) != sorted(archs):
        c.fail("slices", "%s %s, expected universal with exactly %s"
               % ("universal with" if fat else "thin", ", ".join(names), ", ".join(archs)))
    lipo = run_tool([find_tool("llvm-lipo"), "-archs", path]).split()
    if sorted(lipo) != sorted(names):
        c.fail("slices", "llvm-lipo sees %s, this reader %s" % (", ".join(lipo), ", ".join(names)))
    c.ok("slices", "universal, %s (llvm-lipo agrees)" % ", ".join(
        "%s %d bytes at %d" % (s.arch, len(s.data), s.offset) for s in slices))


def check_filetype(c, s, expected):
    got = FILE_TYPES.get(s.filetype, "type %d" % s.filetype)
    if got != expected:
        c.fail(s.arch, "file type %s, expected %s" % (got, expected))
    if got == "MH_EXECUTE" and not s.flags & MH_PIE:
        c.fail(s.arch, "MH_EXECUTE without MH_PIE: macOS on arm64 refuses it, and it loses ASLR")
    c.ok(s.arch, "file type %s%s" % (got, ", MH_PIE" if got == "MH_EXECUTE" else ""))


NM_LINE = re.compile(r"\s*(?:[0-9a-fA-F]+\s+)?\(([^)]*)\)\s+(?:\[[^\]]*\]\s+)?(weak |private )?external (\S+)")


def symbols(path, fat, s):
    """(exported, imported) symbol names of one slice, as llvm-nm reads them."""
    if not hasattr(s, "exported"):
        out = run_tool([find_tool("llvm-nm"), "-m", "-g"] + _arch_args(fat, s, "--arch=") + [path])
        s.exported, s.imported = set(), []
        for line in out.splitlines():
            m = NM_LINE.match(line)
            if not m or m.group(2) == "private ":
                continue
            if m.group(1) == "undefined":
                s.imported.append(m.group(3))
            else:
                s.exported.add(m.group(3))
    return s.exported, s.imported


def check_exports(c, path, fat, s, expected):
    got = sorted(symbols(path, fat, s)[0])
    if got != sorted(expected):
        c.fail(s.arch, "exports %s, expected exactly %s" % (", ".join(got) or "nothing", ", ".join(sorted(expected))))
    c.ok(s.arch, "exports exactly %s" % ", ".join(got))


def check_dylibs(c, path, fat, s, allowed):
    mine = []
    for cmd, body in s.commands:
        if cmd in DYLIB_COMMANDS:
            name_off = struct.unpack_from("<I", body, 8)[0]
            mine.append(body[name_off:].split(b"\0")[0].decode())
    otool = run_tool([find_tool("llvm-otool")] + _arch_args(fat, s, "-arch") + ["-L", path])
    theirs = [line.strip().split(" (")[0] for line in otool.splitlines()[1:] if line.startswith("\t")]
    if sorted(mine) != sorted(theirs):
        c.fail(s.arch, "llvm-otool lists dylibs %s, this reader %s" % (theirs, mine))
    if mine != allowed:
        c.fail(s.arch, "links %s, expected only %s" % (", ".join(mine) or "nothing", ", ".join(allowed)))
    c.ok(s.arch, "dylibs: %s (llvm-otool agrees)" % ", ".join(mine))


def check_build_version(c, s, minos):
    builds = [b for cmd, b in s.commands if cmd == LC_BUILD_VERSION]
    old = [LC_VERSION_MIN[cmd] for cmd, _ in s.commands if cmd in LC_VERSION_MIN]
    if len(builds) != 1 or old:
        c.fail(s.arch, "%d LC_BUILD_VERSION%s, expected exactly one"
               % (len(builds), " and " + ", ".join(old) if old else ""))
    platform, got_min, sdk = struct.unpack_from("<III", builds[0], 8)
    if platform != PLATFORM_MACOS:
        c.fail(s.arch, "LC_BUILD_VERSION platform %d, expected %d (macOS)" % (platform, PLATFORM_MACOS))
    if got_min != _parse_version(minos):
        c.fail(s.arch, "LC_BUILD_VERSION minos %s, expected %s" % (_version(got_min), minos))
    c.ok(s.arch, "LC_BUILD_VERSION macOS, minos %s, sdk %s" % (_version(got_min), _version(sdk)))


def check_signature(c, s, bundle_dir=None):
    sigs = [b for cmd, b in s.commands if cmd == LC_CODE_SIGNATURE]
    if len(sigs) != 1:
        c.fail(s.arch, "%d LC_CODE_SIGNATURE load commands, expected one: the slice is %s"
               % (len(sigs), "unsigned" if not sigs else "malformed"))
    dataoff, datasize = struct.unpack_from("<II", sigs[0], 8)
    try:
        report = codesign.verify(s.data, dataoff, datasize, bundle_dir)
    except codesign.SignatureError as e:
        c.fail(s.arch, "code signature: %s" % e)
    for line in report:
        c.ok(s.arch, "LC_CODE_SIGNATURE %d bytes at %d: %s" % (datasize, dataoff, line))


def check_imports(c, path, fat, s, stub_text):
    imports = symbols(path, fat, s)[1]
    gl = [n for n in imports if GL_IMPORT.match(n)]
    if gl:
        c.fail(s.arch, "imports %s; GL and CGL are looked up at run time" % ", ".join(gl))
    c.ok(s.arch, "no gl*/CGL* import")
    try:
        offered = tbd.available_symbols(stub_text, TBD_TARGETS.get(s.arch, s.arch + "-macos"))
    except tbd.TbdError as e:
        c.fail(s.arch, "libSystem stub: %s" % e)
    missing = [n for n in imports if n not in offered]
    if missing:
        c.fail(s.arch, "%d of %d imports are not in the libSystem stub for %s: %s"
               % (len(missing), len(imports), TBD_TARGETS.get(s.arch, s.arch), ", ".join(missing)))
    c.ok(s.arch, "all %d imports are in the libSystem stub" % len(imports))


def check_info_plist(c, bundle, binary_name, version, minos):
    path = os.path.join(bundle, "Contents", "Info.plist")
    try:
        with open(path, "rb") as f:
            info = plistlib.load(f)
    except Exception as e:  # plistlib raises whatever its XML or binary reader raises
        c.fail("Info.plist", "does not parse: %s" % e)
    if not isinstance(info, dict):
        c.fail("Info.plist", "is no dictionary")
    expected = {"CFBundleExecutable": binary_name, "CFBundlePackageType": "BNDL",
                "CFBundleShortVersionString": version, "CFBundleVersion": version}
    for key, want in expected.items():
        if info.get(key) != want:
            c.fail("Info.plist", "%s is %r, expected %r" % (key, info.get(key), want))
    ident = info.get("CFBundleIdentifier")
    if not isinstance(ident, str) or not re.fullmatch(r"[A-Za-z0-9-]+(\.[A-Za-z0-9-]+)+", ident):
        c.fail("Info.plist", "CFBundleIdentifier %r is no reverse-DNS name" % ident)
    least = info.get("LSMinimumSystemVersion")
    if least is not None and least != minos:
        c.fail("Info.plist", "LSMinimumSystemVersion %r, but the slices need macOS %s" % (least, minos))
    c.ok("Info.plist", "parses; executable %s, identifier %s, BNDL, version %s%s"
         % (binary_name, ident, version, "" if least is None else ", macOS " + least))


def check_package(c, archive, bundle, others):
    """Every file of the bundle, and each of `others`, is in the archive byte
    for byte, executables still executable: unpacking gives the signed
    binaries back."""
    name = os.path.basename(bundle)
    try:
        z = zipfile.ZipFile(archive)
    except (OSError, zipfile.BadZipFile) as e:
        c.fail("", "does not open: %s" % e)
    entries = {}
    for info in z.infolist():
        at = ("/" + info.filename).rfind("/" + name + "/")
        if at >= 0:
            entries[info.filename[at:]] = info
    for other in others:
        base = os.path.basename(other)
        for info in z.infolist():
            if info.filename == base or info.filename.endswith("/" + base):
                entries.setdefault(base, info)
    wanted = [(os.path.relpath(os.path.join(root, f), os.path.dirname(bundle)), os.path.join(root, f))
              for root, _, files in os.walk(bundle) for f in files]
    wanted += [(os.path.basename(o), o) for o in others]
    for rel, path in wanted:
        info = entries.get(rel)
        if info is None:
            c.fail("", "lacks %s" % rel)
        with open(path, "rb") as src:
            if z.read(info) != src.read():
                c.fail("", "holds a %s that differs from the built one" % rel)
        if os.access(path, os.X_OK) and not (info.external_attr >> 16) & 0o100:
            c.fail("", "stores %s without its executable bit" % rel)
    c.ok("", "holds %s unchanged (%d files)" % (", ".join([name] + [os.path.basename(o) for o in others]),
                                                 len(wanted)))


def inspect(path, args, kind, bundle_dir=None):
    c = Checker(os.path.basename(bundle_dir or path))
    fat, slices = read_slices(path)
    check_universal(c, path, fat, slices, args.arch)
    with open(args.tbd) as f:
        stub_text = f.read()
    for s in slices:
        check_filetype(c, s, kind)
        check_build_version(c, s, args.minos)
        check_signature(c, s, bundle_dir)
        check_dylibs(c, path, fat, s, args.dylib)
        if kind == "MH_BUNDLE":
            check_exports(c, path, fat, s, args.export)
        check_imports(c, path, fat, s, stub_text)


def main(argv=None):
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("mode", choices=["bundle", "executable", "signature", "package"])
    p.add_argument("path")
    p.add_argument("--tbd", help="the libSystem text stub every import must be found in")
    p.add_argument("--version", help="the project version Info.plist must carry")
    p.add_argument("--export", action="append", default=[], help="a symbol the bundle exports (repeat)")
    p.add_argument("--arch", action="append", help="an architecture the file must hold (default arm64, x86_64)")
    p.add_argument("--dylib", action="append", help="an allowed dylib (default /usr/lib/libSystem.B.dylib)")
    p.add_argument("--minos", default="11.0")
    p.add_argument("--bundle", help="the bundle a package must hold")
    p.add_argument("--file", action="append", default=[], help="another file a package must hold (repeat)")
    args = p.parse_args(argv)
    args.arch = args.arch or ["arm64", "x86_64"]
    args.dylib = args.dylib or ["/usr/lib/libSystem.B.dylib"]
    if args.mode == "package" and not args.bundle:
        p.error("a package needs --bundle")
    if args.mode in ("bundle", "executable") and not args.tbd:
        p.error("--tbd is needed")
    if args.mode == "bundle" and (not args.version or not args.export):
        p.error("a bundle needs --version and --export")
    try:
        if args.mode == "signature":
            c = Checker(os.path.basename(args.path))
            for s in read_slices(args.path)[1]:
                check_signature(c, s)
        elif args.mode == "package":
            check_package(Checker(os.path.basename(args.path)), args.path, args.bundle.rstrip("/"), args.file)
        elif args.mode == "executable":
            inspect(args.path, args, "MH_EXECUTE")
        else:
            bundle = args.path.rstrip("/")
            name = os.path.splitext(os.path.basename(bundle))[0]
            binary = os.path.join(bundle, "Contents", "MacOS", name)
            if not os.path.isfile(binary):
                raise CheckFailed("%s: no executable Contents/MacOS/%s" % (bundle, name))
            check_info_plist(Checker(os.path.basename(bundle)), bundle, name, args.version, args.minos)
            inspect(binary, args, "MH_BUNDLE", bundle)
    except CheckFailed as e:
        print("FAIL  %s" % e, flush=True)
        return 1
    except OSError as e:
        print("FAIL  %s" % e, flush=True)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
