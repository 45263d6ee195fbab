#!/usr/bin/env python3
"""Puts the page around a browser build: copies the shell into OUT (which already holds
gallop.js, gallop.wasm and gallop.data), draws the app icons with the game's own icon tool,
lists every file with its size and digest (files.json: the loading bar's totals) and writes
the service worker with the build's version, so a new build replaces the old offline copy.

    python3 web/stage.py OUT [--icon-tool "COMMAND"]

COMMAND runs the game's icon tool (gallop-icon); by default a built one is looked for under
build/, and built with the default preset if there is none.
"""
import argparse
import hashlib
import json
import os
import shlex
import shutil
import subprocess
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
REPO = HERE.parent
SHELL = ["index.html", "gallop.css", "loader.js", "manifest.webmanifest"]
GAME = ["gallop.js", "gallop.wasm", "gallop.data"]
# (arguments to the icon tool, the files they make); the manifest and index.html name them.
ICONS = [
    ([], {"icons/icon-180.png": 180, "icons/icon-192.png": 192, "icons/icon-512.png": 512,
          "icons/icon.svg": 0}),
    (["--full-bleed"], {"icons/maskable-192.png": 192, "icons/maskable-512.png": 512}),
]


def fail(message):
    print(f"stage.py: {message}", file=sys.stderr)
    sys.exit(1)


def icon_tool(given):
    if given:
        return shlex.split(given)
    if os.environ.get("GALLOP_ICON_TOOL"):
        return shlex.split(os.environ["GALLOP_ICON_TOOL"])
    found = sorted(REPO.glob("build/*/src/gallop-icon"), key=lambda p: p.stat().st_mtime, reverse=True)
    if found:
        return [str(found[0])]
    if not (REPO / "src/tools/icon_main.cpp").exists():
        fail("the game's icon tool (src/tools/icon_main.cpp) is not in this tree")
    print("[web] building the icon tool (default preset)", flush=True)
    for cmd in (["cmake", "--preset", "default"], ["cmake", "--build", "--preset", "default", "--target", "gallop-icon"]):
        if subprocess.run(cmd, cwd=REPO, stdout=subprocess.DEVNULL).returncode != 0:
            fail("could not build the icon tool: " + " ".join(cmd))
    return [str(REPO / "build/default/src/gallop-icon")]


def draw_icons(out, tool):
    (out / "icons").mkdir(exist_ok=True)
    for extra, files in ICONS:
        args = [(str(out / name) if size == 0 else f"{size}:{out / name}") for name, size in files.items()]
        r = subprocess.run(tool + extra + args, capture_output=True, text=True)
        if r.returncode != 0:
            fail("the icon tool failed: " + (r.stderr.strip() or f"status {r.returncode}"))
        for name in files:
            if not (out / name).is_file():
                fail(f"the icon tool did not write {name}")


def digest(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("out", type=Path)
    ap.add_argument("--icon-tool", default="")
    a = ap.parse_args()
    out = a.out.resolve()
    for name in GAME:
        if not (out / name).is_file():
            fail(f"{out / name} is missing: build the game first")
    for name in SHELL:
        shutil.copyfile(HERE / name, out / name)
    draw_icons(out, icon_tool(a.icon_tool))

    files = {}
    for p in sorted(out.rglob("*")):
        rel = p.relative_to(out).as_posix()
        if p.is_file() and rel not in ("sw.js", "files.json"):
            files[rel] = {"bytes": p.stat().st_size, "sha256": digest(p)}
    version = hashlib.sha256(json.dumps(files, sort_keys=True).encode()).hexdigest()[:16]
    (out / "files.json").write_text(json.dumps({"version": version, "files": files}, indent=1, sort_keys=True) + "\n")

    worker = (HERE / "sw.js").read_text()
    if "'@VERSION@'" not in worker or "@FILES@" not in worker:
        fail("web/sw.js has lost its @VERSION@ or @FILES@ mark")
    listed = sorted(files) + ["files.json"]
    worker = worker.replace("'@VERSION@'", json.dumps(version)).replace("@FILES@", json.dumps(listed))
    (out / "sw.js").write_text(worker)
    print(f"[web] page staged: {len(listed)} files, version {version}", flush=True)


if __name__ == "__main__":
    main()
