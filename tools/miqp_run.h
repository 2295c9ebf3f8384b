#pragma once
#include "io/qp_model.h"

#include <string>
#include <vector>

// One mixed-integer QP from a file, solved by the branch and bound of
// IntegerProgram. The model is turned into the dense form the solver takes
// (every row a <= row: an equality becomes two rows, a >= row is negated, a
// ranged row gives both sides; a maximised objective is negated). Bounds are
// always in force there, so:
//  - an integer or semi-continuous column needs finite bounds (its range
//    sizes the search); one without them is refused;
//  - a continuous column without a finite bound gets -freeBound or
//    +freeBound instead, with a warning.
namespace qomath_tool {

constexpr double kDefaultFreeBound = 1e6;
// Larger free bounds swamp the objective in the solver's scaling (a bound of
// 1e14 already returns x = 0 for min x^2 - x); --free-bound refuses them.
constexpr double kMaxFreeBound = 1e10;
// A point is reported only when no row or bound of the model is violated by
// more than this, relative to 1 + the largest magnitude among its right-hand
// sides and finite bounds.
constexpr double kResidualTolerance = 1e-6;

struct MiqpRunResult {
    bool found = false;           // an integer-feasible point was found
    std::string failure;          // why not, when not found
    int relaxationStatus = 0;     // doqp's status on the root relaxation
    std::vector<double> x;
    double objective = 0.0;       // the model's objective at x, constant included
    double primalResidual = 0.0;  // largest violation of a row or bound of the model
    double integrality = 0.0;     // largest distance of an integer column from an integer
    int nodes = 0;
    std::string logFile;          // the node log the solver wrote
    double seconds = 0.0;
    std::vector<std::string> warnings;
};

// name labels the messages; throws UsageError for a column that cannot be
// bounded, a column whose bounds cross, or a free bound beyond kMaxFreeBound.
MiqpRunResult runMiqp(const qoio::QpModel& model, const std::string& name, double freeBound);

} // namespace qomath_tool
