// Branch and bound against enumeration: on small random convex MIQPs the
// search must reach the optimum found by solving the continuous QP of
// every integer assignment.
#include <random>

#include "containers/SparseMatrix.h"
#include "mip_test_support.h"
#include "qp/QoQuadraticProgram.h"

using namespace mipt;
using QoMathLA::SparseMatrix;

namespace {

// Q = M'M + 0.1 I; integer ranges of two or three values (two
// beyond four integer variables, to keep the enumeration short);
// continuous variables in [-2, 2]; rows A x <= b that a random integer
// point satisfies with some slack, so the problem is feasible.
IntegerProgram randomProblem(int nInt, int nCont, int m, std::mt19937& rng)
{
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const int n = nInt + nCont;
    Matrix<double> M(n, n), Q(n, n), A(m, n);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) M(i, j) = u(rng);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            double s = i == j ? 0.1 : 0.0;
            for (int k = 0; k < n; ++k) s += M(k, i) * M(k, j);
            Q(i, j) = s;
        }
    Vector<double> c(n), ub(n), lb(n), x0(n), b(m);
    Vector<int> kind(n);
    for (int i = 0; i < n; ++i) {
        kind[i] = i < nInt ? 1 : 0;
        if (i < nInt) {
            lb[i] = u(rng) < 0.0 ? -1.0 : 0.0;
            ub[i] = lb[i] + (nInt <= 4 && u(rng) < 0.0 ? 2.0 : 1.0);
            x0[i] = lb[i] + std::floor((ub[i] - lb[i] + 1.0) * 0.5 * (u(rng) + 1.0) * 0.999);
        } else {
            lb[i] = -2.0;
            ub[i] = 2.0;
            x0[i] = u(rng);
        }
    }
    // The free minimiser lies inside the box, so the relaxations are
    // fractional: c = -Q x* for a random x* of the box.
    Vector<double> xs(n);
    for (int j = 0; j < n; ++j) xs[j] = 0.5 * (lb[j] + ub[j]) + 0.5 * (ub[j] - lb[j]) * u(rng);
    for (int i = 0; i < n; ++i) {
        double s = 0.0;
        for (int j = 0; j < n; ++j) s += Q(i, j) * xs[j];
        c[i] = -s;
    }
    for (int r = 0; r < m; ++r) {
        double s = 0.0;
        for (int j = 0; j < n; ++j) {
            A(r, j) = u(rng);
            s += A(r, j) * x0[j];
        }
        b[r] = s + 0.2 + 0.5 * (u(rng) + 1.0);
    }
    return IntegerProgram(Q, c, ub, lb, A, b, kind);
}

// False when some row cannot hold with the integer variables at `value`,
// whatever the continuous ones do (saves the QP solver a hopeless run).
bool mayBeFeasible(const IntegerProgram& p, int nInt, const Vector<double>& value)
{
    const int n = p.m_c.getSize();
    for (int r = 0; r < p.m_A.getRows(); ++r) {
        double least = 0.0;
        for (int j = 0; j < n; ++j) {
            const double a = p.m_A(r, j);
            least += j < nInt ? a * value[j] : std::fmin(a * p.m_xlb[j], a * p.m_xub[j]);
        }
        if (least > p.m_b[r] + 1e-9) return false;
    }
    return true;
}

// The least objective over all integer assignments, each solved as a
// continuous QP with the integer variables fixed; 1e20 when none is
// feasible.
double enumerate(IntegerProgram& p, int nInt)
{
    const int n = p.m_c.getSize(), m = p.m_A.getRows();
    Matrix<double> identity;
    identity.setIdentity(n);
    const Matrix<double> C = p.m_A.appendToBottom(identity).appendToBottom(-identity);
    SparseMatrix<double> Qs(p.m_Q), Cs(C);
    Vector<double> d(m + 2 * n), x, lambda;
    for (int r = 0; r < m; ++r) d[r] = p.m_b[r];
    for (int i = nInt; i < n; ++i) {
        d[m + i] = p.m_xub[i];
        d[m + n + i] = -p.m_xlb[i];
    }
    Vector<double> value(nInt);
    for (int i = 0; i < nInt; ++i) value[i] = p.m_xlb[i];
    double best = 1e20;
    for (;;) {
        for (int i = 0; i < nInt; ++i) {
            d[m + i] = value[i];
            d[m + n + i] = -value[i];
        }
        if (mayBeFeasible(p, nInt, value)) {
            int iterations = 0, status = 0;
            const int meq = 0, print = 0;
            QoQuadraticProgram::doqp(Qs, p.m_c, Cs, d, x, lambda, meq, print, iterations, status);
            if (status < 1) best = std::fmin(best, objective(p, x));
        }
        int i = 0;
        while (i < nInt && value[i] == p.m_xub[i]) value[i] = p.m_xlb[i], ++i;
        if (i == nInt) break;
        value[i] += 1.0;
    }
    return best;
}

class BranchAndBoundCrossCheck : public ScratchDirTest {};

TEST_F(BranchAndBoundCrossCheck, SameOptimumAsEnumeration)
{
    std::mt19937 rng(2027);
    struct Shape { int nInt, nCont, m; };  // two problems of each
    const Shape shapes[] = {{2, 0, 1}, {2, 1, 2}, {3, 0, 2}, {3, 2, 3}, {4, 1, 2},
                            {5, 0, 3}, {5, 2, 1}, {6, 1, 3}};
    for (const Shape& s : shapes) {
        for (int trial = 0; trial < 2; ++trial) {
            SCOPED_TRACE("integers " + std::to_string(s.nInt) + ", continuous " +
                         std::to_string(s.nCont) + ", rows " + std::to_string(s.m) +
                         ", trial " + std::to_string(trial));
            IntegerProgram p = randomProblem(s.nInt, s.nCont, s.m, rng);
            const double expected = enumerate(p, s.nInt);
            ASSERT_LT(expected, 1e20) << "the generator makes feasible problems";
            int nodes = 0;
            const VectorSoft<double> x = p.solve(nodes);
            ASSERT_EQ(x.getSize(), s.nInt + s.nCont);
            ASSERT_LT(x[0], 1e20) << "an incumbent was found";
            for (int i = 0; i < s.nInt; ++i)
                EXPECT_EQ(x[i], std::floor(x[i])) << "integer variable " << i << " is " << x[i];
            for (int r = 0; r < s.m; ++r) {
                double ax = 0.0;
                for (int j = 0; j < x.getSize(); ++j) ax += p.m_A(r, j) * x[j];
                EXPECT_LE(ax, p.m_b[r] + 1e-7) << "row " << r;
            }
            const double got = objective(p, x);
            EXPECT_NEAR(got, expected, 1e-6 * std::fmax(1.0, std::fabs(expected)))
                << "after " << nodes << " nodes";
        }
    }
}

} // namespace
