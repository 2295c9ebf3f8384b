// qomath qp on problems without a solution and within limits: infeasible
// and unbounded problems exit 1 with their status and, with --json --full,
// the certificate; the iteration and time limits end the run with their
// status; a limit beyond the infinity value on its required side is bad
// input; bounds reach the solver as bounds (so +-1e20 means "none").
#include "json_value.h"
#include "tool_runner.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace cli_test;

TEST(QpOutcomes, InfeasibleAndUnboundedExitOneWithTheirCertificate)
{
    const std::string dir = makeTempDir();
    // x >= 2 and x <= 1
    writeFile(dir + "/inf.qps", "NAME INF\nROWS\n N obj\n G lo\n L hi\nCOLUMNS\n x obj 1 lo 1\n x hi 1\n"
                                "RHS\n rhs lo 2 hi 1\nENDATA\n");
    // the presolve sees it at once and names the row; the certificate comes
    // from the interior-point run without presolve
    ToolRun r = runTool({"qp", dir + "/inf.qps", "--json"});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    Json j = parseJson(r.out);
    EXPECT_EQ(j["solver_status"].text, "primal_infeasible");
    EXPECT_EQ(j["iterations"].number, 0.0) << "found by the presolve, without iterations";
    EXPECT_EQ(j["presolve"]["outcome"].text, "infeasible");
    EXPECT_TRUE(j["presolve"]["row"].text == "lo" || j["presolve"]["row"].text == "hi")
        << "the finding names one of the two rows: " << r.out;
    EXPECT_NE(j["presolve"]["finding"].text.find("singleton row"), std::string::npos) << r.out;
    r = runTool({"qp", dir + "/inf.qps", "--json", "--full", "--no-presolve"});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    j = parseJson(r.out);
    EXPECT_EQ(j["solver_status"].text, "primal_infeasible");
    EXPECT_LE(j["iterations"].number, 50.0);
    ASSERT_EQ(j["certificate_rows"].items.size(), 2u);
    // y_lo < 0 on the lower side, y_hi > 0 on the upper: y_lo + y_hi ~ 0 and 2 y_lo + y_hi < 0
    const double ylo = j["certificate_rows"].items[0].number, yhi = j["certificate_rows"].items[1].number;
    EXPECT_LT(ylo, 0.0);
    EXPECT_GT(yhi, 0.0);
    EXPECT_LT(std::fabs(ylo + yhi + j["certificate_bounds"].items[0].number), 1e-6);
    EXPECT_LT(2 * ylo + yhi, 0.0);

    // min -x - y with x + y >= 1, x, y >= 0
    writeFile(dir + "/unb.qps", "NAME UNB\nROWS\n N obj\n G lo\nCOLUMNS\n x obj -1 lo 1\n y obj -1 lo 1\n"
                                "RHS\n rhs lo 1\nENDATA\n");
    r = runTool({"qp", dir + "/unb.qps", "--json", "--full"});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    j = parseJson(r.out);
    EXPECT_EQ(j["solver_status"].text, "dual_infeasible");
    ASSERT_EQ(j["certificate_direction"].items.size(), 2u);
    EXPECT_GT(j["certificate_direction"].items[0].number + j["certificate_direction"].items[1].number, 0.0)
        << "the direction decreases -x - y";
    EXPECT_GE(j["certificate_direction"].items[0].number, 0.0);
    EXPECT_GE(j["certificate_direction"].items[1].number, 0.0);
}

TEST(QpOutcomes, IterationAndTimeLimitsEndTheRun)
{
    ToolRun r = runTool({"qp", example("mpc_qp.qps"), "--json", "--max-iterations", "3"});
    EXPECT_EQ(r.status, 1) << r.err;
    Json j = parseJson(r.out);
    EXPECT_EQ(j["solver_status"].text, "iteration_limit");
    EXPECT_EQ(j["iterations"].number, 3.0);
    r = runTool({"qp", example("mpc_qp.qps"), "--json", "--time-limit", "0"});
    EXPECT_EQ(r.status, 1) << r.err;
    j = parseJson(r.out);
    EXPECT_EQ(j["solver_status"].text, "time_limit");
    EXPECT_EQ(j["iterations"].number, 0.0);
    r = runTool({"qp", example("mpc_qp.qps"), "--json", "--time-limit", "60"});
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST(QpOutcomes, LimitsAtInfinity)
{
    const std::string dir = makeTempDir();
    // min (x - 3)^2 with the bounds -1e20 <= x <= 1e20: no limit at all
    writeFile(dir + "/open.qps", "NAME OPEN\nROWS\n N obj\nCOLUMNS\n x obj -6\nRHS\n rhs obj -9\n"
                                 "BOUNDS\n LO bnd x -1e20\n UP bnd x 1e20\nQUADOBJ\n x x 2\nENDATA\n");
    ToolRun r = runTool({"qp", dir + "/open.qps", "--json", "--full"});
    EXPECT_EQ(r.status, 0) << r.err;
    Json j = parseJson(r.out);
    EXPECT_NEAR(j["x"].items[0].number, 3.0, 1e-7);
    // x + y = 1e21: an equality beyond the infinity value is bad input
    writeFile(dir + "/big.qps", "NAME BIG\nROWS\n N obj\n E e1\nCOLUMNS\n x obj 1 e1 1\n y e1 1\n"
                                "RHS\n rhs e1 1e21\nENDATA\n");
    r = runTool({"qp", dir + "/big.qps"});
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_NE(r.err.find("equality beyond the infinity value"), std::string::npos) << r.err;
}
