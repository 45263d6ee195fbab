#!/usr/bin/env python3
"""Trials of the save against the worst a player's machine does to it.

Kill trials: a campaign is played by autopilot and killed with SIGKILL at a random moment;
the save must be sound, opened by the next run without being moved aside, and hold every
level the run reported completed, with its record (time, place, stars and ghost).

Full-disk trials: a save with progress sits on a disk that is full or nearly full (a 1 MB
tmpfs filled up when this runs as root and may mount, else a cap on the size of the files the
game writes); a campaign is played on it, the disk is freed and the game run again. The save
must be sound, never moved aside or replaced, keep the progress it had, and a run that ended
with status 0 must have kept everything it reported.

Both kinds also check that a race's coins and the level it unlocked were kept together: a
save holding the coins of a race without its level (or the reverse) is counted as torn.

Prints the trials, the corrupted saves, the lost progress and the torn saves; exits 1 when
any save was corrupted or torn or any progress lost.

  scripts/save-trials.py [--binary build/default/src/gallop] [--kills 30] [--full 30] [--seed 1]
"""
import argparse
import os
import random
import re
import resource
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time
from pathlib import Path

APPLICATION_ID = 1196183376  # the mark of the game's files
REWARD = 400  # coins a completed race pays
COMPLETED = re.compile(r"^Level (\d+) completed", re.M)


def stored(save):
    """(sound, values): checks a copy of the save with its companions, leaving it untouched."""
    sound, values, _ = stored_with_records(save)
    return sound, values


def stored_with_records(save):
    """(sound, values, records): records maps a level to (time, place, stars, ghost bytes)."""
    if not save.exists():
        return True, {}, {}
    with tempfile.TemporaryDirectory() as tmp:
        copy = Path(tmp) / "save.db"
        for suffix in ("", "-wal", "-shm"):
            src = Path(str(save) + suffix)
            if src.exists():
                Path(str(copy) + suffix).write_bytes(src.read_bytes())
        try:
            db = sqlite3.connect(copy)
            sound = db.execute("PRAGMA integrity_check").fetchone()[0] == "ok"
            has_table = db.execute(
                "SELECT count(*) FROM sqlite_master WHERE name = 'store'").fetchone()[0]
            values = dict(db.execute("SELECT key, value FROM store")) if has_table else {}
            has_records = db.execute(
                "SELECT count(*) FROM sqlite_master WHERE name = 'records'").fetchone()[0]
            records = {}
            if has_records:
                for level, t, place, stars, ghost in db.execute(
                        "SELECT level, best_time, best_place, stars, ghost FROM records"):
                    records[level] = (t, place, stars, len(ghost or b""))
            db.close()
            return sound, values, records
        except sqlite3.DatabaseError:
            return False, {}, {}


def moved_aside(folder):
    return sorted(p.name for p in folder.iterdir() if ".corrupt-" in p.name)


def run_game(binary, save, args, file_cap=0, timeout=600):
    def limit():
        if file_cap:
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (file_cap, file_cap))
    return subprocess.run([binary, "--headless", "--store", str(save), *args], capture_output=True,
                          text=True, timeout=timeout, preexec_fn=limit)


def opens_cleanly(binary, save, folder):
    """The next start: the game opens the save, takes one frame and ends without a word."""
    script = folder / "one-frame.txt"
    script.write_text("frames 1\n")
    r = run_game(binary, save, ["--script", str(script)], timeout=60)
    return r.returncode == 0 and not moved_aside(folder), r


def kill_trial(binary, rng, folder):
    save = folder / "save.db"
    out = open(folder / "out.txt", "w")
    game = subprocess.Popen([binary, "--headless", "--store", str(save), "--autoplay", "--campaign"],
                            stdout=out, stderr=subprocess.DEVNULL)
    time.sleep(rng.uniform(0.05, 8.0))
    game.send_signal(signal.SIGKILL)
    game.wait()
    out.close()
    reported = [int(n) for n in COMPLETED.findall((folder / "out.txt").read_text())]
    sound, values = stored(save)
    corrupted = not sound
    clean, _ = opens_cleanly(binary, save, folder)
    corrupted |= not clean
    _, after, records = stored_with_records(save)
    lost = bool(reported) and after.get("levels", 0) < max(reported)
    # A completion is filed before the run reports it: each has its whole record.
    for level in reported:
        t, place, stars, ghost = records.get(level, (None, None, None, 0))
        lost |= not (t and t > 0 and place and 1 <= stars <= 3 and ghost > 0)
    # From a fresh save, each race of the campaign pays once and unlocks its level.
    torn = after.get("gamecoins", 0) != REWARD * after.get("levels", 0)
    return corrupted, lost, torn


