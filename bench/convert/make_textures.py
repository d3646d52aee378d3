#!/usr/bin/env python3
"""Writes COUNT opaque 24-bit BMP textures of SIZE x SIZE pixels into FOLDER, each with
its own pattern, and prints the JSON arguments of convert_textures for them."""
import json
import os
import struct
import sys


def bmp(size, seed):
    row = (size * 3 + 3) // 4 * 4
    header = b"BM" + struct.pack("<IHHI", 54 + row * size, 0, 0, 54)
    header += struct.pack("<IiiHHIIiiII", 40, size, size, 1, 24, 0, row * size, 0, 0, 0, 0)
    lines = []
    for y in range(size):
        line = bytearray()
        for x in range(size):
            line += bytes(((x * 5 + seed) & 255, (y * 3 + seed * 7) & 255, ((x ^ y) + seed) & 255))
        line += bytes(row - len(line))
        lines.append(bytes(line))
    return header + b"".join(lines)


def main():
    folder, count, size, out = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    os.makedirs(folder, exist_ok=True)
    files = []
    for i in range(count):
        path = os.path.join(folder, f"texture_{i:04d}.bmp")
        with open(path, "wb") as f:
            f.write(bmp(size, i))
        files.append({"path": path, "type": "diffuse", "hasAlpha": None, "resolution": "original",
                      "customWidth": 0, "customHeight": 0, "compression": "auto"})
    options = {"outputMode": "custom", "existingMode": "replace", "customOutputDir": out}
    print(json.dumps({"files": files, "options": options}))


main()
