"""Draw a coloured two-line server message and save it as a PNG.

    python examples/server_message.py [out.png]

The text is read from the game's legacy "§" form, laid out at 24 pixels per em
(two screen pixels per game pixel) with drop shadows, and encoded as PNG with the
standard library only.
"""

import struct
import sys
import zlib

import quorin

MESSAGE = "§6§lQuorin Survival §r§7- §aonline\n§bPvP arena §7| §o§dnew spawn §r§eand §c§lfree kits"


def png_bytes(rgba: bytes, width: int, height: int) -> bytes:
    def chunk(kind: bytes, data: bytes) -> bytes:
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    stride = width * 4
    raw = b"".join(b"\x00" + rgba[y * stride : (y + 1) * stride] for y in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def over_background(rgba: bytes, width: int, height: int, pad: int, rgb=(32, 32, 32)) -> tuple[bytes, int, int]:
    """Composites straight-alpha RGBA over an opaque background with a margin."""
    out_w, out_h = width + 2 * pad, height + 2 * pad
    out = bytearray(bytes(rgb) + b"\xff") * (out_w * out_h)
    for y in range(height):
        for x in range(width):
            i = (y * width + x) * 4
            a = rgba[i + 3]
            if a:
                o = ((y + pad) * out_w + x + pad) * 4
                for k in range(3):
                    out[o + k] = (rgba[i + k] * a + out[o + k] * (255 - a)) // 255
    return bytes(out), out_w, out_h


def main() -> None:
    out = sys.argv[1] if len(sys.argv) > 1 else "server_message.png"
    fonts = quorin.FontSystem.modern()
    text = quorin.Quorin.parse(MESSAGE)
    options = quorin.LayoutOptions(24).with_shadow(True).with_line_spacing(4)

    # measure() uses the regular face; bold glyphs are 1/12 em wider, and the shadow
    # adds 1/12 em to the right and below.
    lines = MESSAGE.split("\n")
    width = int(max(fonts.measure(line, 24) + 2 * quorin.count_visible_chars(line) for line in lines)) + 2
    height = 24 * len(lines) + 4 * (len(lines) - 1) + 2
    image = quorin.render(fonts, text, width, height, options)

    pixels, out_w, out_h = over_background(image.data(), image.width, image.height, pad=8)
    with open(out, "wb") as f:
        f.write(png_bytes(pixels, out_w, out_h))
    print(f"{text.plain_text()!r}\n-> {out} ({out_w}x{out_h})")


if __name__ == "__main__":
    main()
