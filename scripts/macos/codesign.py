"""Verifies the code signature embedded in one Mach-O slice: the SuperBlob
that LC_CODE_SIGNATURE points at, its CodeDirectory, each page hash over the
slice's bytes up to codeLimit, and the special slots that can be recomputed
from the slice or the bundle around it.

All signature structures are big-endian, whatever the slice's byte order.
"""

import hashlib
import os
import struct

SUPERBLOB_MAGIC = 0xFADE0CC0
CODEDIRECTORY_MAGIC = 0xFADE0C02
CSSLOT_CODEDIRECTORY = 0
CSSLOT_ALTERNATE_CODEDIRECTORIES = 0x1000
CSSLOT_SIGNATURESLOT = 0x10000

HASH_TYPES = {  # hashType -> (name, digest size, hash function)
    1: ("SHA-1", 20, lambda b: hashlib.sha1(b).digest()),
    2: ("SHA-256", 32, lambda b: hashlib.sha256(b).digest()),
    3: ("SHA-256/20", 20, lambda b: hashlib.sha256(b).digest()[:20]),
    4: ("SHA-384", 48, lambda b: hashlib.sha384(b).digest()),
}
# Special slot number -> what it binds. Slots that hash another blob of the
# same SuperBlob name that blob's type.
SPECIAL_SLOTS = {
    1: "Info.plist",
    2: "requirements",
    3: "resource directory",
    4: "application specific",
    5: "entitlements",
    6: "rep-specific",
    7: "DER entitlements",
}
BLOB_SLOTS = (2, 5, 7)
CS_ADHOC = 0x2
CS_LINKER_SIGNED = 0x20000


class SignatureError(Exception):
    pass


def _u32(data, offset, what):
    if offset < 0 or offset + 4 > len(data):
        raise SignatureError("%s at %d lies outside the signature" % (what, offset))
    return struct.unpack_from(">I", data, offset)[0]


def _blobs(sig):
    if _u32(sig, 0, "SuperBlob magic") != SUPERBLOB_MAGIC:
        raise SignatureError("SuperBlob magic is 0x%08x, expected 0x%08x"
                             % (_u32(sig, 0, ""), SUPERBLOB_MAGIC))
    length = _u32(sig, 4, "SuperBlob length")
    count = _u32(sig, 8, "SuperBlob count")
    if length > len(sig):
        raise SignatureError("SuperBlob length %d exceeds LC_CODE_SIGNATURE's %d bytes" % (length, len(sig)))
    blobs = {}
    for i in range(count):
        slot = _u32(sig, 12 + 8 * i, "SuperBlob index")
        offset = _u32(sig, 16 + 8 * i, "SuperBlob index")
        blob_len = _u32(sig, offset + 4, "blob length")
        if offset + blob_len > length or blob_len < 8:
            raise SignatureError("blob in slot 0x%x (offset %d, %d bytes) runs outside the SuperBlob"
                                 % (slot, offset, blob_len))
        blobs[slot] = sig[offset:offset + blob_len]
    return blobs


def _code_directory(cd):
    if _u32(cd, 0, "CodeDirectory magic") != CODEDIRECTORY_MAGIC:
        raise SignatureError("CodeDirectory magic is 0x%08x, expected 0x%08x"
                             % (_u32(cd, 0, ""), CODEDIRECTORY_MAGIC))
    if len(cd) < 44:
        raise SignatureError("CodeDirectory is too short (%d bytes)" % len(cd))
    (_, length, version, flags, hash_offset, ident_offset, n_special, n_code,
     code_limit, hash_size, hash_type, _platform, page_log2, _spare2) = struct.unpack_from(">9I4BI", cd, 0)
    fields = dict(version=version, flags=flags, hash_offset=hash_offset, n_special=n_special,
                  n_code=n_code, code_limit=code_limit, hash_size=hash_size,
                  hash_type=hash_type, page_log2=page_log2)
    if version >= 0x20300 and len(cd) >= 64:
        limit64 = struct.unpack_from(">Q", cd, 56)[0]
        if limit64:
            fields["code_limit"] = limit64
    end = ident_offset
    while end < len(cd) and cd[end] != 0:
        end += 1
    fields["identifier"] = cd[ident_offset:end].decode("utf-8", "replace")
    return fields


