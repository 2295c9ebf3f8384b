/*
 * Builds an SVG picture as text. Each drawing call appends one finished element to a shared body
 * stream, so call order is paint order and later shapes cover earlier ones. Coordinates and sizes
 * pass through one number formatter, and text content and tooltips through one escaper. Colors,
 * dash patterns and point lists are written as given, so they must already be valid attribute
 * text. The header, white background and closing tag are added only when the document is asked for
 * as a string.
 */
#include "svg_writer.h"

#include <cmath>
#include <cstdio>

namespace qomath_tool {

std::string xmlEscape(std::string_view text)
{
    std::string out;
    for (char ch : text) {
        // Where char is signed, UTF-8 bytes from 0x80 up are negative; without this cast they
        // would pass the test below 0x20 and turn into '?'.
        unsigned char u = static_cast<unsigned char>(ch);
        switch (ch) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default:
            // Control characters are not allowed in XML 1.0 text.
            if (u < 0x20 && ch != '\n' && ch != '\t') out += '?';
            else out += ch;
        }
    }
    return out;
}

std::string svgNumber(double v)
{
    // NaN and infinity have no SVG number form, so they are drawn at 0.
    if (!std::isfinite(v)) v = 0.0;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", v);
    // 12.50 becomes "12.5"; 100.00 becomes "100." and then "100", the point keeping the loop away
    // from the integer zeros. -0.001 prints as "-0.00" and shrinks to "-0", hence the last check.
    std::string s = buffer;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    if (s == "-0") s = "0";
    return s;
}

SvgDocument::SvgDocument(double width, double height) : width_(width), height_(height) {}

void SvgDocument::rect(double x, double y, double w, double h, const std::string& fill, const std::string& stroke,
                       double strokeWidth, const std::string& tooltip)
{
    body_ << "  <rect x=\"" << svgNumber(x) << "\" y=\"" << svgNumber(y) << "\" width=\"" << svgNumber(w)
          << "\" height=\"" << svgNumber(h) << "\" fill=\"" << fill << "\"";
    if (stroke != "none") body_ << " stroke=\"" << stroke << "\" stroke-width=\"" << svgNumber(strokeWidth) << "\"";
    // A title child is what viewers show as a tooltip, so the element can close itself only
    // without one.
    if (tooltip.empty()) {
        body_ << "/>\n";
    } else {
        body_ << "><title>" << xmlEscape(tooltip) << "</title></rect>\n";
    }
}

void SvgDocument::line(double x1, double y1, double x2, double y2, const std::string& stroke, double width,
                       const std::string& dash)
{
    body_ << "  <line x1=\"" << svgNumber(x1) << "\" y1=\"" << svgNumber(y1) << "\" x2=\"" << svgNumber(x2)
          << "\" y2=\"" << svgNumber(y2) << "\" stroke=\"" << stroke << "\" stroke-width=\"" << svgNumber(width) << "\"";
    if (!dash.empty()) body_ << " stroke-dasharray=\"" << dash << "\"";
    body_ << "/>\n";
}

void SvgDocument::polyline(const std::string& points, const std::string& stroke, double width)
{
    // SVG fills a polyline with black by default, so fill is turned off to leave just the curve.
    body_ << "  <polyline points=\"" << points << "\" fill=\"none\" stroke=\"" << stroke << "\" stroke-width=\""
          << svgNumber(width) << "\"/>\n";
}

void SvgDocument::circle(double cx, double cy, double r, const std::string& fill)
{
    body_ << "  <circle cx=\"" << svgNumber(cx) << "\" cy=\"" << svgNumber(cy) << "\" r=\"" << svgNumber(r)
          << "\" fill=\"" << fill << "\"/>\n";
}

void SvgDocument::text(double x, double y, std::string_view content, double size, const std::string& anchor,
                       double rotate, const std::string& fill)
{
    body_ << "  <text x=\"" << svgNumber(x) << "\" y=\"" << svgNumber(y) << "\" font-size=\"" << svgNumber(size)
          << "\" text-anchor=\"" << anchor << "\" fill=\"" << fill << "\"";
    // The rotation centre repeats the anchor point, because a bare rotate would turn the text
    // about the origin.
    if (rotate != 0.0)
        body_ << " transform=\"rotate(" << svgNumber(rotate) << " " << svgNumber(x) << " " << svgNumber(y) << ")\"";
    body_ << ">" << xmlEscape(content) << "</text>\n";
}

std::string SvgDocument::str() const
{
    // The body is copied, not consumed, so more shapes can be added and the document written
    // again. The background comes first to lie beneath them.
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << svgNumber(width_) << "\" height=\""
        << svgNumber(height_) << "\" viewBox=\"0 0 " << svgNumber(width_) << " " << svgNumber(height_)
        << "\" font-family=\"sans-serif\">\n"
        << "  <rect x=\"0\" y=\"0\" width=\"" << svgNumber(width_) << "\" height=\"" << svgNumber(height_)
        << "\" fill=\"white\"/>\n"
        << body_.str() << "</svg>\n";
    return out.str();
}

} // namespace qomath_tool
