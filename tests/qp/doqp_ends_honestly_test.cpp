// doqp on problems without a solution: an unbounded problem, an infeasible
// one and a non-convex objective each end quickly with status 2 and their
// own message, never with a usable status.
#include <gtest/gtest.h>

#include <string>

#include "qp/QoQuadraticProgram.h"
#include "qp_problems.h"

using namespace QoMathLA;

namespace {

struct Ending {
    int status = 0;
    int iterations = 0;
    std::string log;
};

Ending run(const DenseQp& p)
{
    SparseQp s(p);
    Vector<double> x, lambda;
    Ending e;
    const int printLevel = 1;
    testing::internal::CaptureStdout();
    QoQuadraticProgram::doqp(s.Q, s.c, s.C, s.d, x, lambda, p.meq, printLevel, e.iterations, e.status);
    e.log = testing::internal::GetCapturedStdout();
    return e;
}

} // namespace

TEST(DoqpEndsHonestly, ProblemsWithoutASolutionEndWithStatusTwoAndTheirMessage)
{
    struct Case {
        const char* what;
        DenseQp p;
        const char* message;
    };
    std::vector<Case> cases;
    {  // min -x, x >= 0
        DenseQp p(1, 1, 0);
        p.c[0] = -1;
        p.a(0, 0) = -1;
        cases.push_back({"min -x, x >= 0", p, "Problem appears unbounded"});
    }
    {  // min -x1 - x2 + (x1 - x2)^2 / 2, x1 - x2 <= 1, x >= 0: unbounded along (1, 1)
        DenseQp p(2, 3, 0);
        p.q(0, 0) = p.q(1, 1) = 1;
        p.q(0, 1) = p.q(1, 0) = -1;
        p.c[0] = p.c[1] = -1;
        p.a(0, 0) = 1; p.a(0, 1) = -1; p.d[0] = 1;
        p.a(1, 0) = -1;
        p.a(2, 1) = -1;
        cases.push_back({"unbounded along a null direction of Q", p, "Problem appears unbounded"});
    }
    {  // x <= -1 and x >= 1
        DenseQp p(1, 2, 0);
        p.q(0, 0) = 1;
        p.a(0, 0) = 1; p.d[0] = -1;
        p.a(1, 0) = -1; p.d[1] = -1;
        cases.push_back({"x <= -1, x >= 1", p, "Problem is infeasible"});
    }
    {  // x1 + x2 = 3 with 0 <= x <= 1
        DenseQp p(2, 5, 1);
        p.q(0, 0) = p.q(1, 1) = 1;
        p.a(0, 0) = p.a(0, 1) = 1; p.d[0] = 3;
        p.a(1, 0) = 1; p.d[1] = 1;
        p.a(2, 1) = 1; p.d[2] = 1;
        p.a(3, 0) = -1;
        p.a(4, 1) = -1;
        cases.push_back({"equality out of the box", p, "Problem is infeasible"});
    }
    {  // min -x^2 on -1 <= x <= 2 (a stationary point at 0 is no minimum)
        DenseQp p(1, 2, 0);
        p.q(0, 0) = -2;
        p.a(0, 0) = 1; p.d[0] = 2;
        p.a(1, 0) = -1; p.d[1] = 1;
        cases.push_back({"min -x^2", p, "Problem is not convex"});
    }
    {  // maximise x1^2 + x2^2 - x1 x2 written as a minimum of its negative
        DenseQp p(2, 2, 0);
        p.q(0, 0) = p.q(1, 1) = -2;
        p.q(0, 1) = p.q(1, 0) = 1;
        p.a(0, 0) = 1; p.d[0] = 1;
        p.a(1, 1) = 1; p.d[1] = 1;
        cases.push_back({"a maximised convex objective", p, "Problem is not convex"});
    }
    {  // indefinite with a zero diagonal: x1 x2
        DenseQp p(2, 2, 0);
        p.q(0, 1) = p.q(1, 0) = 1;
        p.a(0, 0) = 1; p.d[0] = 1;
        p.a(1, 1) = 1; p.d[1] = 1;
        cases.push_back({"x1 x2", p, "Problem is not convex"});
    }
    for (const Case& c : cases) {
        const Ending e = run(c.p);
        EXPECT_EQ(e.status, 2) << c.what << ": expected status 2";
        EXPECT_LE(e.iterations, 50) << c.what << ": detected within 50 iterations";
        EXPECT_NE(e.log.find(c.message), std::string::npos) << c.what << ": expected the message '"
                                                           << c.message << "' in\n" << e.log;
        EXPECT_EQ(e.log.find("All required tolerances achieved."), std::string::npos) << c.what;
    }
}

TEST(DoqpEndsHonestly, SemidefiniteObjectivesAreStillSolved)
{
    // (x1 - x2)^2 / 2 - x1 on x1 <= 1, x2 >= 0.5: Q singular but semidefinite
    DenseQp p(2, 2, 0);
    p.q(0, 0) = p.q(1, 1) = 1;
    p.q(0, 1) = p.q(1, 0) = -1;
    p.c[0] = -1;
    p.a(0, 0) = 1; p.d[0] = 1;
    p.a(1, 1) = -1; p.d[1] = -0.5;
    const Ending e = run(p);
    EXPECT_LT(e.status, 1) << "a convex problem with a singular Q is solved:\n" << e.log;
}
