#pragma once
#include "qp_log.h"

#include <string>
#include <vector>

namespace qomath_tool {

// An SVG line chart of a QP run: relative primal infeasibility, relative
// dual infeasibility and relative gap per iteration, on a log scale. Values
// that are negative or not finite are left out of their line; zeros (below
// the log's resolution) are drawn on the bottom line.
std::string convergenceSvg(const std::vector<IterationRecord>& table, const std::string& title);

} // namespace qomath_tool
