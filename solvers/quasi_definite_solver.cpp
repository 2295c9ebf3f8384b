// QuasiDefiniteSolver: pattern checks, analysis, factorization with the
// signed pivot rule, solves and iterative refinement.
#include <algorithm>
#include <cmath>

#include "containers/xmsg.h"
#include "solvers/QuasiDefiniteSolver.h"
#include "solvers/ldlt_supernodal.h"

namespace QoMathLA {

// Copies the pattern in compressed rows: row i's entries stand at rowStart[i] .. rowStart[i + 1] -
// 1, 0-based, upper triangle only, in any order within the row. A 2 x 2 matrix with all entries
// set has start {0, 2, 3} and cols {0, 1, 1}, which gives diagonalAt = {0, 2}. A negative order
// counts as 0.
QuasiDefiniteSolver::QuasiDefiniteSolver(int order, const int* start, const int* cols,
                                         const signed char* signs)
    : n(std::max(order, 0))
{
    const char* text = "QuasiDefiniteSolver constructor";
    rowStart.assign(start, start + n + 1);
    if (rowStart[0] != 0) throw xmsg(6, text);
    colIndex.assign(cols, cols + rowStart[n]);
    sign.assign(signs, signs + n);
    diagonalAt.assign(n, -1);
    for (int i = 0; i < n; ++i) {
        if (sign[i] != 1 && sign[i] != -1) throw xmsg(6, text);
        if (rowStart[i + 1] < rowStart[i]) throw xmsg(6, text);
        bool diagonal = false;
        for (int p = rowStart[i]; p < rowStart[i + 1]; ++p) {
            const int c = colIndex[p];
            // An entry left of the diagonal is refused because multiply and normInf mirror each
            // off-diagonal entry themselves; storing both halves would count it twice.
            if (c < i || c >= n) throw xmsg(6, text);
            if (c == i) {
                if (diagonal) throw xmsg(6, text);  // stored twice
                diagonal = true;
                diagonalAt[i] = p;
            }
        }
        // The diagonal must be stored even where its value is zero: factorize indexes values by
        // diagonalAt[i], which would still be -1 here.
        if (!diagonal) throw xmsg(6, text);
    }
}

// Only pointers into analysis are handed out, so the result is valid until analysis changes;
// callers fetch a new one at each use instead of keeping it.
cholesky::Supernodal QuasiDefiniteSolver::structure() const
{
    cholesky::Supernodal f;
    f.n = n;
    f.nsuper = analysis.nsuper;
    f.maxRows = analysis.maxRows;
    f.superStart = analysis.superStart.data();
    f.rowStart = analysis.rowStart.data();
    f.valueStart = analysis.valueStart.data();
    f.superOf = analysis.superOf.data();
    f.rows = analysis.rows.data();
    f.assemblyStart = analysis.assemblyStart.data();
    f.assemblySource = analysis.assemblySource.data();
    f.assemblyTarget = analysis.assemblyTarget.data();
    return f;
}

// Must run before factorize, and again for another layout or zeroDiagonal. It sizes the storage
// for the chosen layout and drops an earlier factor, whose order and storage no longer apply.
void QuasiDefiniteSolver::analyse(const signed char* zeroDiagonal, Layout layout)
{
    std::vector<int> order(n);
    if (!ldlt::quasiDefiniteOrder(n, rowStart.data(), colIndex.data(), zeroDiagonal, order.data()) ||
        !cholesky::analyseOrdered(n, rowStart.data(), colIndex.data(), order.data(), analysis,
                                  ldlt::amalgamation()))
        throw xmsg(6, "QuasiDefiniteSolver analyse");
    ldlt::columnPatterns(n, rowStart.data(), colIndex.data(), analysis, structure(), columns);
    factorSign.resize(n);
    // perm[p] is the original index of the unknown eliminated at step p, so the signs are put in
    // pivot order, as the pivot rule reads them.
    for (int p = 0; p < n; ++p) factorSign[p] = sign[analysis.perm[p]];
    // A factor of thin supernodes, none solved through the BLAS, is made
    // row by row straight into the solves' columns.
    const bool thin = n <= static_cast<long long>(simplicialWidth) * std::max(analysis.nsuper, 1);
    // thin means an average supernode width n / nsuper of at most simplicialWidth. A dense
    // supernode rules this layout out even when the caller asks for it, because the solves read
    // its block from factor, which stays empty here.
    simplicial = columns.dense.empty() &&
                 (layout == Layout::simplicial || (layout == Layout::automatic && thin));
    if (simplicial) {
        ldlt::simplicialInput(n, rowStart.data(), colIndex.data(), analysis.perm.data(),
                              analysis.parent.data(), simplicialIn);
        pivots.assign(n, 0.0);
        simplicialY.assign(n, 0.0);
        simplicialInts.assign(n, 0);
    }
    // The storage every factorization reuses (the supernodal blocks and
    // their work space only for the supernodal layout).
    const bool blocks = !simplicial;
    factor.assign(blocks ? static_cast<size_t>(analysis.factorSize) : 0, 0.0);
    update.assign(blocks ? static_cast<size_t>(std::max(analysis.updateSize, 1LL)) : 0, 0.0);
    size.assign(blocks ? n : 0, 0.0);
    work.assign(blocks ? static_cast<size_t>(std::max(analysis.maxRows, 1)) * ldlt::kUpdateChunk : 0, 0.0);
    iwork.assign(blocks ? 3 * analysis.nsuper + n + 2 * analysis.maxRows + 1 : 0, 0);
    y.assign(n, 0.0);
    // The block solves gather a supernode's rows below its diagonal block here, so the largest row
    // count is enough.
    solveWork.assign(std::max(analysis.maxRows, 1), 0.0);
    isAnalysed = true;
    hasFactor = false;
}

// Factors the matrix with newValues on the analysed pattern, its diagonal first pushed out to a
// least size if shift > 0. values keeps the unshifted numbers, so multiply, normInf and the
// refinement work with the matrix as given.
int QuasiDefiniteSolver::factorize(const double* newValues, double shift)
{
    const char* text = "QuasiDefiniteSolver factorize";
    if (!isAnalysed) throw xmsg(6, text);
    // Cleared first, so that a throw below leaves solve refusing to run instead of using a
    // half-made factor.
    hasFactor = false;
    values.assign(newValues, newValues + rowStart[n]);
    const double* a = values.data();
    if (shift > 0.0) {
        // est_i = sum_j k_ij^2 / |k_jj| over the neighbours with a diagonal:
        // the size of row i's pivot had its neighbours gone first.
        // (One division per row, not two per entry: 1 / |k_jj| kept.)
        std::vector<double>& est = shiftWork[0];
        std::vector<double>& rowMax = shiftWork[1];
        std::vector<double>& inverse = shiftWork[2];
        est.assign(n, 0.0);
        rowMax.assign(n, 0.0);
        inverse.resize(n);
        for (int i = 0; i < n; ++i) {
            const double di = std::fabs(values[diagonalAt[i]]);
            // A zero diagonal gets 0 as a marker, and its row then adds nothing to its neighbours'
            // estimates.
            inverse[i] = di > 0.0 ? 1.0 / di : 0.0;
        }
        for (int i = 0; i < n; ++i)
            for (int p = rowStart[i]; p < rowStart[i + 1]; ++p) {
                const int j = colIndex[p];
                const double v = std::fabs(values[p]);
                rowMax[i] = std::max(rowMax[i], v);
                rowMax[j] = std::max(rowMax[j], v);
                // The diagonal counts towards rowMax but not towards est. An off-diagonal entry is
                // stored once and so serves both row i and row j.
                if (j == i) continue;
                if (inverse[j] > 0.0) est[i] += v * v * inverse[j];
                if (inverse[i] > 0.0) est[j] += v * v * inverse[i];
            }
        shifted = values;
        for (int i = 0; i < n; ++i) {
            double& d = shifted[diagonalAt[i]];
            // Without an estimate the scale falls back to the row's largest entry, and for a row
            // of zeros to 1, so least is positive.
            const double scale = est[i] > 0.0 ? est[i] : (rowMax[i] > 0.0 ? rowMax[i] : 1.0);
            const double least = shift * scale;
            // The diagonal is replaced, not added to, and one of the wrong sign is replaced too.
            // For K = [4 2; 2 0], signs +1 and -1 and shift 0.01: est is {0, 1}, the scales are 4
            // and 1, so 4 stays (least 0.04) and 0 becomes -0.01.
            if (sign[i] * d < least) d = sign[i] * least;
        }
        a = shifted.data();
    }
    ldlt::PivotRule rule;
    rule.sign = factorSign.data();
    rule.tolerance = pivotTolerance;
    rule.regularization = regularization;
    rule.floorValues = values.data();  // ||K||_max, should a pivot need it
    rule.floorCount = static_cast<long long>(values.size());
    // Both ways fill columns, which the solves read; the simplicial one also leaves D in pivots,
    // the supernodal one on the diagonals of the blocks in factor.
    const int info = simplicial
                         ? ldlt::factorizeSimplicial(n, simplicialIn, a, rule, columns, pivots.data(),
                                                     simplicialY.data(), simplicialInts.data())
                         : ldlt::factorize(structure(), a, rule, factor.data(), update.data(),
                                           iwork.data(), size.data(), work.data(), &columns);
    if (info < 0) throw xmsg(6, text);
    replaced = info;
    hasFactor = true;
    return replaced;
}

// Counts the negative entries of D; 0 while there is no factor.
int QuasiDefiniteSolver::negativePivots() const
{
    if (!hasFactor) return 0;
    int count = 0;
    if (simplicial) {
        for (const double d : pivots) count += d < 0.0;
        return count;
    }
    const cholesky::Supernodal f = structure();
    for (int s = 0; s < f.nsuper; ++s) {
        // Blocks are stored by columns with nsrow rows, so pivot j is at j * nsrow + j: with nsrow
        // = 5, pivot 2 is at 12. The wide type keeps that product from overflowing int.
        const long long nsrow = f.rowStart[s + 1] - f.rowStart[s];
        const double* Ls = factor.data() + f.valueStart[s];
        for (int j = 0; j < f.superStart[s + 1] - f.superStart[s]; ++j)
            count += Ls[j * nsrow + j] < 0.0;
    }
    return count;
}

// Solves in place: x enters as the right-hand side and is gathered into y in pivot order. The
// backward sweep scatters each final unknown straight to x through perm. y and solveWork are
// members, so calls on one object must not overlap.
void QuasiDefiniteSolver::solve(double* x)
{
    if (!hasFactor) throw xmsg(6, "QuasiDefiniteSolver solve");
    const cholesky::Supernodal f = structure();
    const int* perm = analysis.perm.data();
    for (int p = 0; p < n; ++p) y[p] = x[perm[p]];
    ldlt::solveUnitLowerDiagonal(f, factor.data(), columns, y.data(), solveWork.data());
    ldlt::solveUnitLowerTransposed(f, factor.data(), columns, y.data(), solveWork.data(), perm, x);
}

// out must not overlap x, since it is cleared before x is read.
void QuasiDefiniteSolver::multiply(const double* x, double* out) const
{
    for (int i = 0; i < n; ++i) out[i] = 0.0;
    for (int i = 0; i < n; ++i) {
        // Earlier rows have already put their mirrored share into out[i], so the sum starts from
        // it. Later writes in this row go to c > i only, so s can stay local. With K = [4 2; 2 -1]
        // and x = (1, 1), row 0 gives 6 and leaves 2 in out[1]; row 1 ends at 1.
        double s = out[i];
        const double xi = x[i];
        for (int p = rowStart[i]; p < rowStart[i + 1]; ++p) {
            const int c = colIndex[p];
            s += values[p] * x[c];
            if (c != i) out[c] += values[p] * xi;
        }
        out[i] = s;
    }
}

// Largest absolute row sum, each off-diagonal entry counted in both its rows: [4 2; 2 -1] has sums
// 6 and 3, so 6.
double QuasiDefiniteSolver::normInf() const
{
    std::vector<double> rows(n, 0.0);
    for (int i = 0; i < n; ++i)
        for (int p = rowStart[i]; p < rowStart[i + 1]; ++p) {
            const double a = std::fabs(values[p]);
            rows[i] += a;
            if (colIndex[p] != i) rows[colIndex[p]] += a;
        }
    double norm = 0.0;
    for (double r : rows) norm = std::max(norm, r);
    return norm;
}

// Returns the backward error max|b - Kx| / (normInf * max|x| + max|b|) of the x it leaves. b must
// not overlap x, because b is read again after x is overwritten. With maxSteps = 0 this is a plain
// solve with its error.
double QuasiDefiniteSolver::solveRefined(const double* b, double* x, int maxSteps)
{
    const double kNorm = normInf();
    double bNorm = 0.0;
    for (int i = 0; i < n; ++i) bNorm = std::max(bNorm, std::fabs(b[i]));
    std::copy(b, b + n, x);
    solve(x);
    std::vector<double> r(n), kx(n), best(x, x + n);
    // Also leaves the residual of the current x in r, which the next step solves in place to get
    // the correction.
    auto backwardError = [&]() {
        multiply(x, kx.data());
        double rn = 0.0, xn = 0.0;
        for (int i = 0; i < n; ++i) {
            r[i] = b[i] - kx[i];
            rn = std::max(rn, std::fabs(r[i]));
            xn = std::max(xn, std::fabs(x[i]));
        }
        const double scale = kNorm * xn + bNorm;
        return scale > 0.0 ? rn / scale : rn;
    };
    double omega = backwardError();
    // Twice the double precision epsilon; a smaller error is not worth another solve.
    const double enough = 2.0 * 2.220446049250313e-16;
    for (int step = 0; step < maxSteps && omega > enough; ++step) {
        std::copy(x, x + n, best.begin());
        solve(r.data());
        for (int i = 0; i < n; ++i) x[i] += r[i];
        const double next = backwardError();
        // Written as a negation so that a NaN error also ends here, with omega still belonging to
        // the restored x.
        if (!(next < omega)) {  // no progress: keep the better iterate
            std::copy(best.begin(), best.end(), x);
            break;
        }
        // A gain under a tenth is kept but ends the loop: from 1e-10 to 9.5e-11 is accepted, then
        // no further step is made.
        const bool slow = next > 0.9 * omega;
        omega = next;
        if (slow) break;
    }
    return omega;
}

} // namespace QoMathLA
