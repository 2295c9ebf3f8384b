/*
 * Turns a matrix of gains into the text of an SVG drawing. Layout comes first, because the canvas
 * size must be known when the drawing is created: label lengths set the margins, and the legend
 * texts are built early for their width. A pass over the values then finds the largest magnitude,
 * to which the shades are relative. Cells are drawn before outlines, so that the outlines lie over
 * them.
 */
#include "heat_map.h"

#include "svg_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace qomath_tool {

namespace {

std::string hexColour(double r, double g, double b)
{
    // Seven characters and the terminating null fill the buffer exactly; clamping holds each part
    // to two hex digits.
    char buffer[8];
    auto c = [](double v) { return static_cast<int>(std::lround(255.0 * std::clamp(v, 0.0, 1.0))); };
    std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", c(r), c(g), c(b));
    return buffer;
}

// White at t = 0 to a full red (positive) or blue (negative) at t = 1.
std::string shade(double value, double logMax)
{
    // Zero has to leave here, since its logarithm below would be minus infinity.
    if (value == 0.0 || !std::isfinite(value)) return "#e6e6e6";
    // The largest magnitude gives t = 1 and each decade below it takes off 0.25. With logMax = 2,
    // a value of 1 gives t = 0.5 and the colour #ff9393. The floor of 0.05 leaves a slight tint on
    // very small values.
    double t = std::clamp((std::log10(std::fabs(value)) - logMax + 4.0) / 4.0, 0.05, 1.0);
    return value > 0 ? hexColour(1.0, 1.0 - 0.85 * t, 1.0 - 0.85 * t) : hexColour(1.0 - 0.85 * t, 1.0 - 0.85 * t, 1.0);
}

std::string label(const std::vector<std::string>& names, int i)
{
    std::string s = static_cast<size_t>(i) < names.size() ? names[static_cast<size_t>(i)] : std::to_string(i + 1);
    if (s.size() > 28) s = s.substr(0, 27) + "~";
    return s;
}

std::string shortNumber(double v)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.3g", v);
    return buffer;
}

} // namespace

std::string gainHeatMapSvg(const HeatMapData& d, const std::vector<HeatMapFinding>& worst, const std::string& title)
{
    const char* outline[] = {"#000000", "#ff7f0e", "#9467bd", "#17becf", "#8c564b"};
    // The 1 keeps the division below defined for an empty matrix. An extent of 20 gives cells of
    // 32, while 10 is held at 56 and 200 at 4.
    const int extent = std::max({d.rows, d.cols, 1});
    const double cell = std::clamp(640.0 / extent, 4.0, 56.0);
    size_t longestRow = 2, longestCol = 2;
    for (int i = 0; i < d.rows; ++i) longestRow = std::max(longestRow, label(d.rowNames, i).size());
    for (int j = 0; j < d.cols; ++j) longestCol = std::max(longestCol, label(d.colNames, j).size());
    const double fontSize = std::clamp(cell * 0.3, 7.0, 12.0);
    const double left = 20 + 0.6 * fontSize * static_cast<double>(longestRow);
    const double top = 50 + 0.5 * fontSize * static_cast<double>(longestCol);
    const double gridW = cell * d.cols, gridH = cell * d.rows;
    const double legendH = 24.0 + 18.0 * static_cast<double>(std::min<size_t>(worst.size(), std::size(outline)));
    // Findings are taken from the front, one per outline colour, so the caller has to pass the
    // worst first.
    const size_t shown = std::min(worst.size(), std::size(outline));
    std::vector<std::string> legend;
    for (size_t f = 0; f < shown; ++f) {
        std::string rows, cols;
        for (int r : worst[f].rows) rows += (rows.empty() ? "" : ", ") + label(d.rowNames, r - 1);
        for (int c : worst[f].cols) cols += (cols.empty() ? "" : ", ") + label(d.colNames, c - 1);
        legend.push_back("condition " + shortNumber(worst[f].conditionNumber) + ": rows " + rows + "; columns " + cols);
    }
    double textWidth = 0.0;  // about 0.6 em per character at 11 px
    for (const std::string& line : legend) textWidth = std::max(textWidth, 6.6 * static_cast<double>(line.size()));
    const double width = std::max({left + gridW + 30, 480.0, left + 40 + textWidth});
    // The last legend line lies at top + gridH + 28 + 18 * shown, which leaves 26 below it. Change
    // legendH together with the legend's start and line step further down.
    const double height = top + gridH + legendH + 30;

    double logMax = -300.0;
    for (double v : d.values)
        if (v != 0.0 && std::isfinite(v)) logMax = std::max(logMax, std::log10(std::fabs(v)));

    SvgDocument svg(width, height);
    svg.text(20, 24, title, 15);
    // An extent of 17 gives cells of about 37.6 and 18 about 35.6, so numbers are written into the
    // cells up to 17 rows or columns.
    const bool showValues = cell >= 36;
    for (int j = 0; j < d.cols; ++j) {
        double x = left + cell * j;
        svg.text(x + cell / 2, top - 6, label(d.colNames, j), fontSize, "start", -50);
        for (int i = 0; i < d.rows; ++i) {
            double v = d.values[static_cast<size_t>(i) + static_cast<size_t>(j) * static_cast<size_t>(d.rows)];
            double y = top + cell * i;
            svg.rect(x, y, cell, cell, shade(v, logMax), "#ffffff", cell >= 10 ? 1.0 : 0.0,
                     label(d.rowNames, i) + " / " + label(d.colNames, j) + ": " + shortNumber(v));
            if (showValues) svg.text(x + cell / 2, y + cell / 2 + fontSize / 3, shortNumber(v), fontSize * 0.9, "middle");
        }
    }
    for (int i = 0; i < d.rows; ++i) svg.text(left - 6, top + cell * i + cell / 2 + fontSize / 3, label(d.rowNames, i), fontSize, "end");

    // Outline the worst findings, the worst last so that it lies on top.
    for (size_t f = shown; f-- > 0;) {
        // Each finding is inset 2 more than the one before (1.5, 3.5, 5.5 and so on), so outlines
        // that share a cell nest instead of hiding each other.
        const double inset = 1.5 + 2.0 * static_cast<double>(f);
        for (int r : worst[f].rows)
            for (int c : worst[f].cols)
                svg.rect(left + cell * (c - 1) + inset, top + cell * (r - 1) + inset, std::max(cell - 2 * inset, 1.0),
                         std::max(cell - 2 * inset, 1.0), "none", outline[f], 2.0);
    }
    double ly = top + gridH + 28;
    svg.text(left, ly, shown ? "Outlined: the worst sub-matrices by condition number" : "No sub-matrix exceeds the threshold", 12);
    for (size_t f = 0; f < shown; ++f) {
        double y = ly + 18.0 * static_cast<double>(f + 1);
        svg.rect(left, y - 10, 12, 12, "none", outline[f], 2.0);
        svg.text(left + 20, y, legend[f], 11);
    }
    return svg.str();
}

} // namespace qomath_tool
