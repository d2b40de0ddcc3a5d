#!/usr/bin/env python3
"""Draw a glyph sheet of every embedded face through FreeType.

    python fonts/preview.py OUT.png [FONT_DIR] [--small]
    python fonts/preview.py --script NAME OUT.png        (NAME: a glyphs/NAME.txt file, or
                                                          "elements": the generated box drawing,
                                                          blocks and shapes)
    python fonts/preview.py --scripts DIR                 (DIR/NAME.png for every one of them)
    python fonts/preview.py --range 0400-04FF OUT.png    (every modern character in the range)
    ... --zoom 2                                          (the sheet scaled up, pixel for pixel)

Without FONT_DIR the fonts are generated first into a temporary directory. Each face is drawn at
12 px per em (one screen pixel per game pixel) and at 24 px, glyph by glyph from FreeType's
unhinted coverage (as quorin draws them; Pillow only composes the sheet).

--script and --range draw one sheet of just those characters, in the four modern faces at 24 and
12 px, from fonts built on the spot from the current sources with only those glyphs (no sharing
step, a few seconds).
"""

from __future__ import annotations

import sys
import tempfile
from pathlib import Path

from PIL import Image, ImageDraw, ImageFont

sys.path.insert(0, str(Path(__file__).resolve().parent))
from pixelfont.raster import rasterize  # noqa: E402

HERE = Path(__file__).resolve().parent

ASCII = "".join(chr(c) for c in range(0x21, 0x7F))
LATIN = "".join(chr(c) for c in range(0xA1, 0x180) if c != 0xAD)
SAMPLE = "Quorin draws the game's text: The quick brown fox jumps over the lazy dog. 0123456789"
CJK_LEGACY = "日本語のテキスト 한국어 中文字符 ÀÉÎÕÜ àéîõü ĄČĘŁŃŚŹŻ"
CJK = "Ελληνικά Кириллица 日本語のテキスト 한국어 中文字符 ★♥☀⚡ \U0001F525\U0001F30A \U00010330\U00010331"
SCRIPTS = "Tiếng Việt Ơn ƯỚC Ǆ ƀ Ɛ Ʒ Ǯ Ω ψ ΐ ὥ Ж щ Ѣ Ա ա ა ש ʃ ɲ ← ∑ ① ─┼═╬ ░▒▓█ ■▲●"
ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz 0123456789 !,-.?"

GAME_FACES = ("regular", "bold", "italic", "bold-italic")


def _lines(text: str, per_line: int) -> list[str]:
    return [text[i : i + per_line] for i in range(0, len(text), per_line)]


def sheet(font_dir: Path, small: bool = False) -> Image.Image:
    """Every face at 12 and 24 px; `small` keeps one line of each game face at 24 px."""
    rows: list[tuple[str, Path, int, str]] = []
    for size in (12, 24):
        per = 96 if size == 12 else 48
        for variant in ("modern", "legacy"):
            for face in GAME_FACES:
                path = font_dir / f"{variant}-{face}.ttf"
                label = f"{variant} {face} {size}px"
                texts = _lines(ASCII, per) + _lines(LATIN, per) + [SAMPLE[: per + 8], CJK, CJK_LEGACY]
                if variant == "modern":
                    texts.append(SCRIPTS)
                if small:
                    sample = CJK_LEGACY if variant == "legacy" else CJK
                    texts = [SAMPLE[:29] + " 0123456789", sample] if size == 24 else [SAMPLE[:96], LATIN[:96]]
                    if face != "regular" and size == 12:
                        continue
                for i, text in enumerate(texts):
                    rows.append((label if i == 0 else "", path, size, text))
        for name in ("enchanting", "illager"):
            for i, text in enumerate(_lines(ALPHABET, per)):
                rows.append((f"{name} {size}px" if i == 0 else "", font_dir / f"{name}.ttf", size, text))
    label_font = ImageFont.load_default()
    width = 170 + 1100
    height = sum(int(size * 1.5) + 2 for _, _, size, _ in rows) + 20
    image = Image.new("L", (width, height), 0)
    draw = ImageDraw.Draw(image)
    glyphs: dict[tuple[Path, int], dict] = {}
    for _, path, size, text in rows:
        glyphs.setdefault((path, size), set()).update(ord(ch) for ch in text)
    for key, wanted in glyphs.items():
        glyphs[key] = rasterize(key[0], key[1], sorted(wanted))
    y = 10
    for label, path, size, text in rows:
        if label:
            draw.text((8, y), label, font=label_font, fill=150)
        baseline = y + round(size * 1.0)  # the fonts' ascent ratio
        pen = 170.0
        for ch in text:
            g = glyphs[(path, size)][ord(ch)]
            if g.width and g.rows:
                tile = Image.frombytes("L", (g.width, g.rows), g.coverage)
                at = (int(pen) + g.left, baseline - g.top)
                image.paste(255, at, tile)
            pen += g.advance
        y += int(size * 1.5) + 2
    return image


def _mini_faces(codepoints: list[int], directory: Path, own: str) -> None:
    """The four modern faces with only `codepoints` (and the ASCII letters), built as generate.py
    builds them but without sharing contours."""
    from pixelfont import outline
    from pixelfont.repertoire import plan_faces
    from pixelfont.ttf import build_face

    faces, shapes = plan_faces(HERE, modern_only=True, only=set(codepoints) | set(map(ord, " " + ASCII)), lenient=own)
    for face in faces:
        bold, italic = face.info.bold, face.info.italic
        glyphs = []
        for name, shape, advance in face.glyphs:
            bitmap = shapes[shape]
            contours = outline.trace(bitmap.bold() if bold else bitmap)
            glyphs.append((name, outline.encode(outline.to_units(contours, bitmap.scale, italic)), advance))
        build_face(face.info, glyphs, face.cmap).save(str(directory / face.filename))


