"""Pixel bitmaps to TrueType outlines, and outlines to compiled 'glyf' records.

Tracing walks the pixel boundaries with the ink on the right, which makes outer contours clockwise
and holes counter-clockwise as TrueType expects. Where two inked pixels touch only at a corner the
walk turns left, into the other pixel, so a diagonal run of pixels is one contour rather than one
per pixel; the contour then passes that corner twice. The rasterizer sums the signed area of each
edge, so the coverage depends only on the edges, not on how they are joined into contours, and one
contour costs fewer bytes than several (no end index, no jump to a new start). Points in the
middle of a straight edge are dropped.
"""

from __future__ import annotations

import struct
from operator import itemgetter

from .sources import Bitmap

# x += y * ITALIC_SLANT: one pixel to the right per four pixels of height, about 14 degrees.
ITALIC_NUM, ITALIC_DEN = 1, 4

Contour = list[tuple[int, int]]
_LOWEST = itemgetter(1, 0)


def _runs(bits: int):
    """(start, end) column ranges of consecutive set bits."""
    x = 0
    while bits:
        skip = (bits & -bits).bit_length() - 1
        bits >>= skip
        x += skip
        length = (~bits & (bits + 1)).bit_length() - 1
        yield x, x + length
        bits >>= length
        x += length


def trace(bitmap: Bitmap) -> list[Contour]:
    """Closed contours around the inked pixels, in pixel coordinates (y up, baseline 0)."""
    rows = bitmap.rows
    outgoing: dict[tuple[int, int], list[tuple[int, int]]] = {}

    def edge(a, b):
        outgoing.setdefault(a, []).append(b)

    count = len(rows)
    for i, row in enumerate(rows):
        if not row:
            continue
        y = bitmap.bottom + i
        below = rows[i - 1] if i > 0 else 0
        above = rows[i + 1] if i + 1 < count else 0
        for a, b in _runs(row & ~above):  # top edges run left to right
            edge((a, y + 1), (b, y + 1))
        for a, b in _runs(row & ~below):  # bottom edges run right to left
            edge((b, y), (a, y))
        for a, b in _runs(row):  # sides of each horizontal run of ink
            edge((a, y), (a, y + 1))
            edge((b, y + 1), (b, y))

    contours: list[Contour] = []
    while outgoing:
        start = next(iter(outgoing))
        walk = [start]
        here = start
        previous = None
        while True:
            ends = outgoing[here]
            if len(ends) == 1 or previous is None:
                nxt = ends.pop()
            else:
                # A corner shared by two diagonal pixels: take the left turn, into the other one.
                dx, dy = here[0] - previous[0], here[1] - previous[1]
                left = (-dy, dx)
                for k, end in enumerate(ends):
                    ex, ey = end[0] - here[0], end[1] - here[1]
                    if (ex > 0) - (ex < 0) == left[0] and (ey > 0) - (ey < 0) == left[1]:
                        nxt = ends.pop(k)
                        break
                else:
                    nxt = ends.pop()
            if not ends:
                del outgoing[here]
            previous, here = here, nxt
            if here == start:
                break
            walk.append(here)
        contours.append(walk)
    return [_simplify(c) for c in contours]


def _simplify(contour: Contour) -> Contour:
    """Drop points in the middle of straight runs."""
    n = len(contour)
    kept = []
    for i in range(n):
        (ax, ay), (bx, by), (cx, cy) = contour[i - 1], contour[i], contour[(i + 1) % n]
        if (bx - ax) * (cy - by) != (by - ay) * (cx - bx):
            kept.append(contour[i])
    return kept


