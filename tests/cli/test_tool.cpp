#include "tool_runner.h"
#include "xml_check.h"

#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>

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
// directory without examples/ and reports the known solutions. It leaves
// nothing behind: the node log of its MIQP goes to a temporary folder that
// it names and removes.
TEST(Tool, DemoRunsFromAnyDirectoryAndLeavesNothing)
{
    const std::string dir = makeTempDir();
    auto entries = [](const std::string& d) {
        std::vector<std::string> names;
        if (DIR* h = opendir(d.c_str())) {
            while (dirent* e = readdir(h))
                if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
            closedir(h);
        }
        return names;
    };
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{"demo"}}) {
        ToolRun r = runTool(args, dir);
        EXPECT_EQ(r.status, 0) << r.err;
        for (const char* part : {"objective 19.290469425 (documented optimum 19.290469425)", "objective 1.16 (derived optimum 1.16", "Begin SVD analysis",
                                 "known solution: x = 1"})
            EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;
        EXPECT_TRUE(entries(dir).empty()) << "the demo wrote " << entries(dir)[0] << " in its working directory";
        const std::string marker = "written in the temporary folder ";
        const size_t at = r.out.find(marker);
        ASSERT_NE(at, std::string::npos) << "the demo names the folder of its node log\n" << r.out;
        const std::string folder = r.out.substr(at + marker.size(), r.out.find(',', at) - at - marker.size());
        EXPECT_NE(access(folder.c_str(), F_OK), 0) << "the temporary folder " << folder << " is removed";
    }
}

// An interrupted run leaves neither the output file nor its temporary.
TEST(Tool, InterruptLeavesNoOutputBehind)
{
    const std::string dir = makeTempDir();
    // A 30 x 30 gain matrix screened for 3 x 3 sub-matrices: 16 million candidates.
    std::string csv;
    unsigned seed = 12345;
    for (int i = 0; i < 30; ++i)
        for (int j = 0; j < 30; ++j) {
            seed = seed * 1103515245u + 12345u;
            csv += std::to_string(static_cast<int>(seed >> 16) % 2001 - 1000) + (j < 29 ? "," : "\n");
        }
    writeFile(dir + "/big.csv", csv);
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execl(QOMATH_TOOL, QOMATH_TOOL, "analyze", (dir + "/big.csv").c_str(), "--size", "3", "--threshold", "1e9",
              "--svg", (dir + "/out.svg").c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    // Wait until the temporary exists (the output is being prepared), then interrupt.
    auto temporaries = [&] {
        int n = 0;
        if (DIR* d = opendir(dir.c_str())) {
            while (dirent* e = readdir(d)) n += std::string(e->d_name).rfind("out.svg", 0) == 0;
            closedir(d);
        }
        return n;
    };
    for (int i = 0; i < 500 && temporaries() == 0; ++i) usleep(10000);
    kill(pid, SIGINT);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) {
        EXPECT_EQ(temporaries(), 0) << "the interrupted run must remove its temporary";
    } else {
        // The run finished before the signal: then the file is complete.
        EXPECT_EQ(checkXml(readFile(dir + "/out.svg")).root, "svg");
    }
}
