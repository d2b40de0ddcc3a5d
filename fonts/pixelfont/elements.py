"""Box drawing, block elements and geometric shapes, generated from their definitions."""

from __future__ import annotations

from .sources import Bitmap


def generate(table: dict[int, int]) -> dict[int, Bitmap]:
    return {}


def free_left(cp: int) -> bool:
    return False
