#pragma once
#include <sstream>
#include <string>
#include <string_view>

// A minimal SVG document: shapes and text added in drawing order, written as
// one well-formed XML document.
namespace qomath_tool {

std::string xmlEscape(std::string_view text);

class SvgDocument {
public:
    SvgDocument(double width, double height);

    void rect(double x, double y, double w, double h, const std::string& fill, const std::string& stroke = "none",
              double strokeWidth = 0.0, const std::string& tooltip = "");
    void line(double x1, double y1, double x2, double y2, const std::string& stroke, double width = 1.0,
              const std::string& dash = "");
    // A polyline through the points "x,y x,y ...".
    void polyline(const std::string& points, const std::string& stroke, double width = 1.5);
    void circle(double cx, double cy, double r, const std::string& fill);
    // anchor: "start", "middle" or "end"; rotate: degrees about (x, y).
    void text(double x, double y, std::string_view content, double size = 12.0, const std::string& anchor = "start",
              double rotate = 0.0, const std::string& fill = "#222");

    std::string str() const;

private:
    double width_, height_;
    std::ostringstream body_;
};

// A number for an attribute: at most 2 decimals, no exponent.
std::string svgNumber(double v);

} // namespace qomath_tool
