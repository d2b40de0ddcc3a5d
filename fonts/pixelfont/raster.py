"""FreeType rasterization of the generated fonts, for the preview and the checks.

Glyphs are loaded unhinted (FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP), as quorin's font system draws
them, by tools/ftdump.c, which is compiled on first use against the system's libfreetype
(pkg-config freetype2).
"""

from __future__ import annotations

import hashlib
import os
import subprocess
import tempfile
from dataclasses import dataclass
from pathlib import Path

SOURCE = Path(__file__).resolve().parent.parent / "tools" / "ftdump.c"


@dataclass
class Raster:
    codepoint: int
    glyph: int
    advance: float  # pixels
    left: int  # bitmap's left column from the pen, pixels
    top: int  # bitmap's top row above the baseline, pixels
    width: int
    rows: int
    coverage: bytes  # width x rows bytes, top row first


def _tool() -> Path:
    digest = hashlib.sha1(SOURCE.read_bytes()).hexdigest()[:12]
    exe = Path(tempfile.gettempdir()) / f"quorin-ftdump-{digest}"
    if not exe.exists():
        flags = subprocess.run(
            ["pkg-config", "--cflags", "--libs", "freetype2"], check=True, capture_output=True, text=True
        ).stdout.split()
        partial = exe.with_name(exe.name + f".{os.getpid()}")
        subprocess.run(["cc", "-O2", str(SOURCE), "-o", str(partial), *flags], check=True)
        partial.replace(exe)
    return exe


def rasterize(font: Path, ppem: int, codepoints) -> dict[int, Raster]:
    """Code point -> its unhinted FreeType bitmap at `ppem` pixels per em."""
    text = "".join(f"{cp}\n" for cp in codepoints)
    out = subprocess.run(
        [str(_tool()), str(font), str(ppem)], input=text, check=True, capture_output=True, text=True
    ).stdout
    result = {}
    for line in out.splitlines():
        fields = line.split()
        if fields[2] == "error":
            raise RuntimeError(f"{font}: FreeType cannot draw U+{int(fields[0]):04X}")
        cp, glyph, advance, left, top, width, rows = (int(f) for f in fields[:7])
        coverage = bytes.fromhex(fields[7]) if len(fields) > 7 else b""
        result[cp] = Raster(cp, glyph, advance / 64, left, top, width, rows, coverage)
    return result
