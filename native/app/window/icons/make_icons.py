#!/usr/bin/env python3
"""Draws the application icon (a mint tile with a white "T" over a checker of texture
blocks) at every size the program and its desktop entry use, as PNG files in this folder.
Run it again after changing the drawing; the PNG files are kept in the repository."""
import struct
import zlib
from pathlib import Path

SIZES = (16, 24, 32, 48, 64, 128, 256)
SAMPLES = 4  # supersampling per axis, for smooth edges


def inside_rounded_square(x, y, radius):
    cx = min(max(x, radius), 1 - radius)
    cy = min(max(y, radius), 1 - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def colour_at(x, y):
    """RGBA of the drawing at (x, y) in the unit square, or None outside it."""
    if not inside_rounded_square(x, y, 0.2):
        return None
    top, bottom = (62, 207, 142), (22, 128, 116)
    base = tuple(round(a + (b - a) * y) for a, b in zip(top, bottom))
    # A checker of 4x4 blocks in the lower right, the texture being compressed.
    if x > 0.56 and y > 0.56 and x < 0.88 and y < 0.88:
        block = (int((x - 0.56) / 0.08) + int((y - 0.56) / 0.08)) % 2
        return (255, 255, 255, 255) if block else (200, 245, 225, 255)
    # The "T": a bar and a stem.
    if 0.16 < x < 0.70 and 0.16 < y < 0.30:
        return (255, 255, 255, 255)
    if 0.36 < x < 0.50 and 0.16 < y < 0.84:
        return (255, 255, 255, 255)
    return base + (255,)


def render(size):
    rows = []
    for py in range(size):
        row = bytearray([0])
        for px in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    c = colour_at((px + (sx + 0.5) / SAMPLES) / size,
                                  (py + (sy + 0.5) / SAMPLES) / size)
                    if c:
                        for i in range(3):
                            acc[i] += c[i] * c[3]
                        acc[3] += c[3]
            alpha = acc[3] / (SAMPLES * SAMPLES)
            rgb = [round(acc[i] / acc[3]) if acc[3] else 0 for i in range(3)]
            row += bytes(rgb + [round(alpha)])
        rows.append(bytes(row))
    return b"".join(rows)


def png(size, pixels):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(pixels, 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    here = Path(__file__).resolve().parent
    for size in SIZES:
        (here / f"{size}.png").write_bytes(png(size, render(size)))
