// The tool's work spread over threads (--jobs) and MPI ranks (qomath-mpi
// under mpirun): the same bytes as one thread, failures that end the run
// clearly and leave no output file, and batches of QP/MIQP files.
#include "json_value.h"
#include "tool_runner.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <pty.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

using namespace cli_test;

namespace {

// Runs argv[0] (looked up on PATH when it has no '/') in cwd.
ToolRun runProgram(const std::vector<std::string>& args, const std::string& cwd = "")
{
    static const std::string scratch = makeTempDir();
    const std::string outPath = scratch + "/stdout", errPath = scratch + "/stderr";
    ToolRun run;
    pid_t pid = fork();
    if (pid == 0) {
        int in = open("/dev/null", O_RDONLY);
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
        std::vector<std::string> copy = args;
        std::vector<char*> argv;
        for (std::string& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int wstatus = 0;
    if (pid > 0 && waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
    run.out = readFile(outPath);
    run.err = readFile(errPath);
    return run;
}

bool haveMpirun()
{
#ifdef QOMATH_MPI_TOOL
    return runProgram({"sh", "-c", "command -v mpirun"}).status == 0;
#else
    return false;
#endif
}

// mpirun -n ranks qomath-mpi args..., or `wrapper` (a shell command in
// which "$@" is the tool's command line) in place of the plain tool.
ToolRun runMpi(int ranks, const std::vector<std::string>& args, const std::string& cwd = "",
               const std::string& wrapper = "")
{
    std::vector<std::string> argv = {"mpirun", "--oversubscribe", "-n", std::to_string(ranks)};
    if (geteuid() == 0) argv.insert(argv.begin() + 1, "--allow-run-as-root");
#ifdef QOMATH_MPI_TOOL
    if (!wrapper.empty()) {
        argv.push_back("sh");
        argv.push_back("-c");
        argv.push_back(wrapper);
        argv.push_back("sh");
    }
    argv.push_back(QOMATH_MPI_TOOL);
#endif
    argv.insert(argv.end(), args.begin(), args.end());
    return runProgram(argv, cwd);
}

#define SKIP_WITHOUT_MPI()                                                                         \
    if (!haveMpirun()) GTEST_SKIP() << "mpirun or qomath-mpi not found: the MPI runs are skipped"

// An m x n gain matrix with a share of zeros, one nearly dependent row pair
// and one exactly dependent row (findings and singular candidates both),
// written with every digit.
std::string randomGainCsv(int m, int n, unsigned seed, double zeros)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-1, 1), p(0, 1);
    std::vector<double> g(static_cast<size_t>(m) * n);
    for (double& x : g) x = p(rng) < zeros ? 0.0 : u(rng) * std::pow(10.0, 2 * u(rng));
    for (int j = 0; j < n; ++j) {
        g[static_cast<size_t>(1) * n + j] = 2 * g[static_cast<size_t>(j)] + 1e-5 * g[static_cast<size_t>(1) * n + j];
        g[static_cast<size_t>(m - 1) * n + j] = -3 * g[static_cast<size_t>(j)];
    }
    std::string text;
    char buffer[40];
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j) {
            std::snprintf(buffer, sizeof buffer, "%.17g%c", g[static_cast<size_t>(i) * n + j], j + 1 < n ? ',' : '\n');
            text += buffer;
        }
    return text;
}

struct AnalysisCase {
    int m, n, k, scaling;
    bool sparse;
    double zeros;
    const char* threshold;
};

const AnalysisCase kCases[] = {
    {9, 8, 1, 0, false, 0.2, "1"},   {9, 8, 2, 0, false, 0.2, "20"},  {9, 8, 2, 0, true, 0.2, "20"},
    {8, 9, 3, 0, false, 0.1, "50"},  {8, 9, 3, 0, true, 0.3, "50"},   {9, 8, 2, 1, false, 0.1, "20"},
    {8, 8, 3, 1, true, 0.1, "50"},   {9, 8, 2, 2, false, 0.0, "20"},  {8, 9, 3, 2, true, 0.2, "50"},
    {9, 8, 2, 3, false, 0.1, "20"},  {8, 8, 3, 3, false, 0.0, "50"},  {9, 8, 2, 4, false, 0.1, "20"},
    {8, 9, 3, 4, false, 0.2, "50"},  {9, 9, 1, 2, true, 0.3, "1"},
};

// The command line of a case; the weights file is written beside the gains.
std::vector<std::string> analysisArgs(const AnalysisCase& c, const std::string& dir, unsigned seed)
{
    const std::string gains = dir + "/gains" + std::to_string(seed) + ".csv";
    writeFile(gains, randomGainCsv(c.m, c.n, seed, c.zeros));
    std::vector<std::string> args = {"analyze", gains, "--size", std::to_string(c.k), "--threshold", c.threshold,
                                     "--scaling", std::to_string(c.scaling), "--show-singular"};
    if (c.sparse) args.push_back("--sparse");
    if (c.scaling == 1) {
        std::string w;
        for (int i = 0; i < c.m; ++i) w += std::to_string(0.5 + i) + "\n";
        writeFile(dir + "/weights.csv", w);
        args.push_back("--weights");
        args.push_back(dir + "/weights.csv");
    }
    return args;
}

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more)
{
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

std::string describe(const AnalysisCase& c)
{
    return std::to_string(c.m) + " x " + std::to_string(c.n) + ", k " + std::to_string(c.k) + ", scaling " +
           std::to_string(c.scaling) + (c.sparse ? ", sparse" : ", dense");
}

} // namespace

