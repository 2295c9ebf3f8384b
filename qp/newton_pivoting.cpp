// PivotingFactorization: UMFPACK on the whole symmetric K.
#include "qp/newton_pivoting.h"

#include <umfpack.h>

namespace QoMathLA {
namespace qp {

void PivotingFactorization::release()
{
    if (numeric) umfpack_di_free_numeric(&numeric);
    if (symbolic) umfpack_di_free_symbolic(&symbolic);
    numeric = symbolic = nullptr;
    n = 0;
}

bool PivotingFactorization::factorize(int order, const std::vector<int>& start,
                                      const std::vector<int>& col, const std::vector<double>& v)
{
    if (numeric) umfpack_di_free_numeric(&numeric);
    numeric = nullptr;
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
        // Column order within the lower entries is not increasing in row;
        // UMFPACK wants sorted columns.
        for (int j = 0; j < n; ++j) {
            const int b = colStart[j], e = colStart[j + 1];
            for (int a = b + 1; a < e; ++a)
                for (int c = a; c > b && rowIndex[c - 1] > rowIndex[c]; --c) {
                    std::swap(rowIndex[c - 1], rowIndex[c]);
                    std::swap(source[c - 1], source[c]);
                }
        }
        values.assign(colStart[n], 0.0);
        for (int q = 0; q < colStart[n]; ++q) values[q] = v[source[q]];
        double control[UMFPACK_CONTROL];
        umfpack_di_defaults(control);
        control[UMFPACK_STRATEGY] = UMFPACK_STRATEGY_SYMMETRIC;
        if (umfpack_di_symbolic(n, n, colStart.data(), rowIndex.data(), values.data(), &symbolic,
                                control, nullptr) != UMFPACK_OK) {
            symbolic = nullptr;
            return false;
        }
        work.assign(n, 0.0);
    }
    for (int q = 0; q < colStart[n]; ++q) values[q] = v[source[q]];
    const int status = umfpack_di_numeric(colStart.data(), rowIndex.data(), values.data(), symbolic,
                                          &numeric, nullptr, nullptr);
    if (status != UMFPACK_OK) {
        if (numeric) umfpack_di_free_numeric(&numeric);
        numeric = nullptr;
        return false;
    }
    return true;
}

void PivotingFactorization::solve(double* x)
{
    for (int i = 0; i < n; ++i) work[i] = x[i];
    umfpack_di_solve(UMFPACK_A, colStart.data(), rowIndex.data(), values.data(), x, work.data(),
                     numeric, nullptr, nullptr);
}

} // namespace qp
} // namespace QoMathLA
