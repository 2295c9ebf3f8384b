// Matrix views, copies, assignment and the kernel pointer.
#include <gtest/gtest.h>

#include "QoMathNumerics.h"

using namespace QoMathLA;

namespace {

// m(i, j) = 10 * i + j, so every element tells where it came from.
Matrix<double> numbered(int rows, int cols)
{
    Matrix<double> m(rows, cols);
    for (int j = 0; j < cols; ++j)
        for (int i = 0; i < rows; ++i) m(i, j) = 10.0 * i + j;
    return MatrixSoft<double>(m);
}

TEST(Matrix, EmptyShapes)
{
    // A zero row count keeps the column count of 5, but there is nothing to store, so the data
    // pointer stays null.
    Matrix<double> m(0, 5);
    EXPECT_EQ(m.rows, 0);
    EXPECT_EQ(m.cols, 5);
    EXPECT_EQ(m.getRows(), 0);
    EXPECT_EQ(m.getColumns(), 5);
    EXPECT_EQ(m.storage.data, nullptr);

    Matrix<double> e;
    EXPECT_EQ(e.getRows(), 0);
    // The last indices are inclusive, so an empty dimension shows as -1 and not 0, which would
    // mean one row or column.
    EXPECT_EQ(e.rowLast, -1);
    EXPECT_EQ(e.colLast, -1);
}

TEST(Matrix, TypeCodes)
{
    EXPECT_EQ(Matrix<int>().typeCode, 0);
    EXPECT_EQ(Matrix<double>().typeCode, 1);
    EXPECT_EQ(Matrix<float>().typeCode, 2);
    EXPECT_EQ(Matrix<std::complex<double>>().typeCode, 3);
    EXPECT_EQ(Matrix<std::complex<float>>().typeCode, 4);
    EXPECT_EQ(Matrix<bool>().typeCode, 5);
}

TEST(Matrix, ScalarAssignment)
{
    Matrix<double> e;
    // Scalar assignment depends on the destination: an empty matrix becomes 1 x 1 holding the
    // value, while the 2 x 2 one below keeps its shape and has every element set.
    e = 3.0;
    EXPECT_EQ(e.getRows(), 1);
    EXPECT_EQ(e(0, 0), 3.0);
    Matrix<double> m(2, 2);
    m = 3.0;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) EXPECT_EQ(m(i, j), 3.0);
}

TEST(Matrix, AssigningASubMatrixViewCompactsIt)
{
    Matrix<double> m = numbered(5, 5);
    Matrix<double> c;
    // The window starts at row 1, column 2 of m, so c(1, 2) is m(2, 4) = 24. The result is packed:
    // its leading dimension is its own row count 2, not the 5 of the block it was taken from.
    c = m(Range(1, 2, 1), Range(2, 4, 1));
    EXPECT_EQ(c.getRows(), 2);
    EXPECT_EQ(c.getColumns(), 3);
    EXPECT_EQ(c.getLeadingDimension(), 2);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(c(i, j), 10.0 * (i + 1) + (j + 2));
}

TEST(Matrix, ColumnAndRowVectors)
{
    Matrix<double> m = numbered(5, 2);
    // Ten elements are asked for from row 2 of column 0, but only rows 2 to 4 remain, so the
    // length is cut to 3 and the values are 20, 30 and 40.
    Vector<double> tail = m.getVector(0, true, 2, 10);
    ASSERT_EQ(tail.getSize(), 3);
    EXPECT_EQ(tail[0], 20.0);
    EXPECT_EQ(tail[2], 40.0);
    // A length of 0 means everything from the start position on, not an empty vector; it gives the
    // same three elements as the oversized request.
    EXPECT_EQ(Vector<double>(m, 0, true, 2, 0).getSize(), 3);

    Matrix<double> w = numbered(4, 3);
    Vector<double> r = w.row(1);
    // Storage runs column by column, so neighbours in a row lie one leading dimension apart, here
    // 4.
    EXPECT_EQ(r.stride, 4);
    ASSERT_EQ(r.getSize(), 3);
    EXPECT_EQ(r[2], 12.0);
    Vector<double> part = w.getVector(2, false, 1, 1);
    ASSERT_EQ(part.getSize(), 1);
    EXPECT_EQ(part[0], 21.0);

    // Column view used to fill the matrix in place.
    Vector<double> col = w.getVector(1, true);
    // Assigning a scalar to a non-empty view writes through to the shared block, so w(3, 1)
    // changes from 31 to -1.
    col = -1.0;
    EXPECT_EQ(w(3, 1), -1.0);
}

TEST(Matrix, VectorsOfATransposedView)
{
    Matrix<double> m = numbered(2, 3);
    Matrix<double> t = m.getTranspose();  // 3 x 2
    // Taking a row of a transposed view has to walk a column of the stored matrix, and the reverse
    // for a column. r[1] is t(2, 1), which is m(1, 2) = 12.
    Vector<double> r = t.row(2);          // = column 2 of m
    ASSERT_EQ(r.getSize(), 2);
    EXPECT_EQ(r[0], 2.0);
    EXPECT_EQ(r[1], 12.0);
    Vector<double> c = t.getVector(1, true);  // = row 1 of m
    ASSERT_EQ(c.getSize(), 3);
    EXPECT_EQ(c[2], 12.0);
}