// Every scaling mode, k = 1 ... 3, dense and sparse, zeros or not: the
// report (and the JSON) with 3 and 4 threads, in blocks small enough that
// every thread gets many, are the bytes of one thread; the singular
// candidates are counted and listed the same way.
TEST(ParallelAnalyze, ThreadsGiveTheBytesOfOneThread)
{
    const std::string dir = makeTempDir();
    unsigned seed = 100;
    for (const AnalysisCase& c : kCases) {
        const std::vector<std::string> args = analysisArgs(c, dir, seed++);
        for (bool json : {false, true}) {
            const std::vector<std::string> base = json ? with(args, {"--json"}) : args;
            ToolRun one = runTool(with(base, {"--jobs", "1"}));
            ASSERT_EQ(one.status, 0) << describe(c) << ": " << one.err;
            for (const char* jobs : {"3", "4"}) {
                ToolRun many = runTool(with(base, {"--jobs", jobs, "--block-size", "37"}));
                EXPECT_EQ(many.status, 0) << many.err;
                EXPECT_EQ(many.out, one.out) << describe(c) << (json ? ", JSON" : "") << ", --jobs " << jobs;
            }
            if (json) {
                Json j = parseJson(one.out);
                EXPECT_EQ(j["singular"].number, static_cast<double>(j["singular_candidates"].items.size()))
                    << describe(c) << ": every singular candidate listed";
                if (c.k > 1) {
                    EXPECT_GT(j["singular"].number, 0) << describe(c) << ": the dependent row makes some";
                    EXPECT_FALSE(j["findings"].items.empty()) << describe(c) << ": the near pair makes some";
                }
            }
        }
    }
}

// --top N keeps exactly the N worst findings of the full run, whatever the
// threads, and says how many there were.
TEST(ParallelAnalyze, TopKeepsTheWorstFindings)
{
    const std::string dir = makeTempDir();
    const std::vector<std::string> args = analysisArgs({10, 9, 3, 0, false, 0.1, "5"}, dir, 7);
    ToolRun all = runTool(with(args, {"--json"}));
    ASSERT_EQ(all.status, 0) << all.err;
    Json full = parseJson(all.out);
    ASSERT_GT(full["findings"].items.size(), 20u);
    for (const char* jobs : {"1", "3"}) {
        ToolRun top = runTool(with(args, {"--json", "--top", "20", "--jobs", jobs, "--block-size", "50"}));
        ASSERT_EQ(top.status, 0) << top.err;
        Json t = parseJson(top.out);
        ASSERT_EQ(t["findings"].items.size(), 20u);
        EXPECT_EQ(t["finding_count"].number, full["finding_count"].number);
        for (size_t f = 0; f < 20; ++f) {
            EXPECT_EQ(t["findings"].items[f]["rows"].numbers(), full["findings"].items[f]["rows"].numbers()) << f;
            EXPECT_EQ(t["findings"].items[f]["columns"].numbers(), full["findings"].items[f]["columns"].numbers());
            EXPECT_EQ(t["findings"].items[f]["condition_number"].number,
                      full["findings"].items[f]["condition_number"].number);
        }
    }
    ToolRun text = runTool(with(args, {"--top", "20"}));
    EXPECT_NE(text.out.find("The report shows the worst 20 of "), std::string::npos) << text.out;
}

