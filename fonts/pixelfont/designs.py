"""The modern game font's own designs: every glyphs/*.txt other than ascii, legacy and the alphabets.

Each file holds blocks of four kinds (fonts/README.md describes them):

    mark:NAME place=above|below|right        a diacritic grid; names are global across files
    U+XXXX c [advance=N] + grid              a character drawn whole
    U+XXXX c same=BASE                       the same shape as another character
    U+XXXX c compose=BASE+MARK [x=C y=R]     a base character with a mark

A base is written as the character itself (or as U+XXXX) and may be any ASCII design or any
design of these files, composed or aliased ones included; they are resolved in dependency order.
Every character advances as the game's table says (a given advance must agree), or, outside the
table, as given or by its ink plus one pixel. Errors name the file and line.
"""

from __future__ import annotations

from dataclasses import dataclass
from pathlib import Path

from .compose import from_pixels, pixels, place
from .sources import GAME_PIXEL, Bitmap, Design, read_designs

# Files that are not modern-variant designs: ASCII is read on its own, the rest are other faces.
OTHER_FILES = ("ascii.txt", "legacy.txt", "enchanting.txt", "illager.txt")

HAND, COMPOSED, ALIASED, GENERATED = "hand-drawn", "composed", "aliased", "generated"


class DesignError(ValueError):
    pass


@dataclass
class Glyph:
    bitmap: Bitmap
    advance: int  # font units
    kind: str  # HAND, COMPOSED, ALIASED or GENERATED
    where: str  # file:line


def design_files(root: Path) -> list[Path]:
    """The modern design files, latin.txt first, the others by name."""
    files = sorted(p for p in (root / "glyphs").glob("*.txt") if p.name not in OTHER_FILES)
    return sorted(files, key=lambda p: p.name != "latin.txt")


def ink_fault(bitmap: Bitmap, advance: int) -> str | None:
    """Why a glyph breaks the ink rule, or None: ink from column 0 (the pen) to advance - 2, and
    no ink at all for a zero advance. A glyph without ink (a space) may have any advance."""
    if bitmap.empty:
        return None
    pixels = advance // GAME_PIXEL
    if pixels == 0:
        return "has ink but a zero advance"
    mask = 0
    for row in bitmap.rows:
        mask |= row
    left = (mask & -mask).bit_length() - 1
    if left != 0 or bitmap.ink_width != pixels - 1:
        return (
            f"ink runs from column {left} to {bitmap.ink_width - 1}; with advance {pixels} it must "
            f"run from 0 to {pixels - 2}"
        )
    return None


def _base_key(text: str) -> str:
    """A base written as the character itself or as U+XXXX, as a one-character string."""
    if text.startswith("U+") and len(text) > 3:
        return chr(int(text[2:], 16))
    if len(text) != 1:
        raise KeyError(text)
    return text


