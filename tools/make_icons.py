#!/usr/bin/python3
"""Draws the application icon (the logo's shield) into the PNG icons and the 16 x 16 RGBA
window icon source. Run by hand when the picture changes; its outputs are committed.

    tools/make_icons.py src/app/icons src/app/window_icon.cc
"""
import math
import struct
import sys
import zlib

NAVY = (0x1A, 0x1A, 0x5E)
GOLD = (0xC9, 0xA8, 0x4C)


def cubic(p0, p1, p2, p3, steps=24):
    out = []
    for i in range(1, steps + 1):
        t = i / steps
        a, b, c, d = (1 - t) ** 3, 3 * t * (1 - t) ** 2, 3 * t * t * (1 - t), t ** 3
        out.append((a * p0[0] + b * p1[0] + c * p2[0] + d * p3[0],
                    a * p0[1] + b * p1[1] + c * p2[1] + d * p3[1]))
    return out


# The shield of logo.svg on its 64 x 64 grid: M32 4 L8 16 v20 c... V16 L32 4 z
SHIELD = [(32, 4), (8, 16), (8, 36)]
SHIELD += cubic((8, 36), (8, 48.4), (18.2, 60), (32, 64))
SHIELD += cubic((32, 64), (45.8, 60), (56, 48.4), (56, 36))
SHIELD += [(56, 16)]


def inside(poly, x, y):
    hit = False
    for i in range(len(poly)):
        (x1, y1), (x2, y2) = poly[i], poly[i - 1]
        if (y1 > y) != (y2 > y) and x < (x2 - x1) * (y - y1) / (y2 - y1) + x1:
            hit = not hit
    return hit


def edge_distance(poly, x, y):
    best = 1e9
    for i in range(len(poly)):
        (x1, y1), (x2, y2) = poly[i], poly[i - 1]
        dx, dy = x2 - x1, y2 - y1
        t = max(0.0, min(1.0, ((x - x1) * dx + (y - y1) * dy) / (dx * dx + dy * dy or 1)))
        best = min(best, math.hypot(x - x1 - t * dx, y - y1 - t * dy))
    return best


def colour_at(x, y):
    """Colour and coverage of one point of the 64 x 64 grid (scaled into 2..62)."""
    x, y = 2 + x * 60 / 64, 1 + y * 62 / 64
    border = edge_distance(SHIELD, x, y)
    if border <= 2.0:
        return GOLD
    if not inside(SHIELD, x, y):
        return None
    if math.hypot(x - 32, y - 32) <= 7:
        return GOLD
    if 42 <= y <= 44.5 and 22 <= x <= 42 or 47 <= y <= 49.5 and 25 <= x <= 39:
        return GOLD
    return NAVY


def render(size):
    samples = 4
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(samples):
                for sx in range(samples):
                    c = colour_at((px + (sx + 0.5) / samples) * 64 / size,
                                  (py + (sy + 0.5) / samples) * 64 / size)
                    if c:
                        acc[0] += c[0]; acc[1] += c[1]; acc[2] += c[2]; acc[3] += 1
            n = samples * samples
            if acc[3]:
                row.append((acc[0] // acc[3], acc[1] // acc[3], acc[2] // acc[3], 255 * acc[3] // n))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def png(rows):
    size = len(rows)
    raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    icons, source = sys.argv[1], sys.argv[2]
    for name, size in (("32x32.png", 32), ("128x128.png", 128), ("128x128@2x.png", 256),
                       ("icon.png", 512)):
        with open(f"{icons}/{name}", "wb") as f:
            f.write(png(render(size)))
    pixels = [v for row in render(16) for p in row for v in p]
    assert len(pixels) == 1024
    lines = []
    for i in range(0, len(pixels), 16):
        lines.append("    " + " ".join(f"0x{v:02x}," for v in pixels[i:i + 16]))
    with open(source, "w") as f:
        f.write("// The 16 x 16 window icon, 8-bit RGBA rows; drawn by tools/make_icons.py.\n"
                "#include \"app/window_icon.h\"\n\n"
                "namespace dovrel {\n\n"
                "const std::array<std::uint8_t, 1024> kWindowIconRgba = {\n"
                + "\n".join(lines) + "\n};\n\n}  // namespace dovrel\n")


if __name__ == "__main__":
    main()
