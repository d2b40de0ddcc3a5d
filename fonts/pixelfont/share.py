"""Sharing repeated contours within a face through composite glyphs.

Many glyphs hold the same contour at some position: a dot, a stroke, a whole radical or jamo that
touches nothing else. A contour that recurs is stored once, as a glyph of its own (a part), and a
glyph drawn from parts becomes a composite that places each part by a translation. Rendering is
unchanged: a composite's outline is the same set of contours at the same coordinates.

A composite cannot hold contours of its own, so a glyph that is only partly made of parts keeps
the rest in one more glyph (its remainder). Parts and remainders need glyph indices, and a face
may hold only 65,535 glyphs, so the plan spends the indices left over where they save most; a
glyph made entirely of parts needs none.
"""

from __future__ import annotations

import struct
from collections import Counter
from dataclasses import dataclass, field

MAX_GLYPHS = 65535
_SIMPLE_HEADER = 12  # contour count, bounding box, instruction length
_COMPOSITE_HEADER = 10
_INDEX_ENTRY = 8  # one 'loca' offset and one 'hmtx' record per extra glyph
_THRESHOLDS = (2, 3, 4)  # least number of uses for a contour to become a part

Key = tuple[bytes, int, int, int]  # outline.contour_key: shape, x, y, start


@dataclass
class Plan:
    parts: list[tuple[bytes, int, int]] = field(default_factory=list)  # shape, home x and y
    # glyph position -> (its contours kept in a remainder, [(part number, dx, dy)])
    composites: dict[int, tuple[list[int], list[tuple[int, int, int]]]] = field(default_factory=dict)


def _delta_bytes(d: int) -> int:
    return 0 if d == 0 else 1 if -255 <= d <= 255 else 2


def _contour_cost(shape: bytes) -> int:
    """About what a contour costs inside a simple glyph: its end index, a flag per point, its
    coordinate bytes, and two for the move to its first point."""
    rel = struct.unpack(f">{len(shape) // 2}h", shape)
    n = len(rel) // 2
    cost = 2 + n + 2
    for k in range(2, len(rel), 2):
        cost += _delta_bytes(rel[k] - rel[k - 2]) + _delta_bytes(rel[k + 1] - rel[k - 1])
    return cost


def _reference_cost(dx: int, dy: int) -> int:
    return 6 if -128 <= dx <= 127 and -128 <= dy <= 127 else 8


def plan(glyphs: list[list[Key]], used: int) -> Plan:
    """Which contours of which glyphs to share, for a face of `used` glyphs whose contours are
    `glyphs` (glyph 0, the missing-glyph box, is left as it is)."""
    spare = MAX_GLYPHS - used
    at = Counter((shape, x, y) for contours in glyphs[1:] for shape, x, y, _ in contours)
    uses: Counter[bytes] = Counter()
    # Each part sits where it is used most, so that most references need only byte offsets.
    home: dict[bytes, tuple[int, int]] = {}
    most: dict[bytes, int] = {}
    for (shape, x, y), n in at.items():
        uses[shape] += n
        if n > most.get(shape, 0) or (n == most[shape] and (x, y) < home[shape]):
            most[shape], home[shape] = n, (x, y)
    least = min(_THRESHOLDS)
    cost = {shape: _contour_cost(shape) for shape, n in uses.items() if n >= least}
    # Per glyph: (uses, what sharing saves, shape, dx, dy) for each contour that may be shared.
    candidates = []
    for g in range(1, len(glyphs)):
        found = []
        for shape, x, y, _ in glyphs[g]:
            if shape in cost:
                hx, hy = home[shape]
                dx, dy = x - hx, y - hy
                found.append((uses[shape], cost[shape] - _reference_cost(dx, dy), shape, dx, dy))
        if found:
            candidates.append((g, len(glyphs[g]), found))

    best: tuple[int, list, list, list] = (0, [], [], [])
    ranked = sorted(cost, key=lambda s: (-uses[s], s))
    for threshold in _THRESHOLDS:
        chosen = [s for s in ranked if uses[s] >= threshold]
        if len(chosen) > spare:
            continue
        saving = -sum(cost[s] + _SIMPLE_HEADER + _INDEX_ENTRY - 2 for s in chosen)
        full, partial = [], []
        for g, count, found in candidates:
            shared = [c for c in found if c[0] >= threshold]
            if not shared:
                continue
            gain = sum(c[1] for c in shared)
            if len(shared) == count:
                gain += _SIMPLE_HEADER - _COMPOSITE_HEADER
                if gain > 0:
                    full.append(g)
                    saving += gain
            else:
                gain -= _COMPOSITE_HEADER + _reference_cost(0, 0) + _INDEX_ENTRY
                if gain > 0:
                    partial.append((gain, g))
        partial.sort(key=lambda t: (-t[0], t[1]))
        partial = partial[: spare - len(chosen)]
        saving += sum(gain for gain, _ in partial)
        if saving > best[0]:
            best = (saving, threshold, full, [g for _, g in partial])
    if not best[0]:
        return Plan()
    _, threshold, full, partial = best
    number: dict[bytes, int] = {}
    result = Plan()
    by_glyph = {g: found for g, _, found in candidates}
    for g in sorted(full + partial):
        refs = []
        for n, _, shape, dx, dy in by_glyph[g]:
            if n < threshold:
                continue
            part = number.get(shape)
            if part is None:
                part = number[shape] = len(result.parts)
                result.parts.append((shape, *home[shape]))
            refs.append((part, dx, dy))
        rest = [k for k, c in enumerate(glyphs[g]) if uses[c[0]] < threshold or c[0] not in cost]
        result.composites[g] = (rest, refs)
    return result
