#!/usr/bin/env python3
"""Writes data/levels.toml: the twenty levels' tracks, hurdles, pickups, obstacles and
opponents. The file is data, kept in the repository and hand-editable; this script is how
it is laid out, and re-running it overwrites hand edits.

The difficulty curve lives here. Each level's opponents are paced from the time the
perfect rider needs for the course (worked out below the way the autopilot rides it), so
that the horse the player must beat arrives a set share of that time later. How the curve
plays for real riders is measured by scripts/balance.sh."""
import math
import random
import sys

NAMES = ["Thunder", "Blaze", "Comet", "Shadow", "Storm", "Maverick", "Spirit", "Duchess",
         "Ranger", "Bolt", "Juniper", "Outlaw", "Velvet", "Ember", "Sirocco", "Tempest",
         "Bramble", "Nimbus", "Falcon", "Saffron"]
# The level list's rank goals; on lap levels the finish line's place target matches them.
RANK = {1: 1, 20: 1, **{n: 3 for n in (2, 3, 4)}, **{n: 2 for n in range(5, 11)},
        **{n: 3 for n in range(11, 18)}, 18: 2, 19: 2}

# Opponent lanes: six slots across the 14 m road, the centre kept for the player's horse;
# each level leaves one slot empty.
LANES = [-5.5, -3.5, -1.75, 1.75, 3.5, 5.5]

# The player's horse gallops at 11.1 m/s (a "Speed" of 3.7 at 3 m/s of root motion per unit)
# and sprints at 18 m/s while its stamina lasts (30 s a bar, refilled by the pickups).
GALLOP = 11.1
SPRINT = 18.0
STAMINA = 30.0
START = {True: 4.0, False: 3.0}  # where racers stand, m along the track (single-lap, lap)
MAX_PACE = 0.94 * SPRINT

# Course lengths: single-lap levels grow from 760 m; lap levels keep a lap between 560 and
# 900 m so that two or three of them make a race of one and a half to two and a half minutes.
OPEN_LENGTH = {n: 760 + 45 * (n - 1) for n in range(1, 11)}
LAP_LENGTH = {11: 780, 12: 800, 13: 820, 14: 840, 15: 860,
              16: 580, 17: 595, 18: 610, 19: 625, 20: 640}

# How much later than the perfect rider, as a share of its time, the horse the player must
# beat arrives (the one at place RANK[n]). Early levels leave a wide margin, enough for a
# rider who loses the apple; the last ones leave the perfect rider a few seconds and a
# practised player who wastes an apple's worth of sprint none.
THRESHOLD = {2: 0.55, 3: 0.45, 4: 0.41, 5: 0.40, 6: 0.38, 7: 0.34, 8: 0.33, 9: 0.31, 10: 0.30,
             11: 0.11, 12: 0.09, 13: 0.075, 14: 0.06, 15: 0.05,
             16: 0.03, 17: 0.033, 18: 0.031, 19: 0.030, 20: 0.017}


def field(n):
    """The five opponents' shares, fastest first: those the player may let by run with the
    leaders, the rest close behind the one to beat. On the lap levels the leaders run just
    behind a perfect ride (the paces come out about 1 % faster than worked out here), so
    the race can be won, if not by much."""
    thr = THRESHOLD[n]
    ahead = RANK[n] - 1
    if n <= 10:
        leaders = [-0.05, thr - 0.08][:ahead]
    else:
        leaders = [0.02, (0.02 + thr) / 2][:ahead]
    behind = [thr + 0.03 * (i + 1) for i in range(4 - ahead)]
    return leaders + [thr] + behind


def fmt(v):
    return f"{v:.2f}".rstrip("0").rstrip(".") if "." in f"{v:.2f}" else f"{v}"


def catmull(p0, p1, p2, p3, t):
    t2, t3 = t * t, t * t * t
    return tuple(0.5 * ((2 * b) + (-a + c) * t + (2 * a - 5 * b + 4 * c - d) * t2 + (-a + 3 * b - 3 * c + d) * t3)
                 for a, b, c, d in zip(p0, p1, p2, p3))


def path_length(cp, closed):
    """The centre line's length, sampled the way the game samples it (about a metre a piece)."""
    n = len(cp)

    def point(i):
        if closed:
            return cp[i % n]
        if i < 0:
            return tuple(2 * a - b for a, b in zip(cp[0], cp[1]))
        if i >= n:
            return tuple(2 * a - b for a, b in zip(cp[-1], cp[-2]))
        return cp[i]

    samples = []
    for s in range(n if closed else n - 1):
        a, b, c, d = point(s - 1), point(s), point(s + 1), point(s + 2)
        pieces = max(2, math.ceil(math.dist(b, c)))
        samples += [catmull(a, b, c, d, k / pieces) for k in range(pieces)]
    samples.append(samples[0] if closed else cp[-1])
    return sum(math.dist(samples[i - 1], samples[i]) for i in range(1, len(samples)))