// A rank-1 gain matrix has no finding, and the tool says that every
// candidate was set aside as singular rather than only "No submatrices
// exceed threshold"; a threshold below 1 is refused.
TEST(ParallelAnalyze, SingularCandidatesAndThresholdsBelowOne)
{
    const std::string dir = makeTempDir();
    writeFile(dir + "/rank1.csv", "1,2,3\n2,4,6\n3,6,9\n-1,-2,-3\n");
    for (const char* sparse : {"", "--sparse"}) {
        std::vector<std::string> args = {"analyze", dir + "/rank1.csv", "--size", "2", "--threshold", "10"};
        if (*sparse) args.push_back(sparse);
        ToolRun r = runTool(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("No submatrices exceed threshold"), std::string::npos);
        EXPECT_NE(r.out.find("set aside as singular (condition number 0, never findings): 18"), std::string::npos)
            << "C(4,2) * C(3,2) = 18 candidates, all singular:\n" << r.out;
        ToolRun listed = runTool(with(args, {"--show-singular"}));
        EXPECT_EQ(lineCount(listed.out) - lineCount(r.out), 18 + 3)
            << "an empty line, a title, a head and 18 lines:\n" << listed.out;
        EXPECT_NE(listed.out.find("       1       4       2       3\n"), std::string::npos) << listed.out;
    }
    for (const char* t : {"0.5", "0", "-3"}) {
        ToolRun r = runTool({"analyze", dir + "/rank1.csv", "--size", "2", "--threshold", t});
        EXPECT_EQ(r.status, 2) << "threshold " << t;
        EXPECT_NE(r.err.find("a threshold below 1 keeps every candidate"), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

// Four ranks under mpirun: the same bytes as one thread, for text, JSON and
// the heat map.
TEST(ParallelAnalyze, MpiRanksGiveTheBytesOfOneThread)
{
    SKIP_WITHOUT_MPI();
    const std::string dir = makeTempDir();
    unsigned seed = 300;
    for (size_t i = 0; i < sizeof kCases / sizeof kCases[0]; i += 2) { // every other case: mpirun is slow to start
        const AnalysisCase& c = kCases[i];
        const std::vector<std::string> args = analysisArgs(c, dir, seed++);
        for (bool json : {false, true}) {
            const std::vector<std::string> base =
                with(json ? with(args, {"--json"}) : args, {"--svg", dir + (json ? "/j.svg" : "/t.svg")});
            ToolRun one = runTool(base);
            ASSERT_EQ(one.status, 0) << one.err;
            const std::string svg = readFile(dir + (json ? "/j.svg" : "/t.svg"));
            std::remove((dir + (json ? "/j.svg" : "/t.svg")).c_str());
            ToolRun mpi = runMpi(4, with(base, {"--block-size", "29"}));
            EXPECT_EQ(mpi.status, 0) << mpi.err;
            EXPECT_EQ(mpi.out, one.out) << describe(c) << (json ? ", JSON" : "") << ", 4 ranks";
            EXPECT_EQ(readFile(dir + (json ? "/j.svg" : "/t.svg")), svg) << describe(c) << ": heat map";
        }
    }
}

// A rank killed in mid-run ends the run: a non-zero exit, a message naming
// the rank and the signal, no report and no heat map (not even a
// temporary).
TEST(ParallelAnalyze, KilledRankEndsTheRunWithoutOutput)
{
    SKIP_WITHOUT_MPI();
    const std::string dir = makeTempDir();
    writeFile(dir + "/gains.csv", randomGainCsv(60, 50, 9, 0.05)); // a minute of work on one core
    // Rank 2 is killed well after every rank has started (a loaded machine
    // may take a second to start four ranks), long before the end.
    const std::string kill2 = "if [ \"$OMPI_COMM_WORLD_RANK\" = 2 ]; then (sleep 3; kill -9 $$) & fi; exec \"$@\"";
    ToolRun r = runMpi(4, {"analyze", dir + "/gains.csv", "--size", "3", "--threshold", "1e6", "--svg", dir + "/map.svg"},
                       dir, kill2);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("rank 2"), std::string::npos) << r.err;
    EXPECT_TRUE(r.err.find("signal 9") != std::string::npos || r.err.find("Killed") != std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("SVD analysis"), std::string::npos) << r.out;
    std::vector<std::string> left;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') left.push_back(e->d_name);
        closedir(d);
    }
    EXPECT_EQ(left, std::vector<std::string>{"gains.csv"}) << "nothing but the input may remain";
}

// A rank that fails where the others do not (its input cannot be read)
// ends the run with a message naming it and the reason; input that fails
// on every rank is reported once, with the single-process exit status.
TEST(ParallelAnalyze, FailedRankEndsTheRunWithItsReason)
{
    SKIP_WITHOUT_MPI();
    const std::string dir = makeTempDir();
    writeFile(dir + "/gains.csv", randomGainCsv(30, 30, 4, 0.0));
    const std::string swap1 =
        "if [ \"$OMPI_COMM_WORLD_RANK\" = 1 ]; then exec \"$1\" analyze missing.csv --size 3 --threshold 1e6; fi; "
        "exec \"$@\"";
    ToolRun r = runMpi(3, {"analyze", "gains.csv", "--size", "3", "--threshold", "1e6"}, dir, swap1);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("rank 1 failed: missing.csv"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("SVD analysis"), std::string::npos) << r.out;

    ToolRun bad = runMpi(3, {"analyze", "gains.csv", "--size", "3", "--threshold", "0.5"}, dir);
    EXPECT_EQ(bad.status, 2) << bad.err;
    size_t first = bad.err.find("a threshold below 1");
    ASSERT_NE(first, std::string::npos) << bad.err;
    EXPECT_EQ(bad.err.find("a threshold below 1", first + 1), std::string::npos) << "reported once:\n" << bad.err;
}

namespace {

// A random strictly convex QP in free MPS: n variables, m rows of both
// senses, bounds on some columns; `integers` of its columns integer.
std::string randomQps(int n, int m, unsigned seed, int integers)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-1, 1);
    std::string t = "NAME RANDOM" + std::to_string(seed) + "\nROWS\n N OBJ\n";
    for (int i = 0; i < m; ++i) t += std::string(i % 2 ? " G R" : " L R") + std::to_string(i) + "\n";
    t += "COLUMNS\n";
    char b[128];
    for (int j = 0; j < n; ++j) {
        if (j == 0 && integers) t += " M1 'MARKER' 'INTORG'\n";
        std::snprintf(b, sizeof b, " X%d OBJ %.6f\n", j, u(rng));
        t += b;
        for (int i = 0; i < m; ++i) {
            std::snprintf(b, sizeof b, " X%d R%d %.6f\n", j, i, u(rng));
            t += b;
        }
        if (j + 1 == integers) t += " M2 'MARKER' 'INTEND'\n";
    }
    t += "RHS\n";
    for (int i = 0; i < m; ++i) {
        std::snprintf(b, sizeof b, " RHS R%d %.6f\n", i, i % 2 ? -2.0 : 2.0);
        t += b;
    }
    t += "BOUNDS\n";
    for (int j = 0; j < n; ++j) {
        std::snprintf(b, sizeof b, " LO BND X%d -4\n UP BND X%d 4\n", j, j);
        t += b;
    }
    t += "QUADOBJ\n";
    for (int j = 0; j < n; ++j) {
        std::snprintf(b, sizeof b, " X%d X%d %.6f\n", j, j, 1.0 + (u(rng) + 1));
        t += b;
        if (j + 1 < n) {
            std::snprintf(b, sizeof b, " X%d X%d %.6f\n", j, j + 1, 0.3 * u(rng));
            t += b;
        }
    }
    return t + "ENDATA\n";
}

