// Vector operators: exact small cases, strided operands, mismatches.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "dense_fixtures.h"

using namespace QoMathLA;
using qotest::vec;

namespace {

// Checks the vector operators, scalar forms, negation, concatenation and log2 against values
// worked out in plain doubles. One table pairs an operator with its in-place form and its scalar
// definition, and both the strided and the mismatch tests loop over it. Operands are copied out
// into std::vector before a call, so a later change is visible even when it was made through a
// shared block. Matrix rows serve as strided operands, because neighbouring elements of a row lie
// one leading dimension apart in storage.
std::vector<double> elements(const Vector<double>& v)
{
    std::vector<double> out;
    for (int i = 0; i < v.getSize(); ++i) out.push_back(v[i]);
    return out;
}

// Holds when v starts at offset 0 with stride 1, ends at its size minus one and is the single
// holder of its block. For size 0 the count is not read, so refCount is not dereferenced there,
// but last must still be -1.
bool isCompactResult(const Vector<double>& v)
{
    return v.first == 0 && v.stride == 1 && v.last == v.getSize() - 1 &&
           (v.getSize() == 0 || *v.storage.refCount == 1);
}

using BinaryOp = std::function<VectorSoft<double>(const Vector<double>&, const Vector<double>&)>;
using InPlaceOp = std::function<void(Vector<double>&, const Vector<double>&)>;

// The name is more than a label: the mismatch test compares it with the message of the thrown
// xmsg, so it must match the library's text character for character.
struct BinaryCase {
    const char* name;
    BinaryOp op;
    InPlaceOp inPlace;  // empty when the operator has no in-place form
    std::function<double(double, double)> element;
};

const std::vector<BinaryCase>& binaryCases()
{
    // Built on the first call and then shared by the tests that loop over it. Note that ^ is the
    // element-wise product here; the * operator on two vectors is the dot product and so has no
    // row in this table.
    static const std::vector<BinaryCase> cases = {
        {"Vector + Vector", [](auto& a, auto& b) { return a + b; },
         [](auto& a, auto& b) { a += b; }, [](double x, double y) { return x + y; }},
        {"Vector - Vector", [](auto& a, auto& b) { return a - b; },
         [](auto& a, auto& b) { a -= b; }, [](double x, double y) { return x - y; }},
        {"Vector ^ Vector", [](auto& a, auto& b) { return a ^ b; },
         [](auto& a, auto& b) { a ^= b; }, [](double x, double y) { return x * y; }},
        {"Vector / Vector", [](auto& a, auto& b) { return a / b; },
         [](auto& a, auto& b) { a /= b; }, [](double x, double y) { return x / y; }},
    };
    return cases;
}

} // namespace

TEST(VectorArithmetic, SmallExactCases)
{
    EXPECT_EQ(elements(vec({1, 2, 3}) ^ vec({2, 2, 2})), (std::vector<double>{2, 4, 6}));
    // 1 * 3 + 2 * 4 = 11, a single number rather than a vector.
    EXPECT_EQ(vec({1, 2}) * vec({3, 4}), 11.0);
    EXPECT_EQ(elements(vec({1, 2}) + vec({3, 4})), (std::vector<double>{4, 6}));
    EXPECT_EQ(elements(vec({1, 2}) - vec({3, 5})), (std::vector<double>{-2, -3}));
    // Element-wise division does not refuse a zero divisor: 1 / 0 becomes infinity and 2 / 1 stays
    // 2. Division by a scalar zero throws instead.
    const Vector<double> q = vec({1, 2}) / vec({0, 1});
    EXPECT_EQ(q[0], std::numeric_limits<double>::infinity());
    EXPECT_EQ(q[1], 2.0);
    EXPECT_EQ(vec({1, 2, 3.5}).sum(), 6.5);
    EXPECT_EQ(Vector<double>().sum(), 0.0);
    EXPECT_EQ(Vector<double>() * Vector<double>(), 0.0);
}

