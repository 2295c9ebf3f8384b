// Builders of the QP record's matrices from the caller's arrays, with the
// checks that every later step relies on: ascending, in-range indices in
// each column, finite values.
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "qp/QpSolver.h"

namespace QoMathLA {

namespace {

// Turns column-wise, row-wise or SparseMatrix input into compressed columns, and reduces a Hessian
// to its upper triangle. The raw-array builders run checkCompressed before they copy anything, so
// the copying loops can index without tests of their own. The SparseMatrix builder only translates
// its index block and hands over to the row builder, which transposes by counting. A violated rule
// ends in refuse, which throws std::invalid_argument with the matrix name in front, so no partly
// built matrix is returned.
[[noreturn]] void refuse(const char* name, const std::string& what)
{
    throw std::invalid_argument(std::string(name) + ": " + what);
}

// The compressed layout of `count` major lines (columns or rows) over
// `extent` minor indices.
void checkCompressed(int count, int extent, const int* start, const int* index,
                     const double* values, const char* name, const char* line)
{
    if (count < 0 || extent < 0) refuse(name, "negative dimension");
    if (!start) refuse(name, "no start array");
    if (start[0] != 0) refuse(name, std::string(line) + " starts do not begin at 0");
    for (int j = 0; j < count; ++j) {
        // Tested before the entries of the line are read, so the inner loop runs over a range that
        // does not go backwards. Equal neighbours mean an empty line and pass.
        if (start[j + 1] < start[j])
            refuse(name, std::string(line) + " starts decrease at " + line + " " + std::to_string(j));
        for (int p = start[j]; p < start[j + 1]; ++p) {
            const int i = index[p];
            if (i < 0 || i >= extent)
                refuse(name, "index " + std::to_string(i) + " out of range in " + line + " " + std::to_string(j));
            // The first entry of a line has no predecessor there, hence the p > start[j] guard.
            // Strictness also refuses duplicates: indices 0, 2, 2 fail at the second 2.
            if (p > start[j] && i <= index[p - 1])
                refuse(name, "indices not strictly increasing in " + std::string(line) + " " + std::to_string(j));
            if (!std::isfinite(values[p]))
                refuse(name, "value not finite in " + std::string(line) + " " + std::to_string(j));
        }
    }
}

} // namespace

CscMatrix cscFromCompressedColumns(int rows, int cols, const int* colStart, const int* rowIndex,
                                   const double* values, const char* name)
{
    checkCompressed(cols, rows, colStart, rowIndex, values, name, "column");
    CscMatrix a;
    a.rows = rows;
    a.cols = cols;
    a.colStart.assign(colStart, colStart + cols + 1);
    // With starts that begin at 0 and never decrease, the last one is the number of entries.
    a.rowIndex.assign(rowIndex, rowIndex + colStart[cols]);
    a.values.assign(values, values + colStart[cols]);
    return a;
}

// Transposes by counting. For 2 rows and 3 columns with rowStart 0, 2, 3 and colIndex 0, 2, 0, the
// counts give column starts 0, 2, 2, 3; placing the entries row by row then yields rowIndex 0, 1,
// 0, where column 1 is empty.
CscMatrix cscFromCompressedRows(int rows, int cols, const int* rowStart, const int* colIndex,
                                const double* values, const char* name)
{
    checkCompressed(rows, cols, rowStart, colIndex, values, name, "row");
    CscMatrix a;
    a.rows = rows;
    a.cols = cols;
    const int nnz = rowStart[rows];
    a.colStart.assign(static_cast<size_t>(cols) + 1, 0);
    // Each count goes one slot beyond its column, so that the running sum below leaves the start
    // of column j in colStart[j].
    for (int p = 0; p < nnz; ++p) ++a.colStart[static_cast<size_t>(colIndex[p]) + 1];
    for (int j = 0; j < cols; ++j) a.colStart[static_cast<size_t>(j) + 1] += a.colStart[static_cast<size_t>(j)];
    a.rowIndex.resize(static_cast<size_t>(nnz));
    a.values.resize(static_cast<size_t>(nnz));
    // The next free position of each column; a separate copy, because colStart must keep the
    // starts.
    std::vector<int> next(a.colStart.begin(), a.colStart.end() - 1);
    for (int i = 0; i < rows; ++i)  // rows in order: each column comes out ascending
        for (int p = rowStart[i]; p < rowStart[i + 1]; ++p) {
            const int q = next[static_cast<size_t>(colIndex[p])]++;
            a.rowIndex[static_cast<size_t>(q)] = i;
            a.values[static_cast<size_t>(q)] = values[p];
        }
    return a;
}

CscMatrix cscFromSparseMatrix(const SparseMatrix<double>& s)
{
    std::vector<int> rowStart(static_cast<size_t>(s.rows) + 1, 0), col(static_cast<size_t>(s.nonzeros));
    // From the fifth integer on, the index data holds one entry count per row and then the column
    // numbers, counted from 1. Row counts 2, 1 become row starts 0, 2, 3.
    const int* count = s.getIndexData() ? s.getIndexData() + 4 : nullptr;
    for (int i = 0; i < s.rows; ++i) rowStart[static_cast<size_t>(i) + 1] = rowStart[static_cast<size_t>(i)] + count[i];
    for (int k = 0; k < s.nonzeros; ++k) col[static_cast<size_t>(k)] = count[s.rows + k] - 1;
    return cscFromCompressedRows(s.rows, s.cols, rowStart.data(), col.data(), s.getValueData(),
                                 "SparseMatrix");
}

CscMatrix hessianUpperTriangle(const CscMatrix& P, HessianStorage storage)
{
    if (P.rows != P.cols) refuse("P", "not square");
    // checkCompressed sees only pointers and cannot know the array lengths, so they are compared
    // here first.
    if (static_cast<int>(P.colStart.size()) != P.cols + 1 ||
        P.rowIndex.size() != static_cast<size_t>(P.nonzeros()) || P.values.size() != P.rowIndex.size())
        refuse("P", "array lengths do not match the column starts");
    checkCompressed(P.cols, P.rows, P.colStart.data(), P.rowIndex.data(), P.values.data(), "P", "column");
    const int n = P.cols;
    if (storage == HessianStorage::upperTriangle) {
        for (int j = 0; j < n; ++j)
            for (int p = P.colStart[static_cast<size_t>(j)]; p < P.colStart[static_cast<size_t>(j) + 1]; ++p)
                if (P.rowIndex[static_cast<size_t>(p)] > j)
                    refuse("P", "entry (" + std::to_string(P.rowIndex[static_cast<size_t>(p)]) + ", " +
                                    std::to_string(j) + ") below the diagonal of an upper triangle");
        return P;
    }
    // Full: every entry must have its mirror image.
    double largest = 0.0;
    // Makes the symmetry tolerance relative to the matrix. For an all-zero P it is 0, and the
    // strict comparison below still passes.
    for (double v : P.values) largest = std::max(largest, std::fabs(v));
    auto find = [&](int i, int j) {  // P(i, j), 0 when not stored
        const auto first = P.rowIndex.begin() + P.colStart[static_cast<size_t>(j)];
        const auto last = P.rowIndex.begin() + P.colStart[static_cast<size_t>(j) + 1];
        // The binary search needs the ascending row indices that checkCompressed has just
        // established.
        const auto it = std::lower_bound(first, last, i);
        return it != last && *it == i ? P.values[static_cast<size_t>(it - P.rowIndex.begin())] : 0.0;
    };
    CscMatrix U;
    U.rows = U.cols = n;
    U.colStart.assign(1, 0);
    for (int j = 0; j < n; ++j) {
        for (int p = P.colStart[static_cast<size_t>(j)]; p < P.colStart[static_cast<size_t>(j) + 1]; ++p) {
            const int i = P.rowIndex[static_cast<size_t>(p)];
            const double v = P.values[static_cast<size_t>(p)];
            // Entries of both halves are visited, so one without a stored partner is noticed from
            // whichever side it is on: 1.0 at (0, 1) against an absent (1, 0) differs by 1.0 and
            // is refused. The values kept are those of the upper half, not averages.
            if (std::fabs(v - find(j, i)) > 1e-12 * largest)
                refuse("P", "not symmetric at (" + std::to_string(i) + ", " + std::to_string(j) + ")");
            if (i <= j) {
                U.rowIndex.push_back(i);
                U.values.push_back(v);
            }
        }
        // Written for empty columns too, so that U gets its n + 1 starts.
        U.colStart.push_back(static_cast<int>(U.rowIndex.size()));
    }
    return U;
}

} // namespace QoMathLA
