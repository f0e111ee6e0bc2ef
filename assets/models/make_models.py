#!/usr/bin/env python3
"""Builds every model of the game as a glTF 2.0 binary file (.glb) in this folder.

Rebuild them all with:  python3 assets/models/make_models.py
Only the standard library is used; the output is the same byte for byte on every run.

The look: low-poly and flat-shaded (every triangle has its own three corners
carrying the face's normal), colours from one palette per family baked into
the vertex colours (COLOR_0), so a model is one mesh and one draw. Every model
faces +z (the way the boat travels), stands on y = 0 or floats with its
waterline at y = 0, and is in metres: a boat is about 2.4 m long and fits a
lane 2.5 m wide; the rider stands 1.3 m tall in it.

The rider's parts carry texture coordinates for the skin and cloth textures
the game puts on them (white vertex colour where the texture shows), and the
body has two morph targets: 0 "Broad" (unused by the game, kept so the
female form is blend shape 1) and 1 "Female".
"""
import json
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def rgb(hex_colour):
    h = hex_colour.lstrip("#")
    return tuple(int(h[i:i + 2], 16) / 255.0 for i in (0, 2, 4))


# One palette per family (sRGB), the art direction's colours.
WATER = {"foam": rgb("#BFE8F2"), "mid": rgb("#4FB3D9"), "deep": rgb("#2E8FB8")}
BANKS = {"sand": rgb("#D9C28F"), "reed": rgb("#7DAF4B"), "leaf": rgb("#4C8A3A"), "trunk": rgb("#6B4A2B"),
         "dark_leaf": rgb("#3B6E2D"), "flower": rgb("#F4F4F4")}
BOATS = {"wood": rgb("#8B5A2B"), "light_wood": rgb("#C47A3A"), "canvas": rgb("#E8D6B0"), "red": rgb("#C0392B"),
         "blue": rgb("#2471A3"), "yellow": rgb("#F1C40F"), "gold": rgb("#D4AF37"), "purple": rgb("#7D3C98"),
         "white": rgb("#F4F4F4"), "black": rgb("#222222"), "dark_wood": rgb("#5E3B1C"), "steel": rgb("#7F8C8D"),
         "silver": rgb("#C9D6E3"), "night": rgb("#2C3E73")}
RIDER = {"white": (1.0, 1.0, 1.0), "hair": rgb("#222222"), "eye": rgb("#1B2631"), "lip": rgb("#A0522D"),
         "red": rgb("#C0392B"), "blue": rgb("#2471A3"), "yellow": rgb("#F1C40F"), "gold": rgb("#D4AF37"),
         "cloth_white": rgb("#F4F4F4"), "black": rgb("#222222"), "green": rgb("#27AE60"), "grey": rgb("#9AA0A6"),
         "wood": rgb("#8B5A2B"), "amber": rgb("#E67E22"), "lens": rgb("#5DADE2"), "check_red": rgb("#A93226"),
         "festival": rgb("#F5B041")}
PROPS = {"fish": rgb("#F39C12"), "fin": rgb("#E67E22"), "eye": rgb("#1B2631"), "diamond": rgb("#5DADE2"),
         "diamond_light": rgb("#EBF5FB"), "steel": rgb("#7F8C8D"), "steel_light": rgb("#BDC3C7"),
         "rope": rgb("#C47A3A"), "rock": rgb("#7B7D7D"), "rock_dark": rgb("#5F6161"), "log": rgb("#6B4A2B"),
         "log_end": rgb("#C49A6C"), "buffalo": rgb("#3E3530"), "horn": rgb("#E8D6B0"), "flamingo": rgb("#F78FB3"),
         "beak": rgb("#222222"), "leg": rgb("#E06C8F"), "creature": rgb("#34495E"), "creature_dark": rgb("#1B2631"),
         "creature_eye": rgb("#E74C3C"), "tooth": rgb("#F4F4F4"), "boost": rgb("#F5B700"), "pink_light": rgb("#FAD0DC")}


class Mesh:
    """Triangles with one colour each; texture coordinates by a planar projection."""

    def __init__(self):
        self.tris = []  # (p0, p1, p2, colour, uv0, uv1, uv2)
        self.morphs = {}  # name -> function(point) -> offset

    def tri(self, a, b, c, colour, outward=None, uv=None):
        n = cross(sub(b, a), sub(c, a))
        if length(n) < 1e-9:
            return
        if outward is not None and dot(n, outward) < 0:
            b, c = c, b
        if uv:
            uvs = (uv(a), uv(b), uv(c))
        else:
            uvs = ((0.5, 0.5),) * 3
        self.tris.append((a, b, c, colour, uvs))

    def tri_out(self, a, b, c, colour, centre, uv=None):
        mid = scale(add(add(a, b), c), 1 / 3)
        self.tri(a, b, c, colour, sub(mid, centre), uv)

    def quad_out(self, a, b, c, d, colour, centre, uv=None):
        self.tri_out(a, b, c, colour, centre, uv)
        self.tri_out(a, c, d, colour, centre, uv)

    def extend(self, other):
        self.tris.extend(other.tris)


def add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def scale(a, s):
    return (a[0] * s, a[1] * s, a[2] * s)


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def length(a):
    return math.sqrt(dot(a, a))


def normalized(a):
    n = length(a)
    return (a[0] / n, a[1] / n, a[2] / n) if n else (0.0, 0.0, 0.0)


def rotate_y(p, degrees):
    a = math.radians(degrees)
    c, s = math.cos(a), math.sin(a)
    return (c * p[0] + s * p[2], p[1], -s * p[0] + c * p[2])


def rotate_x(p, degrees):
    a = math.radians(degrees)
    c, s = math.cos(a), math.sin(a)
    return (p[0], c * p[1] - s * p[2], s * p[1] + c * p[2])


def rotate_z(p, degrees):
    a = math.radians(degrees)
    c, s = math.cos(a), math.sin(a)
    return (c * p[0] - s * p[1], s * p[0] + c * p[1], p[2])


def transformed(mesh, fn):
    out = Mesh()
    for a, b, c, colour, uvs in mesh.tris:
        out.tris.append((fn(a), fn(b), fn(c), colour, uvs))
    return out


