/*
 * Turns an iteration table into the text of one SVG line chart. A first pass over the records
 * fixes the range of decades on the vertical axis. Two lambdas then map an iteration and a base-10
 * logarithm to pixels, and the grid, ticks and curves are all placed through them. They capture
 * the range by reference, so it has to be final before the first drawing call.
 */
#include "convergence_chart.h"

#include "svg_writer.h"

#include <algorithm>
#include <cmath>

namespace qomath_tool {

namespace {
const double kResolutionDecade = -11.0;
}

std::string convergenceSvg(const std::vector<IterationRecord>& table, const std::string& title)
{
    const double width = 760, height = 460, left = 80, right = 190, top = 50, bottom = 60;
    const double plotW = width - left - right, plotH = height - top - bottom;

    struct Series {
        const char* name;
        const char* colour;
        // A pointer to member lets the same loops serve all three measures.
        double IterationRecord::*value;
    };
    const Series series[] = {
        {"relative primal infeasibility", "#1f77b4", &IterationRecord::primalInfeasibility},
        {"relative dual infeasibility", "#d62728", &IterationRecord::dualInfeasibility},
        {"relative gap", "#2ca02c", &IterationRecord::relativeGap},
    };

    // Decades spanned by the positive finite values, at most 40 of them.
    double lo = INFINITY, hi = -INFINITY;
    for (const IterationRecord& r : table)
        for (const Series& s : series) {
            double v = r.*s.value;
            if (v > 0.0 && std::isfinite(v)) {
                lo = std::min(lo, std::log10(v));
                hi = std::max(hi, std::log10(v));
            }
        }
    // Without a positive finite value lo and hi are still infinite, and casting them to int would
    // be undefined; the axis then spans 1e-1 to 1e1.
    if (!(lo <= hi)) lo = -1.0, hi = 1.0;
    // The solver's log prints these measures with 11 decimals, so a value
    // below its resolution reads as 0; such values are drawn on the bottom
    // line, one decade below the resolution.
    bool belowResolution = false;
    for (const IterationRecord& r : table)
        for (const Series& s : series) belowResolution = belowResolution || r.*s.value == 0.0;
    if (belowResolution) lo = std::min(lo, kResolutionDecade - 1.0);
    int decadeLo = static_cast<int>(std::floor(lo)), decadeHi = static_cast<int>(std::ceil(hi));
    // If every value is 1e-3, floor and ceil both give -3; widening to -2 keeps yOf from dividing
    // by zero.
    if (decadeHi == decadeLo) ++decadeHi;
    // Values from 1e-60 to 1 give decades -40 to 0; yOf clamps what lies lower to the bottom line.
    decadeLo = std::max(decadeLo, decadeHi - 40);
    // The last record sets the right end of the axis, so the table must be in iteration order. The
    // minimum of 1 keeps xOf from dividing by zero.
    const int lastIteration = table.empty() ? 1 : std::max(1, table.back().iteration);

    auto xOf = [&](double k) { return left + plotW * k / lastIteration; };
    auto yOf = [&](double log10v) {
        // SVG y grows downwards, hence 1 - t. With decades -12 to 0, the value 1e-3 gives t = 0.75
        // and y = 50 + 350 * 0.25 = 137.5.
        double t = (log10v - decadeLo) / (decadeHi - decadeLo);
        return top + plotH * (1.0 - std::clamp(t, 0.0, 1.0));
    };

    SvgDocument svg(width, height);
    svg.text(left + plotW / 2, 28, title, 15, "middle");
    svg.rect(left, top, plotW, plotH, "none", "#444", 1.0);

    // Horizontal grid: every decade, labelled with every step-th.
    const int decades = decadeHi - decadeLo;
    // Up to 19 decades each get a label; 25 decades give step 2.
    const int step = std::max(1, decades / 10);
    for (int d = decadeLo; d <= decadeHi; ++d) {
        double y = yOf(d);
        if (d != decadeLo && d != decadeHi) svg.line(left, y, left + plotW, y, "#ddd", 1.0);
        if ((d - decadeLo) % step == 0) svg.text(left - 8, y + 4, "1e" + std::to_string(d), 11, "end");
    }
    // Vertical ticks: about ten iteration labels.
    const int kStep = std::max(1, lastIteration / 10);
    for (int k = 0; k <= lastIteration; k += kStep) {
        svg.line(xOf(k), top + plotH, xOf(k), top + plotH + 5, "#444", 1.0);
        svg.text(xOf(k), top + plotH + 19, std::to_string(k), 11, "middle");
    }
    svg.text(left + plotW / 2, height - 18, "iteration", 12, "middle");
    svg.text(22, top + plotH / 2, "relative measure (log scale)", 12, "middle", -90);

    for (size_t s = 0; s < std::size(series); ++s) {
        std::string points;
        for (const IterationRecord& r : table) {
            double v = r.*series[s].value;
            // NaN fails isfinite and is skipped as well. The polyline joins the neighbours of a
            // skipped point directly.
            if (v < 0.0 || !std::isfinite(v)) continue;
            double y = v == 0.0 ? yOf(decadeLo) : yOf(std::log10(v));
            points += (points.empty() ? "" : " ") + svgNumber(xOf(r.iteration)) + "," + svgNumber(y);
        }
        if (!points.empty()) svg.polyline(points, series[s].colour, 1.8);
        double ly = top + 14 + 22.0 * static_cast<double>(s);
        svg.line(left + plotW + 14, ly - 4, left + plotW + 36, ly - 4, series[s].colour, 2.5);
        svg.text(left + plotW + 42, ly, series[s].name, 11);
    }
    // The comma after the first call makes both text lines one statement under this if.
    if (belowResolution)
        svg.text(left + plotW + 14, top + 14 + 22.0 * 3 + 8, "bottom line: below the log's", 10, "start", 0.0, "#666"),
            svg.text(left + plotW + 14, top + 14 + 22.0 * 3 + 22, "resolution of 1e-11", 10, "start", 0.0, "#666");
    if (table.empty()) svg.text(left + plotW / 2, top + plotH / 2, "no iteration table in the solver's log", 13, "middle");
    return svg.str();
}

} // namespace qomath_tool