TEST(Matrix, WholeViewAndCopyValuesIntoASubMatrix)
{
    Matrix<double> m = numbered(4, 4);
    // A Range starting at -1 selects the whole dimension, whatever its size.
    Matrix<double> whole = m(Range(-1, 0, 1), Range(-1, 0, 1));
    EXPECT_EQ(whole.getRows(), 4);
    EXPECT_EQ(whole.getColumns(), 4);

    Matrix<double> block(2, 2);
    block = 0.0;
    // The sub-matrix is a temporary, but it is a view, so copyValues changes m itself; the loop
    // below also checks that nothing outside rows and columns 1 to 2 was touched.
    m(Range(1, 2, 1), Range(1, 2, 1)).copyValues(block);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            const bool inside = i >= 1 && i <= 2 && j >= 1 && j <= 2;
            EXPECT_EQ(m(i, j), inside ? 0.0 : 10.0 * i + j) << "(" << i << ", " << j << ")";
        }

    // With 2 as the third Range argument the expression throws a plain int, not an xmsg, so a
    // handler for xmsg alone would let it pass.
    try {
        (void)m(Range(0, 2, 2), Range(-1, 0, 1));
        FAIL() << "expected the integer -1";
    } catch (int e) {
        EXPECT_EQ(e, -1);
    }
}

TEST(Matrix, SetIdentity)
{
    Matrix<double> m(3, 4);
    // Called without an order, this turns the 3 x 4 matrix into a square 3 x 3 one: the shape
    // changes, not just the values. An order of 0 leaves it empty with a null data pointer.
    m.setIdentity();
    ASSERT_EQ(m.getRows(), 3);
    ASSERT_EQ(m.getColumns(), 3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(m(i, j), i == j ? 1.0 : 0.0);
    m.setIdentity(0);
    EXPECT_EQ(m.getRows(), 0);
    EXPECT_EQ(m.getColumns(), 0);
    EXPECT_EQ(m.storage.data, nullptr);
}

TEST(Matrix, SelfAssignmentKeepsElements)
{
    Matrix<double> m = numbered(2, 3);
    Matrix<double>& alias = m;
    // Both sides are the same object. An assignment that dropped the destination's block before
    // reading the source would lose the elements here.
    m = alias;
    EXPECT_EQ(m(1, 2), 12.0);
}

TEST(Matrix, Transpose)
{
    Matrix<double> m = numbered(2, 3);
    Matrix<double> t = m.getTranspose();
    EXPECT_EQ(t.getRows(), 3);
    EXPECT_EQ(t.getColumns(), 2);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j) EXPECT_EQ(t(i, j), m(j, i));
    t(2, 1) = 99.0;
    EXPECT_EQ(m(1, 2), 99.0) << "the transpose is a view";

    Matrix<double> c;
    // Plain assignment from a transposed view rearranges the elements into a block of its own: the
    // flag is cleared and the leading dimension becomes 3, the row count of the 3 x 2 result.
    c = t;
    EXPECT_FALSE(c.transposed);
    EXPECT_EQ(c.getRows(), 3);
    EXPECT_EQ(c.getLeadingDimension(), 3);
    EXPECT_EQ(c(2, 1), 99.0);
    EXPECT_NE(c.storage.data, m.storage.data);

    // For a transposed view the argument matters: true gives 3, the rows of t as seen by its user,
    // while false gives 2, the column spacing in the stored 2 x 3 block.
    EXPECT_EQ(t.getLeadingDimension(true), 3);
    EXPECT_EQ(t.getLeadingDimension(false), 2);
}

TEST(Matrix, FortranDataRefusesTransposedMatrices)
{
    Matrix<double> m = numbered(3, 3);
    Matrix<double> sub = m(Range(1, 2, 1), Range(1, 2, 1));
    // The pointer is to the view's first element, not the block's: one column of 3 plus one row,
    // so offset 4.
    EXPECT_EQ(sub.getFortranData(true), m.storage.data + 1 * 3 + 1);
    try {
        (void)m.getTranspose().getFortranData(true);
        FAIL() << "expected xmsg 9";
    } catch (const xmsg& e) {
        EXPECT_EQ(e.code, 9);
        EXPECT_EQ(e.message, "Matrix: get data for Fortran call");
    }
    // The refusal hangs on the argument: with false the same transposed view yields a pointer, and
    // no exception warns the caller about the element order.
    EXPECT_NE(m.getTranspose().getFortranData(false), nullptr);
}

TEST(Matrix, DeepAndShallowCopies)
{
    Matrix<double> m = numbered(3, 2);
    // The one-argument copy is deep, while a second argument of false shares the block. The write
    // to m(0, 0) therefore shows in shallow but not in deep.
    Matrix<double> deep(m);
    Matrix<double> shallow(m, false);
    m(0, 0) = -7.0;
    EXPECT_EQ(deep(0, 0), 0.0);
    EXPECT_EQ(shallow(0, 0), -7.0);

    MatrixSoft<double> soft(m);
    Matrix<double> shared;
    // The MatrixSoft source makes this assignment share the block, where a plain Matrix source
    // would be copied. The deep copy above has its own block and is not in the count.
    shared = soft;
    EXPECT_EQ(shared.storage.data, m.storage.data);
    EXPECT_EQ(*m.storage.refCount, 4);  // m, shallow, soft, shared
}

TEST(Matrix, FromVector)
{
    Vector<double> v(3);
    v[0] = 1; v[1] = 2; v[2] = 3;
    // The flag picks the orientation: false stands the vector up as a 3 x 1 column, true lays it
    // out as a 1 x 3 row.
    Matrix<double> col(v, false);
    Matrix<double> row(v, true);
    EXPECT_EQ(col.getRows(), 3);
    EXPECT_EQ(col.getColumns(), 1);
    EXPECT_EQ(row.getRows(), 1);
    EXPECT_EQ(row.getColumns(), 3);
    EXPECT_EQ(row(0, 2), 3.0);
    EXPECT_EQ(col(1, 0), 2.0);
}

}  // namespace
