#!/usr/bin/env python3
"""Writes the bundle icons: gold (#D4AF37) squares as PNG, and an ICO holding the 32 and 128 PNGs."""
import struct
import sys
import zlib
from pathlib import Path

GOLD = bytes((0xD4, 0xAF, 0x37, 0xFF))


def png(size):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\x00" + GOLD * size for _ in range(size))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def ico(images):
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    body = b""
    for size, data in images:
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset + len(body))
        body += data
    return out + body


def main(folder):
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "32x32.png").write_bytes(png(32))
    (folder / "128x128.png").write_bytes(png(128))
    (folder / "icon.png").write_bytes(png(256))
    (folder / "icon.ico").write_bytes(ico([(32, png(32)), (128, png(128))]))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "icons")
