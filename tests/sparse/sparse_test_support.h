/*
 * Draws reproducible random dense matrices over a fixed list of shapes and checks sparse matrices
 * both as stored blocks and as elements. A test draws a matrix from a seed, builds the sparse one
 * from it and runs an operation; the layout check then reads the raw index block, and the element
 * check compares the result, converted to dense, with a reference. The checks return an
 * AssertionResult carrying the first difference found, so they belong inside EXPECT_TRUE.
 */
#pragma once
// Random test matrices and checks shared by the sparse tests.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "containers/SparseMatrix.h"

namespace sparse_test {

using QoMathLA::Matrix;
using QoMathLA::SparseMatrix;
using QoMathLA::Vector;

struct Shape {
    int rows, cols;
    // Probability that an element is kept. At 1.0 each one outside the emptied rows and columns is
    // kept, since the draws stay below 1.
    double density;
};

// Shapes from 1 x 1 to tall, wide and square, sparse to full.
inline const std::vector<Shape>& shapes()
{
    // Tests advance their seed once or more per shape, so inserting or reordering entries changes
    // the random data of the shapes after them.
    static const std::vector<Shape> s = {
        {1, 1, 1.0},   {1, 17, 0.3},  {23, 1, 0.4},  {5, 3, 0.5},   {3, 8, 0.6},
        {20, 20, 0.1}, {37, 11, 0.2}, {11, 37, 0.2}, {30, 30, 1.0}, {64, 48, 0.05},
    };
    return s;
}

inline std::string name(const Shape& s)
{
    return std::to_string(s.rows) + "x" + std::to_string(s.cols) + " density " +
           std::to_string(s.density);
}

// A dense matrix with about `density` of its elements nonzero, values in
// [-1, 1]; every fifth row and every seventh column are left empty.
inline Matrix<double> randomDense(const Shape& s, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    Matrix<double> m(s.rows, s.cols);
    for (int j = 0; j < s.cols; ++j)
        for (int i = 0; i < s.rows; ++i) {
            // Both numbers are drawn even for an element that ends up zero, so the values at given
            // positions depend on seed and shape but not on density.
            const double keep = u(gen), x = 2.0 * u(gen) - 1.0;
            // Rows 2, 7, 12, ... and columns 3, 10, 17, ... are emptied even at density 1.0: the
            // 30 x 30 shape keeps at most 24 * 26 = 624 nonzeros.
            const bool empty = (s.rows > 1 && i % 5 == 2) || (s.cols > 1 && j % 7 == 3);
            m(i, j) = (!empty && keep < s.density) ? x : 0.0;
        }
    return m;
}

// The index block is consistent and every row's columns increase.
inline ::testing::AssertionResult wellFormed(const SparseMatrix<double>& a)
{
    if (!a.index.data) {
        if (a.rows == 0 && a.cols == 0 && a.nonzeros == 0)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no index block for a non-empty matrix";
    }
    // Layout: four header numbers, one count per row, then the 1-based columns row by row. A 2 x 3
    // matrix with elements at (0, 0), (0, 2) and (1, 1) reads 2 3 0 3, 2 1, 1 3 2.
    const int* idx = a.index.data;
    if (idx[0] != a.rows || idx[1] != a.cols || idx[2] != 0 || idx[3] != a.nonzeros)
        return ::testing::AssertionFailure()
               << "header (" << idx[0] << ", " << idx[1] << ", " << idx[2] << ", " << idx[3]
               << ") expected (" << a.rows << ", " << a.cols << ", 0, " << a.nonzeros << ")";
    // Longer blocks are accepted, as spare capacity is allowed; a test that wants an exact fit
    // compares the size itself.
    if (a.index.size < a.rows + 4 + a.nonzeros || a.values.size < a.nonzeros)
        return ::testing::AssertionFailure() << "blocks shorter than the stored elements";
    // Position in the column list, carried on from row to row and never reset.
    long p = 0;
    for (int i = 0; i < a.rows; ++i) {
        const int n = idx[4 + i];
        if (n < 0) return ::testing::AssertionFailure() << "row " << i << " count " << n;
        for (int t = 0; t < n; ++t, ++p) {
            const int c = idx[4 + a.rows + p];
            if (c < 1 || c > a.cols)
                return ::testing::AssertionFailure() << "row " << i << " column " << c
                                                     << " outside 1.." << a.cols;
            // The comparison starts at the second element of a row, since columns may fall again
            // at a row change. Equality is refused, so duplicates fail.
            if (t > 0 && c <= idx[4 + a.rows + p - 1])
                return ::testing::AssertionFailure()
                       << "row " << i << " columns not increasing at position " << p;
        }
    }
    if (p != a.nonzeros)
        return ::testing::AssertionFailure() << "row counts sum to " << p << ", expected "
                                             << a.nonzeros;
    return ::testing::AssertionSuccess();
}

// Elements equal (NaN matches NaN, the sign of zero is not compared).
inline ::testing::AssertionResult sameElements(const Matrix<double>& got,
                                               const Matrix<double>& want)
{
    if (got.getRows() != want.getRows() || got.getColumns() != want.getColumns())
        return ::testing::AssertionFailure()
               << got.getRows() << "x" << got.getColumns() << " expected " << want.getRows()
               << "x" << want.getColumns();
    for (int j = 0; j < want.getColumns(); ++j)
        for (int i = 0; i < want.getRows(); ++i) {
            const double g = got(i, j), w = want(i, j);
            if (!(g == w || (std::isnan(g) && std::isnan(w))))
                return ::testing::AssertionFailure() << "element (" << i << ", " << j
                                                     << ") is " << g << ", expected " << w;
        }
    return ::testing::AssertionSuccess();
}

constexpr double eps = std::numeric_limits<double>::epsilon();

} // namespace sparse_test
