// Equality elimination on dense systems.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "qp/QoQuadraticProgram.h"

using namespace QoMathLA;

namespace {

// Runs RemoveEqualities on small systems and compares the rewritten matrix and right-hand side
// exactly with hand-made results. The function changes both arguments in place and returns the
// number of pairs found. Each pair leaves its first row, with its right-hand side unchanged, at
// the top; the other rows follow in input order with the shift added. A table covers the pairing
// rules, and separate tests cover NaN, storage, a short right-hand side and a transposed view.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

struct System {
    std::vector<std::vector<double>> rows;
    std::vector<double> b;
};

// The width n is passed in because a system without rows cannot tell it; each row must hold at
// least n entries.
Matrix<double> toMatrix(const System& s, int n)
{
    Matrix<double> A(static_cast<int>(s.rows.size()), n);
    for (size_t i = 0; i < s.rows.size(); ++i)
        for (int j = 0; j < n; ++j) A(static_cast<int>(i), j) = s.rows[i][j];
    return A;
}

} // namespace

TEST(RemoveEqualities, PairsAtEvenPositionsBecomeLeadingEqualities)
{
    // 0.25 is exact in binary, so sums such as 9 + 0.25 can be compared without a tolerance.
    const double shift = 0.25;
    // rows r0..r6; the opposite pairs (0, 1) and (4, 5) are found; (1, 2)
    // style pairs at odd positions never are.
    const std::vector<double> a = {1, -2, 0};
    // The opposite of 0 is written -0.0, which compares equal to 0, so the sign of a zero must not
    // prevent a match.
    const std::vector<double> na = {-1, 2, -0.0};
    const std::vector<double> e = {0, 3, 4};
    const std::vector<double> ne = {-0.0, -3, -4};
    const std::vector<double> r = {5, 6, 7};
    struct Case {
        const char* what;
        System in;
        double tolerance;
        int pairs;
        std::vector<int> keptRows;        // rows of the input, in output order
        std::vector<double> rhs;          // expected right-hand sides
    };
    // In the case with two pairs, rows 0 and 4 lead with 1 and 4, then rows 2, 3 and 6 follow with
    // 2.25, 3.25 and 5.25. The tolerance test is strict: 2 - 1.5 = 0.5 fails against 0.5, while 2
    // - 1.75 = 0.25 passes. The tolerance covers right-hand sides only, so a coefficient off by
    // 1e-300 prevents a match even at 1.0.
    const Case cases[] = {
        {"pair then ordinary row", {{a, na, r}, {2, -2, 9}}, 1e-9, 1, {0, 2}, {2, 9 + shift}},
        {"pair at odd position is not recognised", {{r, a, na}, {9, 2, -2}}, 1e-9, 0,
         {0, 1, 2}, {9 + shift, 2 + shift, -2 + shift}},
        {"right-hand sides summing to the tolerance exactly", {{a, na}, {2, -1.5}}, 0.5, 0,
         {0, 1}, {2 + shift, -1.5 + shift}},
        {"right-hand sides within the tolerance", {{a, na}, {2, -1.75}}, 0.5, 1, {0}, {2}},
        {"two pairs and three ordinary rows", {{a, na, r, r, e, ne, r}, {1, -1, 2, 3, 4, -4, 5}},
         1e-9, 2, {0, 4, 2, 3, 6}, {1, 4, 2 + shift, 3 + shift, 5 + shift}},
        {"odd last row is never paired", {{a, na, r}, {0, 0, 0}}, 1e-9, 1, {0, 2}, {0, shift}},
        {"one row", {{a}, {3}}, 1e-9, 0, {0}, {3 + shift}},
        {"no rows", {{}, {}}, 1e-9, 0, {}, {}},
        {"rows only nearly opposite", {{a, {-1, 2, 1e-300}}, {1, -1}}, 1.0, 0, {0, 1},
         {1 + shift, -1 + shift}},
    };
    for (const Case& c : cases) {
        const int n = 3;
        const std::vector<std::vector<double>> inRows = c.in.rows;
        Matrix<double> A = toMatrix(c.in, n);
        Vector<double> b(static_cast<int>(c.in.b.size()), c.in.b.data());
        const int p = QoQuadraticProgram::RemoveEqualities(A, b, c.tolerance, shift);
        EXPECT_EQ(p, c.pairs) << c.what;
        // The sizes are asserted, not just expected, because the loop below indexes by the
        // expected row count.
        ASSERT_EQ(A.getRows(), static_cast<int>(c.keptRows.size())) << c.what;
        ASSERT_EQ(b.getSize(), static_cast<int>(c.keptRows.size())) << c.what;
        if (!c.keptRows.empty()) {
            ASSERT_EQ(A.getColumns(), n) << c.what;
        }
        for (size_t k = 0; k < c.keptRows.size(); ++k) {
            for (int j = 0; j < n; ++j)
                EXPECT_EQ(A(static_cast<int>(k), j), inRows[c.keptRows[k]][j])
                    << c.what << ": output row " << k << " column " << j;
            EXPECT_EQ(b[static_cast<int>(k)], c.rhs[k]) << c.what << ": rhs " << k;
        }
    }
}

