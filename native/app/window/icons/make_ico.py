#!/usr/bin/env python3
"""Build-time tool: packs PNG images into one Windows icon file (.ico) for the program's
icon group, each image kept as PNG (as Windows Vista and later read them).

    make_ico.py OUTPUT.ico IMAGE.png...
"""
import struct
import sys
from pathlib import Path


def png_size(data, name):
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        sys.exit(f"make_ico.py: {name} is not a PNG file")
    width, height = struct.unpack(">II", data[16:24])
    if not (0 < width <= 256 and 0 < height <= 256):
        sys.exit(f"make_ico.py: {name} is {width}x{height}; icons hold 1 to 256 pixels a side")
    return width, height


def main(output, images):
    pngs = [(Path(name).read_bytes(), name) for name in images]
    header = struct.pack("<HHH", 0, 1, len(pngs))
    offset = len(header) + 16 * len(pngs)
    directory, payload = b"", b""
    for data, name in pngs:
        width, height = png_size(data, name)
        # A side of 256 is written as 0; 32 bits per pixel; the PNG's bytes follow.
        directory += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32,
                                 len(data), offset + len(payload))
        payload += data
    partial = Path(output + ".part")
    partial.write_bytes(header + directory + payload)
    partial.replace(output)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit("usage: make_ico.py OUTPUT.ico IMAGE.png...")
    main(sys.argv[1], sys.argv[2:])
