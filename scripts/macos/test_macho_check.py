#!/usr/bin/env python3
"""The checker's own tests: a tiny signed universal bundle and program are
linked here from fixture/ the way the real ones are (clang + ld64.lld,
ad-hoc signed at link time, joined by llvm-lipo), then spoiled one way at a
time; the checker must pass the sound ones and name each fault.

Needs clang, lld and llvm (Debian); no macOS SDK.
"""

import os
import plistlib
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import macho_check  # noqa: E402
import tbd  # noqa: E402

FIXTURE = os.path.join(HERE, "fixture")
CHECKER = os.path.join(HERE, "macho_check.py")
STUB = os.path.join(FIXTURE, "libSystem.tbd")
EXPORTS = ["_plugMain", "_SetLogCallback"]
VERSION = "1.0.0"
TARGETS = {"arm64": "arm64-apple-macos", "x86_64": "x86_64-apple-macos"}


def tool(name):
    return macho_check.find_tool(name)


class Fixture:
    """Builds fixture binaries into a scratch folder; each variant once."""

    def __init__(self, root):
        self.root = root
        self.clang = tool("clang")
        self.lld = tool("ld64.lld")
        self.objects = {}

    def path(self, name):
        return os.path.join(self.root, name)

    def _object(self, source, arch, defines):
        key = (source, arch, defines)
        if key not in self.objects:
            out = self.path("%s-%s-%s.o" % (source, arch, "-".join(defines) or "plain"))
            subprocess.run([self.clang, "-target", TARGETS[arch] + "11.0", "-O1", "-c",
                            os.path.join(FIXTURE, source + ".c"), "-o", out]
                           + ["-D" + d for d in defines], check=True)
            self.objects[key] = out
        return self.objects[key]

    def binary(self, name, kind="bundle", archs=("arm64", "x86_64"), exports=tuple(EXPORTS),
               minos=None, unsigned=(), extra_dylib=False, defines=(), no_pie=()):
        """Links each slice and joins them; returns the file."""
        slices = []
        for arch in archs:
            source = "plug" if kind == "bundle" else "host"
            out = self.path("%s-%s" % (name, arch))
            args = [self.clang, "-target", TARGETS[arch] + (minos or {}).get(arch, "11.0"),
                    "-nostdlib", "--ld-path=" + self.lld, "-mlinker-version=705",
                    self._object(source, arch, tuple(defines)), STUB,
                    "-Wl,-no_adhoc_codesign" if arch in unsigned else "-Wl,-adhoc_codesign", "-o", out]
            if kind == "bundle":
                args += ["-bundle"] + ["-Wl,-exported_symbol," + e for e in exports]
            if arch in no_pie:
                args.append("-Wl,-no_pie")
            if extra_dylib:
                args.append(os.path.join(FIXTURE, "extra.tbd"))
            if defines:
                args.append("-Wl,-undefined,dynamic_lookup")
            subprocess.run(args, check=True, env=dict(os.environ, LIBRARY_PATH=""))
            slices.append(out)
        if len(slices) == 1:
            return slices[0]
        joined = self.path(name)
        subprocess.run([tool("llvm-lipo"), "-create"] + slices + ["-output", joined], check=True)
        return joined

    def bundle(self, name, binary, plist=None, plist_bytes=None):
        """Wraps a binary as Name.bundle with an Info.plist."""
        bundle = self.path(name + ".bundle")
        os.makedirs(os.path.join(bundle, "Contents", "MacOS"))
        shutil.copy(binary, os.path.join(bundle, "Contents", "MacOS", name))
        info = {"CFBundleExecutable": name, "CFBundleIdentifier": "org.example.fixture",
                "CFBundlePackageType": "BNDL", "CFBundleShortVersionString": VERSION,
                "CFBundleVersion": VERSION}
        for key, value in (plist or {}).items():
            if value is None:
                info.pop(key, None)
            else:
                info[key] = value
        with open(os.path.join(bundle, "Contents", "Info.plist"), "wb") as f:
            f.write(plist_bytes if plist_bytes is not None else plistlib.dumps(info))
        return bundle


def run_checker(*args):
    result = subprocess.run([sys.executable, CHECKER] + list(args), capture_output=True, text=True)
    return result.returncode, result.stdout + result.stderr


