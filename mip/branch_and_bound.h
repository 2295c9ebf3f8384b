#pragma once
// The depth-first search behind both entries of IntegerProgram::solve, and
// the semi-continuous reformulation they share.
#include <limits>
#include <vector>

#include "mip/IntegerProgram.h"
#include "mip/NodeLog.h"

namespace QoMathLA {

// How one search runs: the limits of the richer entry, or none.
struct SearchLimits {
    int nodeLimit = std::numeric_limits<int>::max();
    double timeLimit = std::numeric_limits<double>::infinity();
    double relativeGap = 0.0, absoluteGap = 0.0;
    const std::vector<double>* incumbent = nullptr;
    int equalities = 0;
    bool growableStack = false;
    bool stopAtUnboundedRoot = false;
};

struct SearchOutcome {
    MiqpStatus status = MiqpStatus::infeasible;
    Vector<double> bestPoint;  // 1e20 entries when nothing was found
    double bestValue = 1e20;
    bool found = false;
    bool stackFull = false;
    bool noIntegers = false;  // bestPoint is the relaxation's x
    bool rootSolved = false;  // the root relaxation (the first node) had a usable answer
    int nodes = 0;
    int failed = 0, prunedByActivity = 0;
    double bound = -std::numeric_limits<double>::infinity();
};

// Searches p (no semi-continuous variable; sizes and integer bounds
// checked). With the default limits the stack is fixed: a full stack ends it
// with stackFull set and the point unrounded.
void branchAndBound(const IntegerProgram& p, const SearchLimits& limits, NodeLog& log,
                    SearchOutcome& out);

// 1/2 x'Qx + c'x.
double objectiveValue(const Matrix<double>& Q, const Vector<double>& c, const Vector<double>& x);

// The problem with every semi-continuous variable i made continuous in
// [min(0, xlb_i), max(0, xub_i)] and tied to a new 0/1 integer indicator by
// two rows appended below m_A.
IntegerProgram indicatorProblem(const IntegerProgram& p);

} // namespace QoMathLA