// Each binary operator on row views of matrices (stride = leading dimension)
// against the element-wise definition; the operands stay unchanged and the
// in-place form writes through the view into the matrix.
TEST(VectorArithmetic, StridedOperandsMatchElementwiseDefinition)
{
    // The matrices have different row counts, so the two row views have strides 4 and 5. Code that
    // stepped both operands by one stride would read wrong elements.
    Matrix<double> A = qotest::randomMatrix(4, 7, 1);
    Matrix<double> B = qotest::randomMatrix(5, 7, 2);
    for (const BinaryCase& c : binaryCases()) {
        SCOPED_TRACE(c.name);
        Vector<double> a = A.row(1);  // stride 4
        const Vector<double> b = B.row(3);  // stride 5
        ASSERT_EQ(a.stride, 4);
        // These copies must be taken inside the loop. A is not reset between cases, so the second
        // case starts from the row that the first in-place operator left behind.
        const std::vector<double> a0 = elements(a), b0 = elements(b);
        const VectorSoft<double> r = c.op(a, b);
        ASSERT_EQ(r.getSize(), 7);
        EXPECT_TRUE(isCompactResult(r));
        // The result must have a block of its own; otherwise writing to it would alter the matrix.
        EXPECT_NE(r.storage.data, A.storage.data);
        for (int i = 0; i < 7; ++i) EXPECT_EQ(r[i], c.element(a0[i], b0[i])) << "element " << i;
        EXPECT_EQ(elements(a), a0) << "operand changed";
        // Runs after the checks on r and a, because it overwrites the row that a views. The
        // results are then read through A(1, i) to prove that they reached the matrix.
        c.inPlace(a, b);
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(A(1, i), c.element(a0[i], b0[i])) << "matrix element (1, " << i << ")";
        EXPECT_EQ(elements(b), b0);
    }
}

TEST(VectorArithmetic, LengthMismatchThrowsAndLeavesOperandsAlone)
{
    for (const BinaryCase& c : binaryCases()) {
        SCOPED_TRACE(c.name);
        Vector<double> a = vec({1, 2, 3});
        const Vector<double> b = vec({1, 1});
        try {
            c.inPlace(a, b);
            // ADD_FAILURE records the failure and carries on, so the remaining operators are still
            // tested.
            ADD_FAILURE() << "in-place form did not throw";
        } catch (const xmsg& e) {
            EXPECT_EQ(e.code, 5);
            EXPECT_EQ(e.message, c.name);
        }
        // Lengths 3 and 2 agree on the first two elements. An operator that noticed the mismatch
        // only while looping would already have changed them.
        EXPECT_EQ(elements(a), (std::vector<double>{1, 2, 3}));
        try {
            c.op(a, b);
            ADD_FAILURE() << "operator did not throw";
        } catch (const xmsg& e) {
            EXPECT_EQ(e.code, 5);
            EXPECT_EQ(e.message, c.name);
        }
    }
    try {
        (void)(vec({1, 2, 3}) * vec({1, 2}));
        ADD_FAILURE() << "dot product did not throw";
    } catch (const xmsg& e) {
        EXPECT_EQ(e.code, 5);
        EXPECT_EQ(e.message, "Vector * Vector");
    }
}

// Dot product on strided data against a long-double sum, within the bound
// n eps sum|a_i b_i| of a length-n inner product.
TEST(VectorArithmetic, DotProductOnStridedViews)
{
    for (int n : {1, 2, 17, 300}) {
        Matrix<double> A = qotest::randomMatrix(3, n, 10 + n);
        const Vector<double> a = A.row(2);
        const Vector<double> b = qotest::randomVector(n, 20 + n);
        // The bound is scaled by mag, not by the sum itself: when terms of opposite sign cancel,
        // the sum can be tiny while the rounding error still follows the size of the terms.
        long double exact = 0.0L, mag = 0.0L;
        for (int i = 0; i < n; ++i) {
            exact += static_cast<long double>(a[i]) * b[i];
            mag += std::fabs(static_cast<long double>(a[i]) * b[i]);
        }
        // The subtraction is done in long double, and only the difference is narrowed to double.
        const double err = std::fabs(static_cast<double>((a * b) - exact));
        EXPECT_LE(err, n * DBL_EPSILON * static_cast<double>(mag)) << "n = " << n;
    }
}

TEST(VectorArithmetic, ScalarForms)
{
    struct Case {
        const char* name;
        std::function<VectorSoft<double>(const Vector<double>&)> op;
        std::function<void(Vector<double>&)> inPlace;
        std::vector<double> expected;
    };
    const std::vector<Case> cases = {
        {"* 2.5", [](auto& a) { return a * 2.5; }, [](auto& a) { a *= 2.5; }, {2.5, -5, 0}},
        {"/ 4", [](auto& a) { return a / 4.0; }, [](auto& a) { a /= 4.0; }, {0.25, -0.5, 0}},
        {"+ 1.5", [](auto& a) { return a + 1.5; }, [](auto& a) { a += 1.5; }, {2.5, -0.5, 1.5}},
        {"+ 0", [](auto& a) { return a + 0.0; }, [](auto& a) { a += 0.0; }, {1, -2, 0}},
    };
    Matrix<double> M(2, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The row is refilled for each case because the in-place form at the end of the previous
        // case overwrote it.
        M(0, 0) = 1; M(0, 1) = -2; M(0, 2) = 0;
        Vector<double> a = M.row(0);  // stride 2
        const VectorSoft<double> r = c.op(a);
        EXPECT_EQ(elements(r), c.expected);
        EXPECT_TRUE(isCompactResult(r));
        EXPECT_EQ(elements(a), (std::vector<double>{1, -2, 0}));
        c.inPlace(a);
        // Read from M rather than from a, which shows that the scalar form wrote through the
        // stride-2 view.
        EXPECT_EQ((std::vector<double>{M(0, 0), M(0, 1), M(0, 2)}), c.expected);
    }
}