TEST(RemoveEqualities, NaNEntryNeverMatches)
{
    Matrix<double> A(2, 2);
    A(0, 0) = kNaN; A(0, 1) = 1.0;
    A(1, 0) = kNaN; A(1, 1) = -1.0;
    const double rhs[] = {1.0, -1.0};
    Vector<double> b(2, rhs);
    // The second column is opposite and the right-hand sides sum to 0, so the NaN column alone
    // must prevent the match.
    EXPECT_EQ(QoQuadraticProgram::RemoveEqualities(A, b, 1.0, 0.0), 0);
    EXPECT_EQ(A.getRows(), 2);
}

TEST(RemoveEqualities, ResultsLiveInFreshStorage)
{
    Matrix<double> A(2, 2);
    A(0, 0) = 1; A(0, 1) = 2; A(1, 0) = 3; A(1, 1) = 4;
    const double rhs[] = {5.0, 6.0};
    Vector<double> b(2, rhs);
    Matrix<double> sharerA(A, false);
    Vector<double> sharerB(b, false);
    // With no pair and a zero shift the values stay the same, so only the storage addresses can
    // show that the results were rebuilt.
    EXPECT_EQ(QoQuadraticProgram::RemoveEqualities(A, b, 1e-9, 0.0), 0);
    EXPECT_NE(A.storage.data, sharerA.storage.data);
    EXPECT_NE(b.storage.data, sharerB.storage.data);
    EXPECT_EQ(A(1, 0), 3.0);
    EXPECT_EQ(b[1], 6.0);
    EXPECT_EQ(sharerB[1], 6.0);
}

TEST(RemoveEqualities, ShortRightHandSideRejectedBeforeReading)
{
    // Three rows meet two right-hand sides, so handling the third row would read past the end of
    // b.
    Matrix<double> A(3, 1);
    A.fill(1.0);
    const double rhs[] = {1.0, 2.0};
    Vector<double> b(2, rhs);
    try {
        QoQuadraticProgram::RemoveEqualities(A, b, 1.0, 0.0);
        FAIL() << "expected xmsg 5";
    } catch (const xmsg& e) {
        EXPECT_EQ(e.code, 5);
        EXPECT_EQ(e.message, "QoQuadraticProgram RemoveEqualities");
    }
    EXPECT_EQ(A.getRows(), 3) << "A is left alone";
    EXPECT_EQ(b.getSize(), 2);
}

TEST(RemoveEqualities, WorksThroughATransposedView)
{
    // A given as the transpose of a stored 2 x 2: logical rows (1, 2) and
    // (-1, -2) pair.
    Matrix<double> S(2, 2);
    S(0, 0) = 1; S(1, 0) = 2; S(0, 1) = -1; S(1, 1) = -2;
    Matrix<double> A;
    A = MatrixSoft<double>(S.getTranspose());
    // If the assignment had not kept the transposed flag, the test would pass without exercising
    // the view.
    ASSERT_TRUE(A.transposed);
    const double rhs[] = {3.0, -3.0};
    Vector<double> b(2, rhs);
    EXPECT_EQ(QoQuadraticProgram::RemoveEqualities(A, b, 1e-9, 0.0), 1);
    ASSERT_EQ(A.getRows(), 1);
    EXPECT_EQ(A(0, 0), 1.0);
    EXPECT_EQ(A(0, 1), 2.0);
    EXPECT_EQ(b[0], 3.0);
}