def open_track(n, rnd):
    """A winding course heading +Z with gentle rises and dips, stretched to its length."""
    pts = []
    segs = 9
    for i in range(segs + 1):
        x = 0.0 if i < 2 else rnd.uniform(-1, 1) * (8 + 0.8 * n)
        y = 0.0 if i < 2 else rnd.uniform(0.0, 2.5 + 0.2 * n)
        pts.append([x, y, i / segs])
    want = OPEN_LENGTH[n]
    z = want
    for _ in range(20):  # the bends add a little to the straight length
        trial = [(x, y, f * z) for x, y, f in pts]
        z *= want / path_length(trial, False)
    return [(round(x, 2), round(y, 2), round(f * z, 2)) for x, y, f in pts]


def closed_track(n, rnd):
    """An oval loop with a little wobble, scaled to its lap length; the start/finish line is
    at the first point, heading +Z."""
    segs = 12
    shape = []
    for i in range(segs):
        t = 2 * math.pi * i / segs
        wob = 1.0 + rnd.uniform(-0.06, 0.06) if i not in (0, 1, segs - 1) else 1.0
        y = 0.0 if i in (0, 1, segs - 1) else rnd.uniform(0.0, 2.0 + 0.15 * n)
        shape.append((t, wob, y))
    want = LAP_LENGTH[n]
    # The short three-lap loops are rounder, so their ends stay wider than a sprinting
    # horse's tightest turn.
    stretch = 1.7 if n <= 15 else 1.45

    def loop(scale):
        a, b = stretch * scale, scale
        return [(a * math.cos(t) * w - a, y, b * math.sin(t) * w) for t, w, y in shape]

    scale = want / 8.6
    for _ in range(20):
        scale *= want / path_length(loop(scale), True)
    return [(round(x, 2), round(y, 2), round(z, 2)) for x, y, z in loop(scale)]


def perfect_time(course, pickups, lap, laps):
    """Seconds the autopilot needs: it sprints from the start until the bar is all but
    empty, takes each apple as it passes (once a race), gallops until the bar is refilled
    and spends whatever is left on the last 120 m."""
    dt = 1 / 60
    finish = lap * laps if laps > 1 else course
    x = START[laps == 1]
    stamina, sprinting, t = 1.0, False, 0.0
    apples = sorted(p * lap for p in pickups)
    taken = set()
    while x < finish:
        remaining = finish - x
        if remaining < 120:
            sprinting = stamina > 0
        else:
            sprinting = stamina > 0.25 or (sprinting and stamina > 0.05)
        if stamina <= 0:
            sprinting = False
        if sprinting:
            stamina = max(0.0, stamina - dt / STAMINA)
        x += (SPRINT if sprinting else GALLOP) * dt
        t += dt
        for i, a in enumerate(apples):
            if i not in taken and x >= a:
                taken.add(i)
                stamina = 1.0
    return t


def drain_point(start):
    """Course distance where a sprint from `start` with a full bar runs it down to 0.05."""
    return start + SPRINT * STAMINA * 0.95 + 3.0


def main(out):
    rnd = random.Random(20261222)
    lines = ["# Gallop's twenty levels. Positions along a track are fractions of one lap (0…1).",
             "# Levels 1–10 are single-lap courses ending at a finish volume; 11–20 are lap",
             "# levels on closed tracks whose line is the start. Opponent speeds are m/s.",
             "# Written by scripts/make-levels.py, which holds the difficulty curve.",
             ""]
    for n in range(1, 21):
        lap = n >= 11
        laps = 1 if not lap else (2 if n <= 15 else 3)
        track = closed_track(n, rnd) if lap else open_track(n, rnd)
        length = path_length(track, lap)
        count = n + 3 if not lap else max(6, math.ceil((n + 3) / laps))
        # On lap levels each hurdle is jumped once a lap; keep the physical count at target + 2.
        count = max(count, n + 2)
        first, last = (0.08, 0.90) if not lap else (0.06, 0.94)
        hurdles = [first + (last - first) * i / (count - 1) for i in range(count)]
        # One apple where a rider who sprints from the start runs dry (each is taken once a
        # race, so a lap level gets only that one), early in a gap between hurdles, clear of
        # the jumps and of the rock that may stand later in the gap.
        drain = drain_point(START[not lap]) / length
        spots = [a + 0.3 * (b - a) for a, b in zip(hurdles, hurdles[1:])]
        pickups = [next((p for p in spots if p >= drain - 10.0 / length), spots[-1])]
        obstacles = []
        for i in range(2, count - 1, 4):
            at = (hurdles[i] + hurdles[i + 1]) / 2 + 0.005
            obstacles.append((at, rnd.choice([-1, 1]) * rnd.uniform(3.5, 5.0)))
        markers = [i / 6 for i in range(6)]
        finish = 0.97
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
            lines.append(f"finish = {finish}")
        if n > 1:
            course = finish * length if not lap else length * laps
            par = perfect_time(course if not lap else length, pickups, length, laps)
            run = (course - START[not lap]) if not lap else course - START[False]
            names = rnd.sample(NAMES, 5)
            order = list(range(5))
            rnd.shuffle(order)
            slots = [lane for i, lane in enumerate(LANES) if i != n % len(LANES)]
            for k in range(5):
                driver = "Horse3" if k % 2 == 1 else "HorseAi"
                rank = (order[k] + n) % 5
                # Nobody outruns a sprinting horse: even the leader can be caught.
                speed = min(run / (par * (1.0 + field(n)[rank])), MAX_PACE)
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