// The batch's folder: QPs, MIQPs, the shipped examples, a file that is not
// MPS and a name that does not exist, listed in a scrambled order.
std::string makeBatch(const std::string& dir)
{
    std::vector<std::string> names;
    for (int i = 0; i < 7; ++i) {
        const std::string name = "qp" + std::to_string(i) + ".qps";
        writeFile(dir + "/" + name, randomQps(4 + i, 3 + i % 3, 40 + i, 0));
        names.push_back(name);
    }
    for (int i = 0; i < 3; ++i) {
        const std::string name = "miqp" + std::to_string(i) + ".mps";
        writeFile(dir + "/" + name, randomQps(4 + i, 2, 60 + i, 2));
        names.push_back(name);
    }
    writeFile(dir + "/broken.qps", "ROWS\n N OBJ\nCOLUMNS\n X OBJ notanumber\nENDATA\n");
    names.push_back("broken.qps");
    names.push_back("no-such-file.qps");
    names.push_back(example("mpc_qp.qps"));
    names.push_back(example("small_miqp.mps"));
    std::mt19937 rng(5);
    std::shuffle(names.begin(), names.end(), rng);
    std::string list = "# problems of the batch test\n";
    for (const std::string& n : names) list += n + "\n\n";
    writeFile(dir + "/list.txt", list);
    return dir + "/list.txt";
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    size_t from = 0;
    for (size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1)
        out.push_back(text.substr(from, at - from));
    return out;
}

} // namespace

