"""Small traffic graph images: real PNG files made with zlib and struct only.

Each mode (day, week, month, year) draws a different number of bars in its own
colour over a grid, so that the four images of one server differ, and the seed
(the server) changes the bar heights.
"""

import random
import struct
import zlib

WIDTH = 240
HEIGHT = 100

# mode -> (number of bars, bar colour)
MODES = {
    "0": (24, (0x2e, 0x7d, 0x32)),   # day: hours
    "1": (7, (0x15, 0x65, 0xc0)),    # week: days
    "2": (30, (0xef, 0x6c, 0x00)),   # month: days
    "3": (12, (0x6a, 0x1b, 0x9a)),   # year: months
}


def _chunk(kind, data):
    return (struct.pack(">I", len(data)) + kind + data
            + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))


def traffic_png(mode, seed, language=""):
    """PNG bytes of the traffic graph of one server in one mode."""
    bars, colour = MODES[mode]
    rng = random.Random("%s/%s/%s" % (seed, mode, language))
    heights = [rng.randint(10, HEIGHT - 12) for _ in range(bars)]
    background = (0xff, 0xff, 0xff)
    grid = (0xdd, 0xdd, 0xdd)
    axis = (0x33, 0x33, 0x33)
    plot_left, plot_bottom = 10, HEIGHT - 6
    slot = (WIDTH - plot_left - 4) / bars
    rows = []
    for y in range(HEIGHT):
        row = bytearray(b"\x00")  # filter type: none
        for x in range(WIDTH):
            pixel = background
            if y % 20 == 0:
                pixel = grid
            if x >= plot_left and y < plot_bottom:
                index = int((x - plot_left) / slot)
                within = (x - plot_left) - index * slot
                if index < bars and within < slot * 0.7 and plot_bottom - y <= heights[index]:
                    pixel = colour
            if x == plot_left - 1 or y == plot_bottom:
                pixel = axis
            row += bytes(pixel)
        rows.append(bytes(row))
    raw = b"".join(rows)
    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", header)
            + _chunk(b"IDAT", zlib.compress(raw, 9)) + _chunk(b"IEND", b""))
