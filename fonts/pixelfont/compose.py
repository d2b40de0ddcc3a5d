"""Accented Latin letters composed from our base letters and pixel diacritics (glyphs/latin.txt)."""

from __future__ import annotations


def compose_latin(root, ascii_designs, table):
    return {}
