#!/usr/bin/env python3
"""Generate quorin's ten embedded TrueType fonts.

    python fonts/generate.py OUTPUT_DIR [--jobs N]

Every distinct glyph shape is traced and compiled once, in four styles (regular, bold, italic,
bold italic), by a pool of worker processes; the faces are then assembled in parallel from those
shared records, each face storing the contours that recur in it once (pixelfont/share.py). See
fonts/README.md for the sources and the rules for shapes and advances.
"""

from __future__ import annotations

import argparse
import multiprocessing
import os
import sys
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

from pixelfont import outline, share  # noqa: E402
from pixelfont.repertoire import STYLES, Face, plan_faces  # noqa: E402
from pixelfont.ttf import build_face  # noqa: E402

# Filled in the parent before the worker pools fork, so the workers read them without pickling.
_SHAPES: list = []
_COMPILED: list = []
_FACES: list[Face] = []


def _record(contours):
    """A shape in one style: its compiled simple glyph and the keys of its contours."""
    return outline.encode(contours), [outline.contour_key(c) for c in contours]


def _compile_chunk(bounds: tuple[int, int]):
    """Records of shapes [start, end): (regular, bold, italic, bold italic) each."""
    out = []
    for bitmap in _SHAPES[bounds[0] : bounds[1]]:
        regular = outline.trace(bitmap)
        bold = outline.trace(bitmap.bold())
        s = bitmap.scale
        out.append(
            (
                _record(outline.to_units(regular, s, False)),
                _record(outline.to_units(bold, s, False)),
                _record(outline.to_units(regular, s, True)),
                _record(outline.to_units(bold, s, True)),
            )
        )
    return out


def _write_face(index_and_dir: tuple[int, str]) -> tuple[str, int, int, int]:
    index, directory = index_and_dir
    face = _FACES[index]
    style = STYLES.index(face.style) if face.style in STYLES else 0
    records = [_COMPILED[shape][style] for _, shape, _ in face.glyphs]
    plan = share.plan([keys for _, keys in records], len(records))
    first_part = len(records)
    # Unmapped glyphs after the face's own: the parts, the groups of them, then the remainders
    # of composites.
    helpers = [
        (f"part{i}", outline.encode([outline.contour_at(*key)]), 0) for i, key in enumerate(plan.parts)
    ]
    drawn = [[outline.contour_at(*key)] for key in plan.parts]  # each part's and group's contours
    depth = [0] * len(plan.parts)
    for i, refs in enumerate(plan.groups):
        contours = [[(x + dx, y + dy) for x, y in c] for p, dx, dy in refs for c in drawn[p]]
        drawn.append(contours)
        depth.append(1 + max(depth[p] for p, _, _ in refs))
        components = [(first_part + p, dx, dy) for p, dx, dy in refs]
        grouped = outline.encode_composite(outline.encode(contours), components, depth[-1])
        helpers.append((f"group{i}", grouped, 0))
    glyphs = []
    for g, (name, _, advance) in enumerate(face.glyphs):
        encoded, keys = records[g]
        if g in plan.composites:
            rest, refs = plan.composites[g]
            components = [(first_part + part, dx, dy) for part, dx, dy in refs]
            levels = 1 + max(depth[part] for part, _, _ in refs)
            if rest:
                remainder = outline.encode([outline.contour_at(*keys[k]) for k in rest])
                components.insert(0, (first_part + len(helpers), 0, 0))
                helpers.append((f"rest{g}", remainder, 0))
            encoded = outline.encode_composite(encoded, components, levels)
        glyphs.append((name, encoded, advance))
    font = build_face(face.info, glyphs + helpers, face.cmap, characters=len(glyphs))
    path = Path(directory) / face.filename
    font.save(str(path))
    return face.filename, path.stat().st_size, len(glyphs) + len(helpers), len(face.cmap)


def main(argv=None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("output", type=Path, help="directory to write the ten .ttf files into")
    parser.add_argument("--jobs", type=int, default=len(os.sched_getaffinity(0)))
    parser.add_argument("--quiet", action="store_true")
    args = parser.parse_args(argv)
    args.output.mkdir(parents=True, exist_ok=True)

    started = time.monotonic()
    try:
        faces, shapes = plan_faces(HERE)
    except ValueError as e:  # a fault in the glyph sources, with its file and line
        print(f"generate.py: {e}", file=sys.stderr)
        return 1
    _FACES[:] = faces
    _SHAPES[:] = shapes
    context = multiprocessing.get_context("fork")
    jobs = max(1, args.jobs)

    step = max(256, len(shapes) // (jobs * 8) + 1)
    chunks = [(i, min(i + step, len(shapes))) for i in range(0, len(shapes), step)]
    with context.Pool(jobs) as pool:
        compiled = []
        for part in pool.imap(_compile_chunk, chunks):
            compiled.extend(part)
    _COMPILED[:] = compiled
    traced = time.monotonic()

    # Largest faces first so that the pool finishes evenly.
    order = sorted(range(len(faces)), key=lambda i: -len(faces[i].glyphs))
    with context.Pool(jobs) as pool:
        results = pool.map(_write_face, [(i, str(args.output)) for i in order], chunksize=1)
    done = time.monotonic()
    if not args.quiet:
        total = 0
        for name, size, glyph_count, mapped in sorted(results):
            total += size
            print(f"{name:24} {size:>11,} bytes {glyph_count:>7,} glyphs {mapped:>7,} characters")
        print(
            f"{len(shapes):,} shapes compiled in {traced - started:.1f} s, "
            f"faces written in {done - traced:.1f} s; {total:,} bytes in all"
        )
    return 0


if __name__ == "__main__":
    sys.exit(main())
