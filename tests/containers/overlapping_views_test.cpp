// Copies and in-place operators between overlapping views of one block give
// what they would give had the source been copied out first (memmove).
#include <gtest/gtest.h>

#include "QoMathNumerics.h"

#include <vector>

using namespace QoMathLA;

namespace {

// Values run from 1 to n, so none is zero and the division case stays finite.
Vector<double> numbered(int n)
{
    Vector<double> v(n);
    for (int i = 0; i < n; ++i) v[i] = 1.0 + i;
    return v;
}

// The values are copied out, so a snapshot taken before an operation is not changed by later
// writes through v or its views.
std::vector<double> valuesOf(const Vector<double>& v)
{
    std::vector<double> out;
    for (int i = 0; i < v.getSize(); ++i) out.push_back(v[i]);
    return out;
}

// Both ranges of an entry must have the same length, because the test takes its loop bound from
// the destination alone; 5 to 11 and 0 to 6 are both seven elements.
struct Shift {
    const char* what;
    int dst0, dst1, src0, src1;  // inclusive ranges of one 12-element vector
};

// Both directions are needed: a plain ascending loop overwrites unread source elements when the
// destination lies to the right, a descending one when it lies to the left.
const Shift kShifts[] = {
    {"right by one", 1, 11, 0, 10},
    {"left by one", 0, 10, 1, 11},
    {"right by five", 5, 11, 0, 6},
    {"left by three", 0, 8, 3, 11},
};

} // namespace

TEST(OverlappingViews, VectorCopiesAndCompoundOperatorsActAsMemmove)
{
    // The values index names and bound the loop, so a new operator needs an entry at the same
    // place in names, and Copy and Divide must stay first and last.
    enum Op { Copy, Add, Subtract, Multiply, Divide };
    const char* names[] = {"copyValues", "+=", "-=", "^=", "/="};
    for (const Shift& s : kShifts)
        for (int op = Copy; op <= Divide; ++op) {
            Vector<double> v = numbered(12);
            const std::vector<double> before = valuesOf(v);
            std::vector<double> expected = before;
            // Operands come only from the snapshot. For += shifted right by one, element 2 must be
            // 3 + 2 = 5; an ascending loop in place would already have changed element 1 to 3 and
            // would give 6.
            for (int i = 0; i <= s.dst1 - s.dst0; ++i) {
                double& d = expected[static_cast<size_t>(s.dst0 + i)];
                const double x = before[static_cast<size_t>(s.src0 + i)];
                d = op == Copy ? x : op == Add ? d + x : op == Subtract ? d - x : op == Multiply ? d * x : d / x;
            }
            Vector<double> dst = v(Range(s.dst0, s.dst1)), src = v(Range(s.src0, s.src1));
            if (op == Copy) dst.copyValues(src);
            if (op == Add) dst += src;
            if (op == Subtract) dst -= src;
            if (op == Multiply) dst ^= src;
            if (op == Divide) dst /= src;
            // Comparing all of v, not just dst, also catches a write outside the destination
            // range.
            EXPECT_EQ(valuesOf(v), expected) << names[op] << " with the destination shifted " << s.what
                                             << ": expected the result of copying the source out first";
        }
}

TEST(OverlappingViews, InterleavedAndIdenticalSlicesNeedNoCopy)
{
    // Rows of one matrix share a block but no element; an operator on a
    // slice with itself works element by element.
    Matrix<double> M(2, 3);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 2; ++i) M(i, j) = 1.0 + i + 10.0 * j;
    Vector<double> r0 = M.row(0), r1 = M.row(1);
    // Row 0 sits at block positions 0, 2 and 4, row 1 at 1, 3 and 5. Their address spans cross,
    // yet they have no element in common, so comparing end points alone would give the wrong
    // answer.
    EXPECT_FALSE(r0.overlaps(r1));
    r0 += r1;
    EXPECT_EQ(valuesOf(M.row(0)), (std::vector<double>{3, 23, 43}));
    // Each result depends only on its own element, so source and destination may coincide: 12
    // becomes 24.
    r1 += r1;
    EXPECT_EQ(valuesOf(M.row(1)), (std::vector<double>{4, 24, 44}));
}

TEST(OverlappingViews, MatrixCopyBetweenOverlappingBlocks)
{
    // A 3 x 3 window moved by one row and one column inside a 5 x 5 matrix.
    for (const int shift : {1, -1}) {
        Matrix<double> A(5, 5);
        for (int j = 0; j < 5; ++j)
            for (int i = 0; i < 5; ++i) A(i, j) = 10.0 * i + j;
        Matrix<double> expected(5, 5);
        for (int j = 0; j < 5; ++j)
            for (int i = 0; i < 5; ++i) expected(i, j) = A(i, j);
        const int d = shift > 0 ? 1 : 0, s = shift > 0 ? 0 : 1;
        // The source values come from the formula, not from A. For shift 1, A(2, 2) must receive
        // the old A(1, 1) = 11; an ascending copy in place would already have overwritten that
        // with A(0, 0) = 0.
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) expected(d + i, d + j) = 10.0 * (s + i) + (s + j);
        Matrix<double> dst = A(Range(d, d + 2), Range(d, d + 2)), src = A(Range(s, s + 2), Range(s, s + 2));
        dst.copyValues(src);
        for (int j = 0; j < 5; ++j)
            for (int i = 0; i < 5; ++i)
                EXPECT_EQ(A(i, j), expected(i, j)) << "shift " << shift << " at (" << i << ", " << j
                                                   << "): expected the window's old values";
    }
}
