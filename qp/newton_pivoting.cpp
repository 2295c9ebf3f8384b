// PivotingFactorization: KLU (partial pivoting within a fill-reducing order)
// on the whole symmetric K.
#include "qp/newton_pivoting.h"

#include <klu.h>

namespace QoMathLA {
namespace qp {

namespace {

klu_common* common(void* c) { return static_cast<klu_common*>(c); }

} // namespace

void PivotingFactorization::release()
{
    if (numeric) {
        klu_numeric* k = static_cast<klu_numeric*>(numeric);
        klu_free_numeric(&k, common(settings));
    }
    if (symbolic) {
        klu_symbolic* k = static_cast<klu_symbolic*>(symbolic);
        klu_free_symbolic(&k, common(settings));
    }
    delete common(settings);
    numeric = symbolic = settings = nullptr;
    n = 0;
}

bool PivotingFactorization::factorize(int order, const std::vector<int>& start,
                                      const std::vector<int>& col, const std::vector<double>& v,
                                      const std::vector<int>& fillOrder)
{
    if (numeric) {
        klu_numeric* k = static_cast<klu_numeric*>(numeric);
        klu_free_numeric(&k, common(settings));
        numeric = nullptr;
    }
    if (!symbolic || order != n) {
        release();
        n = order;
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
        klu_common* c = new klu_common;
        klu_defaults(c);
        settings = c;
        // The quasi-definite factorization's fill-reducing order, given to
        // KLU for its columns and as the rows' starting order: no second
        // ordering of the same pattern, and partial pivoting only moves rows
        // where the values ask for it.
        if (static_cast<int>(fillOrder.size()) == n) {
            std::vector<int> p(fillOrder), q(fillOrder);
            symbolic = klu_analyze_given(n, colStart.data(), rowIndex.data(), p.data(), q.data(), c);
        } else {
            symbolic = klu_analyze(n, colStart.data(), rowIndex.data(), c);
        }
        if (!symbolic) return false;
    }
    for (int q = 0; q < colStart[n]; ++q) values[q] = v[source[q]];
    numeric = klu_factor(colStart.data(), rowIndex.data(), values.data(),
                         static_cast<klu_symbolic*>(symbolic), common(settings));
    if (!numeric || common(settings)->status != KLU_OK) {
        if (numeric) {
            klu_numeric* k = static_cast<klu_numeric*>(numeric);
            klu_free_numeric(&k, common(settings));
        }
        numeric = nullptr;
        return false;
    }
    lastFlops = klu_flops(static_cast<klu_symbolic*>(symbolic), static_cast<klu_numeric*>(numeric),
                          common(settings))
                    ? common(settings)->flops
                    : 0.0;
    return true;
}

void PivotingFactorization::solve(double* x)
{
    klu_solve(static_cast<klu_symbolic*>(symbolic), static_cast<klu_numeric*>(numeric), n, 1, x,
              common(settings));
}

} // namespace qp
} // namespace QoMathLA
