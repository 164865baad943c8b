#!/usr/bin/env python3
"""Writes MarkerGlyph.bmp: the 9 x 9 glyph of the editor's marker buttons, a black triangle
pointing right. The background is olive (128, 128, 0); the speed button takes the colour of the
bottom-left pixel as transparent."""
import struct
import sys

SIZE = 9
BACKGROUND = (128, 128, 0)  # R, G, B
BLACK = (0, 0, 0)


def pixel(x, y):
    # Rows 1 to 7 from the top, widths 1, 2, 3, 4, 3, 2, 1 from column 2 on.
    if 1 <= y <= 7:
        width = 4 - abs(y - 4)
        if 2 <= x < 2 + width:
            return BLACK
    return BACKGROUND


def bitmap():
    row_bytes = (SIZE * 3 + 3) // 4 * 4
    rows = b""
    for y in reversed(range(SIZE)):  # bottom-up
        row = b"".join(bytes((b, g, r)) for r, g, b in (pixel(x, y) for x in range(SIZE)))
        rows += row + b"\0" * (row_bytes - len(row))
    info = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE, 1, 24, 0, len(rows), 4724, 4724, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(rows), 0, 0, 14 + len(info))
    return header + info + rows


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else "MarkerGlyph.bmp"
    with open(out, "wb") as f:
        f.write(bitmap())
