/*
 * Appends one record per reported iteration to the caller's table. The objectives' difference is
 * scaled by the larger of |primal| and 1; its floor of 1e-30 keeps the logarithm finite: equal
 * objectives of 1 give -30.
 */
#include "qp_log.h"

#include <algorithm>
#include <cmath>

namespace qomath_tool {

void recordIteration(const QoMathLA::QpIterationInfo& info, void* table)
{
    IterationRecord r;
    r.iteration = info.iteration;
    r.primalObjective = info.primalObjective;
    r.dualObjective = info.dualObjective;
    r.relativeGap = info.relativeMu;
    // the table's Log10 column
    r.log10Difference = std::log10(std::max(1e-30, std::fabs(info.primalObjective - info.dualObjective)) /
                                   std::max(std::fabs(info.primalObjective), 1.0));
    r.primalInfeasibility = info.primalInfeasibility;
    r.dualInfeasibility = info.dualInfeasibility;
    static_cast<std::vector<IterationRecord>*>(table)->push_back(r);
}

} // namespace qomath_tool
