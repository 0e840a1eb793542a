#!/usr/bin/env python3
"""Writes the small seed corpus of the BMP reader's fuzz target.

Files named "bad-..." must be refused by the converter (the tests check that
no output appears for them); the others are valid pictures of each depth.
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "pixpack")


def bmp(width, height, depth, rows, palette=b"", compression=0, offset=None, pad=True, colors=0):
    stride = (width * depth + 31) // 32 * 4 if width > 0 else 0
    off = 54 + len(palette) if offset is None else offset
    data = b""
    for i, row in enumerate(rows):
        if pad or i + 1 < len(rows):
            row = row + b"\0" * max(0, stride - len(row))
        data += row
    head = b"BM" + struct.pack("<IHHI", 0, 0, 0, off)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, depth, compression, len(data), 2835, 2835, colors, 0)
    body = head + info + palette
    if len(body) <= off <= 4096:
        body = body.ljust(off, b"\0")
    f = body + data
    return f[:2] + struct.pack("<I", len(f)) + f[6:]


def grey_palette(n):
    return b"".join(bytes((i * 255 // max(1, n - 1),) * 3 + (0,)) for i in range(n))


def main():
    os.makedirs(OUT, exist_ok=True)
    files = {}
    files["d1-w10"] = bmp(10, 2, 1, [b"\xa0\xc0", b"\x01\x7f"], grey_palette(2))
    files["d4-w3"] = bmp(3, 2, 4, [b"\x12\x3f", b"\xf0\x0f"], grey_palette(16))
    files["d8-16colours"] = bmp(5, 3, 8, [bytes([0, 3, 7, 15, 200])] * 3, grey_palette(16), colors=16)
    files["d16-555"] = bmp(3, 2, 16, [struct.pack("<3H", 0x7FFF, 0x001F, 0x7C00)] * 2)
    files["d16-565"] = bmp(3, 2, 16, [struct.pack("<3H", 0xF800, 0x07E0, 0xFFFF)] * 2, compression=3)
    files["d24-5x3"] = bmp(5, 3, 24, [bytes((x * 50 + y * 20) % 256 for x in range(15)) for y in range(3)])
    files["d32-3x3"] = bmp(3, 3, 32, [bytes((x * 21 + y) % 256 for x in range(12)) for y in range(3)])
    files["d24-nofiller"] = bmp(1, 2, 24, [b"\x10\x20\x30", b"\x40\x50\x60"], pad=False)
    # Wider and taller than the vector lanes and their ramps, with values that
    # push the diffusion's errors to their largest.
    edge = bytes((0, 41, 255, 8, 9, 85, 170, 254))
    files["d24-21x11"] = bmp(21, 11, 24, [bytes(edge[(x + y) % 8] for x in range(63)) for y in range(11)], pad=False)
    files["d32-19x9"] = bmp(19, 9, 32, [bytes(edge[(x * 3 + y) % 8] for x in range(76)) for y in range(9)])

    good = files["d24-5x3"]
    files["bad-short-header"] = good[:40]
    files["bad-not-bm"] = b"MB" + good[2:]
    files["bad-depth-15"] = good[:28] + struct.pack("<H", 15) + good[30:]
    files["bad-depth-9"] = bmp(2, 2, 9, [b"\x00\x00\x00\x00"] * 2)
    files["bad-16-rle"] = bmp(3, 2, 16, [b"\0" * 6] * 2, compression=1)
    files["bad-width-0"] = bmp(0, 2, 24, [b"", b""])
    files["bad-top-down"] = bmp(2, -2, 24, [b"\0" * 6] * 2)
    files["bad-huge"] = bmp(60000, 60000, 1, [b"\xff" * 8], pad=False)
    files["bad-offset-inside"] = bmp(2, 2, 24, [b"\0" * 6] * 2, offset=20)
    files["bad-offset-past-end"] = bmp(2, 2, 24, [b"\0" * 6] * 2, offset=0x7FFFFFF0)
    files["bad-rows-cut"] = good[: len(good) - 6]
    files["bad-rle8"] = bmp(16, 16, 8, [b"\x02\x01\x00\x01"], grey_palette(4), compression=1)
    for name, data in files.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)
    print(f"{len(files)} files in {OUT}", file=sys.stderr)


if __name__ == "__main__":
    main()
