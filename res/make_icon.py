#!/usr/bin/env python3
"""Draw Tarnwick's program icon and write res/Tarnwick.ico.

The icon is an anvil with a glowing bar of metal on its face and a spark
flying off it: a small workshop where mods get hammered into shape.  It is
drawn as pixel art so it stays crisp at 16x16, using only the standard
16-colour Windows palette, and written as a classic 4-bit icon (two images,
32x32 and 16x16, with an AND mask for transparency) so any Win32 version and
windres accept it.  Standard library only; the output is byte-for-byte the
same on every run.

Run from anywhere:  python3 res/make_icon.py
"""

import os
import struct

# The standard 16-colour Windows palette, as (red, green, blue).
PALETTE = [
    (0x00, 0x00, 0x00),  # 0  black
    (0x80, 0x00, 0x00),  # 1  dark red
    (0x00, 0x80, 0x00),  # 2  dark green
    (0x80, 0x80, 0x00),  # 3  olive
    (0x00, 0x00, 0x80),  # 4  navy
    (0x80, 0x00, 0x80),  # 5  purple
    (0x00, 0x80, 0x80),  # 6  teal
    (0xC0, 0xC0, 0xC0),  # 7  silver
    (0x80, 0x80, 0x80),  # 8  grey
    (0xFF, 0x00, 0x00),  # 9  red
    (0x00, 0xFF, 0x00),  # 10 green
    (0xFF, 0xFF, 0x00),  # 11 yellow
    (0x00, 0x00, 0xFF),  # 12 blue
    (0xFF, 0x00, 0xFF),  # 13 magenta
    (0x00, 0xFF, 0xFF),  # 14 cyan
    (0xFF, 0xFF, 0xFF),  # 15 white
]

# Letters used in the drawings below; '.' is transparent.
INK = {
    'k': 0,   # black outline
    'R': 1,   # dark red edge of the hot metal
    'r': 9,   # red-hot metal
    'y': 11,  # yellow glow / spark
    'w': 15,  # white highlight / spark core
    's': 7,   # silver steel
    'd': 8,   # grey shaded steel
}

ART_32 = [
    "................................",
    "................................",
    "................................",
    "......................y.........",
    "......................y.........",
    "..................y...y...y.....",
    "...................y..y..y......",
    "....................ywwwy.......",
    "................yyyywwwwwyyyy...",
    "....................ywwwy.......",
    "...................y..y..y......",
    "..................y...y...y.....",
    "................................",
    "..........RRRRRRRRRRRR..........",
    "..........RyyyyyyyyyyR..........",
    "..........RrrrrrrrrrrR..........",
    "....kkkkkkkkkkkkkkkkkkkkkkkkkkk.",
    "..kkwwwwwwwwwwwwwwwwwwwwwwwwwwk.",
    "kkssssssssssssssssssssssssssddk.",
    "..kkssssssssssssssssssssssdddk..",
    "....kkkkddssssssssssssssddddk...",
    "........kkkkddssssssssdddkkk....",
    "...........kddssssssssdddk......",
    "...........kddssssssssdddk......",
    "...........kddssssssssdddk......",
    "..........kdddssssssssddddk.....",
    ".........kddddssssssssdddddk....",
    ".......kkddddsssssssssssddddkk..",
    "......kddddddddddddddddddddddk..",
    "......kkkkkkkkkkkkkkkkkkkkkkkk..",
    "................................",
    "................................",
]

ART_16 = [
    "................",
    "...........y....",
    ".........y.y.y..",
    "..........ywy...",
    "........yywwwyy.",
    "..........ywy...",
    "....RRRRRR.y.y..",
    "....RrrrrR......",
    "..kkkkkkkkkkkkk.",
    "kkwwwwwwwwwwwwk.",
    ".kkssssssssssdk.",
    "....kkssssddkk..",
    ".....ksssdddk...",
    "....ksssssdddk..",
    "...kkkkkkkkkkkk.",
    "................",
]


def image_bytes(art):
    """Return the icon image (header, palette, XOR bitmap, AND mask)."""
    size = len(art)
    assert all(len(row) == size for row in art), "art must be square"
    header = struct.pack('<IiiHHIIiiII',
                         40, size, size * 2, 1, 4, 0, 0, 0, 0, 16, 0)
    palette = b''.join(struct.pack('<BBBB', b, g, r, 0) for r, g, b in PALETTE)

    xor_stride = ((size * 4 + 31) // 32) * 4
    and_stride = ((size + 31) // 32) * 4
    xor = bytearray()
    mask = bytearray()
    for row in reversed(art):  # DIB rows run bottom-up
        line = bytearray(xor_stride)
        bits = bytearray(and_stride)
        for x, ch in enumerate(row):
            if ch == '.':
                bits[x // 8] |= 0x80 >> (x % 8)  # transparent, colour 0
                continue
            index = INK[ch]
            line[x // 2] |= index << 4 if x % 2 == 0 else index
        xor += line
        mask += bits
    return header + palette + bytes(xor) + bytes(mask)


def icon_bytes(arts):
    """Pack the images into an .ico file."""
    images = [image_bytes(a) for a in arts]
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for art, data in zip(arts, images):
        size = len(art)
        out += struct.pack('<BBBBHHII', size, size, 16, 0, 1, 4,
                           len(data), offset)
        offset += len(data)
    return out + b''.join(images)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    path = os.path.join(here, 'Tarnwick.ico')
    with open(path, 'wb') as f:
        f.write(icon_bytes([ART_32, ART_16]))
    print(path)


if __name__ == '__main__':
    main()