def script_sheet(codepoints: list[int], title: str, own: str = "") -> Image.Image:
    """Every character of `codepoints` in the four modern faces: at 24 px in a grid of 16 a row,
    each row labelled with its first code point, then at 12 px as running text, with a line of
    ASCII above each to compare."""
    label_font = ImageFont.load_default()
    with tempfile.TemporaryDirectory() as tmp:
        _mini_faces(codepoints, Path(tmp), own)
        drawn = {
            (face, size): rasterize(Path(tmp) / f"modern-{face}.ttf", size, sorted(set(codepoints) | set(map(ord, " " + ASCII))))
            for face in GAME_FACES
            for size in (12, 24)
        }
    mapped = [cp for cp in codepoints if cp in drawn[("regular", 24)]]
    per_row, cell = 16, 48
    grid_rows = (len(mapped) + per_row - 1) // per_row
    reference = "Hamburg Quiz 0123 xyz"
    height = 30 + len(GAME_FACES) * (40 + grid_rows * 44 + 20 + 18 * ((len(mapped) + 63) // 64) + 30)
    image = Image.new("L", (110 + per_row * cell, height), 0)
    draw = ImageDraw.Draw(image)
    draw.text((8, 8), title, font=label_font, fill=200)

    def put(g, x: float, baseline: int) -> None:
        if g.width and g.rows:
            tile = Image.frombytes("L", (g.width, g.rows), g.coverage)
            image.paste(255, (int(x) + g.left, baseline - g.top), tile)

    y = 30
    for face in GAME_FACES:
        big, small = drawn[(face, 24)], drawn[(face, 12)]
        draw.text((8, y), f"{face} 24px", font=label_font, fill=150)
        pen = 110.0
        for ch in reference:
            put(big[ord(ch)], pen, y + 24)
            pen += big[ord(ch)].advance
        y += 40
        for r in range(grid_rows):
            row = mapped[r * per_row : (r + 1) * per_row]
            draw.text((8, y + 14), f"U+{row[0]:04X}", font=label_font, fill=110)
            for i, cp in enumerate(row):
                x = 110 + i * cell
                g = big[cp]
                # The advance as a faint bar under the glyph, so that the gap can be judged.
                draw.line([(x, y + 33), (x + max(0, round(g.advance)) - 1, y + 33)], fill=70)
                put(g, x, y + 26)
            y += 44
        draw.text((8, y), f"{face} 12px", font=label_font, fill=150)
        y += 20
        for start in range(0, len(mapped), 64):
            pen = 110.0
            for cp in mapped[start : start + 64]:
                put(small[cp], pen, y + 12)
                pen += small[cp].advance + 1  # one screen pixel more, so that each is seen apart
            y += 18
        y += 30
    return image


def _script_codepoints(argv: list[str]) -> tuple[list[int], str, str]:
    """The code points, the title and the design file whose faults stop the sheet."""
    from pixelfont.sources import read_designs

    if argv[1] == "--script" and argv[2] == "elements":
        import json

        from pixelfont import elements

        table = json.loads((HERE / "data" / "game-advances-modern.json").read_text(encoding="utf-8"))
        cps = sorted(elements.generate({ord(ch): round(w * 100) for ch, w in table.items()}))
        return cps, f"pixelfont/elements.py: {len(cps)} generated characters", ""
    if argv[1] == "--script":
        path = HERE / "glyphs" / f"{argv[2]}.txt"
        cps = [d.codepoint for d in read_designs(path) if d.codepoint is not None]
        return cps, f"glyphs/{argv[2]}.txt: {len(cps)} characters", path.name
    start, _, end = argv[2].partition("-")
    first, last = int(start, 16), int(end or start, 16)
    return list(range(first, last + 1)), f"U+{first:04X}-U+{last:04X}", ""


def main(argv: list[str]) -> int:
    zoom = 1
    if "--zoom" in argv:
        at = argv.index("--zoom")
        zoom = int(argv[at + 1])
        argv = argv[:at] + argv[at + 2 :]
    if len(argv) == 3 and argv[1] == "--scripts":
        from pixelfont.designs import design_files

        out_dir = Path(argv[2])
        out_dir.mkdir(parents=True, exist_ok=True)
        for name in [p.stem for p in design_files(HERE)] + ["elements"]:
            if main([argv[0], "--script", name, str(out_dir / f"{name}.png")]):
                return 1
        return 0
    if len(argv) == 4 and argv[1] in ("--script", "--range"):
        cps, title, own = _script_codepoints(argv)
        try:
            image = script_sheet(cps, title, own)
        except ValueError as e:
            print(e, file=sys.stderr)
            return 1
        if zoom > 1:
            image = image.resize((image.width * zoom, image.height * zoom), Image.NEAREST)
        image.save(argv[3])
        return 0
    small = "--small" in argv
    argv = [a for a in argv if a != "--small"]
    if len(argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    out = Path(argv[1])
    if len(argv) > 2:
        sheet(Path(argv[2]), small).save(out)
        return 0
    sys.path.insert(0, str(HERE))
    import generate

    with tempfile.TemporaryDirectory() as tmp:
        if generate.main([tmp, "--quiet"]):
            return 1
        sheet(Path(tmp), small).save(out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
