#pragma once
// Array-level core of the sparse LDL' factorization of symmetric
// quasi-definite matrices, on the supernodal structure of the Cholesky
// analysis (cholesky_supernodal.h): P A P' = L D L' with L unit lower
// triangular and D diagonal with pivots of either sign. Every index is
// 0-based and in factor order.
//
// Each supernode's dense block holds, after the factorization, the strict
// lower part of L in its columns and D on its diagonal.
//
// No pivoting: the sign of every pivot is known beforehand (sign[j] = +1 or
// -1). A pivot that has the wrong sign, or that is lost in the cancellation
// of its updates, is replaced by sign[j] * regularization * size_j, where
// size_j = |a_jj| + sum_k l_jk^2 |d_k| is the magnitude of what went into it
// (floor when that is 0). The caller refines against the true matrix.
#include <algorithm>
#include <cmath>
#include <vector>

#include "solvers/cholesky_supernodal.h"

namespace QoMathLA {
namespace ldlt {

struct PivotRule {
    const signed char* sign = nullptr;  // expected sign of each pivot, factor order
    double tolerance = 0.0;             // kept when sign * d > tolerance * size
    double regularization = 0.0;        // relative size of a replaced pivot
    // The size of a replaced pivot when nothing went into it: floor, or,
    // when floorValues is given, regularization * max |floorValues| (1 for
    // all zero, NaNs passed over), found at the first replaced pivot only:
    // most factorizations replace none.
    mutable double floor = 0.0;
    mutable const double* floorValues = nullptr;
    long long floorCount = 0;

