#!/usr/bin/env python3
"""Writes a tree of texture files with valid headers for the scan benchmark.

usage: make_tree.py DIR COUNT
Files spread over nested folders (three levels), all six extensions in mixed letter case,
some files that are not textures, and a few large indexed PNGs whose tRNS chunk lies far in.
"""
import os
import struct
import sys


def png(width, height, colour_type, tail=b""):
    ihdr = struct.pack(">II", width, height) + bytes([8, colour_type, 0, 0, 0])
    return (b"\x89PNG\r\n\x1a\n" + struct.pack(">I", 13) + b"IHDR" + ihdr + b"\0\0\0\0"
            + tail + struct.pack(">I", 0) + b"IEND" + b"\0\0\0\0")


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + b"\0\0\0\0"


def jpeg(width, height):
    app0 = b"\xff\xe0" + struct.pack(">H", 16) + b"JFIF\0\1\1\0\0\1\0\1\0\0"
    dqt = b"\xff\xdb" + struct.pack(">H", 67) + bytes(65)
    sof = b"\xff\xc0" + struct.pack(">HBHH", 17, 8, height, width) + bytes(9)
    # As much scan data as a Huffman-coded image of that size holds at the least (a bit per 8x8
    # block): less is a truncated file, which the scan refuses.
    data = max(200, (width // 8) * (height // 8) // 8 + 1)
    return b"\xff\xd8" + app0 + dqt + sof + b"\xff\xda\0\x02" + bytes(data) + b"\xff\xd9"


def bmp(width, height):
    return (b"BM" + struct.pack("<IHHIIiiHH", 54, 0, 0, 54, 40, width, height, 1, 24) + bytes(24)
            + bytes(64))


def tga(width, height):
    return bytes([0, 0, 2]) + bytes(9) + struct.pack("<HHBB", width, height, 32, 8) + bytes(64)


def dds(width, height, code):
    head = bytearray(128)
    head[0:4] = b"DDS "
    struct.pack_into("<IIII", head, 4, 124, 0x1007, height, width)
    struct.pack_into("<II4s", head, 76, 32, 4, code)
    return bytes(head) + bytes(width * height // 2)


def contents(i):
    w = 64 << (i % 5)
    kind = i % 8
    if kind == 0:
        return "png", png(w, w, 6)
    if kind == 1:
        return "PNG", png(w, w // 2, 3, chunk(b"PLTE", bytes(48)) + chunk(b"tRNS", b"\xff"))
    if kind == 2:
        return "jpg", jpeg(w, w)
    if kind == 3:
        return "JPEG", jpeg(w * 2, w)
    if kind == 4:
        return "bmp", bmp(w, -w)
    if kind == 5:
        return "tga", tga(w, w)
    if kind == 6:
        return "dds", dds(16, 16, b"DXT5")
    return "txt", b"notes"


def main():
    root, count = sys.argv[1], int(sys.argv[2])
    large = png(4096, 4096, 3, chunk(b"IDAT", bytes(3 << 20)) + chunk(b"tRNS", b"\0"))
    for i in range(count):
        folder = os.path.join(root, f"mod{i % 10}", f"stream{(i // 10) % 20}", f"set{(i // 200) % 25}")
        os.makedirs(folder, exist_ok=True)
        ext, data = contents(i)
        if i % 2000 == 1999:
            ext, data = "png", large
        with open(os.path.join(folder, f"tex_{i}.{ext}"), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
