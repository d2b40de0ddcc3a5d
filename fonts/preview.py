#!/usr/bin/env python3
"""Draw a glyph sheet of every embedded face through FreeType.

    python fonts/preview.py OUT.png [FONT_DIR] [--small]

Without FONT_DIR the fonts are generated first into a temporary directory. Each face is drawn at
12 px per em (one screen pixel per game pixel) and at 24 px, glyph by glyph from FreeType's
unhinted coverage (as quorin draws them; Pillow only composes the sheet).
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


def main(argv: list[str]) -> int:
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
        generate.main([tmp, "--quiet"])
        sheet(Path(tmp), small).save(out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
