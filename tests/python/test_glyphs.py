"""What the embedded designs draw: blanks, the one-pixel gap, and the game-pixel grid.

At 12 px per em one game pixel is one screen pixel, so a design's ink is covered 0 or 255 and
its columns can be counted; a half-scale Unifont glyph would show grey half pixels instead.
"""

import pytest

import quorin
from quorin import FontFamily, FontSystem

MODERN = FontSystem.modern()
LEGACY = FontSystem.legacy()
WIDTH, HEIGHT = 48, 16


def alpha(fonts, text, size=12.0, width=WIDTH, height=HEIGHT):
    """Rows of the canvas's alpha values for `text` drawn from the pen at x = 0."""
    data = quorin.render_family(fonts, text, width, height, size, FontFamily.Minecraft).data()
    values = data[3::4]
    return [list(values[i : i + width]) for i in range(0, len(values), width)]


def inked_columns(rows):
    return sorted({x for row in rows for x, value in enumerate(row) if value})


BLANK = [
    # fonts, text,             what
    (MODERN, "\u200c",         "zero-width non-joiner"),
    (LEGACY, "\u00ad",         "soft hyphen"),
    (LEGACY, "\u0378",         "legacy width 1, a hex box in Unifont"),
    (LEGACY, "\u0e80",         "legacy width 1"),
]


@pytest.mark.parametrize("fonts, text, what", BLANK, ids=[b[2] for b in BLANK])
def test_blank_characters_draw_nothing_and_keep_their_advance(fonts, text, what):
    assert not inked_columns(alpha(fonts, text))
    # Whatever follows starts where the blank's advance ends.
    width_px = round(fonts.measure(text, 12.0))
    assert inked_columns(alpha(fonts, text + "I")) == [c + width_px for c in inked_columns(alpha(fonts, "I"))]


def test_legacy_width_one_advances_one_pixel():
    assert LEGACY.measure("\u0378", 12.0) == 1.0


def test_many_zero_width_characters_at_a_large_size_draw_nothing():
    assert not inked_columns(alpha(MODERN, "\u200c" * 1000, size=4000.0, width=64, height=64))


def test_modern_soft_hyphen_is_a_short_hyphen():
    rows = alpha(MODERN, "\u00ad")
    assert inked_columns(rows) == [0, 1, 2]  # advance 4: three columns and the gap
    assert sum(1 for row in rows if any(row)) == 1


# fmt: off
GRID = [
    # character, advance (px), rows of ink
    ("Ж",        8,            7),     # Cyrillic capital
    ("ж",        6,            5),     # Cyrillic small, x-height
    ("Ω",        6,            7),     # Greek capital
    ("λ",        6,            7),     # Greek small with an ascender
    ("Ǆ",        10,           None),  # Latin Extended-B digraph with a caron
    ("ệ",        6,            None),  # Vietnamese, two marks
    ("┼",        9,            8),     # box drawing, the cell's full height
]
# fmt: on


@pytest.mark.parametrize("ch, advance, height", GRID)
def test_designs_are_drawn_on_the_game_grid(ch, advance, height):
    rows = alpha(MODERN, ch)
    assert MODERN.measure(ch, 12.0) == advance
    assert {value for row in rows for value in row} <= {0, 255}
    columns = inked_columns(rows)
    assert columns[-1] == advance - 2  # the ink ends one pixel before the advance
    if height is not None:
        assert sum(1 for row in rows if any(row)) == height


# Characters whose Unifont glyph was wider than the game's advance less one pixel.
OVERRUN = [(MODERN, ch) for ch in "і✔☰〒＋"] + [(LEGACY, ch) for ch in "¸ʰᐁ๛"]


@pytest.mark.parametrize("fonts, ch", OVERRUN)
def test_ink_stays_before_the_advance(fonts, ch):
    rows = alpha(fonts, ch, size=24.0, width=64, height=32)
    room = fonts.measure(ch, 24.0) - 2  # the advance less one game pixel, at 2 px per game pixel
    columns = inked_columns(rows)
    assert columns and 0 <= columns[0] and columns[-1] < room
