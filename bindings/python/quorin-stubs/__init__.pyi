# Type stubs for the extension module quorin: Minecraft formatted text, read from
# legacy "§" strings and JSON text components, written back, measured and drawn.
# Every parameter is required and may be passed by position or by keyword.

from typing import ClassVar, Literal, final

__all__ = [
    "Quorin",
    "SpanBuilder",
    "Span",
    "Color",
    "Style",
    "strip_codes",
    "count_visible_chars",
    "named_colors",
    "FontFamily",
    "FontSystem",
    "LayoutOptions",
    "RenderResult",
    "render",
    "render_family",
]

class InternalError(BaseException):
    """An internal fault of the module; not caught by `except Exception`."""

# ---------------------------------------------------------------------------
# Styled text

@final
class Quorin:
    """Styled text: an ordered list of spans."""

    def __init__(self) -> None: ...
    @staticmethod
    def parse(text: str) -> Quorin:
        """Reads the legacy "§" form; never fails."""
    @staticmethod
    def parse_json(json: str) -> Quorin:
        """Reads a JSON text component; raises ValueError("invalid JSON: ...")."""
    def plain_text(self) -> str: ...
    def to_legacy(self) -> str: ...
    def to_json(self) -> str: ...
    def to_ansi(self) -> str:
        """24-bit color and bold, italic, underline and strikethrough as terminal escapes."""
    def to_html(self) -> str:
        """Escaped text in <span> elements with inline styles; obfuscated as a class."""
    def spans(self) -> list[Span]: ...
    def is_empty(self) -> bool: ...
    def concat(self, other: Quorin) -> Quorin: ...
    def span(self, text: str) -> SpanBuilder: ...
    def __len__(self) -> int:
        """Code points of the plain text."""

@final
class SpanBuilder:
    """Made by Quorin.span. Each method spends this object and returns a new one."""

    def color(self, color: str) -> SpanBuilder:
        """A color name or "#" and six hex digits; anything else keeps the color."""
    def bold(self) -> SpanBuilder: ...
    def italic(self) -> SpanBuilder: ...
    def underlined(self) -> SpanBuilder: ...
    def strikethrough(self) -> SpanBuilder: ...
    def obfuscated(self) -> SpanBuilder: ...
    def then(self, text: str) -> SpanBuilder: ...
    def build(self) -> Quorin: ...

@final
class Span:
    @property
    def text(self) -> str: ...
    @property
    def color(self) -> Color | None: ...
    @property
    def style(self) -> Style: ...

@final
class Color:
    @property
    def r(self) -> int: ...
    @property
    def g(self) -> int: ...
    @property
    def b(self) -> int: ...
    @property
    def rgb(self) -> tuple[int, int, int]: ...
    @property
    def name(self) -> str | None: ...
    @property
    def code(self) -> str | None: ...
    @property
    def is_named(self) -> bool: ...
    def to_hex(self) -> str:
        """'#' and six upper-case hex digits."""

@final
class Style:
    @property
    def bold(self) -> bool: ...
    @property
    def italic(self) -> bool: ...
    @property
    def underlined(self) -> bool: ...
    @property
    def strikethrough(self) -> bool: ...
    @property
    def obfuscated(self) -> bool: ...

def strip_codes(text: str) -> str:
    """Drops every "§" with the character after it, and a trailing "§"."""

def count_visible_chars(text: str) -> int:
    """Code points that strip_codes keeps."""

def named_colors() -> list[tuple[str, str, tuple[int, int, int]]]:
    """(name, code, (r, g, b)) of the sixteen named colors, "black" first."""

# ---------------------------------------------------------------------------
# Fonts and rendering

@final
class FontFamily:
    Minecraft: ClassVar[FontFamily]
    Enchanting: ClassVar[FontFamily]
    Illager: ClassVar[FontFamily]
    __hash__: ClassVar[None]  # type: ignore[assignment]

    def __eq__(self, other: object) -> bool:
        """Equal to the same member or to its integer value (0, 1 or 2)."""
    def __ne__(self, other: object) -> bool: ...
    def __int__(self) -> int: ...

@final
class FontSystem:
    @staticmethod
    def modern() -> FontSystem: ...
    @staticmethod
    def legacy() -> FontSystem: ...
    def measure(self, text: str, size: float) -> float:
        """Width in pixels, leaving out "§" codes and control characters."""
    def measure_family(self, text: str, size: float, family: FontFamily) -> float:
        """Width in pixels in one family; "§" is measured like any character."""
    def layout_size(self, text: Quorin, options: LayoutOptions) -> tuple[int, int]:
        """(width, height) of the smallest canvas that render() fills without clipping: every
        pixel it draws, and the line boxes (widest line, total height, plus the shadow offset),
        rounded up; at most 4294967295 each."""
    def ascent_ratio(self) -> float: ...

@final
class LayoutOptions:
    """Settings of one rendering; each with_ method returns a changed copy."""

    def __init__(self, size: float) -> None: ...
    def with_max_width(self, width: float) -> LayoutOptions: ...
    def with_shadow(self, shadow: bool) -> LayoutOptions: ...
    def with_align(self, align: Literal["left", "center", "right"]) -> LayoutOptions:
        """Exactly "right" or "center"; any other string aligns left."""
    def with_line_spacing(self, spacing: float) -> LayoutOptions: ...

@final
class RenderResult:
    """An RGBA canvas: width x height x 4 bytes, rows top to bottom.

    Also a read-only buffer of unsigned bytes, shape (height, width, 4), C-contiguous:
    memoryview(result), numpy.asarray(result) and Image.frombuffer share it without a copy.
    """

    @property
    def width(self) -> int: ...
    @property
    def height(self) -> int: ...
    def data(self) -> bytes: ...
    def to_bytes(self) -> bytes: ...
    def to_png(self) -> bytes:
        """An 8-bit RGBA PNG of exactly these bytes; ValueError for an empty canvas."""
    def __buffer__(self, flags: int, /) -> memoryview: ...

def render(font_system: FontSystem, text: Quorin, width: int, height: int, options: LayoutOptions) -> RenderResult: ...
def render_family(
    font_system: FontSystem, text: str, width: int, height: int, size: float, family: FontFamily
) -> RenderResult:
    """A plain string on one line, in white, in one family."""