def _slot_hash(cd, fields, slot):
    """Hash stored for code slot `slot` (negative for special slots)."""
    at = fields["hash_offset"] + slot * fields["hash_size"]
    if at < 0 or at + fields["hash_size"] > len(cd):
        raise SignatureError("hash slot %d lies outside the CodeDirectory" % slot)
    return cd[at:at + fields["hash_size"]]


def verify(slice_bytes, dataoff, datasize, bundle_dir=None):
    """Checks one slice's signature. Returns a list of report lines; raises
    SignatureError on the first fault."""
    if dataoff + datasize > len(slice_bytes):
        raise SignatureError("LC_CODE_SIGNATURE (%d + %d bytes) runs past the end of the slice (%d bytes)"
                             % (dataoff, datasize, len(slice_bytes)))
    if dataoff + datasize < len(slice_bytes):
        raise SignatureError("%d bytes follow the signature unsigned (appended after signing?)"
                             % (len(slice_bytes) - dataoff - datasize))
    blobs = _blobs(slice_bytes[dataoff:dataoff + datasize])
    directories = [s for s in blobs if s == CSSLOT_CODEDIRECTORY
                   or CSSLOT_ALTERNATE_CODEDIRECTORIES <= s < CSSLOT_ALTERNATE_CODEDIRECTORIES + 5]
    if CSSLOT_CODEDIRECTORY not in blobs:
        raise SignatureError("no CodeDirectory in the SuperBlob")
    report = []
    for slot in sorted(directories):
        cd = blobs[slot]
        f = _code_directory(cd)
        if f["hash_type"] not in HASH_TYPES:
            raise SignatureError("unknown hashType %d" % f["hash_type"])
        name, size, digest = HASH_TYPES[f["hash_type"]]
        if f["hash_size"] != size:
            raise SignatureError("hashSize %d does not fit %s" % (f["hash_size"], name))
        limit = f["code_limit"]
        if limit != dataoff:
            raise SignatureError("codeLimit %d is not the signature's offset %d: bytes %s are not signed"
                                 % (limit, dataoff, "before it" if limit < dataoff else "of it"))
        page = 1 << f["page_log2"] if f["page_log2"] else limit
        pages = (limit + page - 1) // page if page else 0
        if f["n_code"] != pages:
            raise SignatureError("nCodeSlots %d, but %d bytes make %d pages of %d"
                                 % (f["n_code"], limit, pages, page))
        for i in range(pages):
            start = i * page
            if _slot_hash(cd, f, i) != digest(slice_bytes[start:min(start + page, limit)]):
                raise SignatureError("page %d (bytes %d-%d) does not match its %s hash"
                                     % (i, start, min(start + page, limit) - 1, name))
        special = []
        for n in range(1, f["n_special"] + 1):
            stored = _slot_hash(cd, f, -n)
            what = SPECIAL_SLOTS.get(n, "slot %d" % n)
            if stored == bytes(size):
                continue
            actual = None
            if n in BLOB_SLOTS and n in blobs:
                actual = digest(blobs[n])
            elif n in (1, 3) and bundle_dir:
                path = os.path.join(bundle_dir, "Contents", "Info.plist" if n == 1 else "_CodeSignature/CodeResources")
                if not os.path.exists(path):
                    raise SignatureError("special slot %d binds %s, which the bundle lacks" % (n, what))
                with open(path, "rb") as f_in:
                    actual = digest(f_in.read())
            if actual is None:
                special.append(what + " bound, not checked")
            elif actual != stored:
                raise SignatureError("special slot %d (%s) does not match its %s hash" % (n, what, name))
            else:
                special.append(what + " verified")
        kind = []
        if f["flags"] & CS_ADHOC:
            kind.append("ad-hoc")
        if f["flags"] & CS_LINKER_SIGNED:
            kind.append("linker-signed")
        cms = blobs.get(CSSLOT_SIGNATURESLOT)
        report.append("%s %s, %d pages of %d bytes over %d bytes verified, identifier '%s', %s; special slots: %s; "
                      "CMS signature: %s"
                      % ("CodeDirectory" if slot == 0 else "alternate CodeDirectory",
                         name, pages, page, limit, f["identifier"], "/".join(kind) or "flags 0x%x" % f["flags"],
                         ", ".join(special) if special else "none bound (%d)" % f["n_special"],
                         "none" if cms is None else "%d bytes (not checked)" % len(cms)))
    return report
