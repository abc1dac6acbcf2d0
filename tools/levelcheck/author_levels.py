#!/usr/bin/env python3
"""Writes the level templates Starter 4-20, Arcade 4-15, Career 3-10 and the tutorial (assets/Levels).

Levels 1-3 of each mode (career 1-2) keep the course they were drawn with by hand; the script only dresses
them (the same props round the lot as the others) and names their kinds. Each level below is a
few calls that place lanes of cones, parked cars, walls, barrier gates and movers, then dress()
puts trees, lamp posts, fences and buildings outside the bounds; docs/levels.md gives the idea and
the difficulty of each. Run it from anywhere: python3 tools/levelcheck/author_levels.py
Then tools/check_assets.sh build checks what it wrote.
"""
import json
import math
import os
import random

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "Levels")

VERSION = 2  # the level format's version these files use (docs/level-template.md)
GROUND = [0.3, 0.31, 0.33]
PAINT = [0.92, 0.92, 0.92]
KERB_YELLOW = [0.95, 0.78, 0.12]
# The parking volume: small, at the bay's centre, so only a car in the bay reaches it.
TRIGGER = [0.8, 1.6, 0.8]
PARKED_COLOURS = [[0.2, 0.36, 0.7], [0.75, 0.75, 0.72], [0.55, 0.12, 0.12], [0.16, 0.4, 0.25], [0.1, 0.1, 0.11],
                  [0.85, 0.62, 0.15]]


def r2(v):
    return round(v, 2)


def v3(x, z, y=0.0):
    return [r2(x), r2(y), r2(z)]


def rot(x, z, yaw):
    """A local offset turned by yaw (degrees, positive turns +Z towards +X)."""
    a = math.radians(yaw)
    return x * math.cos(a) + z * math.sin(a), -x * math.sin(a) + z * math.cos(a)


