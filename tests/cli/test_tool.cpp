#include "tool_runner.h"

#include <gtest/gtest.h>

using namespace cli_test;

// --help for the tool and each subcommand, --version, and usage errors.
TEST(Tool, HelpVersionAndUsage)
{
    ToolRun version = runTool({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("qomath ", 0), 0u) << version.out;

    ToolRun help = runTool({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* sub : {"qp", "miqp", "analyze", "linsolve", "demo"}) {
        EXPECT_NE(help.out.find(sub), std::string::npos) << sub;
        ToolRun h = runTool({sub, "--help"});
        EXPECT_EQ(h.status, 0) << sub;
        EXPECT_NE(h.out.find(std::string("qomath ") + sub), std::string::npos) << sub << ": " << h.out;
    }

    struct Case {
        std::vector<std::string> args;
        std::string expected;
    } cases[] = {
        {{"solve-everything"}, "solve-everything"},
        {{"linsolve"}, "MATRIX is required"},
        {{"linsolve", example("system.mtx"), "--method", "magic"}, "magic"},
        {{"linsolve", "/nonexistent/a.mtx"}, "/nonexistent/a.mtx: cannot open file"},
    };
    for (const Case& c : cases) {
        ToolRun r = runTool(c.args);
        EXPECT_EQ(r.status, 2) << c.args[0];
        EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

// The demonstration carries its examples inside the binary: it runs from a
// directory without examples/ and reports the known solutions.
TEST(Tool, DemoRunsFromAnyDirectory)
{
    const std::string dir = makeTempDir();
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{"demo"}}) {
        ToolRun r = runTool(args, dir);
        EXPECT_EQ(r.status, 0) << r.err;
        for (const char* part : {"objective 19.290469425 (documented optimum 19.290469425)", "objective 1.16 (derived optimum 1.16", "Begin SVD analysis",
                                 "known solution: x = 1"})
            EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;
    }
}
