#include "json_value.h"
#include "tool_runner.h"
#include "xml_check.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <sstream>

using namespace cli_test;

namespace {

// The optimum documented in the example's comments.
double documentedObjective()
{
    std::istringstream in(readFile(example("mpc_qp.qps")));
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("* Optimal objective", 0) == 0) return std::stod(line.substr(19));
    return NAN;
}

std::vector<double> documentedInputs()
{
    std::istringstream in(readFile(example("mpc_qp.qps")));
    std::string line;
    std::vector<double> u;
    while (std::getline(in, line))
        if (line.rfind("* Optimal inputs:", 0) == 0) {
            std::istringstream values(line.substr(17));
            for (double v; values >> v;) u.push_back(v);
        }
    return u;
}

double valueOf(const Json& j, const std::string& column)
{
    const Json& names = j["columns"];
    for (size_t i = 0; i < names.items.size(); ++i)
        if (names.items[i].text == column) return j["x"].items[i].number;
    ADD_FAILURE() << "no column " << column;
    return NAN;
}

} // namespace

// The shipped MPC problem: JSON with the documented optimum and inputs,
// small residuals, multipliers per row.
TEST(Qp, MpcExampleAsJson)
{
    ToolRun r = runTool({"qp", example("mpc_qp.qps"), "--json", "--full"});
    ASSERT_EQ(r.status, 0) << r.err;
    Json j = parseJson(r.out);
    EXPECT_LE(j["status"].number, 0.0);
    EXPECT_TRUE(j["usable"].boolean);
    EXPECT_GT(j["iterations"].number, 0.0);
    const double optimum = documentedObjective();
    EXPECT_NEAR(j["objective"].number, optimum, 1e-8 * optimum);
    EXPECT_LT(j["primal_residual"].number, 1e-8);
    EXPECT_LT(j["dual_residual"].number, 1e-6);
    EXPECT_GE(j["seconds"].number, 0.0);
    ASSERT_EQ(j["x"].items.size(), 30u);
    ASSERT_EQ(j["lambda"].items.size(), 20u);
    const std::vector<double> u = documentedInputs();
    ASSERT_EQ(u.size(), 10u);
    for (size_t k = 0; k < u.size(); ++k) EXPECT_NEAR(valueOf(j, "U" + std::to_string(k)), u[k], 1e-5) << k;
}

// The text report: the solver's iteration log at print level 1 (none at 0),
// then the outcome; --solution writes x one per line, --svg the chart; the
// file can come from standard input.
TEST(Qp, TextReportSolutionAndChart)
{
    const std::string dir = makeTempDir();
    ToolRun r = runTool({"qp", "-", "--solution", dir + "/x.txt", "--svg", dir + "/run.svg"}, dir,
                        readFile(example("mpc_qp.qps")));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Iteration    Primary"), std::string::npos) << "the iteration log at print level 1";
    EXPECT_NE(r.out.find("Status               "), std::string::npos);
    EXPECT_NE(r.out.find("Max primal residual"), std::string::npos);
    std::istringstream x(readFile(dir + "/x.txt"));
    std::vector<double> values;
    for (double v; x >> v;) values.push_back(v);
    EXPECT_EQ(values.size(), 30u);
    EXPECT_NEAR(values[0], -1.0, 1e-5);  // U0, the first column

    XmlSummary svg = checkXml(readFile(dir + "/run.svg"));
    EXPECT_EQ(svg.root, "svg");
    EXPECT_EQ(svg.elements["polyline"], 3) << "three measures per iteration";

    ToolRun quiet = runTool({"qp", example("mpc_qp.qps"), "--print-level", "0"});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.out.find("Iteration    Primary"), std::string::npos);

    // A file with integer columns: qp solves the relaxation and says so.
    ToolRun relaxed = runTool({"qp", example("small_miqp.mps"), "--print-level", "0"});
    EXPECT_EQ(relaxed.status, 0);
    EXPECT_NE(relaxed.err.find("3 integer or semi-continuous columns are solved as continuous"), std::string::npos)
        << relaxed.err;
}