# ---------------------------------------------------------------- primitives

def box(m, centre, size, colour, uv=None, colours=None):
    """An axis-aligned box; `colours` may give the top face its own colour."""
    hx, hy, hz = size[0] / 2, size[1] / 2, size[2] / 2
    cx, cy, cz = centre
    corners = [(cx + sx * hx, cy + sy * hy, cz + sz * hz) for sx in (-1, 1) for sy in (-1, 1) for sz in (-1, 1)]
    faces = [(0, 1, 3, 2), (4, 5, 7, 6), (0, 1, 5, 4), (2, 3, 7, 6), (0, 2, 6, 4), (1, 3, 7, 5)]
    for i, f in enumerate(faces):
        col = colour
        if colours and i == 3:
            col = colours
        m.quad_out(*(corners[k] for k in f), col, centre, uv)


def ring(radius_x, radius_z, y, sides, phase=0.0, centre=(0, 0, 0)):
    return [(centre[0] + radius_x * math.cos(2 * math.pi * (i + phase) / sides), centre[1] + y,
             centre[2] + radius_z * math.sin(2 * math.pi * (i + phase) / sides)) for i in range(sides)]


def lathe(m, centre, profile, sides, colour, uv=None, squash=(1.0, 1.0), colours=None):
    """A surface of revolution about y through `centre`: `profile` is (radius, y) bottom to top."""
    rings = [ring(r * squash[0], r * squash[1], y, sides, 0.5, centre) for r, y in profile]
    for k in range(len(profile) - 1):
        col = colours[k] if colours else colour
        axis = (centre[0], centre[1] + (profile[k][1] + profile[k + 1][1]) / 2, centre[2])
        for i in range(sides):
            j = (i + 1) % sides
            a, b, c, d = rings[k][i], rings[k][j], rings[k + 1][j], rings[k + 1][i]
            if profile[k][0] > 0:
                m.tri_out(a, b, c, col, axis, uv)
            if profile[k + 1][0] > 0:
                m.tri_out(a, c, d, col, axis, uv)
    for k, outward in ((0, -1), (len(profile) - 1, 1)):
        r, y = profile[k]
        if r > 0:
            col = (colours[min(k, len(colours) - 1)] if colours else colour)
            mid = (centre[0], centre[1] + y, centre[2])
            for i in range(sides):
                m.tri(mid, rings[k][i], rings[k][(i + 1) % sides], col, (0, outward, 0), uv)


def cylinder(m, centre, radius, height, sides, colour, axis="y", uv=None):
    part = Mesh()
    lathe(part, (0, 0, 0), [(radius, -height / 2), (radius, height / 2)], sides, colour, None)
    place(m, part, centre, axis, uv)


def cone(m, centre, radius, height, sides, colour, axis="y"):
    part = Mesh()
    lathe(part, (0, 0, 0), [(radius, -height / 2), (0, height / 2)], sides, colour)
    place(m, part, centre, axis)


def ball(m, centre, radii, colour, sides=8, rings=5, uv=None):
    profile = []
    for k in range(rings + 1):
        a = -math.pi / 2 + math.pi * k / rings
        profile.append((math.cos(a) if 0 < k < rings else 0.0, math.sin(a)))
    part = Mesh()
    lathe(part, (0, 0, 0), profile, sides, colour)
    part = transformed(part, lambda p: (p[0] * radii[0], p[1] * radii[1], p[2] * radii[2]))
    place(m, part, centre, "y", uv)


def place(m, part, centre, axis="y", uv=None):
    def fn(p):
        if axis == "x":
            p = rotate_z(p, -90)
        elif axis == "z":
            p = rotate_x(p, 90)
        return add(p, centre)
    moved = transformed(part, fn)
    if uv:
        moved.tris = [(a, b, c, col, (uv(a), uv(b), uv(c))) for a, b, c, col, _ in moved.tris]
    m.extend(moved)


def hull(m, sections, colour, deck_colour=None, inner_colour=None, rim=0.06):
    """A boat hull lofted along z through cross sections (z, half width, keel depth, rim height).

    Each section is a U: the rim at both sides, the bilge and the keel. The
    inside is a second, smaller U with its floor above the keel; the rim joins them.
    """
    def outer(z, w, d, h):
        return [(-w, h, z), (-w * 0.92, 0.0, z), (-w * 0.55, -d * 0.8, z), (0.0, -d, z),
                (w * 0.55, -d * 0.8, z), (w * 0.92, 0.0, z), (w, h, z)]

    def inner(z, w, d, h):
        wi = max(w - rim, w * 0.4)
        floor = -d + min(0.1, d * 0.6)
        return [(-wi, h, z), (-wi * 0.9, floor + 0.05, z), (wi * 0.9, floor + 0.05, z), (wi, h, z)]

    outs = [outer(*s) for s in sections]
    ins = [inner(*s) for s in sections]
    for k in range(len(sections) - 1):
        zc = (sections[k][0] + sections[k + 1][0]) / 2
        for i in range(len(outs[k]) - 1):
            a, b, c, d = outs[k][i], outs[k][i + 1], outs[k + 1][i + 1], outs[k + 1][i]
            centre = (0.0, 0.1, zc)
            m.quad_out(a, b, c, d, colour, centre)
        # the inside faces the middle: outward is towards the centre line, from above
        for i in range(len(ins[k]) - 1):
            a, b, c, d = ins[k][i], ins[k][i + 1], ins[k + 1][i + 1], ins[k + 1][i]
            mid = scale(add(add(a, b), add(c, d)), 0.25)
            toward = (-mid[0], 0.6, 0.0) if i != 1 else (0.0, 1.0, 0.0)
            for t in ((a, b, c), (a, c, d)):
                m.tri(*t, inner_colour or deck_colour or colour, toward)
        # the rim between outer and inner tops
        for side in (0, -1):
            a, b = outs[k][side], outs[k + 1][side]
            c, d = ins[k + 1][side], ins[k][side]
            for t in ((a, b, c), (a, c, d)):
                m.tri(*t, deck_colour or colour, (0, 1, 0))
    # the ends: close outer to inner
    for k, facing in ((0, -1), (len(sections) - 1, 1)):
        ring_points = outs[k]
        mid = (0.0, sections[k][3] * 0.5 - sections[k][2] * 0.4, sections[k][0])
        for i in range(len(ring_points) - 1):
            m.tri(mid, ring_points[i], ring_points[i + 1], colour, (0, 0, facing))
        m.tri(ring_points[0], ring_points[-1], mid, colour, (0, 0, facing))


