// NewtonSolver: the symmetric quasi-definite matrix with the bounds
// eliminated (pattern, values, norms), its analysis and factorization, and
// the reduced solve that maps a right-hand side of the unsymmetric system
// onto it and back. The refined solves are in newton_refinement.cpp.
#include "qp/newton_solver.h"

#include <algorithm>
#include <cmath>

#include "containers/xmsg.h"

namespace QoMathLA {
namespace qp {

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
    Csr newQ = compressed(Q), newC = compressed(C), newCt = compressed(Ct);
    if (!first && (newQ.col != q.col || newC.col != c.col || newCt.col != ct.col)) throw xmsg(5, text);
    q = std::move(newQ);
    c = std::move(newC);
    ct = std::move(newCt);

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
    if (first) {
        for (int i = meq; i < m; ++i) {
            if (reduced[i] >= 0) continue;
            (boundColumn[i] >= 0 ? boundRows : emptyRows).push_back(i);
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
        gInverse.assign(m, 0.0);
        y.assign(order, 0.0);
        x.assign(n + m, 0.0);
        res.assign(n + m, 0.0);
        work2.assign(n + m, 0.0);
        res2.assign(n + m, 0.0);
        rhsWork.assign(n + m, 0.0);
        bestX.assign(n + m, 0.0);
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
    for (int i = meq; i < m; ++i) {
        g[i] = gIneq[i - meq];
        gInverse[i] = 1.0 / g[i];
    }
    kValues = kBase;
    for (const int i : boundRows) kValues[kDiagonal[boundColumn[i]]] += boundValue[i] * boundValue[i] / g[i];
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
    const int nkept = static_cast<int>(kept.size());
    for (int j = 0; j < n; ++j) y[j] = r[j];
    for (const int i : boundRows) y[boundColumn[i]] -= boundValue[i] * r[n + i] * gInverse[i];
    for (int t = 0; t < nkept; ++t) y[n + t] = -r[n + kept[t]];
    if (usePivoting)
        pivoting.solve(y.data());
    else
        ldlt.solve(y.data());
    // Every row of C is kept or eliminated, so every entry of out is written.
    for (int j = 0; j < n; ++j) out[j] = y[j];
    for (int t = 0; t < nkept; ++t) out[n + kept[t]] = y[n + t];
    for (const int i : boundRows) out[n + i] = (r[n + i] + boundValue[i] * y[boundColumn[i]]) * gInverse[i];
    for (const int i : emptyRows) out[n + i] = (r[n + i] + 0.0) * gInverse[i];
}

} // namespace qp
} // namespace QoMathLA
