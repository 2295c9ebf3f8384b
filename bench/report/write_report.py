#!/usr/bin/python3
"""Writes bench/results/<date>.md (tables and SVG pictures) from the JSON the
benchmark parts left, and refreshes BENCHMARKS.md at the repository root.

Usage: write_report.py REPO_DIR RESULTS_JSON_DIR DATE
RESULTS_JSON_DIR holds machine.json and any of gbench.json, qp.json,
analysis.json, miqp.json; a part whose file is missing is reported as not run.
"""
import json
import math
import os
import sys

import svg_plots

SHIFT = 0.010  # seconds, for the shifted geometric mean


def load(folder, name):
    path = os.path.join(folder, name)
    return json.load(open(path)) if os.path.exists(path) else None


def shifted_geomean(seconds):
    return math.exp(sum(math.log(t + SHIFT) for t in seconds) / len(seconds)) - SHIFT


def qp_section(qp, pictures, prefix):
    runs, solvers, problems = qp["runs"], qp["solvers"], qp["problems"]
    by = {(r["solver"], r["problem"]): r for r in runs}
    limit = qp["limit"]
    summary = []
    for s in solvers:
        mine = [by[(s, p)] for p in problems]
        ok = sum(r["success"] for r in mine)
        sgm = shifted_geomean([r["seconds"] if r["success"] else limit for r in mine])
        summary.append((s, ok, sgm))
    ranked = sorted(summary, key=lambda t: t[2])
    ours = next((t for t in summary if t[0] == "doqp"), None)
    lines = [f"{len(problems)} problems, each solver in its own process on one thread, "
             f"time limit {limit:g} s per problem. A run succeeds when the model's objective is within "
             f"{qp['objective_tol']:g} of the published OPT (relative to max(1, |OPT|); HUESTIS at "
             f"1e-5, as its published OPT is imprecise) and the relative primal residual "
             f"(max bound or row violation / max(1, ||Ax||, ||x||)) is within {qp['residual_tol']:g}. "
             "Times exclude reading the file; a failure counts at the time limit in the shifted "
             f"geometric mean (shift {SHIFT * 1000:g} ms).", "",
             "All solvers get the same problem: doqp, CVXOPT and Ipopt the library's conversion "
             "(equality rows first, every finite bound or range side a <= row, free variables; "
             "`bench/peers/qp_export`), CLP the QPS file, which it reads and presolves itself. "
             "doqp with its defaults; CLP's barrier (`ClpSolve::useBarrier`, defaults otherwise); "
             "CVXOPT's `solvers.qp` with abstol, reltol and feastol 1e-8; Ipopt with its defaults "
             "(MUMPS) and the constant-derivative hints. Every solution is judged by "
             "`bench/peers/qp_check` in the model's units.", "",
             "| rank | solver | solved | success rate | shifted geometric mean (s) |"
             + (" vs doqp |" if ours else ""),
             "|---:|---|---:|---:|---:|" + ("---:|" if ours else "")]
    for rank, (s, ok, sgm) in enumerate(ranked, 1):
        vs = f" {sgm / ours[2]:.2f} |" if ours else ""
        lines.append(f"| {rank} | {s} | {ok}/{len(problems)} | {100 * ok / len(problems):.0f}% | "
                     f"{sgm:.4f} |{vs}")
    times = {s: {p: (by[(s, p)]["seconds"] if by[(s, p)]["success"] else None) for p in problems}
             for s in solvers}
    pictures["qp-profile.svg"] = svg_plots.performance_profile(
        times, "Maros-Meszaros: performance profile (runtime)")
    lines += ["", f"![performance profile]({prefix}qp-profile.svg)", "",
              "Per problem (seconds; FAIL gives the status and, when a solution came back, the "
              "objective error and primal residual):", "",
              "| problem | " + " | ".join(solvers) + " |", "|---|" + "---:|" * len(solvers)]
    for p in problems:
        cells = []
        for s in solvers:
            r = by[(s, p)]
            if r["success"]:
                cells.append(f"{r['seconds']:.4f}")
            elif "objective_error" in r:
                cells.append(f"FAIL {r.get('status', '')} ({r['objective_error']:.1e}, "
                             f"{r['primal_residual']:.1e})")
            else:
                cells.append(f"FAIL {r.get('status', '')}")
        lines.append(f"| {p} | " + " | ".join(cells) + " |")
    return lines