# ---------------------------------------------------------------- boats

def classic_sections(length_m, width, depth, rim, bow_up=0.1, stern_up=0.05, count=9, bow_point=0.12,
                     stern_point=0.3):
    out = []
    for k in range(count):
        t = k / (count - 1)  # 0 stern, 1 bow
        z = -length_m / 2 + t * length_m
        taper = math.sin(math.pi * t) ** 0.6
        w = width / 2 * (stern_point + (1 - stern_point) * taper if t < 0.5 else bow_point + (1 - bow_point) * taper)
        d = depth * (0.35 + 0.65 * taper)
        h = rim + bow_up * max(0.0, (t - 0.6) / 0.4) ** 2 + stern_up * max(0.0, (0.4 - t) / 0.4) ** 2
        out.append((z, w, d, h))
    return out


def seat(m, z, width, colour, y=0.12):
    box(m, (0, y, z), (width, 0.05, 0.22), colour)


def boat_plain():
    m = Mesh()
    hull(m, classic_sections(2.4, 0.95, 0.3, 0.22), BOATS["wood"], BOATS["light_wood"], BOATS["dark_wood"])
    seat(m, -0.55, 0.78, BOATS["light_wood"])
    seat(m, 0.55, 0.7, BOATS["light_wood"])
    for side in (-1, 1):  # oars along the rim
        box(m, (side * 0.5, 0.24, 0.0), (0.04, 0.04, 1.5), BOATS["light_wood"])
    return m


def boat_reed():
    m = Mesh()
    hull(m, classic_sections(2.6, 0.9, 0.25, 0.18, bow_up=0.5, stern_up=0.4, bow_point=0.05, stern_point=0.05),
         BOATS["canvas"], rgb("#D9C28F"), rgb("#B59A5B"))
    for z in (-0.9, -0.3, 0.3, 0.9):  # bindings around the bundles
        box(m, (0, 0.06, z), (0.86 * math.sin(math.pi * (z + 1.3) / 2.6) ** 0.6 + 0.06, 0.3, 0.06), BOATS["wood"])
    seat(m, -0.2, 0.6, BOATS["wood"])
    return m


def boat_skiff():
    m = Mesh()
    hull(m, classic_sections(2.5, 1.0, 0.22, 0.2, bow_up=0.12, stern_point=0.8), BOATS["blue"], BOATS["white"],
         BOATS["light_wood"])
    seat(m, -0.6, 0.88, BOATS["white"])
    box(m, (0, 0.2, -1.27), (0.5, 0.12, 0.04), BOATS["white"])  # transom board
    box(m, (0, 0.18, 0.8), (0.08, 0.1, 0.5), BOATS["yellow"])  # bow stripe
    return m


def boat_canoe():
    m = Mesh()
    hull(m, classic_sections(2.9, 0.75, 0.26, 0.2, bow_up=0.22, stern_up=0.22, bow_point=0.03, stern_point=0.03,
                             count=11), BOATS["red"], BOATS["yellow"], BOATS["light_wood"])
    seat(m, -0.75, 0.6, BOATS["light_wood"])
    seat(m, 0.75, 0.55, BOATS["light_wood"])
    box(m, (0.45, 0.3, 0.2), (0.05, 0.05, 1.1), BOATS["yellow"])  # paddle shaft
    box(m, (0.45, 0.3, 0.85), (0.18, 0.03, 0.35), BOATS["yellow"])  # paddle blade
    return m


def boat_twin_hull():
    m = Mesh()
    for side in (-1, 1):
        part = Mesh()
        hull(part, classic_sections(2.5, 0.38, 0.22, 0.14, bow_up=0.1, bow_point=0.02, stern_point=0.4),
             BOATS["white"], BOATS["blue"], BOATS["blue"])
        m.extend(transformed(part, lambda p, s=side: (p[0] + s * 0.48, p[1], p[2])))
    for z in (-0.7, -0.35, 0.0, 0.35, 0.7):  # the deck of planks across both hulls
        box(m, (0, 0.2, z), (1.34, 0.05, 0.28), BOATS["light_wood"])
    box(m, (0, 0.42, 1.0), (0.06, 0.4, 0.06), BOATS["steel"])  # bow rail post
    box(m, (0, 0.6, 1.0), (1.0, 0.04, 0.04), BOATS["steel"])
    return m


def boat_raft():
    m = Mesh()
    for k in range(6):
        x = -0.6 + k * 0.24
        cylinder(m, (x, 0.05, (k % 2) * 0.06), 0.11, 2.2, 6, BOATS["wood"] if k % 2 else BOATS["light_wood"], "z")
    for z in (-0.8, 0.0, 0.8):
        box(m, (0, 0.18, z), (1.5, 0.05, 0.12), BOATS["dark_wood"])
    box(m, (0.55, 0.7, -0.85), (0.05, 1.2, 0.05), BOATS["wood"])  # a pole with a flag
    box(m, (0.72, 1.15, -0.85), (0.3, 0.2, 0.02), BOATS["red"])
    return m


def curl(m, z, up, colour, forward):
    """A curled post at the end of a hull: a few blocks rising and bending back."""
    for k in range(4):
        t = k / 3
        box(m, (0, up[0] + t * up[1], z + forward * (0.06 * k - 0.05 * k * k)), (0.12 - 0.02 * k, 0.14, 0.12),
            colour)


def boat_golden():
    m = Mesh()
    hull(m, classic_sections(2.6, 1.0, 0.3, 0.24, bow_up=0.25, stern_up=0.15, bow_point=0.04),
         BOATS["yellow"], BOATS["gold"], BOATS["light_wood"])
    curl(m, 1.32, (0.5, 0.35), BOATS["gold"], -1)
    seat(m, -0.55, 0.8, BOATS["gold"])
    box(m, (0, 0.14, 0.35), (0.8, 0.03, 0.5), BOATS["red"])  # a carpet on the floor
    return m