TEST(VectorArithmetic, DivisionByZeroScalarThrowsCode10)
{
    Vector<double> a = vec({1, 2});
    // The first pass tries a / 0.0, the second a /= 0.0. Both must report the same code and text,
    // and a is checked once after both.
    for (int inPlace = 0; inPlace < 2; ++inPlace) {
        try {
            if (inPlace) a /= 0.0;
            else (void)(a / 0.0);
            ADD_FAILURE() << "no exception";
        } catch (const xmsg& e) {
            EXPECT_EQ(e.code, 10);
            EXPECT_EQ(e.message, "Vector / Type");
        }
    }
    EXPECT_EQ(elements(a), (std::vector<double>{1, 2}));
}

TEST(VectorArithmetic, NegationFlipsTheSignBit)
{
    Matrix<double> M(3, 2);
    M(1, 0) = 0.0;
    M(1, 1) = 1.0;
    const VectorSoft<double> n = -M.row(1);
    ASSERT_EQ(n.getSize(), 2);
    // This comparison alone proves little, since 0.0 == -0.0 is true. The signbit check below
    // tells a real negation from 0 - x, which would give +0.0.
    EXPECT_EQ(n[0], 0.0);
    EXPECT_TRUE(std::signbit(n[0])) << "-(0.0) must be -0.0";
    EXPECT_EQ(n[1], -1.0);
    EXPECT_EQ(n.typeCode, 1);
    EXPECT_TRUE(isCompactResult(n));
    EXPECT_FALSE(std::signbit((-vec({-0.0}))[0]));
}

TEST(VectorArithmetic, Concatenate)
{
    EXPECT_EQ(elements(concatenate(Vector<double>(), vec({4, 5}))), (std::vector<double>{4, 5}));
    EXPECT_EQ(elements(concatenate(vec({4, 5}), Vector<double>())), (std::vector<double>{4, 5}));
    EXPECT_EQ(concatenate(Vector<double>(), Vector<double>()).getSize(), 0);
    Matrix<double> M = qotest::randomMatrix(3, 4, 7);
    // A row of 4 elements followed by column 1 with 3 elements gives 7, so the column begins at
    // r[4].
    const VectorSoft<double> r = concatenate(M.row(2), M.getVector(1, true));
    ASSERT_EQ(r.getSize(), 7);
    EXPECT_TRUE(isCompactResult(r));
    for (int j = 0; j < 4; ++j) EXPECT_EQ(r[j], M(2, j));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(r[4 + i], M(i, 1));
}

TEST(VectorArithmetic, Log2InPlaceAndOnTemporaries)
{
    Vector<double> a = vec({1, 2, 8, 0.5, 1024});
    // log2 overwrites its argument and also returns the values, which is why a itself is compared
    // with the expected logarithms.
    const Vector<double> r = log2(a);
    const std::vector<double> expected{0, 1, 3, -1, 10};
    for (int i = 0; i < 5; ++i) {
        // The tolerance grows with the result: 4 eps for an expected 0, 44 eps for an expected 10.
        EXPECT_NEAR(a[i], expected[i], 4 * DBL_EPSILON * (1 + std::fabs(expected[i])));
        EXPECT_EQ(r[i], a[i]);
    }
    EXPECT_NE(r.storage.data, a.storage.data) << "the result is a copy";
    // The temporary holds {4, 2}, so the logarithms are 2 and 1.
    const Vector<double> t = log2(vec({3, 1}) + 1.0);
    EXPECT_NEAR(t[0], 2.0, 4 * DBL_EPSILON);
    EXPECT_NEAR(t[1], 1.0, 4 * DBL_EPSILON);
    EXPECT_EQ(log2(vec({0}))[0], -std::numeric_limits<double>::infinity());
}

TEST(VectorArithmetic, ResultsAssignedToAVectorShareTheirBlock)
{
    Vector<double> x;
    x = vec({1, 2}) + vec({3, 4});
    // The temporary sum is destroyed at the end of the assignment statement, so a count of 1 means
    // x is the one remaining holder.
    EXPECT_EQ(*x.storage.refCount, 1) << "no other holder of the result block";
    EXPECT_EQ(elements(x), (std::vector<double>{4, 6}));
}