def gbench_section(part, pictures, prefix):
    rows, target = part["rows"], part["target"]
    peers = sorted({k for r in rows for k in r["peers"]})
    lines = [f"Peer: {part['peer']}. Program `{part['program']}`; median times in ms; "
             "ratio = ours / best peer." + (f" Target: ratio <= {target:g}." if target else ""), "",
             "| case | ours (ms) | " + " | ".join(f"{p} (ms)" for p in peers) + " | ratio |"
             + (" target met |" if target else ""),
             "|---|---:|" + "---:|" * len(peers) + "---:|" + ("---|" if target else "")]
    for r in rows:
        cells = [f"{r['peers'][p]:.4g}" if p in r["peers"] else "" for p in peers]
        met = (" yes |" if r["ratio"] <= target else " **no** |") if target else ""
        lines.append(f"| {r['case']} | {r['ours']:.4g} | " + " | ".join(cells) + f" | {r['ratio']:.2f} |{met}")
    if rows:
        name = f"{part['key']}-ratios.svg"
        pictures[name] = svg_plots.ratio_bars([(r["case"], r["ratio"]) for r in rows], part["title"], target)
        lines += ["", f"![{part['title']}]({prefix}{name})"]
    return lines


def analysis_section(analysis):
    lines = [analysis.get("description", ""), "",
             "| case | ours (M candidates/s) | NumPy (M candidates/s) | ours / NumPy | findings (ours / NumPy) | target met (>= 10) |",
             "|---|---:|---:|---:|---:|---|"]
    for r in analysis["rows"]:
        lines.append(f"| {r['case']} | {r['ours'] / 1e6:.2f} | {r['numpy'] / 1e6:.3f} | {r['speedup']:.1f} | "
                     f"{r['findings']} / {r['numpy_findings']} | "
                     f"{'yes' if r['speedup'] >= 10 else '**no**'} |")
    return lines


def targets_section(folder, prefix, date, results):
    """One line per part: its target and how many cases meet it."""
    lines = ["| part | target | cases meeting it | worst ratio |", "|---|---|---:|---:|"]
    for part in (load(folder, "gbench.json") or {}).get("parts", []):
        if part["target"] and part["rows"]:
            met = sum(r["ratio"] <= part["target"] for r in part["rows"])
            lines.append(f"| {part['title']} | ratio <= {part['target']:g} | {met}/{len(part['rows'])} | "
                         f"{max(r['ratio'] for r in part['rows']):.2f} |")
    analysis = load(folder, "analysis.json")
    if analysis:
        met = sum(r["speedup"] >= 10 for r in analysis["rows"])
        lines.append(f"| Gain analysis vs NumPy | speed-up >= 10 | {met}/{len(analysis['rows'])} | "
                     f"{min(r['speedup'] for r in analysis['rows']):.1f}x |")
    qp = load(folder, "qp.json")
    if qp and "doqp" in qp["solvers"]:
        by = {(r["solver"], r["problem"]): r for r in qp["runs"]}
        score = {s: (sum(by[(s, p)]["success"] for p in qp["problems"]),
                     shifted_geomean([by[(s, p)]["seconds"] if by[(s, p)]["success"] else qp["limit"]
                                      for p in qp["problems"]])) for s in qp["solvers"]}
        by_success = sorted(score, key=lambda s: -score[s][0])
        by_time = sorted(score, key=lambda s: score[s][1])
        lines.append(f"| QP vs CLP, CVXOPT, Ipopt | rank | success rank {by_success.index('doqp') + 1} of "
                     f"{len(score)}, runtime rank {by_time.index('doqp') + 1} of {len(score)} | |")
    miqp = load(folder, "miqp.json")
    if miqp and miqp["rows"] and "IntegerProgram" in miqp["rows"][0] and "Bonmin" in miqp["rows"][0]:
        rows = miqp["rows"]
        agree = sum(1 for r in rows if r["IntegerProgram"]["valid"] and r["Bonmin"]["valid"] and
                    abs(r["IntegerProgram"]["objective"] - r["Bonmin"]["objective"])
                    <= 1e-6 * max(1.0, abs(r["Bonmin"]["objective"])))
        g = {s: shifted_geomean([r[s]["seconds"] for r in rows]) for s in ("IntegerProgram", "Bonmin")}
        lines.append(f"| MIQP vs Bonmin | same optimal values; time | {agree}/{len(rows)} agree | "
                     f"{g['IntegerProgram'] / g['Bonmin']:.2f} (shifted geometric means) |")
    notes = f"{date}-profiles.md"
    if os.path.exists(os.path.join(results, notes)):
        lines += ["", f"Where the time goes in every missed target, and what would close it: "
                      f"[{notes}]({prefix}profiles.md)."]
    return lines