// Only equality rows and free columns: one empty inequality row is added,
// the output says so, and the optimum is unchanged.
// A problem without any inequality is solved with presolve (one KKT solve,
// no iteration) and without it (the interior-point core), to the same point;
// nothing of the solver's inner form shows in the output.
TEST(Qp, EqualitiesOnlyAreSolvedWithAndWithoutPresolve)
{
    const std::string dir = makeTempDir();
    // minimise x^2 + y^2 - 2x - 6y + 5 subject to x + y = 2: x = 0, y = 2,
    // objective -3 (an RHS entry on the objective row is minus the constant).
    writeFile(dir + "/eq.qps", "NAME EQ\nROWS\n N obj\n E sum\nCOLUMNS\n x obj -2 sum 1\n y obj -6 sum 1\n"
                               "RHS\n rhs obj -5 sum 2\nBOUNDS\n FR bnd x\n FR bnd y\nQUADOBJ\n x x 2\n y y 2\nENDATA\n");
    for (bool presolve : {true, false}) {
        SCOPED_TRACE(presolve ? "presolve on" : "presolve off");
        std::vector<std::string> args{"qp", dir + "/eq.qps", "--json", "--full"};
        if (!presolve) args.push_back("--no-presolve");
        ToolRun r = runTool(args);
        ASSERT_EQ(r.status, 0) << r.err;
        Json j = parseJson(r.out);
        EXPECT_FALSE(j.has("note")) << "no note on the solver's inner form: " << r.out;
        EXPECT_NEAR(j["x"].items[0].number, 0.0, 1e-7);
        EXPECT_NEAR(j["x"].items[1].number, 2.0, 1e-7);
        EXPECT_NEAR(j["objective"].number, -3.0, 1e-7);
        EXPECT_EQ(j["presolve"]["on"].boolean, presolve) << r.out;
        if (presolve) {
            EXPECT_EQ(j["iterations"].number, 0.0) << "one KKT solve, no iteration";
        }
        ToolRun text = runTool({"qp", dir + "/eq.qps", "--print-level", "0"});
        EXPECT_EQ(text.out.find("empty row"), std::string::npos) << text.out;
    }
}

