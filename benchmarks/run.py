"""Times quorin against the tool a user would otherwise reach for, side by side.

    python benchmarks/run.py [--repeat N] [--only SUBSTRING] [--font-dir DIR]

Each row is a function in ROWS that returns a Row (or raises Skip). Both sides of a
row run in this process on the same input; a time is the best of several repeats of
timeit, divided by the number of calls per repeat.
"""

from __future__ import annotations

import argparse
import json
import os
import re
import subprocess
import sys
import timeit
from dataclasses import dataclass
from pathlib import Path
from typing import Callable

import quorin
from quorin import Quorin

try:
    from mcstatus.motd import Motd
except ImportError:  # the peer is optional: its rows are skipped
    Motd = None

try:
    from PIL import Image, ImageDraw, ImageFont
except ImportError:  # the peer of the font and rendering rows, a test extra
    Image = ImageDraw = ImageFont = None

REPO = Path(__file__).resolve().parents[1]


class Skip(Exception):
    """A row that cannot run here: its peer is not installed or its feature not built."""


@dataclass
class Row:
    name: str
    ours: float | None  # seconds per call, None for a row that measures no time
    peer: float | None  # seconds per call, None when the row has no peer
    extra: str = ""  # e.g. throughput


REPEAT = 5


def best(call: Callable[[], object]) -> float:
    """Seconds per call: the best of REPEAT repeats, each long enough to time (about 0.2 s)."""
    timer = timeit.Timer(call)
    number, _ = timer.autorange()
    return min(timer.repeat(repeat=REPEAT, number=number)) / number


def mb_per_s(text: str, seconds: float) -> str:
    return f"{len(text.encode('utf-8')) / seconds / 1e6:,.0f} MB/s"


def need_mcstatus():
    if Motd is None:
        raise Skip("mcstatus is not installed")


def need(feature: str):
    if not hasattr(quorin, feature):
        raise Skip(f"quorin.{feature} is not built")


FONT_DIR: Path | None = None  # --font-dir
FONT_HINT = "pass --font-dir, or write the fonts with `python fonts/generate.py DIR`"


def font_dirs() -> list[Path]:
    """Where the generator's .ttf files are: --font-dir, else build/bench-fonts/KEY, written
    there by fonts/generate.py on first use. KEY is a hash of the generator's sources (the
    files fonts/CMakeLists.txt builds the embedded fonts from), so the faces match those of a
    module built from this checkout, and a change to the sources writes them again."""
    if FONT_DIR is not None:
        return [FONT_DIR]
    import hashlib

    fonts = REPO / "fonts"
    sources = [fonts / "generate.py"]
    for pattern in ("pixelfont/*.py", "glyphs/*.txt", "unifont/*.hex", "data/*.json"):
        sources += sorted(fonts.glob(pattern))
    digest = hashlib.sha256()
    for source in sources:
        digest.update(source.relative_to(fonts).as_posix().encode() + b"\0" + source.read_bytes())
    directory = REPO / "build" / "bench-fonts" / digest.hexdigest()[:16]
    if not (directory / "modern-regular.ttf").is_file() and not getattr(font_dirs, "failed", False):
        print(f"writing the fonts for the Pillow rows into {directory.relative_to(REPO)} "
              "(once, about a minute)...", file=sys.stderr, flush=True)
        scratch = directory.with_name(directory.name + ".partial")
        done = subprocess.run([sys.executable, str(fonts / "generate.py"), str(scratch), "--quiet"])
        if done.returncode != 0:
            font_dirs.failed = True  # once is enough: the rows that need the fonts are skipped
            print(f"fonts/generate.py exited {done.returncode} (it needs fontTools: "
                  "pip install fonttools)", file=sys.stderr)
        else:
            scratch.rename(directory)
    return [directory]


def font_file(name: str) -> str:
    for directory in font_dirs():
        if (directory / name).is_file():
            return str(directory / name)
    where = ", ".join(str(d) for d in font_dirs()) or "nowhere"
    raise Skip(f"{name} not found (looked in {where}); {FONT_HINT}")


def need_pillow():
    if ImageFont is None:
        raise Skip("Pillow is not installed (pip install pillow, or the test extra)")


