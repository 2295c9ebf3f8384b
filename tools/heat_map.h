#pragma once
#include <string>
#include <vector>

// An SVG heat map of a (scaled) gain matrix: red for positive, blue for
// negative gains, the shade by magnitude on a log scale over four decades
// below the largest, grey for zeros. The cells of the given findings (the
// worst sub-matrices) are outlined, one colour per finding, with a legend.
namespace qomath_tool {

struct HeatMapFinding {
    std::vector<int> rows;  // 1-based
    std::vector<int> cols;  // 1-based
    double conditionNumber = 0.0;
};

struct HeatMapData {
    int rows = 0;
    int cols = 0;
    std::vector<double> values;  // column-major
    std::vector<std::string> rowNames;  // empty: numbered
    std::vector<std::string> colNames;
};

std::string gainHeatMapSvg(const HeatMapData& data, const std::vector<HeatMapFinding>& worst,
                           const std::string& title);

} // namespace qomath_tool
