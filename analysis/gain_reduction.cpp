// Pruning of a gain matrix to the rows and columns with at least k nonzero
// entries among each other: the part that holds every k x k sub-matrix
// without zero entries.
#include <cmath>
#include <vector>

#include "analysis/QoSVDAnalysis.h"

namespace QoMathLA {

namespace {

void identityMap(Vector<int>& map, int n)
{
    Vector<int> t(n);
    for (int i = 0; i < n; ++i) t[i] = i;
    map = VectorSoft<int>(t);
}

} // namespace

Matrix<double> QoSVDAnalysis::reduceGainMatrix(const Matrix<double>& g, int k, Vector<int>& rowMap,
                                               Vector<int>& colMap, int& nRows, int& nCols)
{
    nRows = g.getRows();
    nCols = g.getColumns();
    identityMap(rowMap, nRows);
    identityMap(colMap, nCols);
    auto nonzero = [&](int r, int c) { return std::fabs(g(rowMap[r], colMap[c])) > 0; };

    // Alternate column and row passes until neither drops anything; each
    // pass keeps the survivors in order at the front of its map.
    for (;;) {
        int kept = 0;
        for (int c = 0; c < nCols; ++c) {
            int count = 0;
            for (int r = 0; r < nRows; ++r) count += nonzero(r, c);
            if (count >= k) colMap[kept++] = colMap[c];
        }
        const bool colsDropped = kept < nCols;
        nCols = kept;

        kept = 0;
        for (int r = 0; r < nRows; ++r) {
            int count = 0;
            for (int c = 0; c < nCols; ++c) count += nonzero(r, c);
            if (count >= k) rowMap[kept++] = rowMap[r];
        }
        const bool rowsDropped = kept < nRows;
        nRows = kept;
        if (!colsDropped && !rowsDropped) break;
    }

    if (nRows == 0 || nCols == 0) return Matrix<double>();
    Matrix<double> R(nRows, nCols);
    for (int c = 0; c < nCols; ++c)
        for (int r = 0; r < nRows; ++r) R(r, c) = g(rowMap[r], colMap[c]);
    return R;
}

} // namespace QoMathLA
