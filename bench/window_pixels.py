#!/usr/bin/env python3
"""Reads a window dump (`xwd -silent -id <window>`) from stdin and tells what
a region of it shows, so the app benches can see that a step changed what the
user sees:

  window_pixels.py X Y W H          prints the region's digest and how many
                                    colours it holds
  window_pixels.py X Y W H out.png  also writes the region as a PNG (to find
                                    where a control sits)

Only 24- and 32-bit true-colour dumps (what Xvfb gives) are read.
"""
import hashlib
import struct
import sys
import zlib


def read_dump(data):
    fields = struct.unpack(">25I", data[:100])
    header_size, _, _, depth, width, height = fields[:6]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    ncolors = fields[19]
    if bits_per_pixel not in (24, 32) or depth < 24:
        sys.exit("window_pixels.py: only true-colour dumps are read (depth %d, %d bits a pixel)" % (depth, bits_per_pixel))
    start = header_size + 12 * ncolors
    step = bits_per_pixel // 8
    pixels = data[start:start + bytes_per_line * height]

    def pixel(x, y):
        at = y * bytes_per_line + x * step
        b0, b1, b2 = pixels[at], pixels[at + 1], pixels[at + 2]
        # LSB first: blue, green, red.
        return (b2, b1, b0) if byte_order == 0 else (pixels[at + step - 3], pixels[at + step - 2], pixels[at + step - 1])

    return width, height, pixel


def main():
    if len(sys.argv) not in (5, 6):
        sys.exit(__doc__)
    x, y, w, h = (int(v) for v in sys.argv[1:5])
    width, height, pixel = read_dump(sys.stdin.buffer.read())
    x, y = max(0, x), max(0, y)
    w, h = min(w, width - x), min(h, height - y)
    if w <= 0 or h <= 0:
        sys.exit("window_pixels.py: the region lies outside the %dx%d window" % (width, height))
    rows = [bytes(c for xx in range(x, x + w) for c in pixel(xx, yy)) for yy in range(y, y + h)]
    digest = hashlib.md5(b"".join(rows)).hexdigest()
    colours = len({row[i:i + 3] for row in rows for i in range(0, len(row), 3)})
    print(digest, colours)
    if len(sys.argv) == 6:
        raw = b"".join(b"\x00" + row for row in rows)

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

        with open(sys.argv[5], "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
                      + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    main()
