#!/usr/bin/env python3
"""Writes tarnwick's icon: a scalable SVG and PNG images of the given sizes, drawn from one list
of shapes (a rounded tile with three server units, each with a status light and two slots).
Standard library only; the PNG edges are anti-aliased from the shapes' signed distances.

usage: make_icon.py OUTPUT_FOLDER SIZE...
writes OUTPUT_FOLDER/tarnwick.svg and OUTPUT_FOLDER/tarnwick-<size>.png for every size
"""
import math
import os
import struct
import sys
import zlib

CANVAS = 256.0

# Painted in order, later over earlier: (kind, geometry, colour). Coordinates on a 256 canvas.
# "rect" is (left, top, right, bottom, corner radius); "circle" is (centre x, centre y, radius).
SHAPES = [("rect", (12, 12, 244, 244, 44), (0x1E, 0x5B, 0x78))]
for unit, top in enumerate((54, 110, 166)):
    SHAPES += [
        ("rect", (44, top, 212, top + 40, 9), (0xEC, 0xF3, 0xF6)),
        ("circle", (68, top + 20, 8), (0x2F, 0xB3, 0x62) if unit != 1 else (0xF2, 0xA9, 0x1F)),
        ("rect", (96, top + 12, 188, top + 18, 3), (0x5E, 0x7C, 0x8A)),
        ("rect", (96, top + 23, 164, top + 29, 3), (0x5E, 0x7C, 0x8A)),
    ]


def distance(kind, geometry, x, y):
    """Signed distance (canvas units) from point (x, y) to the shape's edge; negative inside."""
    if kind == "circle":
        cx, cy, r = geometry
        return math.hypot(x - cx, y - cy) - r
    left, top, right, bottom, r = geometry
    # Rounded rectangle: distance to the inner rectangle shrunk by the corner radius, less r.
    hx, hy = (right - left) / 2 - r, (bottom - top) / 2 - r
    qx = abs(x - (left + right) / 2) - hx
    qy = abs(y - (top + bottom) / 2) - hy
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - r


def svg_text():
    parts = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">']
    for kind, g, (r, gr, b) in SHAPES:
        fill = "#%02x%02x%02x" % (r, gr, b)
        if kind == "circle":
            parts.append('  <circle cx="%g" cy="%g" r="%g" fill="%s"/>' % (g[0], g[1], g[2], fill))
        else:
            parts.append('  <rect x="%g" y="%g" width="%g" height="%g" rx="%g" fill="%s"/>'
                         % (g[0], g[1], g[2] - g[0], g[3] - g[1], g[4], fill))
    parts.append("</svg>")
    return "\n".join(parts) + "\n"


def png_bytes(size):
    scale = CANVAS / size  # canvas units per pixel
    rows = bytearray()
    for py in range(size):
        rows.append(0)  # filter type None
        y = (py + 0.5) * scale
        for px in range(size):
            x = (px + 0.5) * scale
            r = g = b = a = 0.0  # premultiplied
            for kind, geometry, colour in SHAPES:
                coverage = min(max(0.5 - distance(kind, geometry, x, y) / scale, 0.0), 1.0)
                if coverage == 0.0:
                    continue
                r = colour[0] * coverage + r * (1 - coverage)
                g = colour[1] * coverage + g * (1 - coverage)
                b = colour[2] * coverage + b * (1 - coverage)
                a = coverage + a * (1 - coverage)
            if a > 0:
                rows += bytes((round(r / a), round(g / a), round(b / a), round(a * 255)))
            else:
                rows += b"\0\0\0\0"

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    folder = argv[1]
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "tarnwick.svg"), "w", encoding="utf-8") as f:
        f.write(svg_text())
    for size in argv[2:]:
        with open(os.path.join(folder, "tarnwick-%d.png" % int(size)), "wb") as f:
            f.write(png_bytes(int(size)))


if __name__ == "__main__":
    main(sys.argv)