    double currentFloor() const
    {
        if (floorValues) {
            double largest = 0.0;
            for (long long p = 0; p < floorCount; ++p)
                largest = std::max(largest, std::fabs(floorValues[p]));
            floor = regularization * (largest > 0.0 ? largest : 1.0);
            floorValues = nullptr;
        }
        return floor;
    }
};

// Approximate-minimum-degree order of the pattern (rowStart, colIndex as
// in cholesky_supernodal.h) in which each row with zeroDiagonal[i] set comes
// after one of its neighbours (rows with no neighbour go last). zeroDiagonal
// may be null. Returns false when the ordering fails.
bool quasiDefiniteOrder(int n, const int* rowStart, const int* colIndex,
                        const signed char* zeroDiagonal, int* order);

// The pivot that a column keeps: d itself, or its sign's regularized
// value (replaced is set then). Returns false for a non-finite d.
inline bool acceptPivot(double& d, double size, int sign, const PivotRule& rule, bool& replaced)
{
    replaced = false;
    if (!std::isfinite(d)) return false;
    if (sign * d > rule.tolerance * size && d != 0.0) return true;
    const double floor = rule.currentFloor();
    const double value = size > 0.0 ? rule.regularization * size : floor;
    d = sign * std::max(value, floor);
    replaced = true;
    return true;
}

// The supernodes of an LDL' factor: the many one-column supernodes of a
// very sparse factor are cheap here (factorized and solved by plain loops),
// and every explicit zero of a merged one is work in every factorization
// (and memory), so only supernodes that stay nearly dense are merged.
inline cholesky::Amalgamation amalgamation()
{
    cholesky::Amalgamation rule;
    const long long columns[] = {4, 16, 48, 1LL << 40};
    const double zeros[] = {0.3, 0.2, 0.1, 0.05};
    for (int t = 0; t < cholesky::Amalgamation::tiers; ++t) {
        rule.columns[t] = columns[t];
        rule.zeros[t] = zeros[t];
    }
    return rule;
}

// Columns of d's block taken at once in an update (bounds the scaled copy),
// and the width of the panels of a supernode's own factorization.
enum { kUpdateChunk = 64, kPanelWidth = 16 };

// A BLAS call costs a lock and its own set-up (tens to hundreds of ns), more
// than the arithmetic of a small block: supernodes below these sizes are
// solved, and updates below kDenseUpdateFlops multiply-adds are applied, by
// plain loops.
enum { kDenseSolveColumns = 8, kDenseSolveEntries = 2048, kDenseUpdateFlops = 8192 };

// Dense LDL' of one supernode's nsrow x nscol block (column-major, leading
// dimension nsrow) in place: the diagonal block and the rows below it.
// size[0..nscol) holds the sizes of the supernode's pivots so far and is
// completed here; sign is rule.sign offset to the first column. work:
// nsrow * kUpdateChunk reals. Returns the replaced pivots, or -1 - j for a
// non-finite pivot j.
int factorizePanel(int nsrow, int nscol, double* L, double* size, const signed char* sign,
                   const PivotRule& rule, double* work);

// The exact pattern of L, column by column, for the supernodes that the
// solves walk by plain loops: the explicit zeros of relaxed supernodes are
// left out, and each entry's value is gathered from the supernodal factor
// after every factorization into one array that the solves stream through.
// Columns of the supernodes solved through the BLAS (denseSolve) are empty
// here.
struct Columns {
    std::vector<int> start;      // n + 1: entries of column k, its pivot first
    std::vector<int> row;        // row of each entry, increasing within a column
    std::vector<int> position;   // its place in the supernodal factor
    std::vector<double> value;   // its value, from the last factorization (the
                                 // reciprocal of the pivot in the pivot's place)
    std::vector<int> dense;      // the supernodes solved through the BLAS, in order
};

// Whether a supernode's block is solved through the BLAS.
inline bool denseSolve(int nscol, int nsrow)
{
    return nscol >= kDenseSolveColumns && static_cast<long long>(nscol) * nsrow >= kDenseSolveEntries;
}

// The column patterns from the pattern of A (upper triangle by rows, as
// given to the analysis) and the analysis's order, tree and supernodes.
void columnPatterns(int n, const int* rowStart, const int* colIndex,
                    const cholesky::Analysis& analysis, const cholesky::Supernodal& f,
                    Columns& out);
// value[q] <- L[position[q]] (1 / L[position[q]] for a pivot) for the
// entries of columns k1 .. k2 - 1.
void gatherColumns(const double* L, Columns& columns, int k1, int k2);

// Numeric factorization with a = the values of A (through the assembly map).
// update: the analysis's updateSize reals; iwork: 3 nsuper + n + 2 maxRows
// + 1; size: n reals; work: maxRows * kUpdateChunk reals. columns (when not
// null) receives each supernode's values as soon as it is factorized.
// Returns the number of replaced pivots, or -1 - j for a non-finite pivot j
// (L is then incomplete).
int factorize(const cholesky::Supernodal& f, const double* a, const PivotRule& rule, double* L,
              double* update, int* iwork, double* size, double* work,
              Columns* columns = nullptr);

// Column k of the upper triangle of P A P' (rows <= k) with each entry's
// place in A's values, and the pattern of each row of L in an order the
// simplicial factorization can take it in (parent: the elimination tree in
// factor order).
struct SimplicialInput {
    std::vector<int> start, row, source;
    std::vector<int> patternStart, pattern;
};
void simplicialInput(int n, const int* rowStart, const int* colIndex, const int* perm,
                     const int* parent, SimplicialInput& out);
// Up-looking factorization into columns (every column in it, none solved
// through the BLAS), with the same pivot rule as factorize. pivots: n reals
// (D); y: n reals, zero on entry and on return; filled: n ints. Returns the
// number of replaced pivots, or -1 - k for a non-finite pivot k.
int factorizeSimplicial(int n, const SimplicialInput& in, const double* a, const PivotRule& rule,
                        Columns& columns, double* pivots, double* y, int* filled);

// x <- D^-1 L^-1 x, then x <- L'^-1 x, in place, in factor order: the
// BLAS-solved supernodes from L, every other column from columns. The
// second also writes each unknown, once final, to out[perm[k]] (when out is
// not null). work: maxRows reals.
void solveUnitLowerDiagonal(const cholesky::Supernodal& f, const double* L,
                            const Columns& columns, double* x, double* work);
void solveUnitLowerTransposed(const cholesky::Supernodal& f, const double* L,
                              const Columns& columns, double* x, double* work,
                              const int* perm = nullptr, double* out = nullptr);

} // namespace ldlt
} // namespace QoMathLA
