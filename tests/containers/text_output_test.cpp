// Text output of vectors and matrices, compared byte for byte.
#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>

#include "dense_fixtures.h"

using namespace QoMathLA;

namespace {

// Works for any type with print(os, width). The width is passed to print, while the precision is
// set on the stream beforehand, and its default of 6 is also the stream's own.
template <class C>
std::string printed(const C& c, int width, int precision = 6)
{
    std::ostringstream os;
    os << std::setprecision(precision);
    c.print(os, width);
    return os.str();
}

} // namespace

TEST(TextOutput, Vectors)
{
    // Width pads each element on the left, tabs stand only between elements, and a newline ends
    // the line.
    EXPECT_EQ(printed(qotest::vec({1, 2, 3}), 4), "   1\t   2\t   3\n");
    EXPECT_EQ(printed(qotest::vec({-1.5, 2.25}), 0), "-1.5\t2.25\n");
    EXPECT_EQ(printed(qotest::vec({3.14159265}), 6, 3), "  3.14\n") << "stream precision applies";
    // An empty vector prints nothing at all, not even the newline.
    EXPECT_EQ(printed(Vector<double>(), 4), "");
    const int xs[] = {7, -12, 0};
    EXPECT_EQ(printed(Vector<int>(3, xs), 3), "  7\t-12\t  0\n");
    EXPECT_EQ(printed(Vector<int>(), 3), "");
    // a strided view prints its own elements
    const double m[] = {1, 2, 3, 4, 5, 6};
    // The array fills the matrix by columns, so row 1 is 2, 4, 6, every second element of the
    // block.
    const Matrix<double> M(2, 3, m);
    EXPECT_EQ(printed(M.row(1), 2), " 2\t 4\t 6\n");
}

TEST(TextOutput, Matrices)
{
    const double m[] = {1, 3, 2, 4};  // [[1, 2], [3, 4]]
    const Matrix<double> M(2, 2, m);
    EXPECT_EQ(printed(M, 2), " 1\t 2\n 3\t 4\n");
    EXPECT_EQ(printed(M.getTranspose(), 2), " 1\t 3\n 2\t 4\n");
    const double b[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const Matrix<double> B(3, 3, b);
    // The columns of B are 1 2 3, 4 5 6 and 7 8 9; rows 1 to 2 of the first two give 2 5 and 3 6.
    EXPECT_EQ(printed(B(Range(1, 2), Range(0, 1)), 1), "2\t5\n3\t6\n");
    EXPECT_EQ(printed(Matrix<double>(0, 3), 2), "");
    // Three rows without columns print no blank lines either.
    EXPECT_EQ(printed(Matrix<double>(3, 0), 2), "");
}
