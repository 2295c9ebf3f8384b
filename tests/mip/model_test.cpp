// The integer program as a value: deep copies in and out.
#include "mip_test_support.h"

using namespace mipt;

namespace {

// Builds a program from a block of a larger matrix, then changes the sources to show that the
// program holds its own values.
TEST(IntegerProgramModel, ConstructorTakesCompactCopiesOfViews)
{
    Matrix<double> big(5, 5);
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 5; ++i) big(i, j) = 10.0 * i + j;
    // The ranges include both ends, giving a 3 x 3 block. Entries of big spell out row and column,
    // so Q(0, 0) is big(1, 2) = 12 and Q(2, 2) is big(3, 4) = 34.
    Matrix<double> Q = big(QoMathLA::Range(1, 3), QoMathLA::Range(2, 4));
    Vector<double> c = vec({1, 2, 3}), ub = vec({4, 4, 4}), lb = vec({0, 0, 0});
    Vector<double> b = vec({7});
    Matrix<double> A = mat(1, 3, {1, 1, 1});
    Vector<int> k = kinds({1, 0, 2});
    IntegerProgram p(Q, c, ub, lb, A, b, k);

    EXPECT_EQ(p.m_Q.rows, 3) << "compact: the leading dimension is the row count";
    EXPECT_EQ(p.m_Q.getColumns(), 3);
    EXPECT_EQ(p.m_Q(0, 0), 12.0);
    EXPECT_EQ(p.m_Q(2, 2), 34.0);
    big(1, 2) = -1.0;
    c[0] = -1.0;
    k[0] = 0;
    EXPECT_EQ(p.m_Q(0, 0), 12.0) << "the caller's matrix is not shared";
    EXPECT_EQ(p.m_c[0], 1.0);
    EXPECT_EQ(p.m_int[0], 1);
}

TEST(IntegerProgramModel, CopiesAreDeepAndCompact)
{
    IntegerProgram p = program(mat(2, 2, {2, 0, 0, 2}), vec({-1, -1}), vec({3, 3}), vec({0, 0}),
                               mat(1, 2, {1, 1}), vec({4}), kinds({1, 0}));
    IntegerProgram copy(p), assigned;
    assigned = p;
    for (IntegerProgram* q : {&copy, &assigned}) {
        EXPECT_TRUE(sameProgram(*q, p));
        // Equal values would also be seen if storage were shared, so the data pointers are
        // compared too.
        EXPECT_NE(q->m_Q.storage.data, p.m_Q.storage.data);
        EXPECT_NE(q->m_int.storage.data, p.m_int.storage.data);
        EXPECT_EQ(q->m_c.stride, 1);
        EXPECT_EQ(q->m_c.typeCode, p.m_c.typeCode);
    }
    copy.m_c[0] = 5.0;
    assigned.m_A(0, 0) = 5.0;
    EXPECT_EQ(p.m_c[0], -1.0);
    EXPECT_EQ(p.m_A(0, 0), 1.0);
    // The 5.0 written above differs from p's 1.0, so the check tells kept values from ones lost or
    // copied afresh.
    assigned = assigned;
    EXPECT_EQ(assigned.m_A(0, 0), 5.0) << "self-assignment keeps the values";
}

} // namespace
