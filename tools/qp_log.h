#pragma once
#include <vector>

#include "qp/QpSolver.h"

// The QP solver's iterations as the tool sees them: the solver's observer
// hands each iteration over as it happens, and the recorder keeps the table
// from which the convergence chart is drawn.
namespace qomath_tool {

// One line of the iteration table.
struct IterationRecord {
    int iteration = 0;
    double primalObjective = 0.0;
    double dualObjective = 0.0;
    double relativeGap = 0.0;      // relative duality gap of the iterate
    double log10Difference = 0.0;  // log10 of the relative primal - dual difference
    double primalInfeasibility = 0.0;
    double dualInfeasibility = 0.0;
};

// The observer of QpSettings: context is a std::vector<IterationRecord>.
void recordIteration(const QoMathLA::QpIterationInfo& info, void* table);

} // namespace qomath_tool