def boat_barge():
    m = Mesh()
    box(m, (0, 0.02, 0), (1.4, 0.36, 2.8), BOATS["black"], colours=BOATS["dark_wood"])
    box(m, (0, 0.02, 1.5), (1.2, 0.3, 0.3), BOATS["black"])  # bow block
    box(m, (0, 0.24, -1.4), (1.4, 0.1, 0.06), BOATS["red"])  # stern band
    box(m, (0, 0.24, 1.4), (1.4, 0.1, 0.06), BOATS["red"])
    box(m, (0, 0.5, -0.85), (1.0, 0.6, 0.8), BOATS["canvas"], colours=BOATS["red"])  # the cabin
    box(m, (0, 0.82, -0.85), (1.1, 0.06, 0.9), BOATS["red"])
    box(m, (0.25, 1.05, -1.05), (0.12, 0.4, 0.12), BOATS["steel"])  # chimney
    for side in (-1, 1):
        cylinder(m, (side * 0.74, 0.05, 0.3), 0.09, 0.16, 8, BOATS["yellow"], "x")  # fenders
    return m


def boat_gift():
    m = Mesh()
    hull(m, classic_sections(2.7, 1.05, 0.32, 0.26, bow_up=0.35, stern_up=0.3, bow_point=0.03, stern_point=0.1),
         BOATS["purple"], BOATS["gold"], BOATS["gold"])
    curl(m, 1.36, (0.55, 0.45), BOATS["gold"], -1)
    curl(m, -1.36, (0.5, 0.35), BOATS["gold"], 1)
    for x in (-0.42, 0.42):  # a canopy on four posts
        for z in (-0.75, -0.05):
            box(m, (x, 0.75, z), (0.05, 1.0, 0.05), BOATS["gold"])
    box(m, (0, 1.27, -0.4), (1.0, 0.06, 0.9), BOATS["purple"])
    box(m, (0, 1.36, -0.4), (0.6, 0.12, 0.5), BOATS["gold"])
    for x in (-0.5, 0.5):  # gift ribbons down the sides
        box(m, (x, 0.12, 0.4), (0.03, 0.2, 0.12), BOATS["yellow"])
    return m


def boat_moon():
    m = Mesh()
    secs = []
    for k in range(13):
        t = k / 12
        z = -1.35 + 2.7 * t
        taper = math.sin(math.pi * t) ** 0.7
        w = 0.52 * (0.05 + 0.95 * taper)
        rise = 0.9 * (abs(t - 0.5) * 2) ** 3  # both ends sweep up into horns
        secs.append((z, w, 0.26 * (0.3 + 0.7 * taper), 0.2 + rise))
    hull(m, secs, BOATS["silver"], BOATS["night"], BOATS["night"])
    for z, y in ((0.5, 0.3), (-0.4, 0.27), (0.1, 0.34)):  # little stars on the side
        for side in (-1, 1):
            box(m, (side * 0.5, y, z), (0.03, 0.08, 0.08), BOATS["yellow"])
    ball(m, (0, 1.15, 1.3), (0.09, 0.09, 0.09), BOATS["yellow"], 6, 4)  # a lamp on the bow horn
    return m


def boat_royal():
    m = Mesh()
    hull(m, classic_sections(3.0, 1.15, 0.36, 0.3, bow_up=0.3, stern_up=0.45, bow_point=0.04, stern_point=0.2,
                             count=11), BOATS["purple"], BOATS["gold"], BOATS["red"])
    curl(m, 1.5, (0.6, 0.5), BOATS["gold"], -1)
    box(m, (0, 0.62, -1.35), (0.7, 0.5, 0.18), BOATS["gold"])  # the stern throne back
    for side in (-1, 1):
        box(m, (side * 0.58, 0.34, 0.0), (0.04, 0.08, 2.2), BOATS["gold"])  # gold rails
        for z in (-0.8, 0.0, 0.8):
            ball(m, (side * 0.58, 0.42, z), (0.05, 0.05, 0.05), BOATS["gold"], 6, 3)
    box(m, (0, 1.0, 0.95), (0.04, 1.2, 0.04), BOATS["gold"])  # the royal flag
    box(m, (0.18, 1.45, 0.95), (0.34, 0.24, 0.02), BOATS["red"])
    box(m, (0.18, 1.45, 0.96), (0.12, 0.08, 0.02), BOATS["gold"])
    return m


BOAT_MODELS = [boat_plain, boat_reed, boat_skiff, boat_canoe, boat_twin_hull, boat_raft, boat_golden,
               boat_barge, boat_gift, boat_moon, boat_royal]


# ---------------------------------------------------------------- the rider

# The rider's own axes: feet on y = 0, facing +z. The body (robe, arms and
# hands, textured with the cloth) and the head (textured with the skin) are
# separate models so the game can put a texture on each.
HEAD_CENTRE = (0.0, 1.08, 0.0)
HEAD_RADII = (0.17, 0.19, 0.17)


def cloth_uv(p):
    # The cloth texture wraps around the body: u around, v up.
    return ((math.atan2(p[0], p[2]) / (2 * math.pi) + 0.5), p[1] / 1.0)


def skin_uv(p):
    return (0.5, 0.5)