// One JSON line per problem in list order; threads and ranks give the same
// lines as one thread, and each line is the line of that problem run alone;
// its numbers are those of `qomath qp --json` / `qomath miqp --json`; the
// broken and missing files fail in their own lines only.
TEST(Batch, LinesInListOrderEqualToOneByOneRuns)
{
    const std::string dir = makeTempDir();
    const std::string list = makeBatch(dir);
    ToolRun one = runTool({"batch", list}, dir);
    EXPECT_EQ(one.status, 1) << "two problems fail:\n" << one.err;
    const std::vector<std::string> got = lines(one.out);
    std::vector<std::string> names;
    for (const std::string& l : lines(readFile(list)))
        if (!l.empty() && l[0] != '#') names.push_back(l);
    ASSERT_EQ(got.size(), names.size()) << one.out;

    for (const char* jobs : {"3", "4"}) {
        ToolRun many = runTool({"batch", list, "--jobs", jobs}, dir);
        EXPECT_EQ(many.status, 1);
        EXPECT_EQ(many.out, one.out) << "--jobs " << jobs;
    }
    int failures = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        Json line = parseJson(got[i]);
        EXPECT_EQ(line["index"].number, static_cast<double>(i + 1));
        EXPECT_EQ(line["file"].text, names[i]);
        // Alone, in a list of its own.
        writeFile(dir + "/single.txt", names[i] + "\n");
        ToolRun alone = runTool({"batch", dir + "/single.txt"}, dir);
        Json single = parseJson(lines(alone.out).at(0));
        std::string expected = got[i];
        const std::string index = "\"index\": " + std::to_string(i + 1) + ",";
        expected.replace(expected.find(index), index.size(), "\"index\": 1,");
        EXPECT_EQ(lines(alone.out).at(0), expected) << names[i];
        if (line.has("error")) {
            ++failures;
            EXPECT_EQ(line["exit_status"].number, 2) << got[i];
            continue;
        }
        // The single-problem command agrees.
        const std::string path = names[i][0] == '/' ? names[i] : dir + "/" + names[i];
        const bool mip = line["kind"].text == "miqp";
        ToolRun direct = runTool({mip ? "miqp" : "qp", path, "--json"}, dir);
        EXPECT_EQ(direct.status, static_cast<int>(line["exit_status"].number)) << names[i];
        Json d = parseJson(direct.out);
        EXPECT_EQ(d["objective"].number, line["objective"].number) << names[i];
        if (mip)
            EXPECT_EQ(d["nodes"].number, line["nodes"].number) << names[i];
        else
            EXPECT_EQ(d["status"].number, line["status"].number) << names[i];
    }
    EXPECT_EQ(failures, 2) << "the broken and the missing file";

    // A folder: its .qps and .mps files by name.
    ToolRun folder = runTool({"batch", dir}, dir);
    const std::vector<std::string> byName = lines(folder.out);
    ASSERT_EQ(byName.size(), 11u) << folder.out;
    EXPECT_NE(byName[0].find("\"file\": \"broken.qps\""), std::string::npos) << byName[0];
    EXPECT_NE(byName[10].find("\"file\": \"qp6.qps\""), std::string::npos) << byName[10];

    if (haveMpirun()) {
        ToolRun mpi = runMpi(4, {"batch", list}, dir);
        EXPECT_EQ(mpi.status, 1) << mpi.err;
        EXPECT_EQ(mpi.out, one.out) << "4 ranks";
    } else {
        std::printf("mpirun or qomath-mpi not found: the MPI batch run is skipped\n");
    }
}

