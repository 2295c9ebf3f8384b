// The Newton system solved through its symmetric quasi-definite form, with
// the bounds eliminated, and refined against the unsymmetric system.
#include "qp/newton_solver.h"

#include <algorithm>
#include <cmath>

#include "containers/xmsg.h"

namespace QoMathLA {
namespace qp {

namespace {

// Shifts of the zero diagonals tried in turn when refinement stalls.
const double shifts[] = {0.0, 1e-8, 1e-6};
// Refinement goes on while it gains, down to a few units of roundoff.
const double refinementGoal = 4.0 * 2.220446049250313e-16;

} // namespace

NewtonSolver::Csr NewtonSolver::compressed(const SparseMatrix<double>& A)
{
    Csr a;
    a.start.assign(A.rows + 1, 0);
    if (A.nonzeros == 0) return a;
    const int* counts = A.getIndexData() + 4;
    const int* cols = counts + A.rows;
    for (int i = 0; i < A.rows; ++i) a.start[i + 1] = a.start[i] + counts[i];
    a.col.resize(A.nonzeros);
    for (int p = 0; p < A.nonzeros; ++p) a.col[p] = cols[p] - 1;
    a.val.assign(A.getValueData(), A.getValueData() + A.nonzeros);
    return a;
}

NewtonSolver::NewtonSolver(const SparseMatrix<double>& Q, const SparseMatrix<double>& C,
                           const SparseMatrix<double>& Ct, int meq_)
    : n(C.cols), m(C.rows), meq(meq_)
{
    assemble(Q, C, Ct, true);
}

void NewtonSolver::updateValues(const SparseMatrix<double>& Q, const SparseMatrix<double>& C,
                                const SparseMatrix<double>& Ct)
{
    assemble(Q, C, Ct, false);
}

// The pattern of K (first time) and its values without g: row j of the
// primal block holds Q's entries from the diagonal on, then the kept rows
// of C with an entry in column j (from C'); every diagonal is stored.
void NewtonSolver::assemble(const SparseMatrix<double>& Q, const SparseMatrix<double>& C,
                            const SparseMatrix<double>& Ct, bool first)
{
    const char* text = "NewtonSolver updateValues";
    if (!first && (C.rows != m || C.cols != n || Q.rows != n || Ct.rows != n)) throw xmsg(5, text);
    Csr newQ = compressed(Q), newC = compressed(C);
    const Csr ct = compressed(Ct);
    if (!first && (newQ.col != q.col || newC.col != c.col)) throw xmsg(5, text);
    q = std::move(newQ);
    c = std::move(newC);

    if (first) {
        boundColumn.assign(m, -1);
        boundValue.assign(m, 0.0);
        kept.clear();
    }
    std::vector<int>& reduced = rowPosition;
    reduced.assign(m, -1);
    for (int i = 0, t = 0; i < m; ++i) {
        const int len = c.start[i + 1] - c.start[i];
        if (first && !(i >= meq && len <= 1)) kept.push_back(i);
        if (t < static_cast<int>(kept.size()) && kept[t] == i) {
            reduced[i] = n + t++;
        } else if (len == 1) {
            boundColumn[i] = c.col[c.start[i]];
            boundValue[i] = c.val[c.start[i]];
        }
    }
    const int order = reducedOrder();

    std::vector<int> start(order + 1, 0), col;
    std::vector<double> val;
    std::vector<int> diag(order);
    col.reserve(q.val.size() / 2 + ct.val.size() + order);
    val.reserve(col.capacity());
    for (int j = 0; j < n; ++j) {
        int p = q.start[j];
        while (p < q.start[j + 1] && q.col[p] < j) ++p;
        diag[j] = static_cast<int>(col.size());
        if (p == q.start[j + 1] || q.col[p] != j) {
            col.push_back(j);
            val.push_back(0.0);
        }
        for (; p < q.start[j + 1]; ++p) {
            col.push_back(q.col[p]);
            val.push_back(q.val[p]);
        }
        for (int e = ct.start[j]; e < ct.start[j + 1]; ++e) {
            const int r = reduced[ct.col[e]];
            if (r < 0) continue;
            col.push_back(r);
            val.push_back(ct.val[e]);
        }
        start[j + 1] = static_cast<int>(col.size());
    }
    for (int r = n; r < order; ++r) {
        diag[r] = static_cast<int>(col.size());
        col.push_back(r);
        val.push_back(0.0);
        start[r + 1] = static_cast<int>(col.size());
    }
    if (!first && (start != kStart || col != kCol)) throw xmsg(5, text);
    kBase = std::move(val);
    if (first) {
        kStart = std::move(start);
        kCol = std::move(col);
        kDiagonal = std::move(diag);
        std::vector<signed char> sign(order, 1);
        for (int r = n; r < order; ++r) sign[r] = -1;
        ldlt = QuasiDefiniteSolver(order, kStart.data(), kCol.data(), sign.data());
        g.assign(m, 0.0);
        work.assign(order, 0.0);
        y.assign(order, 0.0);
        x.assign(n + m, 0.0);
        res.assign(n + m, 0.0);
        scaleWork.assign(n + m, 0.0);
        work2.assign(n + m, 0.0);
        res2.assign(n + m, 0.0);
    }

    // Row sums of |M| without g: |Q| and |C'| on the primal rows, |C| below.
    rowNorm.assign(n + m, 0.0);
    rowMax.assign(n + m, 0.0);
    for (int j = 0; j < n; ++j)
        for (int p = q.start[j]; p < q.start[j + 1]; ++p) {
            rowNorm[j] += std::fabs(q.val[p]);
            rowMax[j] = std::max(rowMax[j], std::fabs(q.val[p]));
        }
    for (int i = 0; i < m; ++i)
        for (int p = c.start[i]; p < c.start[i + 1]; ++p) {
            const double a = std::fabs(c.val[p]);
            rowNorm[c.col[p]] += a;
            rowNorm[n + i] += a;
            rowMax[c.col[p]] = std::max(rowMax[c.col[p]], a);
            rowMax[n + i] = std::max(rowMax[n + i], a);
        }
}

void NewtonSolver::analyse()
{
    // Zero diagonals: equality rows, and variables with neither a diagonal
    // entry of Q nor an eliminated bound.
    const int order = reducedOrder();
    std::vector<signed char> zero(order, 0);
    for (int j = 0; j < n; ++j) zero[j] = kBase[kDiagonal[j]] == 0.0;
    for (int i = meq; i < m; ++i)
        if (boundColumn[i] >= 0 && boundValue[i] != 0.0) zero[boundColumn[i]] = 0;
    for (size_t t = 0; t < kept.size(); ++t) zero[n + t] = kept[t] < meq;
    ldlt.analyse(zero.data());
}

void NewtonSolver::factorize(const Vector<double>& gIneq)
{
    const char* text = "NewtonSolver factorize";
    if (!ldlt.analysed()) throw xmsg(6, text);
    if (gIneq.getSize() != m - meq) throw xmsg(5, text);
    for (int i = meq; i < m; ++i) g[i] = gIneq[i - meq];
    kValues = kBase;
    for (int i = meq; i < m; ++i) {
        if (boundColumn[i] >= 0)
            kValues[kDiagonal[boundColumn[i]]] += boundValue[i] * boundValue[i] / g[i];
    }
    for (size_t t = 0; t < kept.size(); ++t) kValues[kDiagonal[n + t]] = -g[kept[t]];
    matrixNorm = 0.0;
    for (int j = 0; j < n; ++j) matrixNorm = std::max(matrixNorm, rowNorm[j]);
    for (int i = 0; i < m; ++i) matrixNorm = std::max(matrixNorm, rowNorm[n + i] + g[i]);
    if (!std::isfinite(matrixNorm)) throw xmsg(6, text);
    refactorize(0);
}

void NewtonSolver::refactorize(int index)
{
    solvesSinceFactorize = 0;
    usePivoting = false;
    shiftIndex = index;
    currentShift = shifts[index];
    ldlt.factorize(kValues.data(), currentShift);
}

// x (n + m) from the factor: the reduced right-hand side [r_dual - sum over
// bounds of c r_i / g_i; -r_kept], the LDL' solve, then the bounds'
// multipliers.
void NewtonSolver::reducedSolve(const double* r, double* out)
{
    for (int j = 0; j < n; ++j) y[j] = r[j];
    for (int i = meq; i < m; ++i)
        if (boundColumn[i] >= 0) y[boundColumn[i]] -= boundValue[i] * r[n + i] / g[i];
    for (size_t t = 0; t < kept.size(); ++t) y[n + t] = -r[n + kept[t]];
    if (usePivoting)
        pivoting.solve(y.data());
    else
        ldlt.solve(y.data());
    for (int j = 0; j < n; ++j) out[j] = y[j];
    for (int i = 0; i < m; ++i) out[n + i] = 0.0;
    for (size_t t = 0; t < kept.size(); ++t) out[n + kept[t]] = y[n + t];
    for (int i = meq; i < m; ++i) {
        if (rowPosition[i] >= 0) continue;
        const double cdw = boundColumn[i] >= 0 ? boundValue[i] * y[boundColumn[i]] : 0.0;
        out[n + i] = (r[n + i] + cdw) / g[i];
    }
}

// res <- rhs - M x for the unsymmetric M; returns the componentwise
// backward error max_k |res_k| / (|M| |x| + |rhs|)_k, the largest relative
// change of the entries of M and rhs that x solves exactly.
double NewtonSolver::residual(const double* rhs, const double* xs, double* r, double& normwise) const
{
    const double* dlam = xs + n;
    double* scale = scaleWork.data();
    for (int j = 0; j < n; ++j) {
        double s = rhs[j], a = std::fabs(rhs[j]);
        for (int p = q.start[j]; p < q.start[j + 1]; ++p) {
            const double t = q.val[p] * xs[q.col[p]];
            s -= t;
            a += std::fabs(t);
        }
        r[j] = s;
        scale[j] = a;
    }
    for (int i = 0; i < m; ++i) {
        const double gl = g[i] * dlam[i];
        double s = rhs[n + i] - gl, a = std::fabs(rhs[n + i]) + std::fabs(gl);
        const double li = dlam[i];
        for (int p = c.start[i]; p < c.start[i + 1]; ++p) {
            const double t = c.val[p] * xs[c.col[p]];
            s += t;
            a += std::fabs(t);
            const double u = c.val[p] * li;
            r[c.col[p]] -= u;
            scale[c.col[p]] += std::fabs(u);
        }
        r[n + i] = s;
        scale[n + i] = a;
    }
    // Where the componentwise scale is at roundoff level of the row's own
    // size, the row is measured normwise instead (Arioli, Demmel and Duff):
    // a row whose terms should cancel exactly is not held to a relative
    // accuracy it cannot have.
    double xn = 0.0;
    for (int k = 0; k < n + m; ++k) xn = std::max(xn, std::fabs(xs[k]));
    const double floorFactor = 1000.0 * (n + m) * 2.220446049250313e-16;
    double omega = 0.0;
    for (int k = 0; k < n + m; ++k) {
        const double e = std::fabs(r[k]);
        if (e == 0.0) continue;
        const double rowSize = (k < n ? rowMax[k] : std::max(rowMax[k], g[k - n])) * xn;
        double denominator = scale[k];
        if (denominator <= floorFactor * (rowSize + std::fabs(rhs[k]))) denominator += rowSize;
        const double w = denominator > 0.0 ? e / denominator : HUGE_VAL;
        if (!(w <= omega)) omega = w;  // a NaN is the worst
    }
    double rn = 0.0, bn = 0.0;
    for (int k = 0; k < n + m; ++k) {
        rn = std::max(rn, std::fabs(r[k]));
        bn = std::max(bn, std::fabs(rhs[k]));
    }
    const double nscale = matrixNorm * xn + bn;
    normwise = nscale > 0.0 ? rn / nscale : (rn > 0.0 ? HUGE_VAL : 0.0);
    if (!(rn == rn) || !(xn == xn)) normwise = HUGE_VAL;
    return omega;
}

// One solve with the present factorization, refined while the
// componentwise backward error falls by half per step; x and res hold the
// result, normwise its normwise backward error.
double NewtonSolver::refinedSolve(const double* rhs, double& normwise)
{
    std::vector<double>& dx = work2;
    std::vector<double>& r2 = res2;
    reducedSolve(rhs, x.data());
    double nextNormwise;
    double omega = residual(rhs, x.data(), res.data(), normwise);
    for (int step = 0; step < refinementSteps && omega > refinementGoal; ++step) {
        reducedSolve(res.data(), dx.data());
        for (int k = 0; k < n + m; ++k) dx[k] += x[k];
        const double next = residual(rhs, dx.data(), r2.data(), nextNormwise);
        if (!(next < omega)) break;
        x.swap(dx);
        res.swap(r2);
        const bool slow = next > 0.5 * omega;
        omega = next;
        normwise = nextNormwise;
        if (slow) break;
    }
    return omega;
}

void NewtonSolver::solve(Vector<double>& rhsVector)
{
    const char* text = "NewtonSolver solve";
    if (rhsVector.getSize() != n + m) throw xmsg(5, text);
    const Vector<double> rhsCopy(rhsVector);  // contiguous
    const double* rhs = rhsCopy.getData();
    const bool mustBeAccurate = solvesSinceFactorize == 0;
    ++solvesSinceFactorize;
    double bestNormwise = HUGE_VAL;
    double bestOmega = refinedSolve(rhs, bestNormwise);
    std::vector<double> best(x);
    auto keepIfBetter = [&](double omega, double normwise) {
        if (!(omega < bestOmega)) return false;
        bestOmega = omega;
        bestNormwise = normwise;
        best = x;
        return true;
    };
    if (mustBeAccurate) {
        // Not accurate: shifted zero diagonals, then (or when refinement
        // stalls far above roundoff) the pivoting factorization.
        const int tries = sizeof(shifts) / sizeof(shifts[0]);
        for (int k = shiftIndex + 1; k < tries && !usePivoting && !(bestNormwise <= accuracyTolerance); ++k) {
            refactorize(k);
            solvesSinceFactorize = 1;
            double normwise;
            const double omega = refinedSolve(rhs, normwise);
            keepIfBetter(omega, normwise);
        }
        if (!usePivoting && (!(bestNormwise <= accuracyTolerance) || bestOmega > pivotingThreshold) &&
            pivoting.factorize(reducedOrder(), kStart, kCol, kValues)) {
            usePivoting = true;
            double normwise;
            const double omega = refinedSolve(rhs, normwise);
            if (!keepIfBetter(omega, normwise)) usePivoting = false;
        }
    }
    lastBackwardError = bestOmega;
    lastNormwiseError = bestNormwise;
    if (mustBeAccurate && !(bestNormwise <= accuracyTolerance)) throw xmsg(6, text);
    double* out = rhsVector.getData();
    const int stride = rhsVector.stride;
    for (int k = 0; k < n + m; ++k) out[k * stride] = best[k];
}

} // namespace qp
} // namespace QoMathLA