def check_bundle(bundle):
    args = ["bundle", bundle, "--tbd", STUB, "--version", VERSION]
    for e in EXPORTS:
        args += ["--export", e]
    return run_checker(*args)


def flipped_copy(src, dst, offset):
    shutil.copy(src, dst)
    with open(dst, "r+b") as f:
        f.seek(offset)
        byte = f.read(1)[0]
        f.seek(offset)
        f.write(bytes([byte ^ 0x01]))
    return dst


def signature_span(path, arch):
    """(file offset of the slice, LC_CODE_SIGNATURE dataoff) of one slice."""
    for s in macho_check.read_slices(path)[1]:
        if s.arch == arch:
            cmd = [b for c, b in s.commands if c == macho_check.LC_CODE_SIGNATURE][0]
            return s.offset, struct.unpack_from("<I", cmd, 8)[0]
    raise AssertionError("no %s slice in %s" % (arch, path))


def first_page_hash(path, arch):
    """File offset of the CodeDirectory's hash of page 0 in one slice."""
    slice_at, dataoff = signature_span(path, arch)
    with open(path, "rb") as f:
        data = f.read()
    sig = slice_at + dataoff
    count = struct.unpack_from(">I", data, sig + 8)[0]
    for i in range(count):
        slot, offset = struct.unpack_from(">II", data, sig + 12 + 8 * i)
        if slot == 0:
            return sig + offset + struct.unpack_from(">I", data, sig + offset + 16)[0]
    raise AssertionError("no CodeDirectory")


class CheckerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="macho-check-")
        cls.fx = Fixture(cls.tmp)
        cls.good_binary = cls.fx.binary("good")
        cls.good_bundle = cls.fx.bundle("Good", cls.good_binary)
        cls.good_program = cls.fx.binary("host", kind="executable")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def assertFails(self, result, text):
        code, out = result
        self.assertEqual(code, 1, out)
        last = out.strip().splitlines()[-1]
        self.assertTrue(last.startswith("FAIL"), out)
        self.assertIn(text, last)

    def test_sound_fixtures_pass(self):
        cases = [
            ("bundle", check_bundle(self.good_bundle), "Good.bundle Info.plist:"),
            ("program", run_checker("executable", self.good_program, "--tbd", STUB), "all 2 imports"),
        ]
        for what, (code, out), text in cases:
            with self.subTest(what):
                self.assertEqual(code, 0, out)
                self.assertIn(text, out)
                self.assertEqual(out.count("SHA-256"), 2, out)  # one verified signature per slice

    def test_build_faults(self):
        cases = [
            # (fault, how the bundle's binary is built, text of the FAIL line)
            ("an export missing", dict(exports=["_plugMain"]),
             "exports _plugMain, expected exactly _SetLogCallback, _plugMain"),
            ("a private helper exported", dict(exports=EXPORTS + ["_helper"]),
             "exports _SetLogCallback, _helper, _plugMain, expected exactly"),
            ("a second dylib", dict(extra_dylib=True),
             "links /usr/lib/libSystem.B.dylib, /usr/lib/libextra.dylib, expected only"),
            ("arm64 slice needs macOS 12", dict(minos={"arm64": "12.0"}),
             "arm64: LC_BUILD_VERSION minos 12.0, expected 11.0"),
            ("x86_64 slice needs macOS 11.3", dict(minos={"x86_64": "11.3"}),
             "x86_64: LC_BUILD_VERSION minos 11.3, expected 11.0"),
            ("x86_64 slice unsigned", dict(unsigned=["x86_64"]),
             "x86_64: 0 LC_CODE_SIGNATURE load commands, expected one: the slice is unsigned"),
            ("arm64 only", dict(archs=["arm64"]), "thin arm64, expected universal with exactly arm64, x86_64"),
            ("a GL import", dict(defines=["USE_GL"]), "imports _glClear; GL and CGL are looked up at run time"),
            ("an import the arm64 stub lacks", dict(defines=["USE_X86_ONLY"]),
             "arm64: 1 of 3 imports are not in the libSystem stub for arm64-macos: _x86_only"),
            ("a program where the bundle belongs", dict(kind="executable"),
             "file type MH_EXECUTE, expected MH_BUNDLE"),
        ]
        for i, (fault, build, text) in enumerate(cases):
            with self.subTest(fault):
                name = "Fault%d" % i
                self.assertFails(check_bundle(self.fx.bundle(name, self.fx.binary(name.lower(), **build))), text)

    def test_program_faults(self):
        cases = [
            ("a bundle where the program belongs", self.good_binary, "file type MH_BUNDLE, expected MH_EXECUTE"),
            ("x86_64 slice without PIE", self.fx.binary("nopie", kind="executable", no_pie=["x86_64"]),
             "x86_64: MH_EXECUTE without MH_PIE"),
        ]
        for fault, binary, text in cases:
            with self.subTest(fault):
                self.assertFails(run_checker("executable", binary, "--tbd", STUB), text)

    def test_one_flipped_byte_breaks_the_signature(self):
        good = self.good_binary
        cases = [
            # (where, slice, file offset of the byte)
            ("code in the middle of the arm64 slice", "arm64",
             lambda: signature_span(good, "arm64")[0] + signature_span(good, "arm64")[1] // 2),
            ("the last signed byte of the x86_64 slice", "x86_64", lambda: sum(signature_span(good, "x86_64")) - 1),
            ("the reserved word of the x86_64 header", "x86_64", lambda: signature_span(good, "x86_64")[0] + 28),
            ("the stored hash of arm64 page 0", "arm64", lambda: first_page_hash(good, "arm64")),
        ]
        for i, (where, arch, offset) in enumerate(cases):
            with self.subTest(where):
                spoiled = flipped_copy(good, os.path.join(self.tmp, "flip%d" % i), offset())
                self.assertFails(run_checker("signature", spoiled), arch + ": code signature: page ")
                self.assertFails(check_bundle(self.fx.bundle("Flip%d" % i, spoiled)), arch + ": code signature: page ")

    def test_signature_of_a_thin_copy(self):
        thin = os.path.join(self.tmp, "thin-arm64")
        subprocess.run([tool("llvm-lipo"), self.good_binary, "-thin", "arm64", "-output", thin], check=True)
        code, out = run_checker("signature", thin)
        self.assertEqual(code, 0, out)
        with open(thin, "rb") as f:
            data = f.read()
        cases = [
            ("cut short", data[:-64], "runs past the end of the slice"),
            ("bytes appended after signing", data + bytes(16), "16 bytes follow the signature unsigned"),
        ]
        for i, (what, spoiled, text) in enumerate(cases):
            with self.subTest(what):
                path = os.path.join(self.tmp, "thin%d" % i)
                with open(path, "wb") as f:
                    f.write(spoiled)
                self.assertFails(run_checker("signature", path), text)

    def test_info_plist_faults(self):
        cases = [
            ("package type of an application", dict(plist={"CFBundlePackageType": "APPL"}),
             "CFBundlePackageType is 'APPL', expected 'BNDL'"),
            ("executable named otherwise", dict(plist={"CFBundleExecutable": "Other"}),
             "CFBundleExecutable is 'Other', expected 'Plist1'"),
            ("an old short version", dict(plist={"CFBundleShortVersionString": "0.9.0"}),
             "CFBundleShortVersionString is '0.9.0', expected '1.0.0'"),
            ("no bundle version", dict(plist={"CFBundleVersion": None}), "CFBundleVersion is None"),
            ("no identifier", dict(plist={"CFBundleIdentifier": None}), "CFBundleIdentifier None"),
            ("an older minimum macOS than the slices", dict(plist={"LSMinimumSystemVersion": "10.13"}),
             "LSMinimumSystemVersion '10.13', but the slices need macOS 11.0"),
            ("a cut-off file", dict(plist_bytes=plistlib.dumps({"CFBundleExecutable": "x"})[:-20]),
             "Info.plist: does not parse"),
        ]
        for i, (fault, made, text) in enumerate(cases):
            with self.subTest(fault):
                self.assertFails(check_bundle(self.fx.bundle("Plist%d" % i, self.good_binary, **made)), text)


    def test_package(self):
        bundle = self.good_bundle
        files = {}
        for root, _, names in os.walk(bundle):
            for n in names:
                full = os.path.join(root, n)
                with open(full, "rb") as f:
                    files[os.path.relpath(full, self.tmp)] = (f.read(), os.stat(full).st_mode)
        with open(self.good_program, "rb") as f:
            files["host"] = (f.read(), os.stat(self.good_program).st_mode)
        binary = "Good.bundle/Contents/MacOS/Good"

        def archive(name, change=None):
            """A zip of the bundle under a top folder, as a packager lays it;
            change(path, data, mode) returns what to store, or None to leave a file out."""
            path = os.path.join(self.tmp, name + ".zip")
            with zipfile.ZipFile(path, "w") as z:
                for rel, (data, mode) in files.items():
                    stored = change(rel, data, mode) if change else (data, mode)
                    if stored is not None:
                        info = zipfile.ZipInfo("Fixture-1.0.0/" + rel)
                        info.external_attr = stored[1] << 16
                        z.writestr(info, stored[0])
            return path

        code, out = run_checker("package", archive("sound"), "--bundle", bundle, "--file", self.good_program)
        self.assertEqual(code, 0, out)
        cases = [
            ("the binary stripped after signing", lambda r, d, m: (d[:-16], m) if r == binary else (d, m),
             "holds a %s that differs" % binary),
            ("the executable bit lost", lambda r, d, m: (d, 0o644) if r == binary else (d, m),
             "stores %s without its executable bit" % binary),
            ("Info.plist left out", lambda r, d, m: None if r.endswith("Info.plist") else (d, m),
             "lacks Good.bundle/Contents/Info.plist"),
            ("the program left out", lambda r, d, m: None if r == "host" else (d, m), "lacks host"),
            ("the program not executable", lambda r, d, m: (d, 0o644) if r == "host" else (d, m),
             "stores host without its executable bit"),
        ]
        for i, (fault, change, text) in enumerate(cases):
            with self.subTest(fault):
                self.assertFails(run_checker("package", archive("fault%d" % i, change), "--bundle", bundle,
                                             "--file", self.good_program), text)


class GlImportTest(unittest.TestCase):
    def test_names(self):
        cases = [
            ("_glClear", True),
            ("_glGetString", True),
            ("_CGLGetCurrentContext", True),
            ("_glob", False),      # libc's glob(3) is no GL entry point
            ("_globfree", False),
            ("_CGColorCreate", False),
        ]
        for name, gl in cases:
            with self.subTest(name):
                self.assertEqual(bool(macho_check.GL_IMPORT.match(name)), gl)


class StubTest(unittest.TestCase):
    def test_symbols_per_target(self):
        with open(STUB) as f:
            text = f.read()
        cases = [
            # (symbol, target, offered?)
            ("_puts", "arm64-macos", True),              # a re-exported library, list over two lines
            ("_strlen", "arm64-macos", True),
            ("dyld_stub_binder", "x86_64-macos", True),
            ("_weak_hook", "arm64-macos", True),         # weak-symbols
            ("_OBJC_CLASS_$_OS_thing", "arm64-macos", True),
            ("_OBJC_METACLASS_$_OS_thing", "arm64-macos", True),
            ("_memcpy", "arm64-macos", True),            # a reexports: section
            ("R8289209$_close", "x86_64-macos", True),   # quoted name with '$'
            ("R8289209$_close", "arm64-macos", False),   # offered to x86_64 only
            ("_x86_only", "x86_64-macos", True),
            ("_x86_only", "arm64-macos", False),
            ("_hidden", "arm64-macos", False),           # in the file, but not re-exported
            ("_glClear", "arm64-macos", False),
        ]
        offered = {t: tbd.available_symbols(text, t) for t in ("arm64-macos", "x86_64-macos")}
        for symbol, target, expected in cases:
            with self.subTest(symbol=symbol, target=target):
                self.assertEqual(symbol in offered[target], expected)

    def test_broken_stubs(self):
        cases = [
            ("a list never closed", "--- !tapi-tbd\ninstall-name: '/a'\ntargets: [ arm64-macos,\n", "not closed"),
            ("a re-export the file lacks", "--- !tapi-tbd\ninstall-name: '/a'\ntargets: [ arm64-macos ]\n"
             "reexported-libraries:\n  - targets: [ arm64-macos ]\n    libraries: [ '/b' ]\n", "/b is not in the stub"),
            ("no slice for the target", "--- !tapi-tbd\ninstall-name: '/a'\ntargets: [ x86_64-macos ]\n",
             "not built for arm64-macos"),
        ]
        for what, text, message in cases:
            with self.subTest(what):
                with self.assertRaises(tbd.TbdError) as caught:
                    tbd.available_symbols(text, "arm64-macos")
                self.assertIn(message, str(caught.exception))


if __name__ == "__main__":
    unittest.main(verbosity=2)