def body(folder, pictures, prefix, date="", results=""):
    machine = load(folder, "machine.json")
    out = [f"Machine: {machine['cpu']}, {machine['cores']} cores; load average {machine['load_before']} "
           f"before the run and {machine['load_after']} after it (other jobs shared the machine). "
           f"Compiler {machine['compiler']}; build type Release.", "",
           "Versions: " + ", ".join(f"{k} {v}" for k, v in sorted(machine["versions"].items())) + ".", "",
           "Every figure below is a ratio or a rank between timings taken in the same run.", "",
           "## Targets", ""] + targets_section(folder, prefix, date, results) + [""]
    qp = load(folder, "qp.json")
    out += ["## Quadratic programming: Maros-Meszaros", ""]
    out += qp_section(qp, pictures, prefix) if qp else ["Not run."]
    gb = load(folder, "gbench.json")
    for part in (gb or {}).get("parts", []):
        out += ["", f"## {part['title']}", ""] + gbench_section(part, pictures, prefix)
    analysis = load(folder, "analysis.json")
    out += ["", "## Gain analysis vs batched NumPy screening", ""]
    out += analysis_section(analysis) if analysis else ["Not run in this report."]
    miqp = load(folder, "miqp.json")
    out += ["", "## Mixed-integer QP vs Bonmin", ""]
    out += miqp["lines"] if miqp else ["Not run in this report."]
    return out


def main():
    repo, folder, date = sys.argv[1], sys.argv[2], sys.argv[3]
    results = os.path.join(repo, "bench", "results")
    os.makedirs(results, exist_ok=True)
    pictures = {}
    report = body(folder, pictures, f"{date}-", date, results)
    with open(os.path.join(results, f"{date}.md"), "w") as f:
        f.write(f"# Benchmarks of {date}\n\n" + "\n".join(report) + "\n")
    for name, svg in pictures.items():
        with open(os.path.join(results, f"{date}-{name}"), "w") as f:
            f.write(svg)
    latest = body(folder, {}, f"bench/results/{date}-", date, results)
    howto = open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "reproduce.md")).read()
    # The scaling section comes from bench/scaling.py, run on its own.
    scaling = os.path.join(results, "scaling-latest.md")
    extra = "\n" + open(scaling).read().replace("## ", "### ", 1) if os.path.exists(scaling) else ""
    with open(os.path.join(repo, "BENCHMARKS.md"), "w") as f:
        f.write(f"# Benchmarks\n\n{howto}\n## Latest figures ({date}, `bench/results/{date}.md`)\n\n"
                + "\n".join(latest).replace("\n## ", "\n### ") + "\n" + extra)


if __name__ == "__main__":
    main()