def body(female=False, broad=False):
    m = Mesh()
    white = RIDER["white"]
    w = 1.0 + (0.12 if broad else 0.0)
    waist = 0.16 if female else 0.19
    hips = 0.27 if female else 0.2
    chest = 0.2 if female else 0.23
    # A long robe (the dishdasha), wider at the hem, narrower at the waist.
    profile = [(0.26 * w, 0.0), (hips * w, 0.3), (waist * w, 0.55), (chest * w, 0.72), (0.17 * w, 0.86),
               (0.07, 0.92)]
    lathe(m, (0, 0, 0), profile, 8, white, cloth_uv, squash=(1.0, 0.72))
    # The bust: inside the chest on the male form, so both forms have the same corners.
    if female:
        ball(m, (0, 0.7, 0.1), (0.15, 0.07, 0.07), white, 6, 3, cloth_uv)
    else:
        ball(m, (0, 0.7, 0.0), (0.1, 0.05, 0.05), white, 6, 3, cloth_uv)
    for side in (-1, 1):  # arms hanging a little forward, big hands (the sleeves' ends show the cloth's edge)
        sx = side * (0.27 * w if not female else 0.24)
        arm = Mesh()
        lathe(arm, (0, 0, 0), [(0.06, -0.3), (0.075, 0.0), (0.08, 0.05)], 6, white)
        arm = transformed(arm, lambda p, s=side: rotate_x(rotate_z(p, s * 12), -20))
        place(m, arm, (sx, 0.62, 0.04), "y", cloth_uv)
        ball(m, (sx + side * 0.06, 0.33, 0.16), (0.065, 0.075, 0.065), white, 6, 3,
             cloth_uv)
    box(m, (0, 0.48, 0.0), (0.42 * w if not female else 0.36, 0.05, 0.3), RIDER["black"])  # the belt
    return m


def head(female=False):
    m = Mesh()
    white = RIDER["white"]
    ball(m, HEAD_CENTRE, HEAD_RADII, white, 8, 6, skin_uv)
    cylinder(m, (0, 0.93, 0), 0.07, 0.1, 6, white, "y", skin_uv)  # neck
    for side in (-1, 1):
        ball(m, (side * 0.17, 1.07, 0), (0.03, 0.05, 0.04), white, 5, 3, skin_uv)  # ears
        box(m, (side * 0.06, 1.1, 0.165), (0.045, 0.05, 0.02), RIDER["eye"])  # eyes
        box(m, (side * 0.06, 1.16, 0.16), (0.07, 0.015, 0.02), RIDER["hair"])  # brows
    box(m, (0, 1.05, 0.18), (0.05, 0.07, 0.05), white, skin_uv)  # nose
    box(m, (0, 0.99, 0.165), (0.07, 0.015, 0.02), RIDER["lip"])
    return m


def man_head():
    m = Mesh()
    # A short beard along the jaw and short hair at the back.
    ball(m, (0, 0.99, 0.06), (0.15, 0.09, 0.12), RIDER["hair"], 8, 4)
    ball(m, (0, 1.14, -0.04), (0.17, 0.13, 0.16), RIDER["hair"], 8, 4)
    return m


def woman_head():
    m = Mesh()
    # Long hair falling down the back, a fringe, and gold earrings.
    ball(m, (0, 1.13, -0.03), (0.185, 0.16, 0.18), RIDER["hair"], 8, 4)
    box(m, (0, 0.86, -0.12), (0.3, 0.42, 0.1), RIDER["hair"])
    for side in (-1, 1):
        ball(m, (side * 0.18, 1.0, 0.0), (0.025, 0.025, 0.025), RIDER["gold"], 5, 3)
    return m


def head_cloth(colour, trim, style):
    m = Mesh()
    top = HEAD_CENTRE[1]
    if style == "cap":  # a small knitted cap
        lathe(m, (0, top + 0.06, 0), [(0.178, 0.0), (0.17, 0.07), (0.11, 0.12), (0.0, 0.14)], 8, colour)
    elif style == "ghutra":  # a cloth over the head falling to the shoulders, with a cord ring
        lathe(m, (0, top - 0.16, -0.01), [(0.22, 0.0), (0.2, 0.16), (0.19, 0.28), (0.12, 0.37), (0.0, 0.39)], 8,
              colour, squash=(1.0, 1.05))
        lathe(m, (0, top + 0.1, -0.01), [(0.2, 0.0), (0.2, 0.04)], 10, trim)
        box(m, (0, top - 0.03, 0.2), (0.3, 0.3, 0.02), colour)  # the face stays free: the cloth's front edge
    elif style == "turban":  # rings of wound cloth
        for k in range(3):
            lathe(m, (0, top + 0.03 + 0.055 * k, 0), [(0.2 - 0.025 * k, 0.0), (0.2 - 0.025 * k, 0.06)], 10,
                  colour if k % 2 == 0 else trim)
        ball(m, (0, top + 0.2, 0), (0.12, 0.06, 0.12), colour, 8, 3)
    elif style == "crown":  # the golden head cloth: a tall wrapped cloth with a jewel
        lathe(m, (0, top + 0.03, 0), [(0.2, 0.0), (0.21, 0.12), (0.16, 0.22), (0.0, 0.27)], 10, colour)
        ball(m, (0, top + 0.1, 0.2), (0.04, 0.05, 0.03), trim, 6, 3)
    return m


def head_cloth_models():
    r = RIDER
    return [
        head_cloth(r["cloth_white"], r["black"], "cap"),  # 0 plain cap
        head_cloth(r["cloth_white"], r["black"], "ghutra"),  # 1 white
        head_cloth(r["red"], r["black"], "ghutra"),  # 2 red
        head_cloth(r["green"], r["cloth_white"], "turban"),  # 3 green
        head_cloth(r["black"], r["grey"], "turban"),  # 4 black
        head_cloth(r["check_red"], r["cloth_white"], "ghutra"),  # 5 checked
        head_cloth(r["gold"], r["red"], "crown"),  # 6 golden
    ]


def mustache(colour, width, thick, droop):
    m = Mesh()
    y, z = 1.015, 0.175
    for side in (-1, 1):
        box(m, (side * width / 4, y - droop * 0.3, z), (width / 2, thick, 0.03), colour)
        box(m, (side * (width / 2 + 0.01), y - droop, z - 0.01), (0.025, thick + droop, 0.03), colour)
    return m


def rosary(bead_colour, big, tassel):
    m = Mesh()
    n = 16
    for k in range(n):  # beads around the neck and down the chest
        a = 2 * math.pi * k / n
        x, zz = 0.2 * math.sin(a), 0.15 * math.cos(a)
        y = 0.86 - 0.12 * max(0.0, math.cos(a))
        ball(m, (x, y, zz + 0.02), (big, big, big), bead_colour, 5, 3)
    box(m, (0, 0.66, 0.2), (0.03, 0.1, 0.03), tassel)
    return m


