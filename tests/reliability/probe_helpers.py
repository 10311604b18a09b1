#!/usr/bin/env python3
"""The reliability probe's small hands (tests/reliability/probe):

  flip FILE COUNT SEED          changes COUNT bytes of FILE (past its first 32) at random
  cut FILE FRACTION             keeps the first FRACTION of FILE
  big-png FILE WIDTH HEIGHT     a PNG header that claims WIDTH x HEIGHT, then garbage
  lock DB write|read RELEASE READY
                                holds DB's write lock, or a lock that keeps readers out too,
                                until the file RELEASE exists (touches READY once held)
  progress DB TRACE...          checks that what the traces say was committed is in DB
  staging DATA                  fails when DATA/packs/.staging holds anything

progress: each trace's `pref KEY VALUE` lines give the value the store must hold, the last
one of all the traces winning; so do its `pref-failed` ones (writes the store could not
commit at once and keeps waiting), unless the run's log (NAME.err beside NAME.trace) says
that some writes could not be saved before it closed, as the player is then told.
`Highestlevel` may only have grown. A trace whose run was killed (NAME.trace.killed) may
have lost its last lines (the window's keeps its trace in memory until it ends, so one
killed keeps none), so its keys need only be there, and its waiting writes died with it.
"""
import os
import random
import sqlite3
import sys
import time


def flip(path, count, seed):
    data = bytearray(open(path, "rb").read())
    rng = random.Random(int(seed))
    if len(data) > 32:
        for _ in range(int(count)):
            at = rng.randrange(32, len(data))
            data[at] ^= 1 << rng.randrange(8)
    open(path, "wb").write(bytes(data))


def cut(path, fraction):
    size = os.path.getsize(path)
    os.truncate(path, int(size * float(fraction)))


def big_png(path, width, height):
    head = b"\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR"
    head += int(width).to_bytes(4, "big") + int(height).to_bytes(4, "big") + b"\x08\x06\x00\x00\x00"
    open(path, "wb").write(head + os.urandom(4096))


def lock(db, kind, release, ready):
    connection = sqlite3.connect(db, isolation_level=None, timeout=0)
    if kind == "read":
        connection.execute("PRAGMA locking_mode=EXCLUSIVE")
    connection.execute("CREATE TABLE IF NOT EXISTS probe_lock (x)")
    connection.execute("BEGIN EXCLUSIVE")
    connection.execute("INSERT INTO probe_lock VALUES (1)")
    open(ready, "w").close()
    for _ in range(1200):  # at most a minute
        if os.path.exists(release):
            break
        time.sleep(0.05)
    connection.execute("ROLLBACK")
    connection.close()


def unescape(text):
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            n = text[i + 1]
            if n in "\\rnt":
                out.append({"\\": "\\", "r": "\r", "n": "\n", "t": "\t"}[n])
                i += 2
                continue
            if n == "x":
                out.append(chr(int(text[i + 2:i + 4], 16)))
                i += 4
                continue
        out.append(c)
        i += 1
    return "".join(out)


def same(stored, traced):
    if stored is None:
        return traced is None
    if traced is None:
        return False
    if isinstance(stored, (int, float)):
        try:
            return abs(float(traced) - float(stored)) <= 1e-6 * max(1.0, abs(float(stored)))
        except ValueError:
            return False
    return str(stored) == traced


def progress(db, traces):
    expected, present, highest = {}, set(), 0
    for trace in traces:
        killed = trace.endswith(".killed")
        if killed and not os.path.exists(trace):
            continue  # killed before it began its trace
        lines = open(trace, encoding="utf-8", errors="replace").read().split("\n")
        if killed:
            lines = lines[:-1]  # the last line may be cut off
        log = trace[: trace.rindex(".trace")] + ".err"
        told = os.path.exists(log) and "could not be saved before closing" in open(
            log, encoding="utf-8", errors="replace").read()
        for line in lines:
            words = line.split(" ", 2)
            if len(words) < 3 or words[1] not in ("pref", "pref-failed"):
                continue
            if words[1] == "pref-failed" and (told or killed):
                continue
            # KEY VALUE, where the key may hold spaces: the value is the last word but for
            # strings, which the probe's scripts do not write.
            key, _, value = words[2].rpartition(" ")
            key, value = unescape(key), unescape(value)
            value = None if value == "-" else value
            if key == "Highestlevel" and value is not None:
                highest = max(highest, int(float(value)))
            if killed:
                present.add(key)
                expected.pop(key, None)
            else:
                expected[key] = value
                present.discard(key)
    rows = {}
    if os.path.exists(db):
        connection = sqlite3.connect("file:" + db + "?mode=ro", uri=True, timeout=5)
        rows = {k: v for k, v in connection.execute("SELECT key, value FROM preferences")}
        connection.close()
    lost = []
    for key, value in expected.items():
        if not same(rows.get(key), value):
            lost.append("%s: traced %r, stored %r" % (key, value, rows.get(key)))
    for key in present:
        if key not in rows:
            lost.append("%s: traced, not stored" % key)
    if highest and int(rows.get("Highestlevel") or 0) < highest:
        lost.append("Highestlevel: reached %d, stored %r" % (highest, rows.get("Highestlevel")))
    for line in lost:
        print("lost progress: " + line)
    return 1 if lost else 0


def staging(data):
    folder = os.path.join(data, "packs", ".staging")
    left = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
    if left:
        print("staging left after a relaunch: " + " ".join(left))
        return 1
    return 0


def main(args):
    command, rest = args[0], args[1:]
    if command == "flip":
        flip(*rest)
    elif command == "cut":
        cut(*rest)
    elif command == "big-png":
        big_png(*rest)
    elif command == "lock":
        lock(*rest)
    elif command == "progress":
        return progress(rest[0], rest[1:])
    elif command == "staging":
        return staging(rest[0])
    else:
        print("probe_helpers: unknown command " + command, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
