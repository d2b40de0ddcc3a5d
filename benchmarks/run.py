"""Times quorin against the tool a user would otherwise reach for, side by side.

    python benchmarks/run.py [--repeat N] [--only SUBSTRING]

Each row is a function in ROWS that returns a Row (or raises Skip). Both sides of a
row run in this process on the same input; a time is the best of several repeats of
timeit, divided by the number of calls per repeat.
"""

from __future__ import annotations

import argparse
import json
import re
import sys
import timeit
from dataclasses import dataclass
from typing import Callable

import quorin
from quorin import Quorin

try:
    from mcstatus.motd import Motd
except ImportError:  # the peer is optional: its rows are skipped
    Motd = None


class Skip(Exception):
    """A row that cannot run here: its peer is not installed or its feature not built."""


@dataclass
class Row:
    name: str
    ours: float  # seconds per call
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
    render_short,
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
    global REPEAT
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--repeat", type=int, default=REPEAT, help="repeats per timing (best is kept)")
    parser.add_argument("--only", default="", help="run only rows whose name contains this")
    args = parser.parse_args(argv)
    REPEAT = args.repeat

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
        ratio = f"{row.peer / row.ours:.1f}x" if row.peer is not None else "—"
        print(f"{row.name:<48} {duration(row.ours):>10} {duration(row.peer):>10} {ratio:>10}  {row.extra}")
        sys.stdout.flush()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
