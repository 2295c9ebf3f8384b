// The compressed-column pattern of the input entries. Duplicates (the same
// row and column more than once) are summed; the map from each input entry
// to its distinct position is what lets the factorization take new values
// in the input order without seeing the indices again.
#include <cmath>
#include <vector>

#include "controlutility/ma48/ma48_layout.h"

namespace qo_ma48 {

int buildPattern(int n, int ne, const int* irn, const int* jcn, int la, int* out, int& nz)
{
    // Bucket by row, then stably by column: columns come out row-sorted.
    // Entries given row by row (as a row-stored matrix lists them) are
    // already in row order. One pass checks the indices, the order and
    // counts the entries of each column.
    std::vector<int> byRow, colStart(n + 1, 0), byCol(ne), next(n);
    bool rowOrdered = true;
    for (int e = 0; e < ne; ++e) {
        const int i = irn[e], j = jcn[e];
        if (i < 1 || i > n || j < 1 || j > n) return kErrIndex;
        rowOrdered = rowOrdered && (e == 0 || irn[e - 1] <= i);
        ++colStart[j];
    }
    if (!rowOrdered) {
        std::vector<int> rowStart(n + 1, 0);
        byRow.resize(ne);
        for (int e = 0; e < ne; ++e) ++rowStart[irn[e]];
        for (int i = 0; i < n; ++i) rowStart[i + 1] += rowStart[i];
        for (int i = 0; i < n; ++i) next[i] = rowStart[i];
        for (int e = 0; e < ne; ++e) byRow[next[irn[e] - 1]++] = e;
    }
    for (int j = 0; j < n; ++j) colStart[j + 1] += colStart[j];
    for (int j = 0; j < n; ++j) next[j] = colStart[j];
    for (int t = 0; t < ne; ++t) {
        const int e = rowOrdered ? t : byRow[t];
        byCol[next[jcn[e] - 1]++] = e;
    }
    // Count the distinct entries before writing, to check the space.
    nz = 0;
    for (int j = 0; j < n; ++j) {
        int lastRow = -1;
        for (int t = colStart[j]; t < colStart[j + 1]; ++t) {
            const int i = irn[byCol[t]];
            if (i != lastRow) ++nz;
            lastRow = i;
        }
    }
    if (static_cast<long long>(n) + 1 + nz + ne > la) return kErrStorage;
    int* Ap = out;
    int* Ai = out + n + 1;
    int* map = Ai + nz;
    int p = 0;
    for (int j = 0; j < n; ++j) {
        Ap[j] = p;
        int lastRow = -1;
        for (int t = colStart[j]; t < colStart[j + 1]; ++t) {
            const int e = byCol[t];
            const int i = irn[e] - 1;
            if (i != lastRow) Ai[p++] = i;
            map[e] = p - 1;
            lastRow = i;
        }
    }
    Ap[n] = p;
    return kOk;
}

bool gatherValues(int n, int ne, const double* a, const int* out, int nz, double* ax)
{
    const int* map = out + n + 1 + nz;
    for (int p = 0; p < nz; ++p) ax[p] = 0.0;
    double probe = 0.0;  // becomes NaN if any value is NaN or infinite
    for (int e = 0; e < ne; ++e) {
        ax[map[e]] += a[e];
        probe += a[e] * 0.0;
    }
    return probe == 0.0;
}

} // namespace qo_ma48
