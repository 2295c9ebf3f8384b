"""Hand-written SVG pictures for the benchmark report (no plotting library
on the machine): a Dolan-More performance profile and ratio bar charts."""
import math

COLOURS = ["#1f77b4", "#d62728", "#2ca02c", "#ff7f0e", "#9467bd", "#8c564b"]
FONT = 'font-family="sans-serif" font-size="12"'
TITLE = 'font-family="sans-serif" font-size="14"'


def _svg(width, height, body):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
            f'viewBox="0 0 {width} {height}">\n<rect width="100%" height="100%" fill="white"/>\n'
            + "\n".join(body) + "\n</svg>\n")


def performance_profile(times, title):
    """times: {solver: {problem: seconds or None (failure)}}. Plots, for each
    solver, the fraction of problems solved within a factor tau of the best
    solver on that problem, tau on a log2 axis."""
    solvers = list(times)
    problems = sorted({p for t in times.values() for p in t})
    ratios = {s: [] for s in solvers}
    for p in problems:
        solved = [times[s][p] for s in solvers if times[s].get(p) is not None]
        best = min(solved) if solved else None
        for s in solvers:
            t = times[s].get(p)
            ratios[s].append(t / best if t is not None and best else math.inf)
    finite = [r for rs in ratios.values() for r in rs if r < math.inf]
    top = max(1.0, math.log2(max(finite))) if finite else 1.0
    top = math.ceil(top * 1.05)
    w, h, left, right, up, down = 640, 400, 60, 150, 40, 50
    pw, ph = w - left - right, h - up - down
    X = lambda v: left + pw * v / top
    Y = lambda f: up + ph * (1 - f)
    body = [f'<text x="{w / 2}" y="22" text-anchor="middle" {TITLE}>{title}</text>',
            f'<rect x="{left}" y="{up}" width="{pw}" height="{ph}" fill="none" stroke="#444"/>']
    for k in range(0, top + 1, max(1, top // 8)):
        body.append(f'<line x1="{X(k)}" y1="{up}" x2="{X(k)}" y2="{up + ph}" stroke="#ddd"/>')
        body.append(f'<text x="{X(k)}" y="{up + ph + 16}" text-anchor="middle" {FONT}>{2 ** k:g}</text>')
    for f in (0, 0.25, 0.5, 0.75, 1.0):
        body.append(f'<line x1="{left}" y1="{Y(f)}" x2="{left + pw}" y2="{Y(f)}" stroke="#ddd"/>')
        body.append(f'<text x="{left - 6}" y="{Y(f) + 4}" text-anchor="end" {FONT}>{f:g}</text>')
    body.append(f'<text x="{left + pw / 2}" y="{h - 12}" text-anchor="middle" {FONT}>'
                'within a factor tau of the fastest (log scale)</text>')
    body.append(f'<text x="16" y="{up + ph / 2}" text-anchor="middle" {FONT} '
                f'transform="rotate(-90 16 {up + ph / 2})">fraction of problems solved</text>')
    n = len(problems)
    for i, s in enumerate(solvers):
        colour = COLOURS[i % len(COLOURS)]
        steps = sorted(r for r in ratios[s] if r < math.inf)
        points, solved = [(X(0), Y(0))], 0
        for r in steps:
            x = X(math.log2(r))
            points.append((x, Y(solved / n)))
            solved += 1
            points.append((x, Y(solved / n)))
        points.append((X(top), Y(solved / n)))
        path = " ".join(f"{x:.1f},{y:.1f}" for x, y in points)
        body.append(f'<polyline points="{path}" fill="none" stroke="{colour}" stroke-width="2"/>')
        ly = up + 20 + 20 * i
        body.append(f'<line x1="{left + pw + 12}" y1="{ly}" x2="{left + pw + 36}" y2="{ly}" '
                    f'stroke="{colour}" stroke-width="2"/>')
        body.append(f'<text x="{left + pw + 42}" y="{ly + 4}" {FONT}>{s}</text>')
    return _svg(w, h, body)


def ratio_bars(rows, title, target=None):
    """rows: [(label, ratio)]; bars on a log axis, with 1 and the target marked."""
    values = [r for _, r in rows] + [1.0] + ([target] if target else [])
    lo = min(0.5, min(values) / 1.2)
    hi = max(2.0, max(values) * 1.2)
    w, left, right, up, bar = 720, 290, 40, 52, 20
    h = up + bar * len(rows) + 50
    pw = w - left - right
    X = lambda v: left + pw * (math.log(v) - math.log(lo)) / (math.log(hi) - math.log(lo))
    body = [f'<text x="{w / 2}" y="22" text-anchor="middle" {TITLE}>{title}</text>']
    for i, (label, r) in enumerate(rows):
        y = up + bar * i
        colour = "#2ca02c" if target is None or r <= target else "#d62728"
        x0, x1 = sorted((X(1.0), X(r)))
        body.append(f'<rect x="{x0:.1f}" y="{y + 3}" width="{max(1.0, x1 - x0):.1f}" height="{bar - 6}" '
                    f'fill="{colour}"/>')
        body.append(f'<text x="{left - 6}" y="{y + bar - 6}" text-anchor="end" {FONT}>{label}</text>')
        body.append(f'<text x="{max(x1, X(1.0)) + 4:.1f}" y="{y + bar - 6}" {FONT}>{r:.2f}</text>')
    bottom = up + bar * len(rows)
    ticks = [v for v in (0.1, 0.2, 0.5, 1, 2, 5, 10, 20, 50, 100) if lo <= v <= hi]
    for v in ticks:
        body.append(f'<line x1="{X(v):.1f}" y1="{up}" x2="{X(v):.1f}" y2="{bottom}" stroke="#ccc"/>')
        body.append(f'<text x="{X(v):.1f}" y="{bottom + 16}" text-anchor="middle" {FONT}>{v:g}</text>')
    body.append(f'<line x1="{X(1):.1f}" y1="{up}" x2="{X(1):.1f}" y2="{bottom}" stroke="#000"/>')
    if target:
        body.append(f'<line x1="{X(target):.1f}" y1="{up}" x2="{X(target):.1f}" y2="{bottom}" '
                    'stroke="#d62728" stroke-dasharray="5,3"/>')
        body.append(f'<text x="{X(target):.1f}" y="{up - 4}" text-anchor="middle" {FONT} fill="#d62728">'
                    f'target {target:g}</text>')
    body.append(f'<text x="{left + pw / 2}" y="{h - 10}" text-anchor="middle" {FONT}>'
                'time ours / time peer (log scale, lower is better)</text>')
    return _svg(w, h, body)
