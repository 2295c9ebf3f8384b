#include "json_value.h"
#include "tool_runner.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace cli_test;

namespace {

bool exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

} // namespace

// The shipped MIQP: the optimum derived in its comments, N = 3, B = 0,
// S = 0, Y = 4 with objective 1.16; the node log lands in the working
// directory under the name printed.
TEST(Miqp, ShippedExampleOptimum)
{
    const std::string dir = makeTempDir();
    ToolRun r = runTool({"miqp", example("small_miqp.mps"), "--json"}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    Json j = parseJson(r.out);
    EXPECT_TRUE(j["found"].boolean);
    EXPECT_NEAR(j["objective"].number, 1.16, 1e-6);
    const std::vector<double> expected{3, 0, 0, 4};
    ASSERT_EQ(j["x"].items.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(j["x"].items[i].number, expected[i], 1e-6) << i;
    EXPECT_GT(j["nodes"].number, 0.0);
    EXPECT_TRUE(exists(dir + "/" + j["log_file"].text)) << j["log_file"].text;

    ToolRun text = runTool({"miqp", example("small_miqp.mps")}, dir);
    ASSERT_EQ(text.status, 0) << text.err;
    for (const char* part : {"Point:", "Objective", "Nodes", "Node log", "semi-continuous"})
        EXPECT_NE(text.out.find(part), std::string::npos) << part << "\n" << text.out;
}

// Bounds: an integer column without a finite bound is refused (exit 2); a
// continuous one stays free, or gets --free-bound with a warning; an
// integer-infeasible problem ends without a point (exit 1).
TEST(Miqp, BoundsAndInfeasibility)
{
    const std::string dir = makeTempDir();
    const std::string head = "NAME B\nROWS\n N obj\n L cap\nCOLUMNS\n"
                             "    MARKER                 'MARKER'                 'INTORG'\n"
                             " n obj -3 cap 1\n"
                             "    MARKER                 'MARKER'                 'INTEND'\n"
                             " y obj -1 cap 1\nRHS\n rhs cap 2.5\n";
    const std::string quad = "QUADOBJ\n n n 2\n y y 2\nENDATA\n";
    // minimise n^2 - 3n + y^2 - y, n + y <= 2.5, n integer: n = 1 or 2 (both -2), y = 0.5.
    writeFile(dir + "/unbounded_int.mps", head + quad);
    writeFile(dir + "/free_y.mps", head + "BOUNDS\n UP bnd n 4\n FR bnd y\n" + quad);
    writeFile(dir + "/infeasible.mps", "NAME I\nROWS\n N obj\nCOLUMNS\n"
                                       "    MARKER                 'MARKER'                 'INTORG'\n"
                                       " n obj 1\n"
                                       "    MARKER                 'MARKER'                 'INTEND'\n"
                                       "BOUNDS\n LO bnd n 0.2\n UP bnd n 0.8\nENDATA\n");

    ToolRun a = runTool({"miqp", dir + "/unbounded_int.mps"}, dir);
    EXPECT_EQ(a.status, 2);
    EXPECT_NE(a.err.find("integer column n needs finite bounds"), std::string::npos) << a.err;

    ToolRun b = runTool({"miqp", dir + "/free_y.mps", "--json", "--free-bound", "1e6"}, dir);
    ASSERT_EQ(b.status, 0) << b.err;
    EXPECT_NE(b.err.find("warning"), std::string::npos) << b.err;
    EXPECT_NE(b.err.find("column y has no finite lower bound; -1e+06"), std::string::npos) << b.err;
    Json j = parseJson(b.out);
    EXPECT_NEAR(j["objective"].number, -2.25, 1e-6);
    EXPECT_NEAR(j["x"].items[1].number, 0.5, 1e-6);

    ToolRun free = runTool({"miqp", dir + "/free_y.mps", "--json"}, dir);
    ASSERT_EQ(free.status, 0) << free.err;
    EXPECT_EQ(free.err.find("warning"), std::string::npos) << "a free column is no cause for a warning: " << free.err;
    Json jf = parseJson(free.out);
    EXPECT_EQ(jf["status"].text, "optimal");
    EXPECT_NEAR(jf["objective"].number, -2.25, 1e-6);
    EXPECT_NEAR(jf["best_bound"].number, -2.25, 1e-6);
    EXPECT_NEAR(jf["x"].items[1].number, 0.5, 1e-6);

    ToolRun c = runTool({"miqp", dir + "/infeasible.mps", "--solution", dir + "/x.txt"}, dir);
    EXPECT_EQ(c.status, 1) << c.out << c.err;
    EXPECT_NE(c.err.find("no integer-feasible point"), std::string::npos) << c.err;
    EXPECT_FALSE(exists(dir + "/x.txt"));
}

// The search's options: an equality row kept as such, the node limit and
// its status, the log in a named file or nowhere, and logs that do not
// overwrite each other by default.
TEST(Miqp, LimitsLogsAndEqualities)
{
    const std::string dir = makeTempDir();
    // minimise n^2 + y^2, n + y = 3.5, n integer in [0, 5]: n = 2, y = 1.5, 6.25.
    writeFile(dir + "/eq.mps", "NAME E\nROWS\n N obj\n E sum\nCOLUMNS\n"
                               "    MARKER                 'MARKER'                 'INTORG'\n"
                               " n sum 1\n"
                               "    MARKER                 'MARKER'                 'INTEND'\n"
                               " y sum 1\nRHS\n rhs sum 3.5\nBOUNDS\n UP bnd n 5\n"
                               "QUADOBJ\n n n 2\n y y 2\nENDATA\n");
    ToolRun a = runTool({"miqp", dir + "/eq.mps", "--json", "--log", "none"}, dir);
    ASSERT_EQ(a.status, 0) << a.err;
    Json j = parseJson(a.out);
    EXPECT_EQ(j["status"].text, "optimal");
    EXPECT_NEAR(j["objective"].number, 6.25, 1e-6);
    EXPECT_NEAR(j["x"].items[0].number, 2.0, 1e-9);
    EXPECT_EQ(j["log_file"].text, "");

    ToolRun b = runTool({"miqp", dir + "/eq.mps", "--json", "--log", dir + "/tree.txt"}, dir);
    ASSERT_EQ(b.status, 0) << b.err;
    EXPECT_EQ(parseJson(b.out)["log_file"].text, dir + "/tree.txt");
    EXPECT_TRUE(exists(dir + "/tree.txt"));

    ToolRun c = runTool({"miqp", dir + "/eq.mps", "--json", "--node-limit", "0"}, dir);
    EXPECT_EQ(c.status, 1) << "no point within no node: " << c.out << c.err;
    EXPECT_NE(c.err.find("node_limit"), std::string::npos) << c.err;

    ToolRun d1 = runTool({"miqp", dir + "/eq.mps", "--json"}, dir);
    ToolRun d2 = runTool({"miqp", dir + "/eq.mps", "--json"}, dir);
    ASSERT_EQ(d1.status, 0) << d1.err;
    ASSERT_EQ(d2.status, 0) << d2.err;
    const std::string log1 = parseJson(d1.out)["log_file"].text, log2 = parseJson(d2.out)["log_file"].text;
    EXPECT_NE(log1, log2) << "a second run must not overwrite the first's log";
    EXPECT_TRUE(exists(dir + "/" + log1)) << log1;
    EXPECT_TRUE(exists(dir + "/" + log2)) << log2;

    ToolRun e = runTool({"miqp", dir + "/eq.mps", "--gap", "-1"}, dir);
    EXPECT_EQ(e.status, 2) << "a negative gap is refused";
}