def glasses(frame, lens, dark):
    # Positioned by the game at the face; the bridge is the origin.
    m = Mesh()
    for side in (-1, 1):
        box(m, (side * 0.065, 0.0, 0.0), (0.09, 0.06, 0.015), lens)
        box(m, (side * 0.065, 0.035, 0.004), (0.1, 0.014, 0.02), frame)
        box(m, (side * 0.115, 0.0, -0.09), (0.012, 0.014, 0.18), frame)  # the arms to the ears
    box(m, (0, 0.01, 0.004), (0.04, 0.012, 0.02), frame)
    if dark:
        box(m, (0, -0.04, 0.004), (0.22, 0.008, 0.01), frame)
    return m


def body2():
    """The festival dress (cloth 7): a wide flared gown with a sash, over the same frame."""
    m = Mesh()
    white = RIDER["white"]
    lathe(m, (0, 0, 0), [(0.34, 0.0), (0.27, 0.3), (0.2, 0.56), (0.23, 0.74), (0.17, 0.87), (0.07, 0.93)], 10,
          RIDER["festival"], squash=(1.0, 0.78), colours=[RIDER["festival"], RIDER["gold"], RIDER["red"],
                                                          RIDER["festival"], RIDER["festival"]])
    for side in (-1, 1):
        arm = Mesh()
        lathe(arm, (0, 0, 0), [(0.1, -0.3), (0.08, 0.0), (0.08, 0.05)], 6, RIDER["festival"])
        arm = transformed(arm, lambda p, s=side: rotate_x(rotate_z(p, s * 14), -20))
        place(m, arm, (side * 0.28, 0.62, 0.04), "y", cloth_uv)
        ball(m, (side * 0.35, 0.33, 0.16), (0.065, 0.075, 0.065), RIDER["lip"], 6, 3)
    box(m, (0, 0.5, 0.0), (0.44, 0.07, 0.34), RIDER["red"])
    box(m, (0.12, 0.35, 0.16), (0.06, 0.3, 0.02), RIDER["red"])
    return m


def men_things():
    """Pipe at the mouth and a fishing rod held beside the rider: one model."""
    m = Mesh()
    box(m, (0.05, 1.0, 0.24), (0.02, 0.02, 0.12), PROPS["log"])
    box(m, (0.05, 1.03, 0.3), (0.04, 0.05, 0.04), PROPS["log"])
    box(m, (0.42, 1.0, 0.25), (0.03, 1.7, 0.03), PROPS["log"])
    box(m, (0.42, 0.4, 0.3), (0.07, 0.07, 0.07), PROPS["steel"])
    return m


# ---------------------------------------------------------------- the river's things

def fish():
    m = Mesh()
    ball(m, (0, 0, 0), (0.12, 0.16, 0.3), PROPS["fish"], 6, 4)
    cone(m, (0, 0, -0.35), 0.14, 0.16, 4, PROPS["fin"], "z")
    box(m, (0, 0.17, 0.0), (0.03, 0.1, 0.16), PROPS["fin"])
    for side in (-1, 1):
        box(m, (side * 0.11, 0.04, 0.18), (0.02, 0.04, 0.04), PROPS["eye"])
    return m


def diamond():
    m = Mesh()
    sides = 6
    crown = ring(0.22, 0.22, 0.12, sides)
    table = ring(0.12, 0.12, 0.22, sides)
    tip = (0, -0.25, 0)
    top = (0, 0.22, 0)
    for i in range(sides):
        j = (i + 1) % sides
        m.tri_out(crown[i], crown[j], tip, PROPS["diamond"] if i % 2 else PROPS["diamond_light"], (0, 0, 0))
        m.quad_out(crown[i], crown[j], table[j], table[i], PROPS["diamond_light"] if i % 2 else PROPS["diamond"],
                   (0, 0, 0))
        m.tri(top, table[i], table[j], PROPS["diamond_light"], (0, 1, 0))
    return m


def harpoon():
    m = Mesh()
    cylinder(m, (0, 0, -0.1), 0.03, 1.0, 6, PROPS["log"], "z")
    cone(m, (0, 0, 0.52), 0.07, 0.22, 4, PROPS["steel_light"], "z")
    for side in (-1, 1):
        box(m, (side * 0.05, 0, 0.42), (0.04, 0.02, 0.1), PROPS["steel"])
    for k in range(3):
        cylinder(m, (0, 0, -0.45 + 0.06 * k), 0.045, 0.03, 6, PROPS["rope"], "z")
    box(m, (0, 0.08, -0.5), (0.02, 0.14, 0.1), PROPS["boost"])  # fletching that tells it is a boost
    box(m, (0, -0.08, -0.5), (0.02, 0.14, 0.1), PROPS["boost"])
    return m


def harpoon_boost():
    """The glow of the boost around the boat's bow while a harpoon drives it."""
    m = Mesh()
    for k in range(5):
        a = -60 + 30 * k
        p = rotate_y((0, 0.15, 0.5), a)
        cone(m, add(p, (0, 0, 0.9)), 0.1, 0.5, 4, PROPS["boost"], "z")
    return m


def rock():
    m = Mesh()
    ball(m, (0, 0, 0), (0.6, 0.35, 0.55), PROPS["rock"], 7, 4)
    ball(m, (0.3, 0.12, -0.2), (0.3, 0.25, 0.3), PROPS["rock_dark"], 6, 3)
    # jitter makes it a rock rather than a ball
    return transformed(m, lambda p: (p[0] * (1 + 0.15 * math.sin(p[2] * 9)), p[1], p[2] * (1 + 0.1 * math.cos(p[0] * 7))))


def log_block():
    """The roadblock: a log 1 m long (the game stretches it across its width) with cut ends and a branch."""
    m = Mesh()
    cylinder(m, (0, 0, 0), 0.4, 1.0, 8, PROPS["log"], "x")
    for side in (-1, 1):
        cylinder(m, (side * 0.501, 0, 0), 0.33, 0.005, 8, PROPS["log_end"], "x")
    return m


