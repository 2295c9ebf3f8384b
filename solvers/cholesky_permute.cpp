// The triangles of P A P' by columns, from the upper triangle of A by rows.
#include "solvers/cholesky_supernodal.h"

namespace QoMathLA {
namespace cholesky {

// Entry (r, c), c >= r, of A lands at (max, min) of (pinv[r], pinv[c]).
void permutedLower(int n, const int* rowStart, const int* colIndex, const int* pinv,
                   int* lowerStart, int* lowerRow, int* source, int* work)
{
    for (int j = 0; j < n; ++j) work[j] = 0;
    for (int r = 0; r < n; ++r)
        for (int p = rowStart[r]; p < rowStart[r + 1]; ++p) {
            const int c = colIndex[p];
            if (c < r) continue;
            const int i = pinv[r], j = pinv[c];
            ++work[i < j ? i : j];
        }
    lowerStart[0] = 0;
    for (int j = 0; j < n; ++j) {
        lowerStart[j + 1] = lowerStart[j] + work[j];
        work[j] = lowerStart[j];
    }
    for (int r = 0; r < n; ++r)
        for (int p = rowStart[r]; p < rowStart[r + 1]; ++p) {
            const int c = colIndex[p];
            if (c < r) continue;
            const int i = pinv[r], j = pinv[c];
            const int q = work[i < j ? i : j]++;
            lowerRow[q] = i < j ? j : i;
            source[q] = p;
        }
}

// Strict upper triangle only: the elimination tree needs nothing else.
void permutedUpper(int n, const int* rowStart, const int* colIndex, const int* pinv,
                   int* upperStart, int* upperRow, int* work)
{
    for (int j = 0; j < n; ++j) work[j] = 0;
    for (int r = 0; r < n; ++r)
        for (int p = rowStart[r]; p < rowStart[r + 1]; ++p) {
            const int c = colIndex[p];
            if (c <= r) continue;
            const int i = pinv[r], j = pinv[c];
            ++work[i < j ? j : i];
        }
    upperStart[0] = 0;
    for (int j = 0; j < n; ++j) {
        upperStart[j + 1] = upperStart[j] + work[j];
        work[j] = upperStart[j];
    }
    for (int r = 0; r < n; ++r)
        for (int p = rowStart[r]; p < rowStart[r + 1]; ++p) {
            const int c = colIndex[p];
            if (c <= r) continue;
            const int i = pinv[r], j = pinv[c];
            upperRow[work[i < j ? j : i]++] = i < j ? i : j;
        }
}

} // namespace cholesky
} // namespace QoMathLA
