#pragma once
#include "io/qp_model.h"

#include <string>
#include <vector>

// One mixed-integer QP from a file, solved by the branch and bound of
// IntegerProgram (its entry with settings). The model is turned into the
// dense form the solver takes (equality rows first, kept as equalities;
// every other row a <= row: a >= row is negated, a ranged row gives both
// sides; a maximised objective is negated):
//  - an integer or semi-continuous column needs finite bounds (its range
//    sizes the search); one without them is refused;
//  - a continuous column without a finite bound stays free, or, with a
//    freeBound > 0, gets -freeBound or +freeBound instead, with a warning.
namespace qomath_tool {

// Larger free bounds swamp the objective in the solver's scaling (a bound of
// 1e14 already returns x = 0 for min x^2 - x); --free-bound refuses them.
constexpr double kMaxFreeBound = 1e10;
// A point is reported only when no row or bound of the model is violated by
// more than this, relative to 1 + the largest magnitude among its right-hand
// sides and finite bounds.
constexpr double kResidualTolerance = 1e-6;

struct MiqpRunOptions {
    double freeBound = 0.0;  // 0: free columns stay free
    int nodeLimit = -1;      // < 0: none
    double timeLimit = -1;   // seconds; < 0: none
    double relativeGap = 0.0;
    // The node log: "" the next free ipNNNNNNNN.dat in the working
    // directory, "none" no log, anything else that file.
    std::string log;
};

struct MiqpRunResult {
    std::string status;           // the search's status name ("optimal", "node_limit", ...)
    bool found = false;           // an integer-feasible point was found
    std::string failure;          // why not, when not found
    std::vector<double> x;
    double objective = 0.0;       // the model's objective at x, constant included
    double primalResidual = 0.0;  // largest violation of a row or bound of the model
    double integrality = 0.0;     // largest distance of an integer column from an integer
    double bestBound = 0.0;       // no point is better (model units; a maximum: none is better above)
    double gap = 0.0;             // relative, |objective - bestBound| / max(1, |objective|)
    int nodes = 0;
    std::string logFile;          // the node log the solver wrote (empty: none)
    double seconds = 0.0;
    std::vector<std::string> warnings;
};

// name labels the messages; throws UsageError for a problem without
// columns, a column that cannot be bounded, a column whose bounds cross, or
// a free bound beyond kMaxFreeBound.
MiqpRunResult runMiqp(const qoio::QpModel& model, const std::string& name, const MiqpRunOptions& options);

} // namespace qomath_tool