def buffalo():
    m = Mesh()
    c = PROPS["buffalo"]
    box(m, (0, 0.95, -0.1), (0.9, 0.75, 1.5), c)  # body
    box(m, (0, 1.05, 0.55), (0.95, 0.85, 0.5), c)  # the hump
    box(m, (0, 0.95, 1.05), (0.45, 0.45, 0.5), c)  # head
    box(m, (0, 0.85, 1.32), (0.32, 0.22, 0.12), rgb("#2A2320"))  # muzzle
    for side in (-1, 1):
        box(m, (side * 0.32, 1.2, 1.05), (0.3, 0.08, 0.08), PROPS["horn"])
        box(m, (side * 0.48, 1.32, 1.02), (0.06, 0.2, 0.06), PROPS["horn"])
        box(m, (side * 0.18, 1.05, 1.3), (0.05, 0.05, 0.02), rgb("#111111"))
        for z in (-0.65, 0.45):
            box(m, (side * 0.3, 0.3, z), (0.18, 0.6, 0.18), c)
    box(m, (0, 0.95, -0.9), (0.06, 0.5, 0.06), c)  # tail
    return m


def flamingo():
    m = Mesh()
    ball(m, (0, 0.95, 0), (0.17, 0.15, 0.3), PROPS["flamingo"], 7, 4)
    box(m, (0, 0.95, -0.3), (0.2, 0.08, 0.14), PROPS["pink_light"])  # tail feathers
    for k in range(4):  # the s-shaped neck
        box(m, (0, 1.1 + 0.12 * k, 0.2 + 0.05 * math.sin(k * 1.5)), (0.06, 0.14, 0.06), PROPS["flamingo"])
    ball(m, (0, 1.62, 0.24), (0.07, 0.07, 0.09), PROPS["flamingo"], 6, 3)
    box(m, (0, 1.58, 0.35), (0.04, 0.04, 0.12), PROPS["beak"])
    box(m, (0.0, 0.42, 0.0), (0.03, 0.84, 0.03), PROPS["leg"])  # one leg stands, the other folds
    box(m, (0.05, 0.6, 0.05), (0.03, 0.03, 0.2), PROPS["leg"])
    return m


def creature():
    """The Vorkan: a long dark river beast with a ridged back, jaws and red eyes."""
    m = Mesh()
    ball(m, (0, 0.45, 0), (0.6, 0.45, 1.3), PROPS["creature"], 8, 5)
    box(m, (0, 0.55, 1.4), (0.7, 0.3, 0.7), PROPS["creature"])  # upper jaw
    box(m, (0, 0.3, 1.35), (0.6, 0.15, 0.65), PROPS["creature_dark"])  # lower jaw
    for side in (-1, 1):
        box(m, (side * 0.22, 0.78, 1.3), (0.14, 0.1, 0.12), PROPS["creature_eye"])
        for k in range(3):
            box(m, (side * (0.12 + 0.08 * k), 0.4, 1.7 - 0.03 * k), (0.04, 0.1, 0.04), PROPS["tooth"])
    for k in range(6):  # the ridge along the back
        cone(m, (0, 0.92 - 0.03 * abs(k - 2), -0.9 + 0.35 * k), 0.12, 0.3, 4, PROPS["creature_dark"])
    tail = Mesh()
    cone(tail, (0, 0, 0), 0.25, 0.9, 6, PROPS["creature_dark"], "z")
    m.extend(transformed(tail, lambda p: add(rotate_x(p, 180), (0, 0.35, -1.6))))
    # The game keeps the creature's origin 0.82 under the surface: raised so
    # its back, eyes and jaws break the water.
    return transformed(m, lambda p: (p[0], p[1] + 0.45, p[2]))


def palm():
    m = Mesh()
    for k in range(5):  # a leaning trunk of stacked blocks
        box(m, (0.05 * k, 0.4 + 0.8 * k, 0), (0.28 - 0.02 * k, 0.82, 0.28 - 0.02 * k), BANKS["trunk"])
    top = (0.25, 4.1, 0)
    for k in range(6):
        leaf = Mesh()
        box(leaf, (0, 0, 0.8), (0.45, 0.06, 1.6), BANKS["leaf"] if k % 2 else BANKS["dark_leaf"])
        leaf = transformed(leaf, lambda p, a=60 * k: add(rotate_y(rotate_x(p, 25), a), top))
        m.extend(leaf)
    ball(m, top, (0.25, 0.2, 0.25), BANKS["trunk"], 6, 3)
    return m


def tree():
    m = Mesh()
    cylinder(m, (0, 0.6, 0), 0.14, 1.2, 6, BANKS["trunk"])
    cone(m, (0, 1.7, 0), 0.8, 1.4, 7, BANKS["leaf"])
    cone(m, (0, 2.5, 0), 0.6, 1.1, 7, BANKS["dark_leaf"])
    return m


def reeds():
    m = Mesh()
    for k, (x, z, h) in enumerate(((0, 0, 1.1), (0.15, 0.1, 0.9), (-0.12, 0.14, 1.0), (0.05, -0.15, 0.8),
                                   (-0.1, -0.1, 1.2))):
        box(m, (x, h / 2, z), (0.04, h, 0.04), BANKS["reed"])
        box(m, (x, h + 0.08, z), (0.07, 0.16, 0.07), BANKS["trunk"])
    return m


def bank():
    """A bank piece 1 m by 1 m by 1 m: sand at the water, grass on top (stretched along the river)."""
    m = Mesh()
    box(m, (0, 0.0, 0), (1.0, 1.0, 1.0), BANKS["sand"], colours=BANKS["reed"])
    return m


def bush():
    m = Mesh()
    ball(m, (0, 0.35, 0), (0.5, 0.4, 0.5), BANKS["leaf"], 7, 4)
    ball(m, (0.35, 0.3, 0.2), (0.3, 0.28, 0.3), BANKS["dark_leaf"], 6, 3)
    ball(m, (-0.1, 0.6, 0.1), (0.06, 0.06, 0.06), BANKS["flower"], 4, 2)
    return m


