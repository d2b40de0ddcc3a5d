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

import heapq
import struct
from collections import Counter
from dataclasses import dataclass, field

MAX_GLYPHS = 65535
_SIMPLE_HEADER = 12  # contour count, bounding box, instruction length
_COMPOSITE_HEADER = 10
_INDEX_ENTRY = 8  # one 'loca' offset and one 'hmtx' record per extra glyph
_THRESHOLDS = (2, 3, 4)  # least number of uses for a contour to become a part
_GROUP_INDICES = 1000  # glyph indices kept back from the parts for groups
_GROUP_LEVELS = 3  # groups of parts, groups of those and one level more: composites nest at most 4 deep
_GROUP_WINDOW = 6  # a reference pairs with the next this many, in order of position
_GROUP_COST = _COMPOSITE_HEADER + 2 * 6 + _INDEX_ENTRY

Key = tuple[bytes, int, int, int]  # outline.contour_key: shape, x, y, start


@dataclass
class Plan:
    parts: list[tuple[bytes, int, int]] = field(default_factory=list)  # shape, home x and y
    # Groups, numbered after the parts: two references [(part or group number, dx, dy)] each.
    groups: list[list[tuple[int, int, int]]] = field(default_factory=list)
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
    result = _plan_parts(glyphs, used, MAX_GLYPHS - _GROUP_INDICES)
    _group(result, _GROUP_INDICES)
    return result


def _plan_parts(glyphs: list[list[Key]], used: int, limit: int) -> Plan:
    spare = limit - used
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


def _pairs(items: list[tuple[int, int, int]]) -> set[tuple[int, int, int, int]]:
    """(first, second, dx, dy) for each reference and the next few after it: the second placed
    (dx, dy) from the first. `items` is in order of position."""
    out = set()
    n = len(items)
    for i in range(n):
        a, ax, ay = items[i]
        for j in range(i + 1, min(n, i + 1 + _GROUP_WINDOW)):
            b, bx, by = items[j]
            out.add((a, b, bx - ax, by - ay))
    return out


def _order(item: tuple[int, int, int]):
    return item[2], item[1], item[0]


def _group(result: Plan, budget: int) -> None:
    """Byte-pair merging: the pair of references (at a fixed offset from each other) found in
    most composites becomes one group glyph referencing both, each use then one reference;
    repeated while a group saves bytes, up to `budget` groups."""
    first = len(result.parts)
    level = [0] * first
    merged: list[tuple[int, int, int, int]] = []
    items = {g: sorted(refs, key=_order) for g, (_, refs) in result.composites.items()}
    count: Counter = Counter()
    where: dict = {}
    pairs = {g: _pairs(refs) for g, refs in items.items()}
    for g, found in pairs.items():
        for k in found:
            count[k] += 1
            where.setdefault(k, set()).add(g)
    heap = [(-c, k) for k, c in count.items() if c * 6 > _GROUP_COST]
    heapq.heapify(heap)
    while heap and len(merged) < budget:
        c, k = heapq.heappop(heap)
        if count.get(k, 0) != -c:
            if count.get(k, 0) * 6 > _GROUP_COST:
                heapq.heappush(heap, (-count[k], k))
            continue
        a, b, ox, oy = k
        lv = max(level[a], level[b]) + 1
        if lv > _GROUP_LEVELS:
            continue
        number = first + len(merged)
        level.append(lv)
        merged.append(k)
        for g in sorted(where.pop(k)):
            refs = items[g]
            old = pairs[g]
            at = {r: i for i, r in enumerate(refs)}
            taken = [False] * len(refs)
            new = []
            for i, (p, x, y) in enumerate(refs):
                if taken[i] or p != a:
                    continue
                j = at.get((b, x + ox, y + oy))
                if j is not None and j != i and not taken[j]:
                    taken[i] = taken[j] = True
                    new.append((number, x, y))
            refs = sorted([r for i, r in enumerate(refs) if not taken[i]] + new, key=_order)
            items[g] = refs
            now = pairs[g] = _pairs(refs)
            for q in old - now:
                count[q] -= 1
                if q in where:
                    where[q].discard(g)
            for q in now - old:
                count[q] += 1
                where.setdefault(q, set()).add(g)
                if count[q] * 6 > _GROUP_COST:
                    heapq.heappush(heap, (-count[q], q))
        del count[k]
    # Each group glyph sits where it is used most, so that most of its uses are byte offsets.
    uses: dict[int, Counter] = {}
    for refs in items.values():
        for p, x, y in refs:
            if p >= first:
                uses.setdefault(p, Counter())[(x, y)] += 1
    shift = [(0, 0)] * first
    for i in range(len(merged)):
        found = uses.get(first + i)
        shift.append(min(found.items(), key=lambda t: (-t[1], t[0]))[0] if found else (0, 0))

    def placed(p, x, y):
        return p, x - shift[p][0], y - shift[p][1]

    for i, (a, b, ox, oy) in enumerate(merged):
        sx, sy = shift[first + i]
        result.groups.append([placed(a, sx, sy), placed(b, sx + ox, sy + oy)])
    for g, refs in items.items():
        result.composites[g] = (result.composites[g][0], [placed(*r) for r in refs])
