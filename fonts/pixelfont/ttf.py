"""Assembling one TrueType file from compiled glyph records.

The glyph records are compiled by outline.encode and handed to fontTools as raw data, so that
fontTools writes every table without expanding fifty thousand glyph objects; the header fields it
would otherwise recompute from the glyphs (bounding boxes, maximum points) are filled in here.
"""

from __future__ import annotations

from dataclasses import dataclass

from fontTools.fontBuilder import FontBuilder
from fontTools.ttLib import newTable
from fontTools.ttLib.tables._g_l_y_f import Glyph

from .outline import Encoded

UNITS_PER_EM = 1200
ASCENDER = 900
DESCENDER = -200
_EPOCH = 3786825600  # 2023-12-31, in the 'head' table's seconds since 1904


@dataclass
class FaceInfo:
    family: str
    style: str  # "Regular", "Bold", "Italic", "Bold Italic"
    bold: bool
    italic: bool


def build_face(
    info: FaceInfo, glyphs: list[tuple[str, Encoded, int]], cmap: dict[int, str], characters=None
):
    """A TTFont from (name, compiled outline, advance) triples, glyph 0 first.

    The first `characters` glyphs (all by default) are the face's own; those after them are
    unmapped components of its composite glyphs, left out of the header statistics."""
    order = [name for name, _, _ in glyphs]
    own = glyphs[:characters]
    fb = FontBuilder(UNITS_PER_EM, isTTF=True)
    fb.font.recalcBBoxes = False
    fb.font.recalcTimestamp = False
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap(cmap)
    table = {}
    metrics = {}
    inked = [e for _, e, _ in own if e.contours]
    simple = [e for _, e, _ in glyphs if e.contours and not e.components]
    composite = [e for _, e, _ in glyphs if e.components]
    for name, encoded, advance in glyphs:
        table[name] = Glyph(encoded.data)
        metrics[name] = (advance, encoded.xmin)
    # Not FontBuilder.setupGlyf: it would unpack every glyph to check for cubic curves.
    fb.font["loca"] = newTable("loca")
    glyf = fb.font["glyf"] = newTable("glyf")
    glyf.glyphs = table
    glyf.glyphOrder = order
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(
        ascent=ASCENDER,
        descent=DESCENDER,
        lineGap=0,
        advanceWidthMax=max(a for _, _, a in own),
        minLeftSideBearing=min((e.xmin for e in inked), default=0),
        minRightSideBearing=min((a - e.xmax for _, e, a in own if e.contours), default=0),
        xMaxExtent=max((e.xmax for e in inked), default=0),
    )
    head = fb.font["head"]
    head.xMin = min((e.xmin for e in inked), default=0)
    head.yMin = min((e.ymin for e in inked), default=0)
    head.xMax = max((e.xmax for e in inked), default=0)
    head.yMax = max((e.ymax for e in inked), default=0)
    head.indexToLocFormat = 1
    head.flags = 0x0003  # baseline at y = 0, left side bearing at x = 0
    head.macStyle = (1 if info.bold else 0) | (2 if info.italic else 0)
    head.lowestRecPPEM = 6
    head.created = head.modified = _EPOCH  # reproducible builds: the same sources, the same bytes
    maxp = fb.font["maxp"]
    maxp.maxPoints = max((e.points for e in simple), default=0)
    maxp.maxContours = max((e.contours for e in simple), default=0)
    maxp.maxCompositePoints = max((e.points for e in composite), default=0)
    maxp.maxCompositeContours = max((e.contours for e in composite), default=0)
    maxp.maxComponentElements = max((e.components for e in composite), default=0)
    maxp.maxComponentDepth = max((e.depth for e in composite), default=0)
    maxp.maxZones = 1
    fs_selection = 1 << 7  # use the typographic metrics
    if info.italic:
        fs_selection |= 1
    if info.bold:
        fs_selection |= 1 << 5
    if not info.bold and not info.italic:
        fs_selection |= 1 << 6
    fb.setupOS2(
        version=4,
        usWeightClass=700 if info.bold else 400,
        fsSelection=fs_selection,
        sTypoAscender=ASCENDER,
        sTypoDescender=DESCENDER,
        sTypoLineGap=0,
        usWinAscent=ASCENDER,
        usWinDescent=-DESCENDER,
        sxHeight=500,
        sCapHeight=700,
        xAvgCharWidth=round(sum(a for _, _, a in own) / len(own)),
        usFirstCharIndex=min(cmap, default=0) if min(cmap, default=0) < 0xFFFF else 0xFFFF,
        usLastCharIndex=min(max(cmap, default=0), 0xFFFF),
        achVendID="QRIN",
        usDefaultChar=0,
        usBreakChar=32,
        usMaxContext=0,
    )
    fb.setupNameTable(
        {
            "familyName": info.family,
            "styleName": info.style,
            "uniqueFontIdentifier": f"quorin:{info.family} {info.style}",
            "fullName": f"{info.family} {info.style}",
            "psName": f"{info.family.replace(' ', '')}-{info.style.replace(' ', '')}",
            "version": "Version 1.000",
        }
    )
    fb.setupPost(keepGlyphNames=False, italicAngle=-14.0 if info.italic else 0.0)
    return fb.font
