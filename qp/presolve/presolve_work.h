#pragma once
// The working copy of a problem during presolve: A by rows and by columns,
// P as a full symmetric matrix by columns, the current costs, sides and
// bounds, which rows and columns are still in the problem, and the steps
// taken so far. Rows and columns are only ever marked removed; the matrices
// keep their original values.
#include <cmath>
#include <cstdint>
#include <utility>
#include <limits>
#include <string>
#include <vector>

#include "qp/presolve/QpPresolve.h"

namespace QoMathLA {
namespace presolve {

constexpr double inf = std::numeric_limits<double>::infinity();

struct Work {
    int m = 0, n = 0;
    // A by rows and by columns.
    std::vector<int> rowStart, rowCol;
    std::vector<double> rowVal;
    std::vector<int> colStart, colRow;
    std::vector<double> colVal;
    // P: off-diagonal entries of both triangles by columns, and the diagonal.
    std::vector<int> pStart, pRow;
    std::vector<double> pVal, pDiag;

    std::vector<double> q, l, u, lb, ub;
    double c0 = 0.0;
    std::vector<char> rowAlive, colAlive;
    std::vector<int> rowCount, colCount;  // entries in live rows and columns
    std::vector<int> pCount;              // off-diagonal P entries to live columns

    std::vector<PresolveStep> steps;
    std::vector<int> forcedColumns;
    QpPresolveReport* report = nullptr;
    DependentRowsMemo* dependentMemo = nullptr;  // kept between runs by the caller (may be null)
    DuplicateRowsMemo* duplicateMemo = nullptr;  // likewise, for runs on the same A
    // Scratch of the rules, kept to spare allocations.
    std::vector<std::pair<std::uint64_t, int>> scratchKeys;
    std::vector<std::pair<int, int>> scratchGroups;
    std::vector<double> scratchFirst;
    std::vector<char> scratchEligible;
    std::vector<int> scratchNext, scratchRows, scratchCompact, scratchNewRow, scratchNewCol;
    std::vector<double> scratchScale;
    std::vector<std::int64_t> scratchStart, scratchIndex;
    std::vector<double> scratchValues;
    std::vector<std::pair<int, double>> scratchColumn;
    double tol = 1e-9;
    bool infeasible = false;

    Work() = default;
    explicit Work(const QpProblem& p) { assign(p); }
    // The working copy of p, afresh: everything of an earlier problem goes
    // but the storage, which is reused.
    void assign(const QpProblem& p);

    double tolerance(double side) const { return tol * std::max(1.0, std::fabs(side)); }

    // Removes column j at value v: substitutes it into the rows and the
    // objective and records the step under `rule`.
    void fixColumn(int j, double v, PresolveRule rule);
    // Removes row i with multiplier 0 at postsolve (empty, redundant,
    // dependent rows).
    void dropRow(int i, PresolveRule rule);
    // Marks row i removed (the caller records the step).
    void removeRow(int i);
    // Marks column j removed, without substitution (the caller records the step).
    void removeColumn(int j);

    // Records that the problem is infeasible.
    void setInfeasible(PresolveRule rule, int row, int col, const std::string& finding);
};

// The rules; each returns whether it changed the problem.
bool emptyRows(Work& w);
bool emptyColumns(Work& w);
bool fixedColumns(Work& w);
bool singletonRows(Work& w);
bool activityRows(Work& w, bool redundant, bool forcing);
bool duplicateRows(Work& w);
bool dependentRows(Work& w);
bool freeColumnSingletons(Work& w);

// The problem of the live rows and columns into r (its storage reused), and
// the maps reduced -> original.
void reducedProblem(Work& w, std::vector<int>& rowMap, std::vector<int>& colMap, QpProblem& r);

} // namespace presolve
} // namespace QoMathLA