// The JSON presolve object: sizes before and after, what each rule removed,
// the time; --no-presolve leaves only "on": false and the same answer.
TEST(Qp, JsonPresolveObjectAndNoPresolve)
{
    const std::string dir = makeTempDir();
    // x fixed at 1 by its bounds, row r1 a singleton (y <= 3);
    // min (x - 2)^2 + (y - 4)^2 + z^2 with x + z >= 1: x = 1, y = 3, z = 0,
    // objective 1 + 1 = 2.
    writeFile(dir + "/p.qps", "NAME P\nROWS\n N obj\n L r1\n G r2\nCOLUMNS\n x obj -4 r2 1\n y obj -8 r1 1\n"
                              " z r2 1\nRHS\n rhs obj -20 r1 3\n rhs r2 1\nBOUNDS\n FX bnd x 1\n FR bnd y\n FR bnd z\n"
                              "QUADOBJ\n x x 2\n y y 2\n z z 2\nENDATA\n");
    ToolRun on = runTool({"qp", dir + "/p.qps", "--json"});
    ASSERT_EQ(on.status, 0) << on.err;
    Json j = parseJson(on.out);
    const Json& p = j["presolve"];
    EXPECT_TRUE(p["on"].boolean);
    EXPECT_EQ(p["rows"].number, 2.0);
    EXPECT_EQ(p["columns"].number, 3.0);
    EXPECT_LT(p["reduced_columns"].number, 3.0) << "the fixed column goes: " << on.out;
    EXPECT_TRUE(p["removed"].has("fixed column")) << on.out;
    EXPECT_EQ(p["removed"]["fixed column"]["columns"].number, 1.0) << on.out;
    EXPECT_GE(p["seconds"].number, 0.0);
    EXPECT_NEAR(j["objective"].number, 2.0, 1e-7);

    ToolRun off = runTool({"qp", dir + "/p.qps", "--json", "--no-presolve"});
    ASSERT_EQ(off.status, 0) << off.err;
    Json k = parseJson(off.out);
    EXPECT_FALSE(k["presolve"]["on"].boolean);
    EXPECT_FALSE(k["presolve"].has("removed"));
    EXPECT_NEAR(k["objective"].number, 2.0, 1e-7);

    ToolRun text = runTool({"qp", dir + "/p.qps"});
    EXPECT_NE(text.out.find("Presolve             2 rows, 3 columns ->"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("fixed column:"), std::string::npos) << text.out;
    ToolRun quiet = runTool({"qp", dir + "/p.qps", "--print-level", "0"});
    EXPECT_EQ(quiet.out.find("Presolve"), std::string::npos) << "print level 0 shows no presolve lines: " << quiet.out;
}

// Bad files: exit 2, one message with file and line, no output file.
TEST(Qp, BadFilesNameFileAndLine)
{
    const std::string dir = makeTempDir();
    const std::string good = "NAME T\nROWS\n N obj\n L c1\nCOLUMNS\n x obj 1 c1 1\nRHS\n rhs c1 4\nENDATA\n";
    struct Case {
        const char* what;
        std::string text;
        std::string expected;
    } cases[] = {
        {"truncated", good.substr(0, good.find("RHS")), "bad.qps:"},
        {"unknown section", "NAME T\nROWS\n N obj\nCOLUMNZ\nENDATA\n", "bad.qps:4:"},
        {"bad number", "NAME T\nROWS\n N obj\n L c1\nCOLUMNS\n x obj 1 c1 1.2.3\nENDATA\n", "bad.qps:6:"},
        {"unknown row", "NAME T\nROWS\n N obj\nCOLUMNS\n x nosuch 1\nENDATA\n", "bad.qps:5:"},
    };
    for (const Case& c : cases) {
        writeFile(dir + "/bad.qps", c.text);
        ToolRun r = runTool({"qp", dir + "/bad.qps", "--solution", dir + "/x.txt", "--svg", dir + "/r.svg"});
        EXPECT_EQ(r.status, 2) << c.what << ": " << r.err;
        EXPECT_NE(r.err.find(c.expected), std::string::npos) << c.what << ": " << r.err;
        EXPECT_EQ(lineCount(r.err), 1) << c.what << ": " << r.err;
        EXPECT_TRUE(r.out.empty()) << c.what << ": " << r.out;
        EXPECT_TRUE(readFile(dir + "/x.txt").empty() && readFile(dir + "/r.svg").empty()) << c.what;
    }
}

// An infeasible problem ends without a usable result: exit 1, the outcome
// still reported, and no solution file.
TEST(Qp, InfeasibleProblemExitsOne)
{
    const std::string dir = makeTempDir();
    writeFile(dir + "/inf.qps", "NAME INF\nROWS\n N obj\n G lo\n L hi\nCOLUMNS\n x obj 1 lo 1\n x hi 1\n"
                                "RHS\n rhs lo 2 hi 1\nENDATA\n");
    ToolRun r = runTool({"qp", dir + "/inf.qps", "--json", "--solution", dir + "/x.txt"});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    Json j = parseJson(r.out);
    EXPECT_GE(j["status"].number, 1.0);
    EXPECT_FALSE(j["usable"].boolean);
    EXPECT_TRUE(readFile(dir + "/x.txt").empty());
}

// Names are written as valid JSON whatever bytes the file holds: a NAME
// line with a byte that is no UTF-8 (0xFF) and one with a cut-off sequence
// give output that a strict reader accepts, the bad bytes replaced by
// U+FFFD and the rest of the name kept.
TEST(Qp, JsonIsValidForNamesThatAreNotUtf8)
{
    const std::string dir = makeTempDir();
    const struct {
        const char* what;
        std::string name;
        std::string expected;
    } cases[] = {
        {"a byte 0xFF", "BAD\xFFNAME", "BAD\xEF\xBF\xBDNAME"},
        {"a sequence cut short", "CUT\xC3", "CUT\xEF\xBF\xBD"},
        {"valid UTF-8 kept", "GR\xC3\x9C\x4E", "GR\xC3\x9C\x4E"},
        {"a quote and a backslash", "Q\"\\Q", "Q\"\\Q"},
    };
    for (const auto& c : cases) {
        writeFile(dir + "/n.qps", "NAME " + c.name +
                                      "\nROWS\n N obj\n L c1\nCOLUMNS\n x obj 1 c1 1\nRHS\n rhs c1 4\n"
                                      "BOUNDS\n LO bnd x -1\nENDATA\n");
        ToolRun r = runTool({"qp", dir + "/n.qps", "--json"});
        ASSERT_EQ(r.status, 0) << c.what << ": " << r.err;
        nlohmann::json j;
        try {
            j = nlohmann::json::parse(r.out); // refuses invalid UTF-8
        } catch (const nlohmann::json::exception& e) {
            FAIL() << c.what << ": the output is not valid JSON (" << e.what() << "):\n" << r.out;
        }
        EXPECT_EQ(j["problem"].get<std::string>(), c.expected) << c.what;
        EXPECT_NEAR(j["objective"].get<double>(), -1.0, 1e-7) << c.what;
    }
}