namespace {

// The shares done, in percent, of the progress lines in `text`.
std::vector<double> progressShares(const std::string& text, long long total)
{
    std::vector<double> shares;
    const std::string tail = "% of " + std::to_string(total) + " candidates, about ";
    for (size_t at = 0; (at = text.find(tail, at)) != std::string::npos; at += tail.size()) {
        const size_t from = text.rfind("qomath: ", at);
        if (from != std::string::npos) shares.push_back(std::stod(text.substr(from + 8, at - from - 8)));
    }
    return shares;
}

} // namespace

// Under mpirun standard error is a pipe; --progress draws the line anyway,
// on rank 0, over the blocks of every rank.
TEST(ParallelAnalyze, MpiProgressCoversEveryRank)
{
    SKIP_WITHOUT_MPI();
    const std::string dir = makeTempDir();
    writeFile(dir + "/gains.csv", randomGainCsv(36, 36, 12, 0.0)); // C(36,3)^2 = 50979600 candidates
    ToolRun r = runMpi(3, {"analyze", dir + "/gains.csv", "--size", "3", "--threshold", "1e9", "--progress"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<double> shares = progressShares(r.err, 50979600);
    ASSERT_GE(shares.size(), 2u) << r.err;
    for (size_t i = 1; i < shares.size(); ++i) EXPECT_GE(shares[i], shares[i - 1]) << r.err;
    EXPECT_GT(shares.back(), 50.0) << "the share counts the blocks of every rank:\n" << r.err;
    EXPECT_LE(shares.back(), 100.0);
}

// On a terminal, --jobs 4 draws one progress line over the whole run: the
// share done grows to near the end, over all blocks of all threads, with
// the time left, and the line is cleared before the report.
TEST(ParallelAnalyze, ProgressCoversEveryThread)
{
    const std::string dir = makeTempDir();
    writeFile(dir + "/gains.csv", randomGainCsv(36, 36, 12, 0.0)); // C(36,3)^2 = 50979600 candidates
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0) << "no pseudo-terminal";
    if (pid == 0) {
        execl(QOMATH_TOOL, QOMATH_TOOL, "analyze", (dir + "/gains.csv").c_str(), "--size", "3", "--threshold", "1e9",
              "--jobs", "4", static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string seen;
    char buffer[4096];
    for (ssize_t got; (got = read(master, buffer, sizeof buffer)) > 0;) seen.append(buffer, static_cast<size_t>(got));
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    close(master);
    ASSERT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0) << seen;

    const std::vector<double> shares = progressShares(seen, 50979600);
    ASSERT_GE(shares.size(), 2u) << "a run of some seconds redraws its line:\n" << seen;
    for (size_t i = 1; i < shares.size(); ++i) EXPECT_GE(shares[i], shares[i - 1]) << seen;
    EXPECT_LE(shares.back(), 100.0);
    EXPECT_GT(shares.back(), 50.0) << "the share counts the blocks of every thread:\n" << seen;
    EXPECT_LT(seen.rfind("s left"), seen.find("Begin SVD analysis")) << "the line comes before the report";
}
