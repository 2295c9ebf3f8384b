// Residuals of an iterate and the Newton system built from them.
#include <gtest/gtest.h>

#include <cmath>

#include "qp/interior_point.h"
#include "qp_problems.h"

using namespace QoMathLA;
using namespace QoMathLA::qp;

namespace {

// n 2, m 3, meq 1: Q = [[2, 1], [1, 3]], c = (1, -1),
// C = [[1, 1], [1, 0], [0, -2]], d = (1, 0.5, 4).
DenseQp sample()
{
    // The constructor fills Q and C with zeros, so the entries not set here, C(1, 1) and C(2, 0),
    // stay zero and sparseOf leaves them out.
    DenseQp p(2, 3, 1);
    p.q(0, 0) = 2; p.q(0, 1) = 1; p.q(1, 0) = 1; p.q(1, 1) = 3;
    p.c = {1, -1};
    p.a(0, 0) = 1; p.a(0, 1) = 1;
    p.a(1, 0) = 1;
    p.a(2, 1) = -2;
    p.d = {1, 0.5, 4};
    return p;
}

QpIterate sampleIterate()
{
    // Only the two inequality rows have a slack, while lam has one entry per row with the equality
    // first. Slack t[i] therefore pairs with lam[1 + i].
    QpIterate x(2, 3, 1);
    x.w[0] = 1.0; x.w[1] = 2.0;
    x.t[0] = 0.25; x.t[1] = 3.0;
    x.lam[0] = -1.0; x.lam[1] = 2.0; x.lam[2] = 0.5;
    return x;
}

} // namespace

TEST(ComputeResiduals, HandCheckedIterate)
{
    const DenseQp p = sample();
    SparseQp s(p);
    const QpIterate x = sampleIterate();
    QpResiduals res(2, 3, 1);
    double pinf, mu, dinf, P, D;
    // The data are small binary fractions, so the sums and products are exact and the checks below
    // can use EXPECT_EQ.
    computeResiduals(s.Q, s.c, s.C, s.C.transpose(), s.d, x, res, 1, pinf, mu, dinf, P, D);
    // Qw = (4, 7), C'lam = (-1 + 2, -1 - 1) = (1, -2), dual = -(Qw + C'lam + c) = (-6, -4)
    EXPECT_EQ(res.dual[0], -6.0);
    EXPECT_EQ(res.dual[1], -4.0);
    // Cw = (3, 1, -4): equality 3 - 1 = 2; inequalities 1 + 0.25 - 0.5, -4 + 3 - 4
    EXPECT_EQ(res.primal[0], 2.0);
    EXPECT_EQ(res.primal[1], 0.75);
    EXPECT_EQ(res.primal[2], -5.0);
    // Each entry is -t * lam of one inequality row: -(0.25 * 2) = -0.5 and -(3 * 0.5) = -1.5. mu
    // is the mean of the products, (0.5 + 1.5) / 2 = 1.
    EXPECT_EQ(res.complementarity[0], -0.5);
    EXPECT_EQ(res.complementarity[1], -1.5);
    EXPECT_EQ(mu, 1.0);
    // pinf: equality |2| / 1, violated inequality (1 - 0.5) / 1; the slacks do not enter
    EXPECT_EQ(pinf, 2.0);
    // dinf: max(6 / 1, 4 / 1)
    EXPECT_EQ(dinf, 6.0);
    // w'Qw = 4 + 14 = 18; P = c'w + 9 = -1 + 9; D = -9 - d'lam = -9 - (-1 + 1 + 2)
    EXPECT_EQ(P, 8.0);
    EXPECT_EQ(D, -11.0);
}

TEST(ComputeResiduals, RelativeNormsAndInequalityRowsWithinTheirBounds)
{
    const double a[] = {4.0, -6.0, 0.5};
    const double b[] = {2.0, -0.5, 0.0};
    // Each entry is divided by max(1, |b|): 4 / 2 = 2, 6 / 1 = 6 and 0.5 / 1 = 0.5. Without the
    // floor of 1 the second would be 6 / 0.5 = 12 and the third a division by zero.
    EXPECT_EQ(relativeInfinityNorm(Vector<double>(3, a), Vector<double>(3, b)), 6.0);
    EXPECT_EQ(relativeInfinityNorm(Vector<double>(), Vector<double>(3, b)), 0.0);

    DenseQp p = sample();
    p.d = {3.0, 10.0, 40.0};  // w feasible: no row contributes
    SparseQp s(p);
    QpResiduals res(2, 3, 1);
    double pinf, mu, dinf, P, D;
    computeResiduals(s.Q, s.c, s.C, s.C.transpose(), s.d, sampleIterate(), res, 1, pinf, mu, dinf, P, D);
    EXPECT_EQ(pinf, 0.0);
    p.d = {-10.0, -3.0, 40.0};  // equality off by 13, inequality violated by 4, both over |d|
    SparseQp s2(p);
    computeResiduals(s2.Q, s2.c, s2.C, s2.C.transpose(), s2.d, sampleIterate(), res, 1, pinf, mu, dinf, P, D);
    // The equality gives 1.3 and the inequality 1.333..., so the inequality decides. These
    // quotients are rounded, hence the comparison to a few units in the last place.
    EXPECT_DOUBLE_EQ(pinf, std::max(13.0 / 10.0, 4.0 / 3.0));
}

