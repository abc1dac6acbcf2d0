#!/usr/bin/env python3
"""Screenshots of the front end under Xvfb, reached by taps on named widgets.

Each shot is a list of steps played from a fresh data directory: "wait:S" lets S seconds pass,
"tap:NAME" taps the centre of the widget named NAME as the game lays it out at that moment,
"recording:NAME" plays the touches a test saved as RECORDINGS/NAME-WxH.jsonl (the tutorial's drive:
PARKING_WRITE_REPLAY_DIR=RECORDINGS build/tests/frontend/frontend_scenario_tests). The
taps' places come from headless replays of the recording so far (--ui-tree), so a shot follows
the layout at any window size and inset; the last frame of a windowed replay is the picture.

  scripts/frontend-screenshots.py OUT_DIR [--window 2520x1080] [--safe-area 120,0,90,0]
                                  [--recordings DIR] [--only NAME ...]
Needs build/parking (PARKING_BIN overrides) and xvfb-run.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
GAME = os.environ.get("PARKING_BIN", os.path.join(ROOT, "build", "parking"))
FPS = 60

# name: (extra options, steps). The menu's waits: 3 s an opener, 4 s a level.
ACCEPT = ["wait:4", "tap:AcceptBtn"]
SHOTS = {
    "splash": ([], ["wait:0.2"]),
    "loading": ([], ["wait:0.39"]),  # the loading screen shows for about three frames
    "consent": ([], ["wait:4"]),
    "menu": ([], ACCEPT + ["wait:2"]),
    "settings": ([], ACCEPT + ["tap:SettingsBtn", "wait:1"]),
    "modes": ([], ACCEPT + ["tap:PlayBtn", "wait:3.5"]),
    "levels": ([], ACCEPT + ["tap:PlayBtn", "wait:3.5", "tap:StarterBtn", "wait:3.5"]),
    "loading-panel": ([], ACCEPT + ["tap:PlayBtn", "wait:1.5"]),
    "stars": ([], ACCEPT + ["tap:RateUsBtn", "wait:0.5", "tap:Star4", "wait:0.5"]),
    "hud-timer": (["--level", "starter:1"], ["wait:8", "tap:EngineStartButton", "wait:4"]),
    "tutorial-end": (["--scene", "Tutorial"], ["recording:tutorial-end"]),
}


def header(scene):
    return json.dumps({"format": "parking-input", "version": 1, "seed": 7, "scene": scene})


class Recording:
    def __init__(self, width, height):
        self.frames = []  # each a list of events
        self.width, self.height = width, height
        self.frames.append([["Resize", 0, width, height]])

    def wait(self, seconds):
        self.frames.extend([] for _ in range(max(1, round(seconds * FPS))))

    def tap(self, x, y):
        # Positions are from the bottom left, y up.
        self.frames.append([["TouchDown", 0, x, y]])
        self.frames.append([])
        self.frames.append([["TouchUp", 0, x, y]])

    def write(self, path, scene):
        with open(path, "w") as f:
            f.write(header(scene) + "\n")
            for i, events in enumerate(self.frames):
                line = {"t": round((i + 1) / FPS, 6)}
                if events:
                    line["e"] = events
                f.write(json.dumps(line) + "\n")


def run(args, extra, recording, scene, data, ui_tree=None, screenshot=None):
    with tempfile.NamedTemporaryFile("w", suffix=".jsonl", delete=False) as f:
        path = f.name
    recording.write(path, scene)
    cmd = [GAME, "--data-dir", data, "--replay-input", path, "--window", args.window] + extra
    if args.safe_area:
        cmd += ["--safe-area", args.safe_area]
    if ui_tree:
        cmd = cmd + ["--headless", "--ui-tree", ui_tree]
    if screenshot:
        cmd = ["xvfb-run", "-a", "-s", f"-screen 0 {args.window}x24"] + cmd + ["--screenshot", screenshot]
    out = subprocess.run(cmd, capture_output=True, text=True)
    os.unlink(path)
    if out.returncode != 0:
        sys.exit(f"{' '.join(cmd)} failed ({out.returncode}):\n{out.stderr[-2000:]}")


def find(tree, name):
    for w in reversed(tree["widgets"]):
        if w["path"].split("/")[-1] == name and not w.get("covered"):
            return w
    return None


def shoot(args, name, extra, steps):
    width, height = (int(v) for v in args.window.split("x"))
    rec = Recording(width, height)
    scene = "StarterMode" if "--level" in extra else extra[extra.index("--scene") + 1] if "--scene" in extra else "Splash"
    for step in steps:
        verb, _, what = step.partition(":")
        if verb == "wait":
            rec.wait(float(what))
        elif verb == "tap":
            with tempfile.TemporaryDirectory() as data:
                tree_path = os.path.join(data, "tree.json")
                run(args, extra, rec, scene, data, ui_tree=tree_path)
                with open(tree_path) as f:
                    tree = json.load(f)
            w = find(tree, what)
            if not w:
                sys.exit(f"{name}: no widget \"{what}\" on screen after {len(rec.frames)} frames")
            x, y, w_, h_ = w["rect"]
            rec.tap(x + w_ / 2, height - (y + h_ / 2))
        elif verb == "recording":
            path = os.path.join(args.recordings, f"{what}-{args.window}.jsonl")
            if not os.path.exists(path):
                print(f"{name}: no {path}; skipped")
                return
            with open(path) as f:
                lines = [json.loads(l) for l in f.read().splitlines()[1:]]
            rec.frames[-1] = rec.frames[-1] + lines[0].get("e", [])
            rec.frames.extend(l.get("e", []) for l in lines[1:])
        else:
            sys.exit(f"unknown step {step}")
    with tempfile.TemporaryDirectory() as data:
        out = os.path.join(args.out, f"{name}-{args.window}.png")
        run(args, extra, rec, scene, data, screenshot=out)
    print("wrote", out)


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("out")
    p.add_argument("--window", default="1920x1080")
    p.add_argument("--safe-area", default="")
    p.add_argument("--recordings", default="")
    p.add_argument("--only", nargs="*")
    args = p.parse_args()
    os.makedirs(args.out, exist_ok=True)
    for name, (extra, steps) in SHOTS.items():
        if args.only and name not in args.only:
            continue
        shoot(args, name, extra, steps)


if __name__ == "__main__":
    main()
