#!/usr/bin/env python3
"""Draws the house ad creatives (small PNGs) of the ad service's catalog.

Run from this folder: python3 make_creatives.py. Only the standard library is used.
"""
import struct
import zlib

W, H = 320, 180


def png(path, pixel):
    rows = b""
    for y in range(H):
        row = bytearray([0])
        for x in range(W):
            row += bytes(pixel(x, y))
        rows += bytes(row)
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def water(x, y):
    t = y / H
    return (int(20 + 30 * t), int(90 + 60 * t), int(160 + 60 * t))


def river_fish(x, y):
    dx, dy = (x - 150) / 70.0, (y - 95) / 35.0
    if dx * dx + dy * dy < 1:
        return (240, 140, 40) if not ((x - 190) ** 2 + (y - 88) ** 2 < 25) else (20, 20, 20)
    if 70 < x < 92 and abs(y - 95) < (92 - x) * 1.2:
        return (230, 120, 30)
    return water(x, y)


def golden_boat(x, y):
    if y < 80:
        return (250, 215, 120) if (x - 260) ** 2 + (y - 35) ** 2 < 400 else (150, 200, 240)
    if 110 < y < 140 and 70 + (y - 110) < x < 250 - (y - 110):
        return (200, 150, 40)
    if 40 < y <= 110 and 155 < x < 160:
        return (90, 60, 30)
    if 45 < y < 105 and 160 <= x < 160 + (y - 45):
        return (245, 245, 235)
    return water(x, y)


def diamond_deal(x, y):
    if abs(x - 160) / 60.0 + abs(y - 90) / 70.0 < 1:
        return (90, 230, 250) if x < 160 else (50, 180, 220)
    return (50, 20, 80) if (x // 20 + y // 20) % 2 else (60, 25, 95)


png("river-fish.png", river_fish)
png("golden-boat.png", golden_boat)
png("diamond-deal.png", diamond_deal)
