// doqp and RemoveEqualities given bad input. Non-finite or extreme numbers
// anywhere in Q, c, C or d (bounds are rows of C) end in a status, never a
// throw, and never in a status that claims a usable answer; structural faults end in the documented throw. The caller's data
// is never changed.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "input_snapshot.h"
#include "qp/qp_problems.h"
#include "qp/qp_test_support.h"

using namespace QoMathLA;
using hardening::kInf;
using hardening::kNaN;
using hardening::outcome;
using hardening::snapshot;

namespace {

// min 1/2 |x|^2 - (1, 2, 3)'x  with  x1 + x2 + x3 = 1  and  -1 <= x_i <= 1.
DenseQp boxProblem()
{
    DenseQp p(3, 7, 1);
    for (int i = 0; i < 3; ++i) {
        p.q(i, i) = 1.0;
        p.c[i] = -(i + 1.0);
        p.a(0, i) = 1.0;
        p.a(1 + 2 * i, i) = 1.0;
        p.a(2 + 2 * i, i) = -1.0;
        p.d[1 + 2 * i] = p.d[2 + 2 * i] = 1.0;
    }
    p.d[0] = 1.0;
    return p;
}

struct QpRun {
    std::string thrown;
    int status = -7, iterations = -7;
    bool inputsKept = false, finiteAnswer = false, sized = false;
};

QpRun runDoqp(const DenseQp& p)
{
    SparseQp s(p);
    const auto q0 = snapshot(s.Q), c0 = snapshot(s.c), a0 = snapshot(s.C), d0 = snapshot(s.d);
    Vector<double> x, lambda;
    QpRun r;
    const int meq = p.meq, printLevel = 0;
    r.thrown = outcome(
        [&] { QoQuadraticProgram::doqp(s.Q, s.c, s.C, s.d, x, lambda, meq, printLevel, r.iterations, r.status); });
    r.inputsKept = snapshot(s.Q) == q0 && snapshot(s.c) == c0 && snapshot(s.C) == a0 && snapshot(s.d) == d0;
    r.sized = x.getSize() == p.n && lambda.getSize() == p.m;
    r.finiteAnswer = r.sized;
    for (int i = 0; i < x.getSize(); ++i) r.finiteAnswer = r.finiteAnswer && std::isfinite(x[i]);
    return r;
}

enum Where { QDiagonal, QOffDiagonal, Linear, Equality, Bound, EqualityRhs, BoundRhs };

void plant(DenseQp& p, Where where, double value)
{
    switch (where) {
    case QDiagonal: p.q(1, 1) = value; break;
    case QOffDiagonal: p.q(0, 2) = p.q(2, 0) = value; break;
    case Linear: p.c[1] = value; break;
    case Equality: p.a(0, 2) = value; break;
    case Bound: p.a(3, 1) = value; break;
    case EqualityRhs: p.d[0] = value; break;
    case BoundRhs: p.d[4] = value; break;
    }
}

class QpBadInput : public InTempDir {};

TEST_F(QpBadInput, NonFiniteDataEndsInAFailureStatus)
{
    const Where places[] = {QDiagonal, QOffDiagonal, Linear, Equality, Bound, EqualityRhs, BoundRhs};
    const char* names[] = {"Q diagonal", "Q off-diagonal", "c", "equality row", "bound row",
                           "equality rhs", "bound rhs"};
    for (int w = 0; w < 7; ++w)
        for (double bad : {kNaN, kInf, -kInf}) {
            // An infinite upper bound on x2 only drops that bound: the answer stays usable.
            if (places[w] == BoundRhs && bad == kInf) continue;
            DenseQp p = boxProblem();
            plant(p, places[w], bad);
            const QpRun r = runDoqp(p);
            const std::string what = std::string(names[w]) + " = " + std::to_string(bad);
            EXPECT_EQ(r.thrown, "ok") << what;
            EXPECT_TRUE(r.inputsKept) << what;
            EXPECT_TRUE(r.sized) << what;
            // An unbounded side (x2 >= inf) may also run to the iteration limit.
            EXPECT_TRUE(r.status == 2 || r.status == 1) << what << ": status " << r.status;
            EXPECT_GE(r.iterations, 0) << what;
        }
}

TEST_F(QpBadInput, AbsentBoundsAndHugeNumbersStayUsable)
{
    struct Case {
        const char* what;
        Where where;
        double value;
    };
    // The bound rhs of row 4 is -x2 <= 1: +inf removes it; the others are
    // data of an awkward scale. Any status may come back (an infinite slack
    // keeps the run from converging), but a usable one has a finite answer.
    const Case cases[] = {
        {"upper bound +inf", BoundRhs, kInf},
        {"upper bound 1e300", BoundRhs, 1e300},
        {"tiny curvature", QDiagonal, 1e-300},
        {"large linear term", Linear, 1e12},
    };
    for (const Case& c : cases) {
        DenseQp p = boxProblem();
        plant(p, c.where, c.value);
        const QpRun r = runDoqp(p);
        EXPECT_EQ(r.thrown, "ok") << c.what;
        EXPECT_TRUE(r.inputsKept) << c.what;
        EXPECT_TRUE(r.status >= -1 && r.status <= 2) << c.what << " status " << r.status;
        if (r.status <= 0) {
            EXPECT_TRUE(r.finiteAnswer) << c.what;
        }
    }
}

TEST_F(QpBadInput, StructuralFaultsThrowTheDocumentedValue)
{
    struct Case {
        const char* what;
        int qRows, qCols, cRows, cCols, meq;
        const char* expected;
    };
    const Case cases[] = {
        {"no inequality row", 2, 2, 2, 2, 2, "int -1"},
        {"negative equality count", 2, 2, 2, 2, -3, "int -1"},
        {"Q not square (rows)", 3, 2, 2, 2, 0, "xmsg 5 SparseMatrix appendToRight"},
        {"Q not square (columns)", 2, 3, 2, 2, 0, "xmsg 5 SparseMatrix appendToBottom"},
        {"empty Q", 0, 0, 2, 2, 0, "xmsg 5 SparseMatrix appendToRight"},
        {"no constraints", 2, 2, 0, 2, 0, "int -1"},
        {"nothing at all", 0, 0, 0, 0, 0, "int -1"},
    };
    for (const Case& c : cases) {
        std::vector<double> q(c.qRows * c.qCols, 0.0), a(c.cRows * c.cCols, 1.0);
        for (int i = 0; i < std::min(c.qRows, c.qCols); ++i) q[i * c.qCols + i] = 1.0;
        SparseMatrix<double> Q = sparseOf(q, c.qRows, c.qCols), C = sparseOf(a, c.cRows, c.cCols);
        Vector<double> cv = vectorOf(std::vector<double>(c.cCols, 1.0));
        Vector<double> dv = vectorOf(std::vector<double>(c.cRows, 1.0));
        const auto q0 = snapshot(Q), a0 = snapshot(C);
        Vector<double> x, lambda;
        int iterations = 5, status = 5;
        const int printLevel = 0;
        EXPECT_EQ(outcome([&] {
                      QoQuadraticProgram::doqp(Q, cv, C, dv, x, lambda, c.meq, printLevel, iterations, status);
                  }),
                  c.expected)
            << c.what;
        EXPECT_TRUE(snapshot(Q) == q0 && snapshot(C) == a0) << c.what;
        EXPECT_EQ(iterations, 5) << c.what;
        EXPECT_EQ(x.getSize(), 0) << c.what;
    }
}

TEST(RemoveEqualitiesBadInput, ShortRhsThrowsAndNonFiniteRowsStayInequalities)
{
    Matrix<double> A(4, 2);
    A = 0.0;
    A(0, 0) = 1.0;
    A(1, 0) = -1.0;
    A(2, 1) = kNaN;
    A(3, 1) = kNaN;
    Vector<double> b = vectorOf({1.0, -1.0, 2.0, -2.0});

    Vector<double> shortB = vectorOf({1.0, -1.0, 2.0});
    Matrix<double> A2(A);
    const auto a0 = snapshot(A2), b0 = snapshot(shortB);
    EXPECT_EQ(outcome([&] { QoQuadraticProgram::RemoveEqualities(A2, shortB, 1e-9, 0.0); }),
              "xmsg 5 QoQuadraticProgram RemoveEqualities");
    EXPECT_TRUE(snapshot(A2) == a0 && snapshot(shortB) == b0);

    // NaN rows are never exact opposites; a NaN right-hand side never pairs.
    int pairs = -1;
    EXPECT_EQ(outcome([&] { pairs = QoQuadraticProgram::RemoveEqualities(A, b, 1e-9, 0.0); }), "ok");
    EXPECT_EQ(pairs, 1);
    EXPECT_EQ(A.getRows(), 3);
    Matrix<double> B(2, 1);
    B(0, 0) = 1.0;
    B(1, 0) = -1.0;
    Vector<double> nanB = vectorOf({kNaN, kNaN});
    EXPECT_EQ(QoQuadraticProgram::RemoveEqualities(B, nanB, 1e-9, 0.0), 0);

    Matrix<double> none;
    Vector<double> noB;
    EXPECT_EQ(outcome([&] { pairs = QoQuadraticProgram::RemoveEqualities(none, noB, 1e-9, 0.0); }), "ok");
    EXPECT_EQ(pairs, 0);
}

}  // namespace