def pillow_font(face: str, size: float):
    need_pillow()
    return ImageFont.truetype(font_file(f"modern-{face}.ttf"), size)


# ---------------------------------------------------------------------------
# Inputs

# A typical coloured server message, 60 characters.
SHORT = "§6§lSkyWars §r§7| §aSolo §7& §bDuos §8» §e§nplay.example.net"
assert len(SHORT) == 60, len(SHORT)

# About 1 MB of UTF-8: the message repeated, with a line feed between copies.
LONG = "\n".join([SHORT] * (1_000_000 // (len(SHORT.encode()) + 1)))

# A nested chat component of about 1 KB: arrays, "extra" children that inherit color
# and flags, overrides with false, hex colors and "§" codes inside texts.
COMPONENT = {
    "text": "",
    "color": "gray",
    "extra": [
        {"text": "[", "color": "dark_gray"},
        {"text": "Guild", "color": "dark_green", "bold": True},
        {"text": "] ", "color": "dark_gray"},
        {"text": "§6Steve§r: ", "extra": [{"text": "MVP", "color": "aqua", "bold": True}, {"text": "+ ", "color": "red"}]},
        {
            "text": "Anyone up for ",
            "italic": True,
            "extra": [
                {"text": "dungeons", "color": "#ff8800", "underlined": True, "italic": False},
                " at ",
                {"text": "§e8pm§r tonight", "bold": True},
                {"text": "? Bring ", "extra": [{"text": "potions", "color": "light_purple"}, ", "]},
                {"text": "food", "color": "#55ff55", "strikethrough": True},
                " and ",
                {"text": "§karrows§r", "color": "white", "obfuscated": False},
            ],
        },
        {"translate": "chat.type.text", "with": ["x"], "color": "yellow"},
        {"text": " — click ", "extra": [{"text": "§a[JOIN]", "bold": True}, {"text": " or ", "color": "gray"}]},
        {"text": "§c[DECLINE]", "italic": True},
        {"text": " (expires in ", "color": "dark_gray", "extra": [{"text": "5m", "color": "gold"}, ")"]},
    ],
}
COMPONENT_TEXT = json.dumps(COMPONENT, ensure_ascii=False)
assert 900 <= len(COMPONENT_TEXT.encode()) <= 1300, len(COMPONENT_TEXT.encode())


# A 40-character plain line for measuring.
LINE = "Sphinx of black quartz, judge my vow now"
assert len(LINE) == 40

# The short message on two lines, for rendering at 16 px with shadows.
TWO_LINES = SHORT.replace(" §8»", "\n§8»")
assert TWO_LINES.count("\n") == 1 and len(TWO_LINES) == 60

# A paragraph of about 1000 characters of words, wrapped into 800 px at 16 px.
WORDS = ("Creepers hiss before they explode, so listen for them and keep a shield ready while "
         "you mine diamonds deep underground near lava lakes and abandoned mineshafts. ")
PARAGRAPH = (WORDS * (1000 // len(WORDS) + 1))[:1000].rstrip()
assert 990 <= len(PARAGRAPH) <= 1000

# 20 characters for render_family.
FAMILY_TEXT = "Enchanted Book: Lure"
assert len(FAMILY_TEXT) == 20


# ---------------------------------------------------------------------------
# Rows. Add a function here and list it in ROWS.


def strip_codes_short():
    ours = best(lambda: quorin.strip_codes(SHORT))
    peer = best(lambda: re.sub("§.?", "", SHORT))
    return Row("strip_codes, 60 chars, vs re.sub", ours, peer)


def strip_codes_long():
    ours = best(lambda: quorin.strip_codes(LONG))
    peer = best(lambda: re.sub("§.?", "", LONG))
    return Row("strip_codes, 1 MB, vs re.sub", ours, peer, mb_per_s(LONG, ours))


def count_short():
    ours = best(lambda: quorin.count_visible_chars(SHORT))
    peer = best(lambda: len(re.sub("§.?", "", SHORT)))
    return Row("count_visible_chars, 60 chars, vs len(re.sub)", ours, peer)


def count_long():
    ours = best(lambda: quorin.count_visible_chars(LONG))
    peer = best(lambda: len(re.sub("§.?", "", LONG)))
    return Row("count_visible_chars, 1 MB, vs len(re.sub)", ours, peer, mb_per_s(LONG, ours))


def parse_vs_mcstatus():
    need_mcstatus()
    ours = best(lambda: Quorin.parse(SHORT))
    peer = best(lambda: Motd.parse(SHORT))
    return Row("Quorin.parse, 60 chars, vs Motd.parse", ours, peer)


def parse_long():
    ours = best(lambda: Quorin.parse(LONG))
    return Row("Quorin.parse, 1 MB", ours, None, mb_per_s(LONG, ours))


def parse_json_vs_json_loads():
    ours = best(lambda: Quorin.parse_json(COMPONENT_TEXT))
    peer = best(lambda: json.loads(COMPONENT_TEXT))
    return Row("Quorin.parse_json, 1 KB, vs json.loads alone", ours, peer, mb_per_s(COMPONENT_TEXT, ours))


def parse_json_vs_mcstatus():
    need_mcstatus()
    ours = best(lambda: Quorin.parse_json(COMPONENT_TEXT))
    peer = best(lambda: Motd.parse(COMPONENT))
    return Row("Quorin.parse_json, 1 KB, vs Motd.parse(dict)", ours, peer)


def to_json_vs_json_dumps():
    q = Quorin.parse_json(COMPONENT_TEXT)
    written = q.to_json()
    dicts = json.loads(written)  # the same spans as plain dicts, in the writer's form
    assert json.dumps(dicts, ensure_ascii=False, separators=(",", ":")) == written
    ours = best(q.to_json)
    peer = best(lambda: json.dumps(dicts, ensure_ascii=False, separators=(",", ":")))
    return Row(f"to_json, {len(q.spans())} spans, vs json.dumps", ours, peer, mb_per_s(written, ours))


def to_legacy_vs_mcstatus():
    need_mcstatus()
    q, motd = Quorin.parse(SHORT), Motd.parse(SHORT)
    ours = best(q.to_legacy)
    peer = best(motd.to_minecraft)
    return Row("to_legacy, 60 chars, vs Motd.to_minecraft", ours, peer)


def plain_text_vs_mcstatus():
    need_mcstatus()
    q, motd = Quorin.parse(SHORT), Motd.parse(SHORT)
    ours = best(q.plain_text)
    peer = best(motd.to_plain)
    return Row("plain_text, 60 chars, vs Motd.to_plain", ours, peer)


def measure():
    need("FontSystem")
    fonts = quorin.FontSystem.modern()
    fonts.measure(SHORT, 16.0)  # parse the face before timing
    ours = best(lambda: fonts.measure(SHORT, 16.0))
    return Row("FontSystem.measure, 60 chars", ours, None)


def render_short():
    need("render")
    fonts = quorin.FontSystem.modern()
    q = Quorin.parse(SHORT)
    options = quorin.LayoutOptions(16.0).with_shadow(True)
    quorin.render(fonts, q, 640, 24, options)
    ours = best(lambda: quorin.render(fonts, q, 640, 24, options))
    return Row("render, 60 chars at 16 px, 640x24", ours, None)


def measure_vs_pillow():
    need("FontSystem")
    fonts = quorin.FontSystem.modern()
    fonts.measure(LINE, 16.0)
    font = pillow_font("regular", 16)
    font.getlength(LINE)
    ours = best(lambda: fonts.measure(LINE, 16.0))
    peer = best(lambda: font.getlength(LINE))
    return Row("FontSystem.measure, 40 chars, vs getlength", ours, peer)


def first_use():
    need("FontSystem")
    # Each call makes a FontSystem, parses its regular face, measures, and drops it.
    first = best(lambda: quorin.FontSystem.modern().measure(LINE, 16.0))
    fonts = quorin.FontSystem.modern()
    fonts.measure(LINE, 16.0)
    warm = best(lambda: fonts.measure(LINE, 16.0))
    return Row("FontSystem first use vs 20 warm measures", first, 20 * warm, f"one warm measure {duration(warm)}")


RSS_PROBE = """
import os, sys
import quorin

def rss():  # resident bytes, and of them those backed by files (the embedded fonts)
    with open("/proc/self/statm") as f:
        resident, shared = (int(n) * os.sysconf("SC_PAGE_SIZE") for n in f.read().split()[1:3])
    return resident, shared

text = quorin.Quorin.parse("Aa §lBb §oCc §rDd §oEe")  # regular, bold, bold italic, italic
options = quorin.LayoutOptions(16.0)
before = rss()
first = getattr(quorin.FontSystem, sys.argv[1])()
quorin.render(first, text, 1, 1, options)
after_first = rss()
second = getattr(quorin.FontSystem, sys.argv[1])()
quorin.render(second, text, 1, 1, options)
after_second = rss()
print(after_first[0] - before[0], after_first[1] - before[1], after_second[0] - after_first[0])
"""


def rss_four_faces():
    need("FontSystem")
    added = {}
    for variant in ("modern", "legacy"):
        run = subprocess.run(
            [sys.executable, "-c", RSS_PROBE, variant],
            env={**os.environ, "PYTHONPATH": os.pathsep.join(sys.path)},
            capture_output=True,
            text=True,
            check=True,
        )
        added[variant] = [int(n) / 2**20 for n in run.stdout.split()]
    extra = "; ".join(
        f"{variant} +{total:.2f} MB ({file:.2f} MB of it font data pages), another +{again:.2f} MB"
        for variant, (total, file, again) in added.items()
    )
    return Row("RSS of a FontSystem with its four faces", None, None, extra)


def pillow_lines(text: str) -> list[list[tuple[str, tuple, tuple, bool]]]:
    """The spans of a legacy text as lines of (text, rgba, shadow rgba, bold) for Pillow."""
    lines: list[list[tuple[str, tuple, tuple, bool]]] = [[]]
    for span in Quorin.parse(text).spans():
        rgb = span.color.rgb if span.color is not None else (255, 255, 255)
        shadow = tuple(c // 4 for c in rgb)
        for i, part in enumerate(span.text.split("\n")):
            if i:
                lines.append([])
            if part:
                lines[-1].append((part, rgb + (255,), shadow + (255,), span.style.bold))
    return lines


def pillow_draw_spans(lines, faces, width: int, height: int, size: float):
    """What a Pillow user writes for the same picture: shadows in a first pass, then the
    text, each span in its color and face, pens advanced by getlength."""
    image = Image.new("RGBA", (width, height))
    draw = ImageDraw.Draw(image)
    offset = size / 12
    for shift, is_shadow in ((offset, True), (0.0, False)):
        baseline = 0.75 * size + shift
        for line in lines:
            x = shift
            for text, rgba, shadow, bold in line:
                face = faces[bold]
                draw.text((x, baseline), text, fill=shadow if is_shadow else rgba, font=face, anchor="ls")
                x += face.getlength(text)
            baseline += size - 1
    return image


def render_message_vs_pillow():
    need("render")
    faces = {False: pillow_font("regular", 16), True: pillow_font("bold", 16)}
    lines = pillow_lines(TWO_LINES)
    fonts = quorin.FontSystem.modern()
    q = Quorin.parse(TWO_LINES)
    options = quorin.LayoutOptions(16.0).with_shadow(True)
    quorin.render(fonts, q, 400, 40, options)
    ours = best(lambda: quorin.render(fonts, q, 400, 40, options))
    peer = best(lambda: pillow_draw_spans(lines, faces, 400, 40, 16.0))
    return Row("render, 2-line message, shadows, 400x40", ours, peer)


def pillow_paragraph(face, text: str, width: int, height: int, size: float, max_width: float):
    """Greedy word wrap by getlength, then one draw.text per line."""
    image = Image.new("RGBA", (width, height))
    draw = ImageDraw.Draw(image)
    lines, line = [], ""
    for word in text.split(" "):
        candidate = word if not line else f"{line} {word}"
        if line and face.getlength(candidate) > max_width:
            lines.append(line)
            line = word
        else:
            line = candidate
    lines.append(line)
    baseline = 0.75 * size
    for line in lines:
        draw.text((0, baseline), line, fill=(255, 255, 255, 255), font=face, anchor="ls")
        baseline += size - 1
    return image


def render_paragraph_vs_pillow():
    need("render")
    face = pillow_font("regular", 16)
    fonts = quorin.FontSystem.modern()
    q = Quorin.parse(PARAGRAPH)
    options = quorin.LayoutOptions(16.0).with_max_width(800.0)
    quorin.render(fonts, q, 800, 600, options)
    ours = best(lambda: quorin.render(fonts, q, 800, 600, options))
    peer = best(lambda: pillow_paragraph(face, PARAGRAPH, 800, 600, 16.0, 800.0))
    glyphs = sum(1 for ch in PARAGRAPH if ch != " ")
    return Row("render, 1000-char paragraph, wrapped, 800x600", ours, peer, f"{glyphs / ours / 1e6:.2f} M glyphs/s")


def render_family_vs_pillow():
    need("render_family")
    face = pillow_font("regular", 16)
    fonts = quorin.FontSystem.modern()
    family = quorin.FontFamily.Minecraft

    def pillow():
        image = Image.new("RGBA", (200, 20))
        ImageDraw.Draw(image).text((0, 12.0), FAMILY_TEXT, fill=(255, 255, 255, 255), font=face, anchor="ls")
        return image

    quorin.render_family(fonts, FAMILY_TEXT, 200, 20, 16.0, family)
    ours = best(lambda: quorin.render_family(fonts, FAMILY_TEXT, 200, 20, 16.0, family))
    peer = best(pillow)
    return Row("render_family, 20 chars, 200x20, vs draw.text", ours, peer)


def data_vs_bytearray_copy():
    need("render")
    result = quorin.render(quorin.FontSystem.modern(), Quorin.parse(TWO_LINES), 400, 40, quorin.LayoutOptions(16.0))
    canvas = bytearray(400 * 40 * 4)
    ours = best(result.data)
    peer = best(lambda: bytes(canvas))
    return Row("RenderResult.data(), 64 KB, vs bytes(bytearray)", ours, peer)


ROWS = [
    strip_codes_short,
    strip_codes_long,
    count_short,
    count_long,
    parse_vs_mcstatus,
    parse_long,
    parse_json_vs_json_loads,
    parse_json_vs_mcstatus,
    to_json_vs_json_dumps,
    to_legacy_vs_mcstatus,
    plain_text_vs_mcstatus,
    measure,
    measure_vs_pillow,
    first_use,
    rss_four_faces,
    render_short,
    render_message_vs_pillow,
    render_paragraph_vs_pillow,
    render_family_vs_pillow,
    data_vs_bytearray_copy,
]


# ---------------------------------------------------------------------------


def duration(seconds: float | None) -> str:
    if seconds is None:
        return "—"
    for unit, scale in (("s", 1.0), ("ms", 1e-3), ("µs", 1e-6)):
        if seconds >= scale:
            return f"{seconds / scale:.2f} {unit}"
    return f"{seconds / 1e-9:.0f} ns"


def main(argv: list[str]) -> int:
    global REPEAT, FONT_DIR
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--repeat", type=int, default=REPEAT, help="repeats per timing (best is kept)")
    parser.add_argument("--only", default="", help="run only rows whose name contains this")
    parser.add_argument("--font-dir", type=Path, help="the generator's .ttf files, for the Pillow rows")
    args = parser.parse_args(argv)
    REPEAT = args.repeat
    FONT_DIR = args.font_dir

    print(f"quorin vs peers; Python {sys.version.split()[0]}; best of {REPEAT}")
    header = f"{'operation':<48} {'quorin':>10} {'peer':>10} {'peer/ours':>10}  extra"
    print(header)
    print("-" * len(header))
    for row_fn in ROWS:
        if args.only not in row_fn.__name__:
            continue
        try:
            row = row_fn()
        except Skip as why:
            print(f"{row_fn.__name__:<48} skipped: {why}")
            continue
        ratio = f"{row.peer / row.ours:.1f}x" if row.peer is not None and row.ours is not None else "—"
        print(f"{row.name:<48} {duration(row.ours):>10} {duration(row.peer):>10} {ratio:>10}  {row.extra}")
        sys.stdout.flush()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