def logo_boat():
    """The title screen's boat on its own: the plain boat with a sail."""
    m = boat_plain()
    box(m, (0, 1.1, 0.2), (0.05, 2.0, 0.05), BOATS["wood"])
    sail = Mesh()
    a, b, c = (0, 2.0, 0.25), (0, 0.3, 0.25), (0, 0.35, 1.2)
    sail.tri(a, b, c, BOATS["canvas"], (1, 0, 0))
    sail.tri(a, b, c, BOATS["canvas"], (-1, 0, 0))
    m.extend(sail)
    return m


# ---------------------------------------------------------------- glb writing

def write_glb(path, mesh, name, morphs=None):
    positions, normals, colours, uvs = [], [], [], []
    for a, b, c, colour, tri_uvs in mesh.tris:
        n = normalized(cross(sub(b, a), sub(c, a)))
        for p, uv in zip((a, b, c), tri_uvs):
            positions.append(p)
            normals.append(n)
            colours.append((colour[0], colour[1], colour[2], 1.0))
            uvs.append((uv[0], uv[1]))
    count = len(positions)
    chunks = []
    accessors = []
    views = []
    offset = 0

    def add_view(data, count_, kind, minmax=False, values=None):
        nonlocal offset
        views.append({"buffer": 0, "byteOffset": offset, "byteLength": len(data), "target": 34962})
        acc = {"bufferView": len(views) - 1, "componentType": 5126, "count": count_, "type": kind}
        if minmax:
            acc["min"] = [round(min(v[i] for v in values), 6) for i in range(3)]
            acc["max"] = [round(max(v[i] for v in values), 6) for i in range(3)]
        accessors.append(acc)
        chunks.append(data)
        offset += len(data)
        return len(accessors) - 1

    def pack(values, width):
        return b"".join(struct.pack("<" + "f" * width, *[round(x, 6) for x in v]) for v in values)

    attributes = {
        "POSITION": add_view(pack(positions, 3), count, "VEC3", True, positions),
        "NORMAL": add_view(pack(normals, 3), count, "VEC3"),
        "TEXCOORD_0": add_view(pack(uvs, 2), count, "VEC2"),
        "COLOR_0": add_view(pack(colours, 4), count, "VEC4"),
    }
    indices = struct.pack("<" + "I" * count, *range(count))
    views.append({"buffer": 0, "byteOffset": offset, "byteLength": len(indices), "target": 34963})
    accessors.append({"bufferView": len(views) - 1, "componentType": 5125, "count": count, "type": "SCALAR"})
    chunks.append(indices)
    offset += len(indices)
    primitive = {"attributes": attributes, "indices": len(accessors) - 1, "mode": 4}
    gltf_mesh = {"name": name, "primitives": [primitive]}
    if morphs:
        targets = []
        for target_name, target_mesh in morphs:
            assert len(target_mesh.tris) == len(mesh.tris), target_name
            deltas = []
            for (a, b, c, *_), (ta, tb, tc, *_) in zip(mesh.tris, target_mesh.tris):
                deltas.extend([sub(ta, a), sub(tb, b), sub(tc, c)])
            targets.append({"POSITION": add_view(pack(deltas, 3), count, "VEC3", True, deltas)})
        primitive["targets"] = targets
        gltf_mesh["weights"] = [0.0] * len(morphs)
        gltf_mesh["extras"] = {"targetNames": [n for n, _ in morphs]}
    document = {
        "asset": {"version": "2.0", "generator": "Vorkan make_models.py"},
        "scene": 0,
        "scenes": [{"nodes": [0]}],
        "nodes": [{"name": name, "mesh": 0}],
        "meshes": [gltf_mesh],
        "buffers": [{"byteLength": offset}],
        "bufferViews": views,
        "accessors": accessors,
    }
    text = json.dumps(document, separators=(",", ":"), sort_keys=True).encode()
    text += b" " * (-len(text) % 4)
    binary = b"".join(chunks)
    binary += b"\0" * (-len(binary) % 4)
    total = 12 + 8 + len(text) + 8 + len(binary)
    with open(path, "wb") as f:
        f.write(struct.pack("<III", 0x46546C67, 2, total))
        f.write(struct.pack("<II", len(text), 0x4E4F534A) + text)
        f.write(struct.pack("<II", len(binary), 0x004E4942) + binary)


def models():
    out = {}
    for i, make in enumerate(BOAT_MODELS):
        out["boat_%d" % i] = make()
    out["body"] = (body(), [("Broad", body(broad=True)), ("Female", body(female=True))])
    out["body2"] = body2()
    out["head"] = head()
    out["man_head"] = man_head()
    out["woman_head"] = woman_head()
    for i, m in enumerate(head_cloth_models()):
        out["head_cloth_%d" % i] = m
    out["mustache_0"] = mustache(RIDER["hair"], 0.1, 0.02, 0.0)
    out["mustache_1"] = mustache(RIDER["hair"], 0.15, 0.035, 0.04)
    out["mustache_2"] = mustache(RIDER["grey"], 0.17, 0.03, 0.07)
    out["rosary_0"] = rosary(RIDER["black"], 0.022, RIDER["black"])
    out["rosary_1"] = rosary(RIDER["wood"], 0.026, RIDER["red"])
    out["rosary_2"] = rosary(RIDER["amber"], 0.028, RIDER["gold"])
    out["glasses_0"] = glasses(RIDER["wood"], RIDER["lens"], False)
    out["glasses_1"] = glasses(RIDER["black"], RIDER["black"], True)
    out["men_things"] = men_things()
    out["fish"] = fish()
    out["diamond"] = diamond()
    out["harpoon"] = harpoon()
    out["harpoon_boost"] = harpoon_boost()
    out["rock"] = rock()
    out["log"] = log_block()
    out["buffalo"] = buffalo()
    out["flamingo"] = flamingo()
    out["creature"] = creature()
    out["palm"] = palm()
    out["tree"] = tree()
    out["reeds"] = reeds()
    out["bank"] = bank()
    out["bush"] = bush()
    out["logo_boat"] = logo_boat()
    return out


def main():
    for name, made in sorted(models().items()):
        morphs = None
        if isinstance(made, tuple):
            made, morphs = made
        write_glb(os.path.join(HERE, name + ".glb"), made, name, morphs)
    print("make_models: wrote %d models to %s" % (len(models()), HERE))


if __name__ == "__main__":
    main()
