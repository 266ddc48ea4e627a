#!/usr/bin/env python3
"""Turns the benchmark results into the table of bench/README.md."""
import json
import os
import platform
import subprocess
import sys

out_dir, readme = sys.argv[1], sys.argv[2]


def medians(path):
    with open(path) as f:
        data = json.load(f)
    rows = {}
    for b in data["benchmarks"]:
        if b.get("aggregate_name") == "median":
            rows[b["run_name"]] = b
    return rows, data["context"]


def mbps(row):
    return row.get("bytes_per_second", 0) / 1e6


def ms(row):
    factor = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[row["time_unit"]]
    return row["real_time"] * factor


state, context = medians(os.path.join(out_dir, "state_file.json"))
commands, _ = medians(os.path.join(out_dir, "commands.json"))
sizes = {"0": "S", "1": "M", "2": "L"}

lines = ["# Benchmarks", "",
         "Run with `scripts/bench` (release build, medians of 5 repetitions). "
         "CI builds the benchmarks and runs each once at size S.", ""]
cpu = subprocess.run(["sh", "-c", "grep -m1 'model name' /proc/cpuinfo | cut -d: -f2"],
                     capture_output=True, text=True).stdout.strip()
lines += [f"Machine: {cpu}, {context.get('num_cpus')} CPUs, {platform.system()} "
          f"{platform.release()}; our code in a Release build.", ""]

lines += ["## State file (MB/s, same bytes)", "",
          "| size | read ours | simdjson DOM | RapidJSON | nlohmann | ours/simdjson | ours/nlohmann |",
          "|---|---|---|---|---|---|---|"]
for arg, size in sizes.items():
    r = {k: state.get(f"{k}/size:{arg}") for k in
         ("read_ours", "read_simdjson_dom", "read_rapidjson", "read_nlohmann")}
    if not all(r.values()):
        continue
    o, s, rj, n = (mbps(r[k]) for k in r)
    lines.append(f"| {size} | {o:.0f} | {s:.0f} | {rj:.0f} | {n:.0f} | {o / s:.2f} | {o / n:.2f} |")
lines += ["", "| size | write ours | nlohmann dump(2) | RapidJSON pretty | ours/nlohmann | "
          "compact ours | nlohmann dump() | RapidJSON writer | ours/nlohmann |",
          "|---|---|---|---|---|---|---|---|---|"]
for arg, size in sizes.items():
    keys = ("write_ours", "write_nlohmann_pretty", "write_rapidjson_pretty",
            "compact_ours", "compact_nlohmann", "compact_rapidjson")
    r = [state.get(f"{k}/size:{arg}") for k in keys]
    if not all(r):
        continue
    w, wn, wr, c, cn, cr = (mbps(x) for x in r)
    lines.append(f"| {size} | {w:.0f} | {wn:.0f} | {wr:.0f} | {w / wn:.2f} | {c:.0f} | {cn:.0f} | "
                 f"{cr:.0f} | {c / cn:.2f} |")

lines += ["", "## Commands through dispatch_command (ms, real data directory)", "",
          "| size | load_workspace | save_bien | write floor | save_bien/floor | workspace_view |",
          "|---|---|---|---|---|---|"]
for arg, size in sizes.items():
    r = [commands.get(f"{k}/size:{arg}") for k in
         ("load_workspace", "save_bien", "write_floor", "workspace_view_alone")]
    if not all(r):
        continue
    lw, sb, fl, wv = (ms(x) for x in r)
    lines.append(f"| {size} | {lw:.3f} | {sb:.3f} | {fl:.3f} | {sb / fl:.2f} | {wv:.3f} |")
m, l = commands.get("workspace_view_alone/size:1"), commands.get("workspace_view_alone/size:2")
if m and l:
    lines += ["", f"workspace_view from M to L (10x the data): {ms(l) / ms(m):.1f}x the time."]

startup = os.path.join(out_dir, "startup.json")
if os.path.exists(startup):
    with open(startup) as f:
        s = json.load(f)
    lines += ["", "## Start-up under Xvfb (medians)", "",
              "| program | exec to first answered load_workspace (ms) | peak memory, all processes (MB) |",
              "|---|---|---|"]
    for row in s["rows"]:
        lines.append(f"| {row['name']} | {row['ms']:.0f} | {row['mb']:.0f} |")
    lines += ["", s.get("note", "")]

with open(readme, "w") as f:
    f.write("\n".join(lines) + "\n")
