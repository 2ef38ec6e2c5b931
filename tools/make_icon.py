#!/usr/bin/env python3
"""Draws Pakto's application icon: a parcel tied with a ribbon.

Writes an .ico with a 32 x 32 16-colour image, a 16 x 16 16-colour image, a 48 x 48 true-colour image
and a 256 x 256 PNG image. The output is the same bytes on every run."""
import struct
import sys
import zlib

# The 16 standard Windows colours.
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
    (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
    (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
OUTLINE, PAPER, SHADE, RIBBON, LIGHT = 0, 11, 3, 9, 15


def pixel(u, v, edge):
    """Palette index at (u, v) in [0, 1), or None for transparent. edge is one pixel's width."""
    left, right, top, bottom = 0.08, 0.92, 0.22, 0.92
    lid = 0.36
    if not (left <= u < right and top <= v < bottom):
        return None
    if u < left + edge or u >= right - edge or v < top + edge or v >= bottom - edge:
        return OUTLINE
    if abs(v - lid) < edge / 2 + 0.001:
        return OUTLINE
    if abs(u - 0.5) < 0.07:
        return RIBBON
    if abs(v - 0.62) < 0.06 and v > lid:
        return RIBBON
    if v < lid:
        return LIGHT if u < 0.3 else PAPER
    return SHADE if u > 0.78 else PAPER


def render(size):
    edge = max(1.0 / size, 0.03)
    return [[pixel((x + 0.5) / size, (y + 0.5) / size, edge) for x in range(size)] for y in range(size)]


def mask_rows(image):
    size = len(image)
    stride = ((size + 31) // 32) * 4
    out = b""
    for row in reversed(image):
        bits = bytearray(stride)
        for x, index in enumerate(row):
            if index is None:
                bits[x // 8] |= 0x80 >> (x % 8)
        out += bytes(bits)
    return out


def bmp_16_colours(image):
    size = len(image)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0, 0, 0, 0, 16, 0)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    stride = ((size * 4 + 31) // 32) * 4
    pixels = b""
    for row in reversed(image):
        packed = bytearray(stride)
        for x, index in enumerate(row):
            packed[x // 2] |= (index or 0) << (4 if x % 2 == 0 else 0)
        pixels += bytes(packed)
    return header + palette + pixels + mask_rows(image)


def bmp_true_colour(image):
    size = len(image)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b""
    for row in reversed(image):
        for index in row:
            r, g, b = PALETTE[index or 0]
            pixels += struct.pack("<BBBB", b, g, r, 0 if index is None else 255)
    return header + pixels + mask_rows(image)


def png(image):
    size = len(image)
    raw = b""
    for row in image:
        raw += b"\0" + b"".join(
            bytes(PALETTE[index or 0]) + (b"\0" if index is None else b"\xff") for index in row)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main(path):
    images = [(32, 16, bmp_16_colours(render(32))), (16, 16, bmp_16_colours(render(16))),
              (48, 0, bmp_true_colour(render(48))), (256, 0, png(render(256)))]
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    data = b""
    for size, colours, blob in images:
        bits = 4 if colours == 16 else 32
        directory += struct.pack("<BBBBHHII", size % 256, size % 256, colours, 0, 1, bits, len(blob), offset)
        offset += len(blob)
        data += blob
    with open(path, "wb") as out:
        out.write(directory + data)


if __name__ == "__main__":
    main(sys.argv[1])