class Level:
    def __init__(self, mode, n, hits, ground, start, end, bay=(3.2, 6.0)):
        self.mode, self.n = mode, n
        self.j = {"kind": "level", "version": VERSION, "name": f"{mode} {n}", "hitAllowance": hits,
                  "ground": {"size": list(ground), "color": GROUND}, "bounds": {"height": 1.0},
                  "startPoint": {"position": v3(start[0], start[1]), "yaw": start[2]},
                  "endPoint": {"position": v3(end[0], end[1]), "yaw": end[2]},
                  "parking": {"size": list(bay), "triggerSize": TRIGGER}}
        self.end, self.bay = end, bay
        self.obstacles, self.animated, self.zones, self.decor, self.transparent = [], [], [], [], []
        self.parked = 0

    # Obstacles -----------------------------------------------------------------------------
    def cone(self, x, z):
        self.obstacles.append({"kind": "cone", "position": v3(x, z)})

    def cones(self, a, b, spacing=1.8, skip_ends=False):
        """A row of cones from a to b (both ends included unless skip_ends)."""
        d = math.dist(a, b)
        n = max(1, math.ceil(d / spacing - 1e-6))
        for i in range(n + 1):
            if skip_ends and i in (0, n):
                continue
            t = i / n
            self.cone(a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t)

    def lane(self, points, width, spacing=1.8):
        """Cones on both sides of a polyline, mitred at the corners."""
        for side in (-1, 1):
            line = offset(points, side * width / 2)
            for a, b in zip(line, line[1:]):
                self.cones(a, b, spacing)

    def box(self, kind, x, z, yaw=0, size=None, color=None):
        o = {"kind": kind, "position": v3(x, z), "yaw": yaw}
        if size:
            o["size"] = list(size)
        if color:
            o["color"] = color
        self.obstacles.append(o)

    def wall(self, a, b, height=1.6, thick=0.3, color=None):
        """A wall from a to b."""
        dx, dz = b[0] - a[0], b[1] - a[1]
        yaw = math.degrees(math.atan2(dx, dz)) - 90  # its length runs along its own X
        self.box("wall", (a[0] + b[0]) / 2, (a[1] + b[1]) / 2, r2(yaw), [r2(math.hypot(dx, dz)), height, thick], color)

    def car(self, x, z, yaw=0):
        """A parked car: the game picks its model and paint from the car templates (seeded)."""
        self.box("parkedCar", x, z, yaw)
        self.parked += 1

    def beside_bay(self, left=1, right=1, gap=0.5, length=4.2):
        """Parked cars in the bays either side of the spot (along its own X)."""
        x0, z0, yaw = self.end
        w = self.bay[0]
        for side, count in ((-1, left), (1, right)):
            for i in range(count):
                lx = side * (w / 2 + gap + 0.9 + i * (1.8 + 2 * gap + 0.4))
                x, z = rot(lx, 0, yaw)
                self.car(x0 + x, z0 + z, yaw)

    def in_line(self, ahead=1, behind=1, gap=0.6):
        """Parked cars nose to tail with the spot (a parallel spot), along its own Z."""
        x0, z0, yaw = self.end
        l = self.bay[1]
        for side, count in ((1, ahead), (-1, behind)):
            for i in range(count):
                lz = side * (l / 2 + gap + 2.1 + i * (4.2 + 1.2))
                x, z = rot(0, lz, yaw)
                self.car(x0 + x, z0 + z, yaw)

    def pillar(self, x, z):
        self.box("pillar", x, z)

    def kerb(self, x, z, yaw=0, length=3.0):
        self.box("kerb", x, z, yaw, [length, 0.18, 0.35], KERB_YELLOW)

    # Moving obstacles --------------------------------------------------------------------------
    def barrier(self, x, z, yaw, length, approach, approach_size, cycle=(1.2, 2.6, 3.8, 7.0)):
        """A barrier arm hinged at (x, z) reaching `length` along its own X; the car entering the
        approach box (centre x, z; size x, z) starts its up-down cycle."""
        down, hold, up, end = cycle
        self.animated.append({
            "kind": "boomBarrier", "position": v3(x, z, 0.9), "yaw": yaw, "size": [length, 0.18, 0.18],
            "color": [0.95, 0.95, 0.95], "enabled": False, "stopOnCollision": False,
            "states": [{"name": "Up", "keys": [{"time": 0, "rotation": [0, 0, 80]}]},
                       {"name": "Cycle", "loop": True, "keys": [
                           {"time": 0, "rotation": [0, 0, 80]}, {"time": down, "rotation": [0, 0, 0]},
                           {"time": hold, "rotation": [0, 0, 0]}, {"time": up, "rotation": [0, 0, 80]},
                           {"time": end, "rotation": [0, 0, 80]}]}],
            "transitions": [{"from": "Up", "to": "Cycle", "parameter": "active", "value": True},
                            {"to": "Up", "parameter": "active", "value": False}],
            "trigger": {"center": v3(approach[0], approach[1], 1), "size": [approach_size[0], 2, approach_size[1]]}})

    def mover(self, x, z, yaw, travel, period, approach, approach_size, size=(1.6, 1.0, 1.6), phase=0.0):
        """A block sliding `travel` metres along its own X and back, every `period` seconds, once
        the car enters the approach box. A touch freezes it where it is."""
        half = period / 2
        keys = [{"time": 0, "position": [0, 0, 0]}, {"time": r2(half), "position": [r2(travel), 0, 0]},
                {"time": r2(period), "position": [0, 0, 0]}]
        if phase:
            # Starts part-way along, so two movers do not swing together.
            p = phase * travel
            keys = [{"time": 0, "position": [r2(p), 0, 0]},
                    {"time": r2(half * (1 - phase)), "position": [r2(travel), 0, 0]},
                    {"time": r2(half * (2 - phase)), "position": [0, 0, 0]},
                    {"time": r2(period), "position": [r2(p), 0, 0]}]
        self.animated.append({
            "kind": "block", "position": v3(x, z, size[1] / 2 + 0.05), "yaw": yaw, "size": list(size),
            "color": [0.85, 0.2, 0.25], "enabled": False, "stopOnCollision": True,
            "states": [{"name": "Wait", "keys": [{"time": 0, "position": keys[0]["position"]}]},
                       {"name": "Move", "loop": True, "keys": keys}],
            "transitions": [{"from": "Wait", "to": "Move", "parameter": "active", "value": True},
                            {"from": "Move", "to": "Wait", "parameter": "active", "value": False}],
            "trigger": {"center": v3(approach[0], approach[1], 1), "size": [approach_size[0], 2, approach_size[1]]}})

    def zone(self, x, z, sx, sz):
        self.zones.append({"center": v3(x, z, 1.5), "size": [sx, 3, sz]})

    def roof(self, x, z, sx, sz, height=3.2):
        self.transparent.append({"center": v3(x, z, height), "size": [sx, 0.2, sz], "color": [0.98, 0.98, 0.98],
                                 "volume": {"center": v3(x, z, 1.5), "size": [sx, 3, sz]}})

    # Decor -------------------------------------------------------------------------------------
    def dashes(self, a, b, every=5.0):
        """Painted centre-line dashes from a to b."""
        d = math.dist(a, b)
        yaw = r2(math.degrees(math.atan2(b[0] - a[0], b[1] - a[1])))
        n = max(1, int(d // every))
        for i in range(n + 1):
            t = i / n
            self.decor.append({"shape": "plane", "position": v3(a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t),
                               "size": [0.2, 0, 1.6], "yaw": yaw, "color": PAINT})

    def arrow(self, x, z, yaw):
        """A painted arrow pointing along yaw."""
        for lx, lz, sx, sz in ((0, -0.4, 0.3, 1.6), (0, 0.6, 1.0, 0.3)):
            dx, dz = rot(lx, lz, yaw)
            self.decor.append({"shape": "plane", "position": v3(x + dx, z + dz), "size": [sx, 0, sz], "yaw": yaw,
                               "color": PAINT})

    def prop(self, kind, x, z, yaw=0, size=None, color=None):
        """A decorative prop of the game's kit (no collider: it stands off the way)."""
        d = {"kind": kind, "position": v3(x, z), "yaw": r2(yaw)}
        if size:
            d["size"] = [r2(v) for v in size]
        if color:
            d["color"] = color
        self.decor.append(d)

    def trees_round(self):
        dress(self)

    def write(self):
        # Lanes are drawn from beyond the ground's edge; what falls outside the walls goes.
        w, d = self.j["ground"]["size"]
        drop_cones(self, lambda x, z: abs(x) > w / 2 - 0.5 or abs(z) > d / 2 - 0.5)
        j = dict(self.j)
        for key, value in (("obstacles", self.obstacles), ("animated", self.animated), ("transparent", self.transparent),
                           ("cameraZones", self.zones), ("decor", self.decor)):
            if value:
                j[key] = value
        os.makedirs(os.path.join(ROOT, self.mode), exist_ok=True)
        path = os.path.join(ROOT, self.mode, f"Level{self.n}.json")
        with open(path, "w") as f:
            f.write(dump(j) + "\n")


def offset(points, d):
    """The polyline moved d to its right (mitred joins)."""
    def normal(a, b):
        dx, dz = b[0] - a[0], b[1] - a[1]
        L = math.hypot(dx, dz)
        return dz / L, -dx / L  # right of the direction of travel
    out = []
    for i, p in enumerate(points):
        if i == 0:
            n = normal(points[0], points[1])
            out.append((p[0] + n[0] * d, p[1] + n[1] * d))
        elif i == len(points) - 1:
            n = normal(points[-2], points[-1])
            out.append((p[0] + n[0] * d, p[1] + n[1] * d))
        else:
            n1, n2 = normal(points[i - 1], p), normal(p, points[i + 1])
            mx, mz = n1[0] + n2[0], n1[1] + n2[1]
            L = math.hypot(mx, mz)
            mx, mz = mx / L, mz / L
            cos = mx * n1[0] + mz * n1[1]
            out.append((p[0] + mx * d / cos, p[1] + mz * d / cos))
    return out


def dump(value, indent=0):
    """JSON with one obstacle per line: objects of numbers and short lists stay on one line."""
    flat = json.dumps(value)
    if len(flat) <= 110 or not isinstance(value, (dict, list)):
        return flat
    pad = "  " * (indent + 1)
    if isinstance(value, list):
        return "[\n" + ",\n".join(pad + dump(v, indent + 1) for v in value) + "\n" + "  " * indent + "]"
    return "{\n" + ",\n".join(f"{pad}{json.dumps(k)}: {dump(v, indent + 1)}" for k, v in value.items()) + "\n" + "  " * indent + "}"


# Helpers the levels share -------------------------------------------------------------------------

def side(L, points, d, spacing=1.8):
    """Cones along one side of a polyline: d metres to its right (negative: left)."""
    line = offset(points, d)
    for a, b in zip(line, line[1:]):
        L.cones(a, b, spacing)


def drop_cones(L, test):
    """Takes away the cones for which test(x, z) holds (gaps for bays, barriers, movers)."""
    L.obstacles = [o for o in L.obstacles if not (o["kind"] == "cone" and test(o["position"][0], o["position"][2]))]


def box_gap(x0, x1, z0, z1):
    return lambda x, z: x0 <= x <= x1 and z0 <= z <= z1


def building(L, x0, x1, z0, z1, height=1.2, color=(0.27, 0.45, 0.25)):
    """A hedged planter between x0..x1 and z0..z1: solid, and low, so that the preview and the car
    camera (5 m up) look over it."""
    L.box("planter", (x0 + x1) / 2, (z0 + z1) / 2, 0, [r2(x1 - x0), height, r2(z1 - z0)], list(color))


# Dressing: what stands round the lot ------------------------------------------------------------
# Three settings so levels next to each other do not look alike: a park (trees, a few houses far
# off), a town (lamp posts over the wall, shops and flats close by) and works (fences, sheds and
# warehouses). Everything stands outside the bounds, so the way and the checker are untouched.

SETTINGS = {
    "park": {"trees": 8.0, "lamps": 0, "fence": False, "ring": 26.0,
             "buildings": [(10, 6, 8), (12, 7, 9)], "walls": [[0.86, 0.8, 0.7], [0.75, 0.55, 0.45], [0.9, 0.88, 0.82]],
             "leaves": [[0.2, 0.46, 0.22], [0.3, 0.52, 0.2], [0.16, 0.38, 0.2]]},
    "town": {"trees": 16.0, "lamps": 13.0, "fence": False, "ring": 11.0,
             "buildings": [(12, 9, 9), (9, 12, 9), (16, 6, 10)],
             "walls": [[0.82, 0.74, 0.62], [0.7, 0.72, 0.76], [0.78, 0.56, 0.46], [0.9, 0.86, 0.74]],
             "leaves": [[0.22, 0.48, 0.24], [0.28, 0.5, 0.22]]},
    "works": {"trees": 0, "lamps": 18.0, "fence": True, "ring": 12.0,
              "buildings": [(22, 7, 14), (14, 6, 12)], "walls": [[0.62, 0.66, 0.7], [0.7, 0.68, 0.62], [0.5, 0.58, 0.66]],
              "leaves": [[0.24, 0.44, 0.24]]},
}
SETTING_ORDER = ["park", "town", "works"]


def ring(hx, hz, offset, every, margin=0.0):
    """Points every `every` metres round the rectangle `offset` outside (hx, hz), with the yaw that
    faces the lot; `margin` keeps them that far from the corners."""
    out = []
    for side in range(4):
        half = (hx if side < 2 else hz) + offset
        along = half - margin
        n = max(0, int(2 * along // every))
        start = -n * every / 2
        for i in range(n + 1):
            u = start + i * every
            if side == 0:
                out.append((u, hz + offset, 180))
            elif side == 1:
                out.append((u, -hz - offset, 0))
            elif side == 2:
                out.append((hx + offset, u, -90))
            else:
                out.append((-hx - offset, u, 90))
    return out


def dress(L, setting=None):
    """Trees, lamp posts, fences and buildings round the level, in one of the settings; a seed
    from the level's name varies sizes and colours."""
    rng = random.Random(f"{L.mode} {L.n}")
    if setting is None:
        setting = SETTING_ORDER[(L.n + {"Starter": 0, "Arcade": 1, "Career": 2, "Tutorial": 0}[L.mode]) % 3]
    s = SETTINGS[setting]
    w, d = L.j["ground"]["size"]
    hx, hz = w / 2, d / 2
    # The preview camera starts above and behind the spot (and the career one at its own
    # place); nothing tall stands near those, so the first look at the level is clear.
    ex, _, ez = L.j["endPoint"]["position"]
    eyes = [(ex, ez - 9), (0, -30)] if L.mode == "Career" else [(ex, ez - 9)]

    def clear(x, z, room):
        return all(math.hypot(x - a, z - b) > room for a, b in eyes)

    if s["fence"]:
        for x, z, yaw in ring(hx, hz, 1.6, 3.0, 1.5):
            L.prop("fence", x, z, yaw + 90, [3.0, 1.8, 0.08])
    if s["lamps"]:
        for x, z, yaw in ring(hx, hz, 0.9, s["lamps"], 3.0):
            if clear(x, z, 8):
                L.prop("lampPost", x, z, yaw, [0.3, 6.0, 1.6])
    # Each look is one draw (and its shadow): a level keeps to one tree (its size and leaf colour
    # picked per level) and one colour for each size of building.
    if s["trees"]:
        sizes = [rng.choice([[2.6, 5.0, 2.6], [3.2, 6.2, 3.2], [2.2, 4.2, 2.2]])]
        leaves = rng.choice(s["leaves"])
        offset = 3.0 if setting == "park" else 4.5
        for x, z, yaw in ring(hx, hz, offset, s["trees"], 1.0):
            if clear(x, z, 6):
                x += rng.uniform(-1.2, 1.2)
                L.prop("tree", x, z, rng.uniform(0, 360), rng.choice(sizes), leaves)
    # Buildings: a row along each side, each one facing the lot, with gaps between.
    walls = s["walls"][:]
    rng.shuffle(walls)
    kinds = [(b, walls[i % len(walls)]) for i, b in enumerate(s["buildings"])]
    for side in range(4):
        length = 2 * (hx if side < 2 else hz) + 2 * s["ring"]
        u = -length / 2 + rng.uniform(0, 4)
        while True:
            (bw, bh, bd), wall = rng.choice(kinds)
            if u + bw > length / 2:
                break
            c = u + bw / 2
            depth = s["ring"] + bd / 2
            if side == 0:
                x, z, yaw = c, hz + depth, 180
            elif side == 1:
                x, z, yaw = c, -hz - depth, 0
            elif side == 2:
                x, z, yaw = hx + depth, c, -90
            else:
                x, z, yaw = -hx - depth, c, 90
            if rng.random() < 0.8 and clear(x, z, 14):
                L.prop("building", x, z, yaw, [bw, bh, bd], wall)
            u += bw + rng.uniform(2, 7)


def dress_hand_made():
    """Levels 1-3: the course as drawn by hand; the kinds of version 2 and the dressing."""
    for mode in ("Starter", "Arcade", "Career"):
        for n in (1, 2) if mode == "Career" else (1, 2, 3):
            path = os.path.join(ROOT, mode, f"Level{n}.json")
            with open(path) as f:
                j = json.load(f)
            j["version"] = VERSION
            for a in j.get("animated", []):
                if a["kind"] == "barrier":
                    a["kind"] = "boomBarrier"
            for o in j.get("obstacles", []):
                if o["kind"] == "parkedCar":
                    o.pop("color", None)
            L = Level(mode, n, 1, j["ground"]["size"], (0, 0, 0), tuple(j["endPoint"]["position"][i] for i in (0, 2)) + (0,))
            L.j = j
            dress(L)
            # Dressing is the script's: what an earlier run put there is replaced.
            j["decor"] = [x for x in j.get("decor", []) if "kind" not in x] + L.decor
            with open(path, "w") as f:
                f.write(json.dumps(j, indent=2) + "\n")


STARTER_CYCLE = (1.2, 2.6, 3.8, 7.0)  # down, held, up, round again: a long open spell
ARCADE_CYCLE = (1.0, 3.0, 4.0, 5.6)


# Starter: teaches -------------------------------------------------------------------------------

def starter():
    L = Level("Starter", 4, 4, (36, 50), (10, -19, 0), (-12, 6, -90), (3.4, 6.4))
    L.lane([(10, -23), (10, 6), (-7, 6)], 9)
    L.arrow(10, -6, 0); L.arrow(2, 6, -90)
    L.trees_round(); L.write()

    L = Level("Starter", 5, 4, (24, 44), (0, 2, 0), (0, -12, 180), (3.4, 6.4))
    L.beside_bay(1, 1)
    side(L, [(0, -6), (0, 12)], 4.5); side(L, [(0, -6), (0, 12)], -4.5)
    L.wall((-4.5, 14), (4.5, 14))
    L.arrow(0, -4, 180)
    L.trees_round(); L.write()

    starter6()

    starter7()

    L = Level("Starter", 8, 4, (36, 56), (-10, -24, 0), (12, 8, 90), (3.4, 6.4))
    L.lane([(-10, -28), (-10, 8), (5, 8)], 9)
    drop_cones(L, box_gap(-15, -5, -7.2, -4.8))
    L.barrier(-14.3, -6, 0, 8.6, (-10, -12), (9, 3), STARTER_CYCLE)
    building(L, -3.5, 17, -27, 1.5)
    L.trees_round(); L.write()

    # A dead end: the car starts past its bay, facing the end wall, in a lane too narrow to turn
    # round in, so it backs down the lane and swings its tail into the bay on its right.
    L = Level("Starter", 9, 4, (36, 56), (0, 13, 0), (6.4, 2, 90), (3.4, 6.4))
    L.beside_bay(1, 1)
    L.wall((-3, -12), (-3, 20)); L.wall((-3, 20), (3, 20)); L.wall((-3, -12), (3, -12))
    L.wall((3, -12), (3, -3.6)); L.wall((3, 7.6), (3, 20))
    L.wall((3, -3.6), (10, -3.6)); L.wall((3, 7.6), (10, 7.6)); L.wall((10, -3.6), (10, 7.6))
    L.arrow(0, 7, 180); L.arrow(0, -4, 180)
    L.trees_round(); L.write()

    starter10()

    L = Level("Starter", 11, 4, (40, 56), (-8, -22, 0), (8, -16, 180), (3.2, 6.2))
    L.beside_bay(1, 1)
    L.wall((0, -28), (0, 12), 1.6, 0.4)
    side(L, [(-8, -28), (-8, 21), (8, 21), (8, -9)], -7.5)
    L.arrow(-8, -8, 0); L.arrow(0, 21, 90); L.arrow(8, 2, 180)
    L.trees_round(); L.write()

    starter12()

    starter13()

    starter14()

    # Carports slanted against the way in, walled between, along a one-way lane that ends at a
    # wall: nosing in would take a turn of 135 degrees through the walls, so the car drives past
    # its bay and backs in at 45.
    bay, yaw = (6.3, 3.8), 135
    along = (math.sin(math.radians(yaw)), math.cos(math.radians(yaw)))  # into the bay
    across = (along[1], -along[0])
    L = Level("Starter", 15, 3, (44, 50), (0, -19, 0), (bay[0], bay[1], yaw), (3.2, 6.2))
    # The parking volume a little smaller than elsewhere: a nose poked into the slanted bay's
    # mouth does not reach it.
    L.j["parking"]["triggerSize"] = [0.5, 1.6, 0.5]
    for k in (-1, 1):
        c = (bay[0] + across[0] * 1.9 * k, bay[1] + across[1] * 1.9 * k)
        L.wall((c[0] - along[0] * 2.4, c[1] - along[1] * 2.4), (c[0] + along[0] * 3.3, c[1] + along[1] * 3.3))
    for z in (-0.8, 8.4):
        L.car(bay[0], z, yaw)
    L.wall((-2.6, -23), (-2.6, 19)); L.wall((-2.6, 19), (2.75, 19)); L.wall((-2.6, -23), (2.75, -23))
    L.wall((2.75, -23), (2.75, -4)); L.wall((2.75, 11.5), (2.75, 19))
    L.wall((2.75, -4), (10.5, -4)); L.wall((2.75, 11.5), (10.5, 11.5)); L.wall((10.5, -4), (10.5, 11.5))
    L.arrow(0, -12, 0); L.arrow(0, 15, 180)
    L.trees_round(); L.write()

    starter16()

    L = Level("Starter", 17, 3, (40, 50), (-14, -20, 0), (4.2, 10.3, 0), (3.2, 6.2))
    L.beside_bay(3, 2, 0.6)
    for x in (-6.4, -3.2, 0, 3.2, 6.4, 9.6, 12.8):
        L.car(x, -5.3, 180)
    L.cones((-8.5, -24.5), (-8.5, -8.5), 1.8); L.cones((-8.5, -8.5), (14, -8.5), 1.8)
    L.kerb(4.2, 13.8, 0, 16)
    L.arrow(-14, -10, 0); L.arrow(-4, 2, 90)
    L.trees_round(); L.write()

    # Up the lane under the barrier, then along a street that ends at the lot's edge: the bay lies
    # at the end of a walled spur that leaves the street slanting back, so the car drives past its
    # mouth and backs down it.
    spur = (math.sin(math.radians(-135)), math.cos(math.radians(-135)))  # into the spur
    across = (-spur[1], spur[0])
    mouth = (7.5257, 11.0)  # where the street's two kerb walls come out the same length (one mesh)
    bay = (mouth[0] + spur[0] * 6.5, mouth[1] + spur[1] * 6.5)
    L = Level("Starter", 18, 3, (40, 60), (-12, -26, 0), (bay[0], bay[1], -135), (3.2, 6.2))
    side(L, [(-12, -30), (-12, 11)], 4.5); side(L, [(-12, -30), (-12, 17)], -4.5)
    drop_cones(L, lambda x, z: abs(z + 4) < 1.2 and x < -6)
    L.barrier(-16.3, -4, 0, 8.6, (-12, -10), (9, 3), STARTER_CYCLE)
    L.wall((-16.5, 17), (19.5, 17))
    # The spur's walls run from the street's kerb line to its end, 1.9 m either side of its axis;
    # the corner the tail swings past when backing in is cut off.
    kerb, back = [], []
    for s, cut in ((1, 0.0), (-1, 1.6)):
        ax, az = mouth[0] + across[0] * 1.9 * s, mouth[1] + across[1] * 1.9 * s
        t = (mouth[1] - az) / spur[1]  # back along the axis to the kerb line
        a = (ax + spur[0] * (t + cut), az + spur[1] * (t + cut))
        b = (ax + spur[0] * 9.8, az + spur[1] * 9.8)
        L.wall(a, b); back.append(b)
        kerb.append((a[0] - cut * 1.2, mouth[1]))
        if cut:
            L.wall(kerb[-1], a)
    L.wall(back[0], back[1])
    L.wall((-7.5, 11), (min(k[0] for k in kerb), 11)); L.wall((max(k[0] for k in kerb), 11), (19.5, 11))
    # A planter narrows the street before the spur, so the car cannot swing wide to nose in.
    building(L, -5.5, 19, -29, 0); building(L, -2.5, 5.7, 15, 16.85)
    L.arrow(-12, -16, 0); L.arrow(12, 14, 90)
    L.trees_round(); L.write()

    starter19()

    starter20()


# Arcade: tighter, with barriers that come down, movers that freeze, camera zones ------------------

def arcade():
    arcade4()

    arcade5()

    arcade6()

    arcade7()

    # A dead-end aisle between two rows of parked cars, too narrow to turn round in: the car
    # starts at its end, facing the wall, and backs down under a barrier that comes down, then
    # swings its tail into the free bay on the left.
    L = Level("Arcade", 8, 3, (30, 60), (0, 21, 0), (-5.6, 5, -90), (2.9, 6.0))
    L.beside_bay(2, 2, 0.35)
    for z in (-0.6, 2.3, 5.2, 8.1, 11.0):
        L.car(5.6, z, 90)
    # Down for 3 s of every 9: backing through takes a car some five seconds.
    L.barrier(-2.45, 15.5, 0, 4.9, (0, 20), (5, 3), (1.0, 2.0, 3.0, 9.0))
    for s in (-1, 1):
        L.wall((s * 2.6, -8), (s * 2.6, -2.5)); L.wall((s * 2.6, 12.5), (s * 2.6, 25))
        L.wall((s * 2.6, -2.5), (s * 8.9, -2.5)); L.wall((s * 2.6, 12.5), (s * 8.9, 12.5)); L.wall((s * 8.9, -2.5), (s * 8.9, 12.5))
    L.wall((-2.6, 25), (2.6, 25)); L.wall((-2.6, -8), (2.6, -8))
    L.zone(-5, 5, 8, 14)
    L.arrow(0, -5, 180)
    L.trees_round(); L.write()

    L = Level("Arcade", 9, 3, (36, 56), (0, -24, 0), (6, 21, 0), (2.9, 6.0))
    for x in (-9, -3, 3, 9):
        for z in (-2, 8, 18):
            L.pillar(x, z)
    for x, z in ((6, 3), (-6, 3), (-6, 13), (12.5, 13), (0, 21), (-6, 21), (-12.5, 21), (12.5, 21)):
        L.car(x, z)
    L.roof(0, -2, 26, 8)
    L.zone(6, 21, 6, 8)
    L.cones((-3, -14), (-3, -6)); L.cones((3, -14), (3, -6))
    L.trees_round(); L.write()

    arcade10()

    # Through the barrier gate into a one-way yard that ends at a wall, with carports slanted
    # against the way in and walled between: the car drives past its carport and backs in at 45
    # degrees, between walls tighter than the starter's.
    bay, yaw = (-6.2, 16.0), -135
    along = (math.sin(math.radians(yaw)), math.cos(math.radians(yaw)))  # into the bay
    across = (along[1], -along[0])
    L = Level("Arcade", 11, 3, (36, 60), (0, -26, 0), (bay[0], bay[1], yaw), (3.0, 6.0))
    # The parking volume a little smaller than elsewhere: a nose poked into the slanted bay's
    # mouth does not reach it.
    L.j["parking"]["triggerSize"] = [0.5, 1.6, 0.5]
    side(L, [(0, -30), (0, 4)], 3.5); side(L, [(0, -30), (0, 4)], -3.5)
    L.wall((-17.8, 4.3), (-3.8, 4.3)); L.wall((3.8, 4.3), (17.8, 4.3))
    L.barrier(-3.5, 4.3, 0, 7.0, (0, -1), (7, 3), ARCADE_CYCLE)
    drop_cones(L, lambda x, z: z > 3)
    for k in (-1, 1):
        c = (bay[0] + across[0] * 1.8 * k, bay[1] + across[1] * 1.8 * k)
        L.wall((c[0] - along[0] * 2.3, c[1] - along[1] * 2.3), (c[0] + along[0] * 3.2, c[1] + along[1] * 3.2))
    for z in (11.4, 20.6):
        L.car(bay[0], z, yaw)
    # Walls of few lengths (each length is a mesh of its own to draw).
    L.wall((2.5, 4.3), (2.5, 28)); L.wall((-2.5, 28), (2.5, 28))
    L.wall((-2.5, 4.0), (-2.5, 9.0)); L.wall((-2.5, 23.0), (-2.5, 28))
    L.wall((-2.5, 9.0), (-10.5, 9.0)); L.wall((-2.5, 23.0), (-10.5, 23.0)); L.wall((-10.5, 9.0), (-10.5, 23.0))
    L.arrow(0, -12, 0); L.arrow(0, 25, 180)
    L.trees_round(); L.write()

    arcade12()

    arcade13()

    arcade14()

    arcade15()


# Career: long courses round the origin, parallel and reverse parking -------------------------------

def career():
    # A parallel spot: the largest car's length and 1.5 m, the cars either end 0.4 m off it.
    L = Level("Career", 4, 3, (40, 70), (-14, -30, 0), (0.3, 10, 180), (2.6, 7.0))
    L.in_line(2, 2, 0.4)
    side(L, [(-14, -34), (-14, 28), (5, 28), (5, -16)], -4)
    L.cones((1, -16), (9, -16))
    building(L, -9.5, -2.8, -35, 20)
    L.kerb(-1.6, -8, 90, 8); L.kerb(-1.6, 3, 90, 8); L.kerb(-1.6, 17, 90, 8)
    L.arrow(-14, -10, 0); L.arrow(-4, 28, 90); L.arrow(5, 20, 180)
    L.trees_round(); L.write()

    L = Level("Career", 5, 3, (44, 70), (14, -30, 0), (4, 14, 180), (3.2, 6.2))
    L.lane([(14, -34), (14, -6), (-14, -6), (-14, 24), (21, 24)], 9)
    drop_cones(L, box_gap(-1, 9, 18.5, 20.5))
    L.wall((1.6, 10.4), (1.6, 17.4)); L.wall((6.4, 10.4), (6.4, 17.4)); L.wall((1.6, 10.4), (6.4, 10.4))
    building(L, -8.5, 21, -0.5, 8); building(L, 10, 21, 10, 18)
    building(L, -21, 8, -31, -12)
    L.trees_round(); L.write()

    # A parallel spot: the largest car's length and 1.5 m, the cars either end 0.4 m off it.
    L = Level("Career", 6, 3, (44, 70), (-16, -30, 0), (2, 20.9, 90), (2.6, 7.0))
    L.in_line(2, 2, 0.4)
    L.lane([(-16, -34), (-16, 15.5), (21, 15.5)], 8)
    drop_cones(L, box_gap(-12, 22, 18, 21))
    L.kerb(-4, 22.6, 0, 8); L.kerb(8, 22.6, 0, 8)
    building(L, -10.5, 21, -31, 10.5)
    L.trees_round(); L.write()

    career7()

    # A parallel spot: the largest car's length and 1.5 m, the cars either end 0.4 m off it.
    L = Level("Career", 8, 3, (44, 70), (16, -30, 0), (0, 13.4, 90), (2.6, 7.0))
    L.in_line(1, 1, 0.4)
    L.lane([(16, -34), (16, 28), (-16, 28), (-16, 8), (12, 8)], 8)
    drop_cones(L, lambda x, z: abs(z + 8) < 1.2 and x > 10)
    drop_cones(L, box_gap(-10, 10, 11, 13))
    # Up for 3 s of every 7: with the arcade's 1.6 s the largest car went under with 0.2 s to spare.
    L.barrier(11.7, -8, 0, 8.6, (16, -14), (8, 3), (1.0, 3.0, 4.0, 7.0))
    building(L, -11.5, 11.5, 15.5, 23.5); building(L, -11.5, 11.5, -31, 3.5)
    L.kerb(-6, 15.2, 0, 10); L.kerb(6, 15.2, 0, 10)
    L.trees_round(); L.write()

    L = Level("Career", 9, 3, (44, 70), (-16, -30, 0), (2, 19, 180), (3.0, 6.0))
    L.beside_bay(1, 1, 0.4)
    L.lane([(-16, -34), (-16, 0), (14, 0), (14, 27), (-21, 27)], 8)
    drop_cones(L, lambda x, z: abs(x + 4) < 1.5 and z < 4)
    drop_cones(L, box_gap(-3, 7, 22, 24))
    L.mover(-4, -3.1, -90, 4.6, 6.5, (-12, 0), (3, 7))
    building(L, -11.5, 9.5, 4.5, 15); building(L, -11.5, 9.5, -31, -4.5)
    L.trees_round(); L.write()

    # A parallel spot: the largest car's length and 1.5 m, the cars either end 0.4 m off it.
    L = Level("Career", 10, 3, (44, 70), (16, -30, 0), (-3.8, 10, 0), (2.6, 7.0))
    L.in_line(1, 2, 0.4)
    L.lane([(16, -34), (16, 28), (-16, 28), (-16, -20), (0, -20)], 8)
    side(L, [(0, -20), (0, 20)], 3.5)
    drop_cones(L, lambda x, z: x > 10 and (abs(z + 16) < 1.2 or abs(z - 4) < 1.2))
    drop_cones(L, lambda x, z: abs(x) < 3.4 and abs(z + 16) < 0.5)
    # The block 7 s a cycle: at 4.8 s the largest car crossed it with a quarter second to spare.
    L.mover(12.5, -16, 0, 5.4, 7.0, (16, -23), (8, 3))
    # Up for 3 s of every 7: with the arcade's 1.6 s the largest car went under with 0.2 s to spare.
    L.barrier(11.8, 4, 0, 8.4, (16, -2), (8, 3), (1.0, 3.0, 4.0, 7.0))
    L.kerb(-5.6, 0, 90, 24)
    building(L, -11.5, -6.2, -15.5, 23.5); building(L, 4.2, 11.5, -34.9, 23.5)
    L.trees_round(); L.write()


# Levels drawn again so that no two look alike ------------------------------------------------------
# Each keeps its mode's step in difficulty but has its own layout: the way runs north, south, east
# or on a diagonal, turns left or right, and the bay faces any way (or at 45 degrees), with its own
# props round it. The preview ends 9 m south of the spot looking at it, so a bay that faces south,
# west or east, or a course that comes back towards it, shows the level's idea in that frame.

def along(p, heading, t, s=0.0):
    """The point t metres along `heading` from p, and s metres to its right."""
    a = math.radians(heading)
    return (p[0] + t * math.sin(a) + s * math.cos(a), p[1] + t * math.cos(a) - s * math.sin(a))


def bollards(L, a, b, spacing=1.6):
    """A row of bollards from a to b, both ends included; those beyond the ground's edge go."""
    w, d = L.j["ground"]["size"]
    n = max(1, math.ceil(math.dist(a, b) / spacing - 1e-6))
    for i in range(n + 1):
        t = i / n
        x, z = a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t
        if abs(x) <= w / 2 - 0.5 and abs(z) <= d / 2 - 0.5:
            L.box("bollard", x, z)


def jersey(L, a, b):
    """A run of jersey barrier from a to b (one box: it counts one hit at a time)."""
    dx, dz = b[0] - a[0], b[1] - a[1]
    L.box("barrier", (a[0] + b[0]) / 2, (a[1] + b[1]) / 2, r2(math.degrees(math.atan2(dx, dz)) - 90),
          [r2(math.hypot(dx, dz)), 0.9, 0.5])


def drop_near(L, a, b, d):
    """Takes away the cones within d of the segment a-b (room for a barrier's post)."""
    def near(x, z):
        ax, az, bx, bz = a[0], a[1], b[0], b[1]
        L2 = (bx - ax) ** 2 + (bz - az) ** 2
        t = max(0.0, min(1.0, ((x - ax) * (bx - ax) + (z - az) * (bz - az)) / L2))
        return math.hypot(x - ax - t * (bx - ax), z - az - t * (bz - az)) < d
    drop_cones(L, near)


def gate(L, centre, heading, width, cycle, approach_back=6.0, approach_size=(5, 5)):
    """A barrier across a lane `width` wide running along `heading`, hinged on its left; the car
    sets it going `approach_back` metres before it."""
    pivot = along(centre, heading, 0, -(width / 2 - 0.2))
    # Room for its post; the arm passes over the cones on the far side, which keep the lane shut.
    drop_near(L, along(centre, heading, 0, -width), centre, 1.2)
    L.barrier(r2(pivot[0]), r2(pivot[1]), heading, width - 0.4, along(centre, heading, -approach_back), approach_size,
              cycle)


def angled_row(L, x, z, yaw, width, before, after):
    """Parked cars in angled stalls `width` wide either side of the spot, the row running along Z."""
    pitch = width / math.cos(math.radians(yaw))
    for k in range(-before, after + 1):
        if k:
            L.car(x, z + k * pitch, yaw)


def containers(L, spots):
    """Shipping containers: tall blocks that fill a yard the way does not cross."""
    colours = [[0.7, 0.25, 0.18], [0.2, 0.4, 0.6], [0.25, 0.5, 0.3], [0.8, 0.6, 0.2]]
    for i, (x, z, yaw) in enumerate(spots):
        L.box("block", x, z, yaw, [2.4, 2.6, 6.0], colours[i % len(colours)])


def half_turn(L):
    """Turns the whole course round the origin by 180 degrees: the way comes back towards the
    preview, which looks north at the spot, so the preview shows what lies on the way."""
    def turn(p):
        p[0], p[2] = r2(-p[0]), r2(-p[2])

    def yaw(o):
        o["yaw"] = r2((o.get("yaw", 0) + 360) % 360 - 180)
    for key in ("startPoint", "endPoint"):
        turn(L.j[key]["position"]); yaw(L.j[key])
    for o in L.obstacles + L.animated + L.decor:
        turn(o["position"]); yaw(o)
        if "trigger" in o:
            turn(o["trigger"]["center"])
    for z in L.zones:
        turn(z["center"])
    for t in L.transparent:
        turn(t["center"]); turn(t["volume"]["center"])
    x, z, y = L.end
    L.end = (-x, -z, y + 180)


def starter7():
    """Two turns round a block of hedge, drawn from the north so the preview looks back along them."""
    L = Level("Starter", 7, 4, (40, 56), (-12, -24, 0), (12, 20, 0), (3.4, 6.4))
    L.lane([(-12, -28), (-12, -4), (12, -4), (12, 13)], 9)
    L.arrow(-12, -14, 0); L.arrow(0, -4, 90); L.arrow(12, 6, 0)
    building(L, -6.5, 6.5, 3, 24)
    half_turn(L)
    L.trees_round(); L.write()


def starter12():
    """A pillar colonnade with two pillars in the way, driven south towards the bay."""
    L = Level("Starter", 12, 4, (28, 60), (0, -26, 0), (0, 24, 0), (3.2, 6.2))
    for z in range(-18, 17, 6):
        L.pillar(-3.2, z); L.pillar(3.2, z)
    L.pillar(-1.1, -6); L.pillar(1.1, 6)
    L.kerb(-2.6, 24, 90, 5); L.kerb(2.6, 24, 90, 5)
    for z in (-15, -3, 9):
        L.car(-7, z); L.car(7, z + 6)
    half_turn(L)
    L.trees_round(); L.write()


def arcade10():
    """An S-bend in a 7 m lane with a block sliding across its last leg, driven south."""
    L = Level("Arcade", 10, 3, (40, 60), (-12, -26, 0), (12, 24, 0), (2.9, 6.0))
    L.beside_bay(1, 1, 0.35)
    L.lane([(-12, -30), (-12, -6), (12, -6), (12, 17)], 7, 1.8)
    drop_cones(L, lambda x, z: x > 7 and abs(z - 6) < 1.2)
    L.mover(8.7, 6, 0, 5.0, 8.0, (12, -1), (7, 2.5))
    building(L, -8, 8, -2, 28)
    half_turn(L)
    L.trees_round(); L.write()


def arcade13():
    """A car park patrolled by a block along its aisle; the empty stall in the south row."""
    L = Level("Arcade", 13, 3, (40, 50), (-14, -20, 0), (7.4, 10.3, 0), (2.8, 6.0))
    L.beside_bay(4, 2, 0.4)
    for x in (-6.4, -3.2, 0, 3.2, 6.4, 9.6, 12.8):
        L.car(x, -5.3, 180)
    L.cones((-8.5, -24.5), (-8.5, -8.5), 1.8); L.cones((-8.5, -8.5), (14, -8.5), 1.8)
    L.kerb(4.6, 13.8, 0, 20)
    L.mover(-5, 2.1, 0, 16, 8.0, (-14, 0), (10, 4), (1.4, 1.0, 1.4))
    L.zone(7.4, 8, 8, 10)
    half_turn(L)
    L.trees_round(); L.write()


def starter6():
    """Slalom down the lot towards the bay: the preview looks up the three half rows."""
    L = Level("Starter", 6, 4, (26, 60), (0, 25, 180), (0, -24, 180), (3.4, 6.4))
    side(L, [(0, 34), (0, -19)], 5); side(L, [(0, 34), (0, -19)], -5)
    L.cones((5, 14), (1, 14), 1.0); L.cones((-5, 2), (-1, 2), 1.0); L.cones((5, -10), (1, -10), 1.0)
    bollards(L, (-2.6, -20.6), (-2.6, -27.4), 1.7); bollards(L, (2.6, -20.6), (2.6, -27.4), 1.7)
    L.kerb(0, -28.2, 0, 4.0)
    L.arrow(0, 20, 180); L.arrow(0, -15, 180)
    L.trees_round(); L.write()


def starter10():
    """Angled parking: a row of cars at 45 degrees on the right; turn into its one empty stall."""
    L = Level("Starter", 10, 4, (30, 50), (-3, -20, 0), (5, 6, 45), (3.2, 6.2))
    angled_row(L, 5, 6, 45, 3.2, 3, 3)
    L.cones((-8, -26), (-8, 26))
    L.kerb(8.9, 6, 90, 34)
    L.arrow(-3, -10, 0); L.arrow(-2, 2, 45)
    L.trees_round(); L.write()


def starter13():
    """East along the bottom, then left up to a bay between two walls under a close camera."""
    L = Level("Starter", 13, 4, (40, 32), (-14, -10, 90), (12, 8, 0), (3.2, 6.2))
    way = [(-24, -10), (12, -10), (12, 1)]
    side(L, way, 4.5)
    inner = offset(way, -4.5)
    for a, b in zip(inner, inner[1:]):
        bollards(L, a, b, 1.6)
    L.wall((9.7, 4.0), (9.7, 11.8)); L.wall((14.3, 4.0), (14.3, 11.8))
    L.zone(12, 5, 8, 14)
    # Low beds, not trees: the chase camera looks over the island at the bay from the start.
    for x, z in ((-14, 6), (-6, 9), (1, 2), (-10, -1)):
        L.box("planter", x, z, 0, [3.0, 1.0, 2.0])
    L.arrow(-6, -10, 90); L.arrow(12, -3, 0)
    L.trees_round(); L.write()


def starter14():
    """A diagonal avenue across the lot, two barriers on it, each with its own rhythm."""
    h, s = 210, (13, 26)
    L = Level("Starter", 14, 3, (40, 60), (s[0], s[1], h), along(s, h, 46) + (h,), (3.2, 6.2))
    L.beside_bay(1, 1)
    L.lane([along(s, h, -14), along(s, h, 38)], 8)
    gate(L, along(s, h, 14), h, 8, STARTER_CYCLE)
    gate(L, along(s, h, 32), h, 8, (1.2, 2.6, 3.8, 6.0))
    k = along(s, h, 49.6)
    L.kerb(k[0], k[1], h, 3.6)
    a = along(s, h, 20)
    L.arrow(a[0], a[1], h)
    L.trees_round(); L.write()


def starter16():
    """East through three gates of jersey barrier, then right into a bay facing south."""
    L = Level("Starter", 16, 3, (64, 30), (-27, 3, 90), (25, -8, 180), (3.2, 6.2))
    side(L, [(-36, 3), (36, 3)], 6); side(L, [(-36, 3), (36, 3)], -6)
    drop_cones(L, box_gap(20.5, 29.5, -4, -2))
    for x, gap in ((-14, 5.5), (0, 0.5), (14, 5.5)):
        jersey(L, (x, -2.7), (x, gap - 2)); jersey(L, (x, gap + 2), (x, 8.7))
    L.beside_bay(1, 1)
    L.kerb(25, -11.8, 0, 3.6)
    L.trees_round(); L.write()


def starter19():
    """The narrowing: down a lane that funnels between two walls 4.4 m apart, then right to a bay."""
    L = Level("Starter", 19, 3, (36, 64), (10, 27, 180), (-6, -18, -90), (3.2, 6.2))
    side(L, [(10, 36), (10, 12)], 5); side(L, [(10, 36), (10, 12)], -5)
    L.cones((5, 12), (7.65, 4), 1.8); L.cones((15, 12), (12.35, 4), 1.8)
    L.wall((7.65, 4), (7.65, -6)); L.wall((12.35, 4), (12.35, -6))
    L.beside_bay(2, 2, 0.45)
    L.kerb(-9.8, -18, 90, 3.6)
    for x, z in ((-12, 20), (-4, 26), (-10, 6), (-2, 12)):
        L.box("tree", x, z)
    L.arrow(10, 18, 180); L.arrow(2, -14, -90)
    L.trees_round(); L.write()


def starter20():
    """Exam: down through a barrier, right, a weave, left, into a stall between four cars."""
    L = Level("Starter", 20, 3, (44, 64), (14, 28.5, 195), (-14, -22, 180), (3.2, 6.2))
    L.beside_bay(2, 2, 0.5)
    L.lane([(14, 36), (14, 6), (-14, 6), (-14, -16)], 9)
    gate(L, (14, 18), 180, 9, STARTER_CYCLE, 5, (9, 3))
    L.cone(6, 4.5); L.cone(0, 7.5); L.cone(-6, 4.5)
    for x, z in ((-14, 20), (-5, 25), (2, 16), (-12, 29)):
        L.box("tree", x, z)
    for i, x in enumerate(range(-4, 17, 3)):
        L.car(x, -7, 0); L.car(x, -13, 180)
    L.arrow(14, 10, 180); L.arrow(-14, -6, 180)
    L.trees_round(); L.write()


def arcade4():
    """East along a road that a block slides across, then right into a bay facing south."""
    L = Level("Arcade", 4, 3, (56, 36), (-22, 5, 90), (18, -5, 180), (3.0, 6.0))
    L.beside_bay(1, 1, 0.4)
    side(L, [(-32, 5), (32, 5)], 4); side(L, [(-32, 5), (32, 5)], -4)
    drop_cones(L, box_gap(12.5, 23.5, 0, 2))
    L.mover(8, 1.5, -90, 5.4, 8.0, (-2, 5), (3, 8))
    L.kerb(18, -8.6, 0, 3.4)
    L.dashes((-24, 5), (0, 5))
    L.trees_round(); L.write()


def arcade5():
    """North, left past a car park, a barrier across the second leg, into a bay in a column of cars."""
    L = Level("Arcade", 5, 3, (36, 56), (10, -24, 0), (-14, 12, -90), (2.9, 6.0))
    L.beside_bay(2, 2, 0.35)
    L.lane([(10, -28), (10, 12), (-7, 12)], 7)
    drop_cones(L, lambda x, z: abs(x + 2) < 1.2)
    L.barrier(-2, 15.3, 90, 6.6, (3, 12), (3, 7), ARCADE_CYCLE)
    for x in range(-15, 4, 3):
        L.car(x, -18, 0); L.car(x, -6, 180)
    L.trees_round(); L.write()


def arcade6():
    """A 6.5 m lane up, across and back down an avenue of trees, to a bay under a close camera."""
    L = Level("Arcade", 6, 3, (36, 56), (-10, -22, 0), (10, 4, 180), (2.9, 6.0))
    L.beside_bay(1, 1, 0.35)
    L.lane([(-10, -32), (-10, 18), (10, 18), (10, 12)], 6.5, 1.8)
    L.zone(10, 5, 10, 10)
    for z in range(-20, 13, 8):
        if z < 0:  # low where the chase camera looks across at the bay from the start
            L.box("planter", 0, z, 0, [2.4, 1.0, 5.0])
        else:
            L.box("tree", 0, z)
    L.trees_round(); L.write()


def arcade7():
    """A sliding block on each leg of a left turn, out of step; the bay between four pillars."""
    L = Level("Arcade", 7, 3, (36, 60), (10, -26, 0), (-14, 14, -90), (2.9, 6.0))
    L.lane([(10, -30), (10, 14), (-7, 14)], 8)
    L.mover(13.5, -8, 180, 5.4, 5.0, (10, -16), (8, 3))
    L.mover(-4, 17.5, 90, 5.4, 6.0, (4, 14), (3, 8), phase=0.5)
    for x in (-16.6, -11.4):
        L.pillar(x, 12.05); L.pillar(x, 15.95)
    containers(L, [(-14, -22, 0), (-10.5, -22, 0), (-7, -22, 0), (-14, -10, 90), (-7, -8, 0), (0, -14, 0),
                   (3.5, -14, 0)])
    L.trees_round(); L.write()


def arcade12():
    """Three sliding blocks, three rhythms, down a lane towards a bay between bollards."""
    L = Level("Arcade", 12, 3, (30, 68), (0, 26, 180), (0, -28, 180), (2.8, 6.0))
    side(L, [(0, 34), (0, -22)], 4); side(L, [(0, 34), (0, -22)], -4)
    L.mover(3.5, 12, 180, 5.4, 7.4, (0, 20), (8, 3))
    L.mover(-3.5, 0, 0, 5.4, 6.8, (0, 20), (8, 3), phase=0.35)
    L.mover(3.5, -12, 180, 5.4, 6.2, (0, 20), (8, 3), phase=0.7)
    bollards(L, (-1.95, -25.2), (-1.95, -30.8), 1.4); bollards(L, (1.95, -25.2), (1.95, -30.8), 1.4)
    L.kerb(0, -31.6, 0, 4.0)
    L.trees_round(); L.write()


def arcade14():
    """A walled chicane with a barrier under a close camera, then left into a bay between two runs
    of jersey barrier (low, so the preview looks over them into the bay)."""
    L = Level("Arcade", 14, 3, (36, 68), (0, -30, 0), (-12, 27, -90), (2.8, 6.0))
    L.wall((-6.5, -34), (-6.5, 18)); L.wall((6.5, -34), (6.5, 18))
    L.wall((-6.3, -16), (1.2, -16)); L.wall((-1.2, -4), (6.3, -4))
    L.barrier(-6.1, 10, 0, 12.2, (0, 4), (12, 3), ARCADE_CYCLE)
    L.zone(0, -10, 12, 18)
    jersey(L, (-15.7, 24.8), (-9.0, 24.8)); jersey(L, (-15.7, 29.2), (-9.0, 29.2))
    L.arrow(0, 22, 0); L.arrow(-3, 27, -90)
    L.trees_round(); L.write()


def arcade15():
    """Finale: a block and a barrier up the first leg, left past a square of planters and lamps,
    reverse into a 2.7 m bay."""
    L = Level("Arcade", 15, 2, (44, 64), (14, -28, 0), (-8, 6.4, 180), (2.7, 6.0))
    L.beside_bay(2, 2, 0.3)
    L.lane([(14, -32), (14, 14), (-21, 14)], 8, 1.8)
    drop_cones(L, lambda x, z: x > 14 and (abs(z + 14) < 1.2 or abs(z + 2) < 1.2))
    drop_cones(L, box_gap(-15, -1, 9, 11))
    L.mover(17.5, -14, 180, 5.4, 4.8, (14, -21), (8, 3))
    L.barrier(17.8, -2, 180, 7.6, (14, -7), (8, 2.5), ARCADE_CYCLE)
    L.zone(-8, 9, 12, 10)
    for x, z in ((-14, -22), (-4, -22), (6, -22), (-14, -10), (6, -10)):
        L.box("planter", x, z, 0, [4.0, 1.0, 2.4])
    for x, z in ((-9, -16), (1, -16), (6, -4)):
        L.box("lampPost", x, z, 0, [0.3, 6.0, 1.6])
    L.trees_round(); L.write()


def career3():
    """Through the estate: a barrier at the gate, a street with cars along its kerb, round the
    block, then down a drive into a bay in the car park under a close camera."""
    L = Level("Career", 3, 3, (44, 64), (-16, -27, 0), (-4, 14, 180), (3.2, 6.0))
    L.lane([(-16, -36), (-16, -4), (14, -4), (14, 26), (-26, 26)], 9)
    drop_cones(L, box_gap(-7.5, -0.5, 20, 23))
    L.cones((-7, 21.5), (-7, 17.5), 1.4); L.cones((-1, 21.5), (-1, 17.5), 1.4)
    gate(L, (-16, -16), 0, 9, (1.2, 3.2, 4.4, 6.0), 6, (9, 3))
    for x in (-6, 0.5, 7):
        L.car(x, -7.4, 90)
    L.beside_bay(1, 1, 0.4)
    for x in (-9.6, -6.4, -3.2, 0, 3.2, 6.4):
        L.car(x, 5, 0)
    for x, z in ((7, 18), (-10, 10)):
        L.box("tree", x, z)
    L.zone(-4, 15, 9, 10)
    L.arrow(-16, -24, 0); L.arrow(0, -4, 90); L.arrow(14, 10, 0); L.arrow(4, 26, -90)
    L.trees_round(); L.write()


def career7():
    """A multi-storey: up a covered ramp past parked cars, along the deck's front, up its side,
    across the top, then down between pillars into a bay under a close camera."""
    L = Level("Career", 7, 3, (44, 64), (-16, -28, 0), (0, 15, 180), (3.0, 6.2))
    L.wall((-20.5, -32), (-20.5, -1)); L.wall((-11.5, -32), (-11.5, -10))
    L.wall((-11.5, -10), (21.5, -10))
    L.wall((-20.5, -1), (13, -1)); L.wall((13, -1), (13, 21))
    L.roof(-16, -20.5, 8.6, 21)
    L.car(-19.2, -22, 0); L.car(-12.8, -15, 180)
    # The deck's pillars, less those at the bay's mouth (the way in turns there) and the one
    # in the chase camera's line to the bay from the start.
    for x in (-12, -4, 4, 12):
        for z in (2, 10, 20):
            if not (abs(x) == 4 and z == 20) and (x, z) != (-4, 2):
                L.pillar(x, z)
    for x, z in ((-8, 15), (8, 15), (-8, 6), (0, 6), (8, 6)):
        L.car(x, z)
    for x in (-6, -2.8, 0.4, 3.6, 6.8, 10, 13.2, 16.4):
        L.car(x, -14, 0)
    L.zone(0, 15, 7, 10)
    L.arrow(-16, -20, 0); L.arrow(4, -5.5, 90); L.arrow(17.5, 10, 0); L.arrow(6, 26, -90)
    L.trees_round(); L.write()


def tutorial():
    """The first drive: a short, wide lane straight ahead to an open bay, nothing that moves."""
    L = Level("Tutorial", 1, 5, (24, 44), (0, -16, 0), (0, 12, 0), (3.6, 6.6))
    side(L, [(0, -20), (0, 7)], 4.5, 2.2); side(L, [(0, -20), (0, 7)], -4.5, 2.2)
    L.beside_bay(1, 1)
    L.arrow(0, -8, 0); L.arrow(0, 0, 0)
    L.trees_round(); L.write()


if __name__ == "__main__":
    dress_hand_made()
    tutorial()
    starter()
    arcade()
    career()
    career3()
