#!/usr/bin/env python3
"""Writes wait.gif, the busy animation of tarnwick's wait overlay: twelve dots on a circle, one
of them dark and the ones behind it fading, turning once per second. Standard library only.

usage: make_wait_gif.py OUTPUT
"""
import math
import struct
import sys

SIZE = 32
DOTS = 12
FRAME_DELAY_CS = 8  # hundredths of a second per frame
RING_RADIUS = 11.0
DOT_RADIUS = 2.6

# Index 0 is the overlay's silver, which the overlay also fills in behind every frame; the
# others run from dark grey (the leading dot) to nearly silver (the tail).
PALETTE = [(192, 192, 192)] + [(48 + i * 18, 48 + i * 18, 48 + i * 18) for i in range(7)]
MIN_CODE_SIZE = 3  # 8 colours
assert len(PALETTE) == 1 << MIN_CODE_SIZE


def frame_pixels(frame):
    """Colour indices of one frame, row by row."""
    pixels = bytearray(SIZE * SIZE)
    centre = (SIZE - 1) / 2.0
    for dot in range(DOTS):
        age = (frame - dot) % DOTS
        if age >= 7:
            continue  # the tail has faded into the background
        colour = 1 + age
        angle = 2 * math.pi * dot / DOTS - math.pi / 2
        cx = centre + RING_RADIUS * math.cos(angle)
        cy = centre + RING_RADIUS * math.sin(angle)
        for y in range(int(cy - DOT_RADIUS) - 1, int(cy + DOT_RADIUS) + 2):
            for x in range(int(cx - DOT_RADIUS) - 1, int(cx + DOT_RADIUS) + 2):
                if 0 <= x < SIZE and 0 <= y < SIZE and (x - cx) ** 2 + (y - cy) ** 2 <= DOT_RADIUS ** 2:
                    pixels[y * SIZE + x] = colour
    return bytes(pixels)


def lzw_encode(pixels, min_code_size):
    """Variable-length LZW as GIF wants it: codes packed least significant bit first; the code
    size grows when the next free code no longer fits, and the table starts over when full."""
    clear = 1 << min_code_size
    end = clear + 1
    out = bytearray()
    acc = 0
    acc_bits = 0
    code_size = min_code_size + 1
    next_code = end + 1
    table = {bytes([i]): i for i in range(clear)}

    def emit(code):
        nonlocal acc, acc_bits, code_size
        acc |= code << acc_bits
        acc_bits += code_size
        while acc_bits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            acc_bits -= 8
        # The reader adds a table entry after every code but the first; once its next entry
        # would not fit in the current size, it reads one bit more.
        if next_code >= (1 << code_size) and code_size < 12:
            code_size += 1

    emit(clear)
    current = b""
    for p in pixels:
        candidate = current + bytes([p])
        if candidate in table:
            current = candidate
            continue
        emit(table[current])
        if next_code >= 4095:
            emit(clear)
            table = {bytes([i]): i for i in range(clear)}
            next_code = end + 1
            code_size = min_code_size + 1
        else:
            table[candidate] = next_code
            next_code += 1
        current = bytes([p])
    if current:
        emit(table[current])
    emit(end)
    if acc_bits:
        out.append(acc & 0xFF)
    return bytes(out)


def sub_blocks(data):
    blocks = bytearray()
    for i in range(0, len(data), 255):
        chunk = data[i:i + 255]
        blocks.append(len(chunk))
        blocks += chunk
    blocks.append(0)
    return bytes(blocks)


def make_gif():
    gif = bytearray(b"GIF89a")
    colour_bits = MIN_CODE_SIZE - 1
    gif += struct.pack("<HHBBB", SIZE, SIZE, 0x80 | (colour_bits << 4) | colour_bits, 0, 0)
    for r, g, b in PALETTE:
        gif += bytes([r, g, b])
    # Repeat for ever.
    gif += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"
    for frame in range(DOTS):
        # Graphic control: each frame replaces the previous one, no transparency.
        gif += struct.pack("<BBBBHBB", 0x21, 0xF9, 4, 0x04, FRAME_DELAY_CS, 0, 0)
        gif += struct.pack("<BHHHHB", 0x2C, 0, 0, SIZE, SIZE, 0)
        gif.append(MIN_CODE_SIZE)
        gif += sub_blocks(lzw_encode(frame_pixels(frame), MIN_CODE_SIZE))
    gif.append(0x3B)
    return bytes(gif)


def main():
    if len(sys.argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    data = make_gif()
    with open(sys.argv[1], "wb") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
