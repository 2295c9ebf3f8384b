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
// continuous one gets the free bound with a warning; an integer-infeasible
// problem ends without a point (exit 1).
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

    ToolRun b = runTool({"miqp", dir + "/free_y.mps", "--json"}, dir);
    ASSERT_EQ(b.status, 0) << b.err;
    EXPECT_NE(b.err.find("warning"), std::string::npos) << b.err;
    EXPECT_NE(b.err.find("column y has no finite lower bound; -1e+06"), std::string::npos) << b.err;
    Json j = parseJson(b.out);
    EXPECT_NEAR(j["objective"].number, -2.25, 1e-6);
    EXPECT_NEAR(j["x"].items[1].number, 0.5, 1e-6);

    ToolRun c = runTool({"miqp", dir + "/infeasible.mps", "--solution", dir + "/x.txt"}, dir);
    EXPECT_EQ(c.status, 1) << c.out << c.err;
    EXPECT_NE(c.err.find("no integer-feasible point"), std::string::npos) << c.err;
    EXPECT_FALSE(exists(dir + "/x.txt"));
}
