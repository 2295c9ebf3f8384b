#pragma once
#include <vector>

#include "solvers/cholesky_supernodal.h"
#include "solvers/ldlt_supernodal.h"

namespace QoMathLA {

// Sparse solver for symmetric quasi-definite matrices K = [H A'; A -G]
// (H positive semidefinite, G positive semidefinite, K nonsingular in the
// usual case): P K P' = L D L' with L unit lower triangular and a signed
// diagonal D, without pivoting, on the supernodal Cholesky machinery (a
// factor of thin supernodes is made row by row instead, see Layout).
//
// The order (approximate minimum degree, rows much denser than the rest
// last), the elimination tree and the supernodes are computed once by
// analyse; every factorize reuses that storage for new values on the same
// pattern. Each row's expected pivot sign is given (+1 on the H block, -1 on
// the G block); a pivot of the wrong sign, or one lost in cancellation
// (dependent or empty rows), is replaced by a small one of the right sign,
// and solveRefined brings the solution back to the unregularized matrix by
// iterative refinement. Pivots that need no replacement are left exactly as
// they are, so a well-posed system is solved without any perturbation.
//
// The pattern is the upper triangle by rows (0-based, columns >= the row),
// every row holding its diagonal entry (whose value may be 0); values come
// in the same order.
class QuasiDefiniteSolver {
public:
    // Pivot rule: a pivot d of row j is kept when sign_j d > pivotTolerance
    // size_j, size_j = |k_jj| + sum_k l_jk^2 |d_k|; otherwise it becomes
    // sign_j max(regularization size_j, regularization ||K||_max).
    static constexpr double pivotTolerance = 1e-15;
    static constexpr double regularization = 1e-12;

    QuasiDefiniteSolver() = default;
    // Throws xmsg 6 "QuasiDefiniteSolver constructor" for a pattern that is
    // not an upper triangle with every diagonal entry, or a sign not +-1.
    QuasiDefiniteSolver(int n, const int* rowStart, const int* colIndex, const signed char* sign);

    // Ordering and symbolic factorization; once. zeroDiagonal (optional,
    // one flag per row) marks the rows whose diagonal is structurally zero;
    // each is ordered after one of its neighbours, so that its pivot is not
    // a zero. Throws xmsg 6 "QuasiDefiniteSolver analyse" when the ordering
    // fails or the factor would not fit.
    //
    // The layout of the factor: supernodal (blocks of columns with equal
    // patterns, updated by dense kernels), or simplicial (row by row,
    // straight into the solves' columns), which is faster on a factor of
    // thin supernodes. automatic takes simplicial when no supernode is wide
    // enough for the BLAS and they average at most simplicialWidth columns;
    // simplicial takes it whenever no supernode is solved through the BLAS.
    enum class Layout { automatic, supernodal, simplicial };
    static constexpr int simplicialWidth = 4;
    void analyse(const signed char* zeroDiagonal = nullptr, Layout layout = Layout::automatic);
    bool analysed() const { return isAnalysed; }
    bool simplicialFactor() const { return simplicial; }

    // Factorization of the matrix with these values (one per pattern entry,
    // kept for solveRefined and multiply). Returns the number of replaced
    // pivots. Throws xmsg 6 "QuasiDefiniteSolver factorize" before analyse
    // or for a non-finite pivot (no factor is left then).
    //
    // With shift > 0, every row whose diagonal (with the row's sign) is
    // below shift times est_i = sum_j k_ij^2 / |k_jj| (the size its pivot
    // would have were its neighbours eliminated first; its largest entry
    // when no neighbour has a diagonal) has it raised to that size before
    // the factorization. The zero diagonals of equality rows and free
    // variables are then pivots of the right sign and a known relative
    // size, whatever the order, and refinement converges at a rate of
    // about shift. Refinement still solves the unshifted matrix.
    int factorize(const double* values, double shift = 0.0);

    // x <- K~^-1 x with the factor as computed (regularized pivots included).
    void solve(double* x);
    // x from K x = b for the unregularized K of the last factorize: a solve,
    // then refinement steps while the backward error
    // ||b - K x||_inf / (||K||_inf ||x||_inf + ||b||_inf) falls, up to
    // maxSteps. Returns the backward error reached.
    double solveRefined(const double* b, double* x, int maxSteps = 10);
    // y <- K x (the symmetric matrix of the last values).
    void multiply(const double* x, double* y) const;
    // ||K||_inf of the last values.
    double normInf() const;

    int order() const { return n; }
    int replacedPivots() const { return replaced; }
    int negativePivots() const;
    long long factorEntries() const { return analysis.factorSize; }
    // Entries of each column of L in factor order, the diagonal included.
    const std::vector<int>& columnCounts() const { return analysis.colCount; }
    int supernodes() const { return analysis.nsuper; }
    const std::vector<int>& permutation() const { return analysis.perm; }

private:
    cholesky::Supernodal structure() const;

    int n = 0;
    std::vector<int> rowStart, colIndex;     // the upper-triangle pattern
    std::vector<int> diagonalAt;             // position of each row's diagonal
    std::vector<signed char> sign;           // by row
    std::vector<signed char> factorSign;     // by factor position
    cholesky::Analysis analysis;
    ldlt::Columns columns;                   // the factor's sparse columns, for the solves
    std::vector<double> values, shifted, factor, update, size, work, y, solveWork;
    std::vector<double> shiftWork[3];        // the shift's estimates, by row
    std::vector<int> iwork;
    bool simplicial = false;
    ldlt::SimplicialInput simplicialIn;
    std::vector<double> pivots, simplicialY;
    std::vector<int> simplicialInts;
    bool isAnalysed = false;
    bool hasFactor = false;
    int replaced = 0;
};

} // namespace QoMathLA
