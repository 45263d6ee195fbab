#!/usr/bin/env python3
"""Writes data/levels.toml: the twenty levels' tracks, hurdles, pickups, obstacles and
opponents. The file is data, kept in the repository and hand-editable; this script is how
its first version was laid out, and re-running it overwrites hand edits."""
import math
import random
import sys

NAMES = ["Thunder", "Blaze", "Comet", "Shadow", "Storm", "Maverick", "Spirit", "Duchess",
         "Ranger", "Bolt", "Juniper", "Outlaw", "Velvet", "Ember", "Sirocco", "Tempest",
         "Bramble", "Nimbus", "Falcon", "Saffron"]
RANK = {1: 1, 20: 1, **{n: 3 for n in (2, 3, 4)}, **{n: 2 for n in range(5, 11)},
        **{n: 3 for n in range(11, 18)}, 18: 2, 19: 2}


# Opponent lanes: six slots across the 14 m road, the centre kept for the player's horse;
# each level leaves one slot empty.
LANES = [-5.5, -3.5, -1.75, 1.75, 3.5, 5.5]

# The player's horse gallops at 11.1 m/s (a "Speed" of 3.7 at 3 m/s of root motion per unit)
# and sprints at 18 m/s while its stamina lasts (30 s a bar, refilled by the pickups).
# Opponents run at these multiples of the gallop, fastest first, measured along the centre
# line (the race lays each lane out so that its length does not change the order). From
# level 5 on, more opponents than the rank target allows outrun a horse that never sprints;
# a horse that sprints whenever it can beats all of them but the target allows.
GALLOP = 11.1
PACE = {
    **{n: [1.04, 1.00, 0.94, 0.88, 0.82] for n in (2, 3, 4)},
    **{n: [p, p - 0.04, p - 0.10, p - 0.16, p - 0.22] for n, p in ((n, 1.10 + 0.02 * (n - 5)) for n in range(5, 11))},
    **{n: [p, p - 0.03, p - 0.06, p - 0.12, p - 0.18] for n, p in ((n, 1.13 + 0.01 * (n - 11)) for n in range(11, 16))},
    16: [1.14, 1.11, 1.08, 1.02, 0.96],
    17: [1.14, 1.11, 1.08, 1.02, 0.96],
    18: [1.16, 1.12, 1.04, 0.98, 0.92],
    19: [1.16, 1.12, 1.04, 0.98, 0.92],
    20: [1.15, 1.08, 1.02, 0.96, 0.90],
}


def fmt(v):
    return f"{v:.2f}".rstrip("0").rstrip(".") if "." in f"{v:.2f}" else f"{v}"


def open_track(n, rnd):
    """A winding course heading +Z with gentle rises and dips."""
    length = 520 + 30 * n
    pts = []
    segs = 9
    for i in range(segs + 1):
        z = length * i / segs
        x = 0.0 if i < 2 else rnd.uniform(-1, 1) * (8 + 0.8 * n)
        y = 0.0 if i < 2 else rnd.uniform(0.0, 2.5 + 0.2 * n)
        pts.append((x, y, z))
    return pts


def closed_track(n, rnd):
    """An oval loop with a little wobble; the start/finish line is at the first point."""
    a = 120 + 6 * (n - 10)
    b = 70 + 4 * (n - 10)
    pts = []
    segs = 12
    for i in range(segs):
        t = 2 * math.pi * i / segs
        wob = 1.0 + rnd.uniform(-0.06, 0.06) if i not in (0, 1, segs - 1) else 1.0
        x = a * math.cos(t) * wob - a
        z = b * math.sin(t) * wob
        y = 0.0 if i in (0, 1, segs - 1) else rnd.uniform(0.0, 2.0 + 0.15 * n)
        # Start heading +Z from the origin.
        pts.append((x, z * 0 + z, y))
    # Re-map to (x, elevation, z) with the first tangent along +Z.
    return [(p[0], p[2], p[1]) for p in pts]


def main(out):
    rnd = random.Random(20261222)
    lines = ["# Gallop's twenty levels. Positions along a track are fractions of one lap (0…1).",
             "# Levels 1–10 are single-lap courses ending at a finish volume; 11–20 are lap",
             "# levels on closed tracks whose line is the start. Opponent speeds are m/s.",
             ""]
    for n in range(1, 21):
        lap = n >= 11
        laps = 1 if not lap else (2 if n <= 15 else 3)
        track = closed_track(n, rnd) if lap else open_track(n, rnd)
        count = n + 3 if not lap else max(6, math.ceil((n + 3) / laps))
        # On lap levels each hurdle is jumped once a lap; keep the physical count at target + 2.
        count = max(count, n + 2)
        first, last = (0.08, 0.90) if not lap else (0.06, 0.94)
        hurdles = [first + (last - first) * i / (count - 1) for i in range(count)]
        pickups = [(hurdles[i] + hurdles[i + 1]) / 2 for i in range(1, count - 1, 3)]
        obstacles = []
        for i in range(2, count - 1, 4):
            at = (hurdles[i] + hurdles[i + 1]) / 2 + 0.005
            obstacles.append((at, rnd.choice([-1, 1]) * rnd.uniform(3.5, 5.0)))
        markers = [i / 6 for i in range(6)]
        lines.append("[[level]]")
        lines.append(f"number = {n}")
        lines.append(f"laps = {laps}")
        lines.append(f"closed = {'true' if lap else 'false'}")
        lines.append("width = 14.0")
        lines.append("fences = true")
        lines.append("track = [" + ", ".join(f"[{fmt(x)}, {fmt(y)}, {fmt(z)}]" for x, y, z in track) + "]")
        lines.append("hurdles = [" + ", ".join(f"{h:.4f}" for h in hurdles) + "]")
        lines.append("pickups = [" + ", ".join(f"{p:.4f}" for p in pickups) + "]")
        lines.append("markers = [" + ", ".join(f"{m:.4f}" for m in markers) + "]")
        lines.append("obstacles = [" + ", ".join(f"{{ at = {a:.4f}, offset = {o:.2f} }}" for a, o in obstacles) + "]")
        if lap:
            lines.append(f"posval = {RANK[n] - 1}")
        else:
            lines.append("finish = 0.97")
        if n > 1:
            names = rnd.sample(NAMES, 5)
            order = list(range(5))
            rnd.shuffle(order)
            slots = [lane for i, lane in enumerate(LANES) if i != n % len(LANES)]
            pace = PACE[n]
            for k in range(5):
                driver = "Horse3" if k % 2 == 1 else "HorseAi"
                # A touch of spread so no two opponents tie; the rank decides the order.
                jitter = rnd.uniform(-0.6, 0.6) / 60.0
                rank = (order[k] + n) % 5
                speed = GALLOP * (pace[rank] + jitter)
                lines.append("[[level.opponent]]")
                lines.append(f'name = "{names[k]}"')
                lines.append(f"speed = {speed:.2f}")
                lines.append(f'driver = "{driver}"')
                if driver == "Horse3":
                    lines.append(f"r = {'true' if k == 3 else 'false'}")
                lines.append(f"lane = {slots[order[k]]:.2f}")
        lines.append("")
    with open(out, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "data/levels.toml")
