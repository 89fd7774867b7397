#!/usr/bin/env python3
"""The list edit raced against another program writing ~/.xscreensaver (a trial, not a test).

usage: bench/hack/list_race.py BUILD/bin/velvettide [TRIALS]

Each trial starts `velvettide --add-to-xscreensaver` and, at a random moment within its first
few milliseconds, another program that rewrites the file once, adding a line of its own: by a
temporary file renamed over it (as a settings program saves), or in place (truncated and
written again, as a plain editor saves). Afterwards the file must hold every line of the user's
and the other program's line. (The other program writes blindly, so when it comes after the
edit it drops the entry: that is its doing.) Prints per way of writing how many trials lost
what, and how the edits ended."""
import os
import random
import subprocess
import sys
import tempfile
import threading
import time

USER = "".join(f"setting{i}:\t{i}\n" for i in range(60)) + "programs:\t\\\n  qix --root \\n\\\n  maze --root \\n\n"
THEIRS = "theirs:\tTrue\n"


def rewrite(path, how):
    text = THEIRS + USER
    if how == "renamed over":
        with open(path + ".theirs", "w") as f:
            f.write(text)
        os.rename(path + ".theirs", path)
    else:
        with open(path, "r+") as f:
            f.truncate(0)
            f.write(text)


def trial(hack, home, how, delay):
    path = os.path.join(home, ".xscreensaver")
    with open(path, "w") as f:
        f.write(USER)
    time.sleep(0.6)  # still for longer than the edit waits for, so that it starts at once
    edit = subprocess.Popen([hack, "--add-to-xscreensaver"], env={**os.environ, "HOME": home},
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    writer = threading.Timer(delay, rewrite, (path, how))
    writer.start()
    _, err = edit.communicate()
    writer.join()
    text = open(path).read()
    lost = []
    if THEIRS not in text:
        lost.append("theirs")
    if any(line not in text for line in USER.splitlines()):
        lost.append("the user's")
    return edit.returncode, lost


def main():
    hack = os.path.abspath(sys.argv[1])
    trials = int(sys.argv[2]) if len(sys.argv) > 2 else 50
    random.seed(1)
    for how in ("renamed over", "in place"):
        ends, losses = {}, {}
        with tempfile.TemporaryDirectory() as home:
            for _ in range(trials):
                code, lost = trial(hack, home, how, random.uniform(0.0, 0.004))
                ends[code] = ends.get(code, 0) + 1
                for what in lost:
                    losses[what] = losses.get(what, 0) + 1
        print(f"{how}: {trials} trials, exit codes {dict(sorted(ends.items()))}, lost: "
              + (", ".join(f"{what} {n}" for what, n in sorted(losses.items())) or "nothing"))


if __name__ == "__main__":
    main()
