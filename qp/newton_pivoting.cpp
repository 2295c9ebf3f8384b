// PivotingFactorization: KLU or UMFPACK (partial pivoting within a
// fill-reducing order) on the whole symmetric K.
#include "qp/newton_pivoting.h"

#include <klu.h>
#include <umfpack.h>

namespace QoMathLA {
namespace qp {

namespace {

klu_common* common(void* c) { return static_cast<klu_common*>(c); }

// The time of a factorization in flops of sparse column updates, fitted on
// this library's sparse LU (the same two methods): a multifrontal flop costs
// 0.18 of a left-looking one, a left-looking factor entry 65 flops, a
// multifrontal row 6500. The multifrontal engine takes over when it should
// be faster by this much, with about the left-looking method's flops (same
// order, diagonal pivots preferred by both).
constexpr double frontalFlopCost = 0.18;
constexpr double leftEntryCost = 65.0;
constexpr double frontalRowCost = 6500.0;
constexpr double switchRatio = 1.4;

} // namespace

bool PivotingFactorization::prefersMultifrontal(double flops, double entries) const
{
    const double leftCost = flops + leftEntryCost * entries;
    const double frontalCost = frontalFlopCost * flops + frontalRowCost * n;
    return leftCost > switchRatio * frontalCost;
}

void PivotingFactorization::releaseNumeric()
{
    if (kluNumeric) {
        klu_numeric* k = static_cast<klu_numeric*>(kluNumeric);
        klu_free_numeric(&k, common(kluSettings));
        kluNumeric = nullptr;
    }
    if (umfNumeric) {
        umfpack_di_free_numeric(&umfNumeric);
        umfNumeric = nullptr;
    }
}

void PivotingFactorization::release()
{
    releaseNumeric();
    if (kluSymbolic) {
        klu_symbolic* k = static_cast<klu_symbolic*>(kluSymbolic);
        klu_free_symbolic(&k, common(kluSettings));
    }
    if (umfSymbolic) umfpack_di_free_symbolic(&umfSymbolic);
    delete common(kluSettings);
    kluSymbolic = kluSettings = umfSymbolic = nullptr;
    useMultifrontal = false;
    n = 0;
}

bool PivotingFactorization::factorize(int order, const std::vector<int>& start,
                                      const std::vector<int>& col, const std::vector<double>& v,
                                      const std::vector<int>& fillOrder,
                                      const std::vector<int>& columnCounts)
{
    releaseNumeric();
    if ((!kluSymbolic && !umfSymbolic) || order != n) {
        release();
        n = order;
        if (static_cast<int>(columnCounts.size()) == n && static_cast<int>(fillOrder.size()) == n) {
            // Diagonal pivots in the given order: L and U of the symmetric
            // factor's pattern, 2 c^2 flops for a column of c entries below.
            double flops = 0.0, entries = 0.0;
            for (const int count : columnCounts) {
                const double below = count - 1;
                flops += 2.0 * below * below + below;
                entries += 2.0 * count - 1.0;
            }
            useMultifrontal = prefersMultifrontal(flops, entries);
        }
        // Both triangles by columns; source[q] = position in the upper rows.
        colStart.assign(n + 1, 0);
        for (int i = 0; i < n; ++i)
            for (int p = start[i]; p < start[i + 1]; ++p) {
                ++colStart[col[p] + 1];
                if (col[p] != i) ++colStart[i + 1];
            }
        for (int j = 0; j < n; ++j) colStart[j + 1] += colStart[j];
        std::vector<int> next(colStart.begin(), colStart.end() - 1);
        rowIndex.assign(colStart[n], 0);
        source.assign(colStart[n], 0);
        for (int i = 0; i < n; ++i)  // rows in increasing order within each column
            for (int p = start[i]; p < start[i + 1]; ++p) {
                const int j = col[p];
                int q = next[j]++;
                rowIndex[q] = i;
                source[q] = p;
                if (j != i) {
                    q = next[i]++;
                    rowIndex[q] = j;
                    source[q] = p;
                }
            }
        // Each column's rows increasing (they come out that way; kept as a
        // check that costs nothing when it holds).
        for (int j = 0; j < n; ++j) {
            const int b = colStart[j], e = colStart[j + 1];
            for (int a = b + 1; a < e; ++a)
                for (int c = a; c > b && rowIndex[c - 1] > rowIndex[c]; --c) {
                    std::swap(rowIndex[c - 1], rowIndex[c]);
                    std::swap(source[c - 1], source[c]);
                }
        }
        values.assign(colStart[n], 0.0);
    }
    for (int q = 0; q < colStart[n]; ++q) values[q] = v[source[q]];
    return useMultifrontal ? factorizeMultifrontal(fillOrder) : factorizeLeftLooking(fillOrder);
}

bool PivotingFactorization::factorizeLeftLooking(const std::vector<int>& fillOrder)
{
    if (!kluSymbolic) {
        klu_common* c = new klu_common;
        klu_defaults(c);
        kluSettings = c;
        // The quasi-definite factorization's fill-reducing order, given to
        // KLU for its columns and as the rows' starting order: no second
        // ordering of the same pattern, and partial pivoting only moves rows
        // where the values ask for it.
        if (static_cast<int>(fillOrder.size()) == n) {
            std::vector<int> p(fillOrder), q(fillOrder);
            kluSymbolic = klu_analyze_given(n, colStart.data(), rowIndex.data(), p.data(), q.data(), c);
        } else {
            kluSymbolic = klu_analyze(n, colStart.data(), rowIndex.data(), c);
        }
        if (!kluSymbolic) return false;
    }
    klu_symbolic* symbolic = static_cast<klu_symbolic*>(kluSymbolic);
    klu_numeric* numeric = klu_factor(colStart.data(), rowIndex.data(), values.data(), symbolic,
                                      common(kluSettings));
    kluNumeric = numeric;
    if (!numeric || common(kluSettings)->status != KLU_OK) {
        releaseNumeric();
        return false;
    }
    lastFlops = klu_flops(symbolic, numeric, common(kluSettings)) ? common(kluSettings)->flops : 0.0;
    // The later factorizations go to the multifrontal engine when it would
    // have been clearly faster on this one.
    const double entries = static_cast<double>(numeric->lnz) + static_cast<double>(numeric->unz);
    if (prefersMultifrontal(lastFlops, entries)) useMultifrontal = true;
    return true;
}

bool PivotingFactorization::factorizeMultifrontal(const std::vector<int>& fillOrder)
{
    if (!umfSymbolic) {
        umfControl.assign(UMFPACK_CONTROL, 0.0);
        umfInfo.assign(UMFPACK_INFO, 0.0);
        umfpack_di_defaults(umfControl.data());
        // Diagonal pivots preferred, the given order kept; no refinement of
        // its own (the caller refines against its own system).
        umfControl[UMFPACK_STRATEGY] = UMFPACK_STRATEGY_SYMMETRIC;
        umfControl[UMFPACK_IRSTEP] = 0;
        const int* qinit = static_cast<int>(fillOrder.size()) == n ? fillOrder.data() : nullptr;
        const int status = umfpack_di_qsymbolic(n, n, colStart.data(), rowIndex.data(), values.data(),
                                                qinit, &umfSymbolic, umfControl.data(), umfInfo.data());
        if (status != UMFPACK_OK) {
            if (umfSymbolic) umfpack_di_free_symbolic(&umfSymbolic);
            umfSymbolic = nullptr;
            return false;
        }
        umfIndexWork.assign(n, 0);
        umfWork.assign(n, 0.0);
        umfRhs.assign(n, 0.0);
    }
    const int status = umfpack_di_numeric(colStart.data(), rowIndex.data(), values.data(), umfSymbolic,
                                          &umfNumeric, umfControl.data(), umfInfo.data());
    if (status != UMFPACK_OK) {  // a singular matrix is a failure here too
        releaseNumeric();
        return false;
    }
    lastFlops = frontalFlopCost * umfInfo[UMFPACK_FLOPS] + frontalRowCost * n;
    return true;
}

void PivotingFactorization::solve(double* x)
{
    if (umfNumeric) {
        for (int k = 0; k < n; ++k) umfRhs[k] = x[k];
        umfpack_di_wsolve(UMFPACK_A, colStart.data(), rowIndex.data(), values.data(), x, umfRhs.data(),
                          umfNumeric, umfControl.data(), umfInfo.data(), umfIndexWork.data(),
                          umfWork.data());
        return;
    }
    klu_solve(static_cast<klu_symbolic*>(kluSymbolic), static_cast<klu_numeric*>(kluNumeric), n, 1, x,
              common(kluSettings));
}

} // namespace qp
} // namespace QoMathLA