def to_units(contours: list[Contour], scale: int, italic: bool) -> list[Contour]:
    """Pixel contours to font units, sheared for italic (rounding half up on every point)."""
    if not italic:
        return [[(x * scale, y * scale) for x, y in c] for c in contours]
    out = []
    for c in contours:
        pts = []
        for x, y in c:
            Y = y * scale
            pts.append((x * scale + (2 * Y * ITALIC_NUM + ITALIC_DEN) // (2 * ITALIC_DEN), Y))
        out.append(pts)
    return out


def contour_key(contour: Contour) -> tuple[bytes, int, int, int]:
    """A contour as (shape, x, y, start): its points from its lowest, leftmost point on, relative
    to that point and packed; where that point lies; and where it comes in the contour, so that
    contour_at can restore the tracer's order. Translated copies of a contour share the shape."""
    low = min(contour, key=_LOWEST)
    i = contour.index(low)
    x0, y0 = low
    rel = [v for x, y in contour[i:] + contour[:i] for v in (x - x0, y - y0)]
    return struct.pack(f">{len(rel)}h", *rel), x0, y0, i


def contour_at(shape: bytes, x0: int, y0: int, start: int = 0) -> Contour:
    """The contour of `shape` (from contour_key) with its lowest, leftmost point at (x0, y0),
    beginning `start` points before that one."""
    rel = struct.unpack(f">{len(shape) // 2}h", shape)
    points = [(x0 + rel[k], y0 + rel[k + 1]) for k in range(0, len(rel), 2)]
    return points[-start:] + points[:-start] if start else points


class Encoded:
    """A compiled glyph and the numbers the font's headers need from it: points and contours in
    all, and for a composite glyph its number of components (0 for a simple glyph) and how deep
    its components nest (1 where they are all simple glyphs)."""

    __slots__ = ("data", "xmin", "ymin", "xmax", "ymax", "points", "contours", "components", "depth")

    def __init__(self, data, bbox, points, contours, components=0, depth=0):
        self.data = data
        self.xmin, self.ymin, self.xmax, self.ymax = bbox
        self.points = points
        self.contours = contours
        self.components = components
        self.depth = depth


_ON_CURVE, _X_SHORT, _Y_SHORT, _REPEAT, _X_SAME, _Y_SAME = 1, 2, 4, 8, 16, 32


def encode(contours: list[Contour]) -> Encoded:
    """A 'glyf' record without instructions: one-byte deltas wherever they fit, repeated flags."""
    if not contours:
        return Encoded(b"", (0, 0, 0, 0), 0, 0)
    xs_all = [x for c in contours for x, _ in c]
    ys_all = [y for c in contours for _, y in c]
    bbox = (min(xs_all), min(ys_all), max(xs_all), max(ys_all))
    ends = []
    flags = []
    xbytes = bytearray()
    ybytes = bytearray()
    px = py = 0
    total = 0
    for c in contours:
        total += len(c)
        ends.append(total - 1)
        for x, y in c:
            dx, dy = x - px, y - py
            px, py = x, y
            flag = _ON_CURVE
            if dx == 0:
                flag |= _X_SAME
            elif -255 <= dx <= 255:
                flag |= _X_SHORT | (_X_SAME if dx > 0 else 0)
                xbytes.append(abs(dx))
            else:
                xbytes += struct.pack(">h", dx)
            if dy == 0:
                flag |= _Y_SAME
            elif -255 <= dy <= 255:
                flag |= _Y_SHORT | (_Y_SAME if dy > 0 else 0)
                ybytes.append(abs(dy))
            else:
                ybytes += struct.pack(">h", dy)
            flags.append(flag)
    packed = bytearray()
    i, n = 0, len(flags)
    while i < n:
        flag = flags[i]
        j = i + 1
        while j < n and flags[j] == flag and j - i < 256:
            j += 1
        run = j - i
        if run >= 3:
            packed.append(flag | _REPEAT)
            packed.append(run - 1)
        else:
            packed.extend([flag] * run)
        i = j
    header = struct.pack(">h4h", len(contours), *bbox)
    data = (
        header
        + struct.pack(f">{len(ends)}H", *ends)
        + b"\0\0"  # no instructions
        + bytes(packed)
        + bytes(xbytes)
        + bytes(ybytes)
    )
    return Encoded(data, bbox, total, len(contours))


_WORDS, _XY_VALUES, _MORE = 0x0001, 0x0002, 0x0020


def encode_composite(like: Encoded, components: list[tuple[int, int, int]], depth: int = 1) -> Encoded:
    """A composite 'glyf' record drawing the same outline as `like` from (glyph index, dx, dy)
    components, each a plain translation (offsets in font units, not rounded to the grid)."""
    out = bytearray(struct.pack(">h4h", -1, like.xmin, like.ymin, like.xmax, like.ymax))
    for n, (glyph, dx, dy) in enumerate(components):
        flags = _XY_VALUES | (_MORE if n + 1 < len(components) else 0)
        if -128 <= dx <= 127 and -128 <= dy <= 127:
            out += struct.pack(">HHbb", flags, glyph, dx, dy)
        else:
            out += struct.pack(">HHhh", flags | _WORDS, glyph, dx, dy)
    bbox = (like.xmin, like.ymin, like.xmax, like.ymax)
    return Encoded(bytes(out), bbox, like.points, like.contours, len(components), depth)