def make_save(save, levels):
    db = sqlite3.connect(save)
    db.execute(f"PRAGMA application_id = {APPLICATION_ID}")
    db.execute("PRAGMA journal_mode = WAL")
    db.execute("CREATE TABLE store (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL)")
    values = {"levels": levels, "gamecoins": 400 * levels, "mat": 0, "mat0": 1, "music": 1}
    db.executemany("INSERT INTO store VALUES (?, ?)", values.items())
    db.commit()
    db.close()
    return values


def full_disk_trial(binary, rng, folder, tmpfs):
    save = folder / "save.db"
    before = make_save(save, rng.randint(2, 19))
    filler = folder / "filler"
    cap = 0
    if tmpfs:
        # Leave between nothing and a few pages free.
        free = os.statvfs(folder)
        room = free.f_bavail * free.f_frsize - rng.randint(0, 6) * 4096
        if room > 0:
            with open(filler, "wb") as f:
                try:
                    f.write(b"\0" * room)
                except OSError:
                    pass
    else:
        cap = save.stat().st_size + rng.randint(0, 6) * 4096
    r = run_game(binary, save, ["--autoplay", "--campaign"], file_cap=cap)
    if filler.exists():
        filler.unlink()
    reported = [int(n) for n in COMPLETED.findall(r.stdout)]
    sound, values = stored(save)
    corrupted = not sound or bool(moved_aside(folder)) or not save.exists()
    lost = values.get("levels", 0) < before["levels"] or values.get("gamecoins", 0) < before["gamecoins"]
    # Status 0 says everything reported was kept.
    unreported = r.returncode == 0 and bool(reported) and values.get("levels", 0) < max(reported)
    clean, _ = opens_cleanly(binary, save, folder)
    corrupted |= not clean
    _, after = stored(save)
    lost |= after.get("levels", 0) < before["levels"]
    # The campaign plays levels 1, 2, … in turn: after k races the coins are k rewards more
    # and the level is k where k passes the one the save had.
    pair = (after.get("gamecoins", 0), after.get("levels", 0))
    torn = pair not in {(before["gamecoins"] + REWARD * k, max(before["levels"], k)) for k in range(21)}
    return corrupted, lost or unreported, unreported, r.returncode != 0, torn


def try_tmpfs(mount_point):
    if os.geteuid() != 0:
        return False
    mount_point.mkdir(parents=True, exist_ok=True)
    return subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m", "tmpfs", str(mount_point)],
                          capture_output=True).returncode == 0


def main():
    root = Path(__file__).resolve().parent.parent
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--binary", default=str(root / "build/default/src/gallop"))
    ap.add_argument("--kills", type=int, default=30)
    ap.add_argument("--full", type=int, default=30)
    ap.add_argument("--seed", type=int, default=1)
    args = ap.parse_args()
    if not os.access(args.binary, os.X_OK):
        sys.exit(f"save-trials: no game at {args.binary}; build it first")
    rng = random.Random(args.seed)
    bad = 0

    corrupted = lost = torn = 0
    with tempfile.TemporaryDirectory(prefix="gallop-kill-") as tmp:
        for i in range(args.kills):
            folder = Path(tmp) / f"trial-{i}"
            folder.mkdir()
            c, l, t = kill_trial(args.binary, rng, folder)
            corrupted += c
            lost += l
            torn += t
    print(f"kill -9 trials: {args.kills}, corrupted saves: {corrupted}, lost progress: {lost}, "
          f"coins and level torn apart: {torn}")
    bad += corrupted + lost + torn

    corrupted = lost = unreported = refused = torn = 0
    with tempfile.TemporaryDirectory(prefix="gallop-full-") as tmp:
        mount_point = Path(tmp) / "disk"
        tmpfs = try_tmpfs(mount_point)
        try:
            for i in range(args.full):
                if tmpfs:
                    folder = mount_point
                    for p in folder.iterdir():
                        p.unlink()
                else:
                    folder = Path(tmp) / f"trial-{i}"
                    folder.mkdir()
                c, l, u, f, t = full_disk_trial(args.binary, rng, folder, tmpfs)
                refused += f
                torn += t
                corrupted += c
                lost += l
                unreported += u
        finally:
            if tmpfs:
                subprocess.run(["umount", str(mount_point)])
    how = "a full 1 MB tmpfs" if tmpfs else "a cap on file size"
    print(f"full-disk trials ({how}): {args.full}, corrupted saves: {corrupted}, lost progress: {lost}"
          f" (of which reported as saved: {unreported}); coins and level torn apart: {torn};"
          f" runs that said what the disk refused: {refused}")
    bad += corrupted + lost + torn
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
