// Linearly dependent equality rows. The live equality rows, each scaled to
// unit 2-norm, are the columns of E' (live columns x equality rows); a
// sparse QR with column pivoting, E' P = Q [R11 R12], finds its rank r and
// puts the rows judged dependent last. For each of them the coefficients
// c = R11^-1 R12(:, d) express it through the independent rows; the
// dependence is confirmed on the rows themselves (residual of E_d - c'E_ind)
// and then the sides decide: equal (up to the tolerance) and the row is
// dropped, different and the problem is infeasible.
#include <SuiteSparseQR.hpp>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <utility>

#include "qp/presolve/presolve_work.h"

namespace QoMathLA {
namespace presolve {

namespace {

using Long = SuiteSparse_long;
static_assert(sizeof(Long) == sizeof(std::int64_t), "SuiteSparse_long is 64 bits");

// Solves R11 c = rhs (R11 the leading r x r block of R, upper triangular).
bool upperSolve(const cholmod_sparse* R, Long r, std::vector<double>& c)
{
    const Long* Rp = static_cast<const Long*>(R->p);
    const Long* Ri = static_cast<const Long*>(R->i);
    const double* Rx = static_cast<const double*>(R->x);
    for (Long k = r - 1; k >= 0; --k) {
        double diag = 0.0;
        for (Long p = Rp[k]; p < Rp[k + 1]; ++p)
            if (Ri[p] == k) diag = Rx[p];
        if (diag == 0.0) return false;
        c[k] /= diag;
        for (Long p = Rp[k]; p < Rp[k + 1]; ++p)
            if (Ri[p] < k) c[Ri[p]] -= Rx[p] * c[k];
    }
    return true;
}

} // namespace

bool dependentRows(Work& w)
{
    std::vector<int>& rows = w.scratchRows;
    rows.clear();
    for (int i = 0; i < w.m; ++i)
        if (w.rowAlive[i] && w.rowCount[i] > 0 && w.l[i] == w.u[i]) rows.push_back(i);
    if (rows.size() < 2) return false;
    std::vector<int>& compact = w.scratchCompact;
    compact.assign(w.n, -1);
    Long nc = 0;
    for (int j = 0; j < w.n; ++j)
        if (w.colAlive[j]) compact[j] = static_cast<int>(nc++);
    const Long me = static_cast<Long>(rows.size());
    std::vector<double>& scale = w.scratchScale;
    scale.assign(rows.size(), 0.0);
    Long nnz = 0;
    for (Long e = 0; e < me; ++e) {
        const int i = rows[e];
        double s = 0.0;
        for (int k = w.rowStart[i]; k < w.rowStart[i + 1]; ++k)
            if (w.colAlive[w.rowCol[k]]) {
                s += w.rowVal[k] * w.rowVal[k];
                ++nnz;
            }
        scale[e] = s > 0.0 ? 1.0 / std::sqrt(s) : 0.0;
    }

    // The block E' exactly as it goes to the factorization; when the last
    // search was given the same one and found it of full rank, so is this.
    std::vector<std::int64_t>& start = w.scratchStart;
    std::vector<std::int64_t>& index = w.scratchIndex;
    std::vector<double>& values = w.scratchValues;
    start.resize(static_cast<size_t>(me) + 1);
    index.resize(static_cast<size_t>(nnz));
    values.resize(static_cast<size_t>(nnz));
    {
        Long at = 0;
        for (Long e = 0; e < me; ++e) {
            start[static_cast<size_t>(e)] = at;
            const int i = rows[static_cast<size_t>(e)];
            for (int k = w.rowStart[i]; k < w.rowStart[i + 1]; ++k)
                if (w.colAlive[w.rowCol[k]]) {
                    index[static_cast<size_t>(at)] = compact[w.rowCol[k]];
                    values[static_cast<size_t>(at++)] = w.rowVal[k] * scale[static_cast<size_t>(e)];
                }
        }
        start[static_cast<size_t>(me)] = at;
    }
    DependentRowsMemo* memo = w.dependentMemo;
    if (memo && memo->independent && memo->rows == nc && memo->cols == me && memo->start == start &&
        memo->index == index && memo->values == values)
        return false;

    cholmod_common cc;
    cholmod_l_start(&cc);
    cc.print = 0;
    cholmod_sparse* Et = cholmod_l_allocate_sparse(nc, me, nnz, 1, 1, 0, CHOLMOD_REAL, &cc);
    Long* Ep = static_cast<Long*>(Et->p);
    Long* Ei = static_cast<Long*>(Et->i);
    double* Ex = static_cast<double*>(Et->x);
    std::copy(start.begin(), start.end(), Ep);
    std::copy(index.begin(), index.end(), Ei);
    std::copy(values.begin(), values.end(), Ex);

    cholmod_sparse* R = nullptr;
    Long* E = nullptr;
    const Long rank = SuiteSparseQR<double>(SPQR_ORDERING_DEFAULT, SPQR_DEFAULT_TOL, 0, Et, &R, &E, &cc);
    bool changed = false;
    if (rank >= 0 && rank < me && R && E) {
        const Long* Rp = static_cast<const Long*>(R->p);
        const Long* Ri = static_cast<const Long*>(R->i);
        const double* Rx = static_cast<const double*>(R->x);
        std::vector<double> c(static_cast<size_t>(rank)), residual(static_cast<size_t>(nc), 0.0);
        for (Long p = rank; p < me && !w.infeasible; ++p) {
            const Long d = E[p];  // position in rows
            std::fill(c.begin(), c.end(), 0.0);
            for (Long t = Rp[p]; t < Rp[p + 1]; ++t)
                if (Ri[t] < rank) c[Ri[t]] = Rx[t];
            if (!upperSolve(R, rank, c)) continue;
            // residual of the scaled row d against the combination
            double bComb = 0.0, bSize = 0.0;
            for (Long t = Ep[d]; t < Ep[d + 1]; ++t) residual[Ei[t]] = Ex[t];
            for (Long k = 0; k < rank; ++k) {
                if (c[k] == 0.0) continue;
                const Long e = E[k];
                for (Long t = Ep[e]; t < Ep[e + 1]; ++t) residual[Ei[t]] -= c[k] * Ex[t];
                const double bk = w.u[rows[e]] * scale[e];
                bComb += c[k] * bk;
                bSize += std::fabs(c[k] * bk);
            }
            double worst = 0.0;
            for (Long t = Ep[d]; t < Ep[d + 1]; ++t) worst = std::max(worst, std::fabs(residual[Ei[t]]));
            for (Long k = 0; k < rank; ++k)
                if (c[k] != 0.0)
                    for (Long t = Ep[E[k]]; t < Ep[E[k] + 1]; ++t) {
                        worst = std::max(worst, std::fabs(residual[Ei[t]]));
                        residual[Ei[t]] = 0.0;
                    }
            for (Long t = Ep[d]; t < Ep[d + 1]; ++t) residual[Ei[t]] = 0.0;
            if (worst > 1e-9) continue;  // not dependent after all: kept
            const int i = rows[d];
            const double bd = w.u[i] * scale[d];
            if (std::fabs(bd - bComb) > w.tol * std::max(1.0, std::fabs(bd) + bSize)) {
                std::ostringstream s;
                s << "equality row " << i << " is a combination of other equality rows whose sides give "
                  << bComb / scale[d] << ", not " << w.u[i];
                w.setInfeasible(PresolveRule::DependentRow, i, -1, s.str());
                break;
            }
            w.dropRow(i, PresolveRule::DependentRow);
            changed = true;
        }
    }
    if (memo) {
        memo->independent = rank == me && R && E;
        if (memo->independent) {
            memo->rows = nc;
            memo->cols = me;
            memo->start.swap(start);
            memo->index.swap(index);
            memo->values.swap(values);
        }
    }
    cholmod_l_free_sparse(&R, &cc);
    if (E) cholmod_l_free(static_cast<size_t>(me), sizeof(Long), E, &cc);
    cholmod_l_free_sparse(&Et, &cc);
    cholmod_l_finish(&cc);
    return changed;
}

} // namespace presolve
} // namespace QoMathLA
