"""Reads what Windows reads from a built 32-bit program without running it: the COFF and optional
headers' flags and time stamps, and the resource tree (type, name, language -> bytes), with the
VERSIONINFO's fixed part and string table decoded. Only what the release checks need; every offset is
checked against the file, so a damaged file fails with a message rather than a wrong answer."""
import struct

IMAGE_FILE_LARGE_ADDRESS_AWARE = 0x0020
RT_VERSION, RT_MANIFEST = 16, 24
RESOURCE_DIRECTORY = 2


class PeError(ValueError):
    pass


def _unpack(fmt, data, offset):
    size = struct.calcsize(fmt)
    if offset < 0 or offset + size > len(data):
        raise PeError(f"{size} bytes at {offset} lie beyond the file's {len(data)}")
    return struct.unpack_from(fmt, data, offset)


class PeFile:
    def __init__(self, path):
        self.data = data = open(path, "rb").read()
        if data[:2] != b"MZ":
            raise PeError(f"{path}: no MZ header")
        (pe_offset,) = _unpack("<I", data, 0x3C)
        if data[pe_offset:pe_offset + 4] != b"PE\0\0":
            raise PeError(f"{path}: no PE signature")
        coff = pe_offset + 4
        (self.machine, sections, self.time_stamp, _, _, optional_size,
         self.characteristics) = _unpack("<HHIIIHH", data, coff)
        optional = coff + 20
        (magic,) = _unpack("<H", data, optional)
        if magic != 0x10B:
            raise PeError(f"{path}: not a 32-bit (PE32) program")
        self.checksum = _unpack("<I", data, optional + 64)[0]
        directories = optional + 96
        self.resource_rva, self.resource_size = _unpack("<II", data, directories + 8 * RESOURCE_DIRECTORY)
        self.sections = []
        table = optional + optional_size
        for index in range(sections):
            name, virtual_size, rva, raw_size, raw_offset = _unpack("<8sIIII", data, table + 40 * index)
            self.sections.append((name.rstrip(b"\0"), rva, max(virtual_size, raw_size), raw_offset))

    def offset_of(self, rva):
        for _, start, size, raw in self.sections:
            if start <= rva < start + size:
                return raw + rva - start
        raise PeError(f"address {rva:#x} lies in no section")

    def resources(self):
        """{(type, name, language): bytes} of every resource, ids as numbers, names as strings."""
        found = {}
        if not self.resource_rva:
            return found
        base = self.offset_of(self.resource_rva)

        def entries(directory):
            named, numbered = _unpack("<HH", self.data, directory + 12)
            for index in range(named + numbered):
                key, target = _unpack("<II", self.data, directory + 16 + 8 * index)
                if key & 0x80000000:
                    at = base + (key & 0x7FFFFFFF)
                    (length,) = _unpack("<H", self.data, at)
                    key = self.data[at + 2:at + 2 + 2 * length].decode("utf-16-le")
                yield key, target

        for kind, names in entries(base):
            for name, languages in entries(base + (names & 0x7FFFFFFF)):
                for language, leaf in entries(base + (languages & 0x7FFFFFFF)):
                    rva, size = _unpack("<II", self.data, base + leaf)
                    at = self.offset_of(rva)
                    found[(kind, name, language)] = self.data[at:at + size]
        return found


def version_info(block):
    """The VERSIONINFO resource's fixed file version (a 4-tuple) and its strings by name."""
    strings = {}
    fixed = None

    def walk(at, end, depth):
        nonlocal fixed
        while at + 6 <= end:
            length, value_length, is_text = _unpack("<HHH", block, at)
            if length == 0:
                break
            stop = min(at + length, end)
            key_end = at + 6
            while key_end + 1 < stop and block[key_end:key_end + 2] != b"\0\0":
                key_end += 2
            key = block[at + 6:key_end].decode("utf-16-le")
            value_at = (key_end + 2 + 3) & ~3
            if key == "VS_VERSION_INFO" and value_length >= 52:
                signature, _, ms, ls = _unpack("<IIII", block, value_at)
                if signature != 0xFEEF04BD:
                    raise PeError("VS_FIXEDFILEINFO without its signature")
                fixed = (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
                walk((value_at + value_length + 3) & ~3, stop, depth + 1)
            elif key in ("StringFileInfo", "VarFileInfo") or (depth == 2 and value_length == 0):
                walk(value_at, stop, depth + 1)
            elif is_text and depth >= 3:
                text = block[value_at:value_at + 2 * value_length].decode("utf-16-le")
                strings[key] = text.rstrip("\0")
            at = (at + length + 3) & ~3

    walk(0, len(block), 0)
    return fixed, strings