TEST(NewtonSystem, BlockStructureWithStoredInequalityDiagonal)
{
    const DenseQp p = sample();
    SparseQp s(p);
    const SparseMatrix<double> K = buildNewtonMatrix(s.Q, s.C, s.C.transpose(), 1);
    ASSERT_EQ(K.rows, 5);
    ASSERT_EQ(K.cols, 5);
    // Q (4) + C' (4) + -C (4) + two diagonal entries; none on the equality row
    EXPECT_EQ(K.nonzeros, 14);
    Matrix<double> dense(K);
    // Rows 0 and 1 are [Q C'], rows 2 to 4 are [-C D]. D holds 1 on the inequality rows as built;
    // updateBottomRightDiagonal later puts t / lam there.
    const double expected[5][5] = {
        {2, 1, 1, 1, 0},
        {1, 3, 1, 0, -2},
        {-1, -1, 0, 0, 0},
        {-1, 0, 0, 1, 0},
        {0, 2, 0, 0, 1},
    };
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) EXPECT_EQ(dense(i, j), expected[i][j]) << i << "," << j;
    // A stored zero would look the same in the dense comparison above, so only the entry count
    // tells the two apart.
    EXPECT_EQ(K.getNonzeros(2), 2) << "the equality row stores no diagonal entry";
}

TEST(NewtonSystem, SolutionSatisfiesTheLinearisedConditions)
{
    const DenseQp p = sample();
    SparseQp s(p);
    const QpIterate x = sampleIterate();
    QpResiduals res(2, 3, 1);
    double pinf, mu, dinf, P, D;
    computeResiduals(s.Q, s.c, s.C, s.C.transpose(), s.d, x, res, 1, pinf, mu, dinf, P, D);
    SparseMatrix<double> K = buildNewtonMatrix(s.Q, s.C, s.C.transpose(), 1);
    Vector<double> g(2);
    // Solving lam dt + t dlam = complementarity for dt and putting it into C dw + dt = -primal
    // leaves t / lam as the factor of dlam. Here that is 0.25 / 2 = 0.125 and 3 / 0.5 = 6; lam
    // must not be zero.
    g[0] = x.t[0] / x.lam[1];
    g[1] = x.t[1] / x.lam[2];
    K.updateBottomRightDiagonal(g);
    Vector<double> rhs(5);
    assembleRightHandSide(res, x, 1, rhs);
    // solve densely
    Matrix<double> A(K);
    std::vector<double> M(25), r(5);
    for (int i = 0; i < 5; ++i) {
        r[i] = rhs[i];
        for (int j = 0; j < 5; ++j) M[i * 5 + j] = A(i, j);
    }
    // The equality row starts with a zero on the diagonal, so the elimination has to be able to
    // exchange rows.
    for (int k = 0; k < 5; ++k) {  // Gaussian elimination with partial pivoting
        int piv = k;
        for (int i = k + 1; i < 5; ++i)
            if (std::fabs(M[i * 5 + k]) > std::fabs(M[piv * 5 + k])) piv = i;
        for (int j = 0; j < 5; ++j) std::swap(M[k * 5 + j], M[piv * 5 + j]);
        std::swap(r[k], r[piv]);
        for (int i = k + 1; i < 5; ++i) {
            const double f = M[i * 5 + k] / M[k * 5 + k];
            for (int j = k; j < 5; ++j) M[i * 5 + j] -= f * M[k * 5 + j];
            r[i] -= f * r[k];
        }
    }
    Vector<double> sol(5);
    for (int i = 4; i >= 0; --i) {
        double v = r[i];
        for (int j = i + 1; j < 5; ++j) v -= M[i * 5 + j] * sol[j];
        sol[i] = v / M[i * 5 + i];
    }
    QpIterate dir(2, 3, 1);
    EXPECT_EQ(largestMagnitude(sol), std::max({std::fabs(sol[0]), std::fabs(sol[1]), std::fabs(sol[2]),
                                               std::fabs(sol[3]), std::fabs(sol[4])}));
    // sol holds dw and dlam only. The slack step was eliminated, so it is recovered here with the
    // help of res and x.
    extractDirection(sol, res, x, 1, dir);
    // Q dw + C' dlam = dual; C_eq dw = -primal_eq; C_ineq dw + dt = -primal_ineq;
    // lam_ineq o dt + t o dlam_ineq = complementarity
    const double tol = 1e-14 * 10.0;
    for (int j = 0; j < 2; ++j) {
        double v = 0.0;
        for (int l = 0; l < 2; ++l) v += p.Q[j * 2 + l] * dir.w[l];
        for (int i = 0; i < 3; ++i) v += p.C[i * 2 + j] * dir.lam[i];
        EXPECT_NEAR(v, res.dual[j], tol) << "dual row " << j;
    }
    for (int i = 0; i < 3; ++i) {
        double v = p.C[i * 2] * dir.w[0] + p.C[i * 2 + 1] * dir.w[1];
        // Only inequality rows have a slack step, and with one equality row, row i uses dt[i - 1].
        if (i >= 1) v += dir.t[i - 1];
        EXPECT_NEAR(v, -res.primal[i], tol) << "primal row " << i;
    }
    for (int i = 0; i < 2; ++i)
        EXPECT_NEAR(x.lam[1 + i] * dir.t[i] + x.t[i] * dir.lam[1 + i], res.complementarity[i], tol);

    const double nanv = std::nan("");
    const double withNaN[] = {nanv, -3.0, nanv};
    EXPECT_EQ(largestMagnitude(Vector<double>(3, withNaN)), 3.0);
    const double allNaN[] = {nanv, nanv};
    // NaN entries are passed over, so a result of 0 does not mean that the entries were finite.
    EXPECT_EQ(largestMagnitude(Vector<double>(2, allNaN)), 0.0);
}
