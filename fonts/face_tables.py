#!/usr/bin/env python3
"""Write what measuring needs from each embedded font, read from its bytes at build time.

    python fonts/face_tables.py OUT.cpp NAME=FILE.ttf ...

writes `quorin::embedded::tables::all`, one FaceTables for each font in the order given.
For each font: units per em, ascent, glyph and metric counts, the head table's box, where the
hmtx, cmap subtable, glyf and loca tables lie, and the advances of U+0000 to U+00FF. C++ reads
them as `quorin::embedded::FaceTables` (include/quorin/embedded_fonts.hpp), so that a face of an
embedded font is ready without touching the font's pages: the first measure of a text in a fresh
process then reads no cold table. The values are those the library's own parser reads from the
same bytes (src/sfnt.cpp); a core test compares the two for every embedded font.
"""

from __future__ import annotations

import struct
import sys
from pathlib import Path

LATIN1 = 256


def u16(data: bytes, at: int) -> int:
    return struct.unpack_from(">H", data, at)[0]


def s16(data: bytes, at: int) -> int:
    return struct.unpack_from(">h", data, at)[0]


def u32(data: bytes, at: int) -> int:
    return struct.unpack_from(">I", data, at)[0]


def tables_of(data: bytes) -> dict[str, tuple[int, int]]:
    """Offset and length of each table of a single (not collection) TrueType font."""
    if len(data) < 12 or u32(data, 0) != 0x00010000:
        raise SystemExit("face_tables.py: not a TrueType font with version 1.0")
    found = {}
    for i in range(u16(data, 4)):
        record = 12 + 16 * i
        tag = data[record : record + 4].decode("latin-1")
        offset, length = u32(data, record + 8), u32(data, record + 12)
        if offset + length > len(data):
            raise SystemExit(f"face_tables.py: table {tag} out of bounds")
        found[tag] = (offset, length)
    return found


def unicode_subtable(data: bytes, cmap: tuple[int, int]) -> tuple[int, int, int, int]:
    """(offset in the file, bytes a lookup may read, format, groups or segments) of the Unicode
    subtable: format 12 preferred, else 4, as the parser chooses."""
    base, size = cmap
    count = u16(data, base + 2)
    for wanted in (12, 4):
        for i in range(count):
            record = base + 4 + 8 * i
            platform, encoding = u16(data, record), u16(data, record + 2)
            if not (platform == 0 or (platform == 3 and encoding in (1, 10))):
                continue
            offset = u32(data, record + 4)
            if offset > size or size - offset < 4:
                continue
            at, avail = base + offset, size - offset
            if u16(data, at) != wanted:
                continue
            if wanted == 12:
                groups = u32(data, at + 12) if avail >= 16 else None
                if groups is None or (avail - 16) // 12 < groups:
                    continue
                return at, 16 + 12 * groups, 12, groups
            if avail < 14:
                continue
            seg_x2 = u16(data, at + 6)
            if seg_x2 == 0 or seg_x2 & 1 or avail < 16 + 4 * seg_x2:
                continue
            return at, avail, 4, seg_x2 // 2
    raise SystemExit("face_tables.py: no Unicode subtable in format 12 or 4")


def glyph_of(data: bytes, sub: tuple[int, int, int, int], ch: int) -> int:
    at, size, fmt, count = sub
    if fmt == 12:
        for i in range(count):
            start, end, first = struct.unpack_from(">III", data, at + 16 + 12 * i)
            if end >= ch:
                return 0 if ch < start else first + (ch - start)
        return 0
    starts = 16 + 2 * count
    deltas, ranges = starts + 2 * count, starts + 4 * count
    for i in range(count):
        if u16(data, at + 14 + 2 * i) < ch:
            continue
        start = u16(data, at + starts + 2 * i)
        if ch < start:
            return 0
        delta, rng = u16(data, at + deltas + 2 * i), u16(data, at + ranges + 2 * i)
        if rng == 0:
            return (ch + delta) & 0xFFFF
        index = ranges + 2 * i + rng + 2 * (ch - start)
        if index + 2 > size:
            return 0
        glyph = u16(data, at + index)
        return 0 if glyph == 0 else (glyph + delta) & 0xFFFF
    return 0


def face_tables(data: bytes) -> list[str]:
    """The initialiser of one FaceTables, field by field."""
    t = tables_of(data)
    head, hhea, maxp, hmtx = (t[tag][0] for tag in ("head", "hhea", "maxp", "hmtx"))
    units_per_em = u16(data, head + 18)
    num_glyphs = max(u16(data, maxp + 4), 1)
    num_hmetrics = u16(data, hhea + 34)
    if units_per_em == 0 or num_hmetrics == 0 or t["hmtx"][1] // 4 < num_hmetrics:
        raise SystemExit("face_tables.py: invalid head or horizontal metrics")
    sub = unicode_subtable(data, t["cmap"])
    loca_long = u16(data, head + 50) != 0
    glyf, loca = t["glyf"], t["loca"]
    loca_count = min(loca[1] // (4 if loca_long else 2), num_glyphs + 1)
    advances = []
    for ch in range(LATIN1):
        glyph = glyph_of(data, sub, ch)
        glyph = glyph if glyph < num_glyphs else 0
        advances.append(u16(data, hmtx + 4 * min(glyph, num_hmetrics - 1)))
    box = ", ".join(str(s16(data, head + at)) for at in (36, 38, 40, 42))
    rows = [", ".join(str(a) for a in advances[i : i + 16]) for i in range(0, LATIN1, 16)]
    return [
        f"{units_per_em}, {s16(data, hhea + 4)}, {num_glyphs}, {num_hmetrics}, {hmtx},",
        f"{sub[0]}, {sub[1]}, {sub[2]}, {sub[3]},",
        f"{{{box}}},",
        f"{glyf[0]}, {glyf[1]}, {loca[0]}, {loca_count}, {'true' if loca_long else 'false'},",
        "{" + ",\n     ".join(rows) + "},",
    ]


def main(argv: list[str]) -> int:
    out = Path(argv[1])
    lines = [
        "// Generated by fonts/face_tables.py from the embedded font files: do not edit.",
        '#include "quorin/embedded_fonts.hpp"',
        "",
        "namespace quorin::embedded::tables {",
    ]
    lines += ["", f"extern const FaceTables all[{len(argv) - 2}] = {{"]
    for spec in argv[2:]:
        name, path = spec.split("=", 1)
        fields = face_tables(Path(path).read_bytes())
        body = ["        " + field.replace("\n", "\n    ") for field in fields]
        lines += [f"    {{  // {name}"] + body + ["    },"]
    lines += ["};", "", "}  // namespace quorin::embedded::tables", ""]
    out.write_text("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