def load_designs(
    root: Path,
    ascii_designs: dict[str, Design],
    table: dict[int, int],
    generated: dict[int, Bitmap] | None = None,
    files: list[Path] | None = None,
    errors: list[str] | None = None,
) -> dict[int, Glyph]:
    """Code point -> Glyph for every modern design (and the `generated` shapes, which advance as
    the table says). `files` defaults to design_files(root). The first fault raises DesignError,
    unless an `errors` list is given: then every fault is appended to it and its glyph left out."""

    def fault(e: DesignError) -> None:
        if errors is None:
            raise e
        errors.append(str(e))

    bases: dict[str, Glyph] = {}
    for d in ascii_designs.values():
        if d.codepoint is not None:
            bases[chr(d.codepoint)] = Glyph(d.bitmap, d.advance * GAME_PIXEL, HAND, f"ascii.txt:{d.line}")
    marks: dict[str, tuple[Bitmap, str, str]] = {}
    pending: dict[int, tuple[Design, str]] = {}  # same= and compose= blocks, by code point
    out: dict[int, Glyph] = {}
    seen: dict[int, str] = {ord(k): g.where for k, g in bases.items()}

    def advance_of(cp: int, bitmap: Bitmap, given: int | None, where: str) -> int:
        if given is not None and cp in table and table[cp] != given * GAME_PIXEL:
            raise DesignError(f"{where}: U+{cp:04X} advance {given}, but the game's is {table[cp] // GAME_PIXEL}")
        if cp in table:
            return table[cp]
        return given * GAME_PIXEL if given is not None else (bitmap.ink_width + 1) * GAME_PIXEL

    def read_block(d: Design, where: str) -> None:
        if d.key.startswith("mark:"):
            name = d.key[5:]
            if name in marks:
                raise DesignError(f"{where}: mark {name!r} already defined at {marks[name][2]}")
            marks[name] = (d.bitmap, d.options.get("place", "above"), where)
            return
        cp = d.codepoint
        if cp is None:
            raise DesignError(f"{where}: {d.key!r} is neither U+XXXX nor mark:NAME")
        if cp in seen:
            raise DesignError(f"{where}: U+{cp:04X} is already designed at {seen[cp]}")
        seen[cp] = where
        if "same" in d.options or "compose" in d.options:
            if d.bitmap.rows:
                raise DesignError(f"{where}: U+{cp:04X} has a grid and a rule")
            pending[cp] = (d, where)
        else:
            glyph = Glyph(d.bitmap, advance_of(cp, d.bitmap, d.advance, where), HAND, where)
            out[cp] = bases[chr(cp)] = glyph

    for path in files if files is not None else design_files(root):
        try:
            blocks = read_designs(path)
        except ValueError as e:
            fault(DesignError(str(e)))
            continue
        for d in blocks:
            try:
                read_block(d, f"{path.name}:{d.line}")
            except DesignError as e:
                fault(e)
    for cp, bitmap in (generated or {}).items():
        try:
            if cp in seen:
                raise DesignError(f"U+{cp:04X} is generated but also designed at {seen[cp]}")
            if cp not in table:
                raise DesignError(f"U+{cp:04X} is generated but has no game advance")
        except DesignError as e:
            fault(e)
            continue
        out[cp] = bases[chr(cp)] = Glyph(bitmap, table[cp], GENERATED, "pixelfont/elements.py")

    failed: set[int] = set()
    resolving: list[int] = []

    def resolve(cp: int) -> Glyph:
        ch = chr(cp)
        if ch in bases:
            return bases[ch]
        d, where = pending[cp]
        if cp in resolving:
            chain = " -> ".join(f"U+{c:04X}" for c in resolving[resolving.index(cp) :] + [cp])
            raise DesignError(f"{where}: U+{cp:04X} depends on itself: {chain}")
        resolving.append(cp)

        def base_of(text: str) -> Glyph:
            try:
                key = _base_key(text)
            except (KeyError, ValueError):
                raise DesignError(f"{where}: U+{cp:04X}: base {text!r} is not one character") from None
            if ord(key) in failed:
                raise DesignError(f"{where}: U+{cp:04X}: base {text!r} has a fault of its own")
            if key not in bases and ord(key) not in pending:
                raise DesignError(f"{where}: U+{cp:04X}: base {text!r} has no design")
            return resolve(ord(key))

        if "same" in d.options:
            base = base_of(d.options["same"])
            advance = advance_of(cp, base.bitmap, d.advance, where)
            if advance != base.advance:
                raise DesignError(
                    f"{where}: U+{cp:04X} same={d.options['same']} advances {advance // GAME_PIXEL}, "
                    f"its base {base.advance // GAME_PIXEL}: draw it whole instead"
                )
            glyph = Glyph(base.bitmap, advance, ALIASED, where)
        else:
            base_text, plus, mark_name = d.options["compose"].rpartition("+")
            if not plus or not base_text:
                raise DesignError(f"{where}: U+{cp:04X}: compose= needs BASE+MARK")
            base = base_of(base_text)
            if mark_name not in marks:
                raise DesignError(f"{where}: U+{cp:04X}: unknown mark {mark_name!r}")
            mark, placement, _ = marks[mark_name]
            try:
                x, y = place(base.bitmap, mark, placement, {**d.options, "name": mark_name})
            except ValueError as e:
                raise DesignError(f"{where}: U+{cp:04X}: {e}") from None
            bitmap = from_pixels(pixels(base.bitmap) | pixels(mark, x, y - mark.bottom))
            glyph = Glyph(bitmap, advance_of(cp, bitmap, d.advance, where), COMPOSED, where)
        resolving.pop()
        out[cp] = bases[ch] = glyph
        return glyph

    for cp in sorted(pending):
        if cp in failed:
            continue
        try:
            resolve(cp)
        except DesignError as e:
            failed.update(resolving)
            resolving.clear()
            fault(e)
    return out


def check_ink(glyphs: dict[int, Glyph], exempt=lambda cp: False) -> list[str]:
    """Messages for the glyphs that break the ink rule (see ink_fault)."""
    messages = []
    for cp in sorted(glyphs):
        g = glyphs[cp]
        fault = None if exempt(cp) else ink_fault(g.bitmap, g.advance)
        if fault:
            messages.append(f"{g.where}: U+{cp:04X} {chr(cp)} ({g.kind}) {fault}")
    return messages
