"""Takes the figures listed in bench/goals and prints them against their goals.

Every run of a figure is a process of its own, so that no figure carries the cost of
another (memory peaks, caches, threads left running). Lines of bench/goals with the same
way of measuring share their runs. The runs go round the figures in turn, so that a busy
spell on the machine spreads over all of them rather than landing on one.
"""

import argparse
import json
import os
import re
import statistics
import subprocess
import sys

TO_SECONDS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
GOAL = re.compile(r"^(<=|>=|<|>|=)(-?[0-9.]+(?:e-?[0-9]+)?)$")


class Goal:
    def __init__(self, line_no, line):
        parts = line.split(None, 5)
        if len(parts) < 6:
            raise ValueError(f"bench/goals:{line_no}: NAME UNIT GOAL KIND FIELD ARGS, saw '{line}'")
        self.name, self.unit, goal, self.kind, self.field, self.args = parts
        if self.kind not in ("bench", "run"):
            raise ValueError(f"bench/goals:{line_no}: unknown kind '{self.kind}'")
        self.reference = goal == "-"
        self.goal = goal
        if not self.reference:
            match = GOAL.match(goal)
            if not match:
                raise ValueError(f"bench/goals:{line_no}: goal '{goal}' is not <=L, <L, >=L, >L, =L or -")
            self.op, self.limit = match.group(1), float(match.group(2))

    def key(self):
        return (self.kind, self.args)

    def met(self, value):
        return {
            "<=": value <= self.limit,
            "<": value < self.limit,
            ">=": value >= self.limit,
            ">": value > self.limit,
            "=": value == self.limit,
        }[self.op]


def read_goals(path):
    goals = []
    with open(path) as f:
        for line_no, line in enumerate(f, 1):
            line = line.strip()
            if line and not line.startswith("#"):
                goals.append(Goal(line_no, line))
    return goals


def run_bench(build, name):
    """One process running one Google Benchmark; its JSON row, or an error text."""
    binary = os.path.join(build, "bench", "glimmerfen_bench")
    done = subprocess.run(
        [binary, f"--benchmark_filter=^{re.escape(name)}$", "--benchmark_format=json"],
        capture_output=True, text=True)
    if done.returncode != 0:
        return None, f"exit status {done.returncode}: {done.stderr.strip()[-400:]}"
    rows = [r for r in json.loads(done.stdout)["benchmarks"] if r.get("run_name", r["name"]) == name]
    if not rows:
        return None, "no such benchmark"
    row = rows[0]
    if row.get("error_occurred"):
        return None, row.get("error_message", "it reported an error")
    return row, None


def run_command(build, command):
    """One run of a command printing `figure NAME VALUE` lines; its figures, or an error."""
    env = dict(os.environ, BUILD=build, GLIMMERFEN_BUILD_DIR=build)
    done = subprocess.run(command, shell=True, capture_output=True, text=True, env=env)
    if done.returncode != 0:
        return None, f"exit status {done.returncode}: {done.stderr.strip()[-400:]}"
    figures = {}
    for line in done.stdout.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[0] == "figure":
            try:
                figures[parts[1]] = float(parts[2])
            except ValueError:
                pass
    return figures, None


def figure_of(goal, result):
    """The goal's figure in its unit from one run's result, or None."""
    if goal.kind == "run":
        return result.get(goal.field)
    scale = TO_SECONDS.get(goal.unit)
    if goal.field == "time":
        seconds = result["cpu_time"] * TO_SECONDS.get(result.get("time_unit", "ns"), 1.0)
        return seconds / scale if scale else seconds
    if goal.field not in result:
        return None
    value = result[goal.field]
    return value / scale if scale else value


def shown(value):
    if abs(value) >= 100:
        return f"{value:.0f}"
    if abs(value) >= 10:
        return f"{value:.1f}"
    return f"{value:.3g}" if abs(value) < 1 else f"{value:.2f}"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--goals", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("patterns", nargs="*", help="regular expressions matched against the names")
    options = parser.parse_args()

    try:
        goals = read_goals(options.goals)
    except ValueError as error:
        print(error, file=sys.stderr)
        return 1
    if options.patterns:
        goals = [g for g in goals if any(re.search(p, g.name) for p in options.patterns)]
    if not goals:
        print("bench/run: no figure matches", file=sys.stderr)
        return 1

    keys = list(dict.fromkeys(g.key() for g in goals))
    results = {key: [] for key in keys}
    errors = {}
    for run in range(options.runs):
        for kind, args in keys:
            if (kind, args) in errors:
                continue
            print(f"run {run + 1}/{options.runs}: {kind} {args}", file=sys.stderr, flush=True)
            if kind == "bench":
                result, error = run_bench(options.build, args)
            else:
                result, error = run_command(options.build, args)
            if error:
                errors[(kind, args)] = error
                print(f"  failed: {error}", file=sys.stderr)
            else:
                results[(kind, args)].append(result)

    record = {}
    lines = {"goals": [], "references": []}
    failed = missed = 0
    width = max(len(g.name) for g in goals)
    for goal in goals:
        section = lines["references" if goal.reference else "goals"]
        head = f"{goal.name:<{width}}"
        if goal.key() in errors:
            section.append(f"{head} {'-':>9} {'':>19}  {goal.unit:<5} {goal.goal:<9} FAILED")
            failed += 1
            continue
        values = [figure_of(goal, r) for r in results[goal.key()]]
        if not values or any(v is None for v in values):
            section.append(f"{head} {'-':>9} {'':>19}  {goal.unit:<5} {goal.goal:<9} NO FIGURE '{goal.field}'")
            failed += 1
            continue
        median = statistics.median(values)
        record[goal.name] = {"unit": goal.unit, "goal": goal.goal, "runs": values, "median": median}
        spread = f"{shown(min(values))}..{shown(max(values))}"
        verdict = ""
        if not goal.reference:
            verdict = "met" if goal.met(median) else "MISSED"
            missed += verdict == "MISSED"
        section.append(f"{head} {shown(median):>9} {spread:>19}  {goal.unit:<5} {goal.goal:<9} {verdict}".rstrip())

    os.makedirs(os.path.join(options.build, "bench"), exist_ok=True)
    with open(os.path.join(options.build, "bench", "figures.json"), "w") as f:
        json.dump(record, f, indent=1)

    header = f"{'figure':<{width}} {'median':>9} {'min..max':>19}  {'unit':<5} {'goal':<9}"
    print()
    print(f"{header} ({options.runs} runs each)")
    for text in lines["goals"]:
        print(text)
    if lines["references"]:
        print("reference figures:")
        for text in lines["references"]:
            print(text)
    for (kind, args), error in errors.items():
        print(f"{kind} {args}: {error}")
    if failed:
        return 1
    return 2 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
