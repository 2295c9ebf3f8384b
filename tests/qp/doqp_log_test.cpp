// The report of whole doqp runs: every line of the log file and of
// standard output at the print levels that select different content, the
// log-file numbering, the dump files and concurrent logging.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
// libstdc++ 12's regex compiler trips -Wmaybe-uninitialized under the
// sanitizers' optimisation (a false positive inside std::function).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "qp/report.h"
#include "qp_problems.h"
#include "qp_test_support.h"

using namespace QoMathLA;

namespace {

// min 1/2 |x|^2, x1 + x2 = 2 (equality), x1 <= 0.5: n 2, m 2, meq 1,
// C stores 3 entries, Q 2.
DenseQp smallProblem()
{
    DenseQp p(2, 2, 1);
    p.q(0, 0) = p.q(1, 1) = 1.0;
    p.a(0, 0) = p.a(0, 1) = 1.0;
    p.d[0] = 2.0;
    // The equality row comes first, as meq 1 counts rows from the top. Without this bound the
    // minimum would be (1, 1); the bound is active and moves it to (0.5, 1.5), which is why the
    // tests look for x[0] near 0.5.
    p.a(1, 0) = 1.0;
    p.d[1] = 0.5;
    return p;
}

std::string logName(int number)
{
    // The number is padded with zeros to eight digits, so 7 gives doqp00000007.dat.
    char name[32];
    std::snprintf(name, sizeof name, "doqp%8.8d.dat", number);
    return name;
}

// Numbers are compared as printed text, so two values count as equal when they agree in the digits
// the report shows.
std::string format(const char* f, double a)
{
    char buf[128];
    std::snprintf(buf, sizeof buf, f, a);
    return buf;
}

// A line holding numbers in a printf format: read them back and print them
// again with the same format; the line must come out byte for byte.
bool matchesFormat(const std::string& line, const char* fmt, int count, std::vector<double>* out = nullptr)
{
    // the scanf form of the format: %d -> %lf, %18.11g / f -> %lf
    const std::string printf_ = fmt;
    // A blank in a scanf format matches any run of white space, even none, so the scan alone would
    // accept misaligned columns. Only the reprint below checks widths, padding and digits.
    std::string scanf_ = std::regex_replace(printf_, std::regex("%[0-9.]*[dgf]"), "%lf");
    double v[7] = {0, 0, 0, 0, 0, 0, 0};
    // All seven pointers are passed whatever the format; conversions it lacks leave their entries
    // at 0. The result counts conversions, not literal text, so a missing full stop at the end of
    // a summary line passes here and is caught by the final comparison.
    const int got = std::sscanf(line.c_str(), scanf_.c_str(), &v[0], &v[1], &v[2], &v[3], &v[4],
                                &v[5], &v[6]);
    if (got != count) return false;
    char buf[512];
    // The seven-value format starts with %d, and passing it a double would be undefined, hence the
    // cast. Any count other than 7 or 2 is printed as a single value.
    if (count == 7)
        std::snprintf(buf, sizeof buf, fmt, static_cast<int>(v[0]), v[1], v[2], v[3], v[4], v[5], v[6]);
    else if (count == 2)
        std::snprintf(buf, sizeof buf, fmt, v[0], v[1]);
    else
        std::snprintf(buf, sizeof buf, fmt, v[0]);
    // The values are handed out even if the comparison below fails, so they count only when the
    // result is true.
    if (out) out->assign(v, v + count);
    return line == buf;
}

const char* const analysisCommon[] = {
    "Data Analysis",
    "  tau                                              0.995",
    "  dualInfeasibilityTolDesired                      1e-08",
    "  primalInfeasibilityTolDesired                    1e-12",
    "  relativeMuTolDesired                             1e-15",
    "  dualInfeasibilityTolRequired                   1000000",
    "  primalInfeasibilityTolRequired                   1e-10",
    "  relativeMuTolRequired                            1e-06",
    "  maxIterations                                     2000",
    "  Number of Variables                                  2",
};
// A log file splits the constraints by kind, here 1 and 2 - 1 = 1, where standard output gives the
// total of 2 in a single line.
const char* const analysisFile[] = {
    "  Number of Equality Contraints                        1",
    "  Number of Inequality Constraints                     1",
};
const char* const analysisStdout = "  Number of Constraints                                2";
const char* const analysisNonzeros[] = {
    "  Number of Nonzeros in C                              3",
    "  Number of Nonzeros in Q                              2",
};
// The blanks at the ends of these lines are part of the expected text, since whole lines are
// compared; an editor that strips them inside the literals breaks the tests.
const char* const header[] = {
    "                                                                       Log10(             Relative           Relative           ",
    "Iteration    Primary             Dual               Relative             Primal -         Primal             Dual               ",
    "             Objective           Objective          Difference           Dual )           Infeasibility      Infeasibility      ",
    "---------    ---------           ---------          ----------         ------------       -------------      -------------      ",
};
const char* const tableFormat = "%3d  %18.11g  %18.11g  %18.11f  %18.11f  %18.11f  %18.11f";
// The order matters twice: the report must print the lines in this order, and checkReport takes
// entry 3, the primal objective, from the values read.
const char* const summaryFormats[] = {
    "Relative Dual Infeasibility       %18.11g.",
    "Relative Primal Infeasibility     %18.11g.",
    "Relative Gap                      %18.11g.",
    "Primal Objective                  %18.11g.",
    "Dual Objective                    %18.11g.",
};

// Walks the report of a converged run of smallProblem at print level p and
// checks every line; returns an explanation of the first mismatch, or "".
std::string checkReport(const std::vector<std::string>& lines, int p, int iterations)
{
    size_t i = 0;
    // Moves the cursor i on only after a match, so the message names the line that failed, counted
    // from 1.
    auto expect = [&](const std::string& want) -> std::string {
        if (i >= lines.size()) return "missing line '" + want + "'";
        if (lines[i] != want) return "line " + std::to_string(i + 1) + ": '" + lines[i] + "', expected '" + want + "'";
        ++i;
        return "";
    };
    std::string e;
// Returns from checkReport at the first mismatch. It expands to a bare if, so before an else it
// needs braces, or it would take that else for itself.
#define STEP(x) if (!(e = (x)).empty()) return e
    // Levels 1 and -1 start directly with the table header; from 2 and -2 outwards the data
    // analysis precedes it.
    if (p <= -2 || p >= 2) {
        for (const char* l : analysisCommon) STEP(expect(l));
        if (p < 0) {
            for (const char* l : analysisFile) STEP(expect(l));
        } else {
            STEP(expect(analysisStdout));
        }
        for (const char* l : analysisNonzeros) STEP(expect(l));
    }
    for (const char* l : header) STEP(expect(l));
    const bool steps = p <= -3 || p >= 5;
    // The two destinations differ by one leading blank: four in the file, five on standard output.
    const char* stepFormat = p < 0 ? "    alpha_P, alpha_D  =   %18.11g  %18.11g"
                                   : "     alpha_P, alpha_D  =   %18.11g  %18.11g";
    std::vector<std::string> objectives;
    // Iteration 0 is printed too, so a run of 8 iterations has 9 table lines and, where steps are
    // shown, 8 step-length lines: none follows the last iterate.
    for (int k = 0; k <= iterations; ++k) {
        std::vector<double> v;
        if (i >= lines.size() || !matchesFormat(lines[i], tableFormat, 7, &v))
            return "table line " + std::to_string(k) + " malformed: '" + (i < lines.size() ? lines[i] : "") + "'";
        if (static_cast<int>(v[0]) != k) return "table line numbered " + std::to_string(v[0]);
        objectives.push_back(format("%18.11g", v[1]));
        ++i;
        if (steps && k < iterations) {
            std::vector<double> a;
            if (i >= lines.size() || !matchesFormat(lines[i], stepFormat, 2, &a))
                return "step-length line after iteration " + std::to_string(k) + " malformed";
            // Negating the accepted range also rejects a NaN, for which every comparison is false.
            if (!(a[0] > 0.0 && a[0] <= 1.0 && a[1] > 0.0 && a[1] <= 1.0)) return "step lengths out of (0, 1]";
            ++i;
        }
    }
    STEP(expect(""));
    STEP(expect(""));
    std::vector<double> best;
    for (const char* f : summaryFormats) {
        std::vector<double> v;
        if (i >= lines.size() || !matchesFormat(lines[i], f, 1, &v))
            return std::string("summary line malformed, expected ") + f;
        best.push_back(v[0]);
        ++i;
    }
    bool found = false;
    // The summary may come from any iterate, not necessarily the last, so its objective is
    // searched for among all table lines, in the 11 digits both of them print.
    for (const std::string& o : objectives) found = found || o == format("%18.11g", best[3]);
    if (!found) return "the summary's primal objective is no table line's";
    STEP(expect(""));
    STEP(expect("Optimization successfully converged."));
    STEP(expect(""));
    // Times differ from run to run, so only their shape is checked: 11 characters of blanks or
    // digits, a point and 3 decimals, 15 in all, as in ten blanks followed by 0.012.
    const std::regex total("Total elapsed time is [ 0-9]{11}\\.[0-9]{3} seconds\\.");
    if (i >= lines.size() || !std::regex_match(lines[i], total)) return "total time line malformed";
    ++i;
    STEP(expect(""));
    const char* const labels[] = {
        "Total linear system of equations creation time:               ",
        "Total linear system of equations symbolic factorization time: ",
        "Total linear system of equations numeric factorization time:  ",
        "Total linear system of equations solution time:               ",
    };
    for (const char* l : labels) {
        // The labels go into the pattern unescaped, which works because they hold no character
        // special to a regex.
        const std::regex timing(std::string(l) + "[ 0-9]{11}\\.[0-9]{3} seconds\\.");
        if (i >= lines.size() || !std::regex_match(lines[i], timing)) return std::string("timing line malformed: ") + l;
        ++i;
    }
    if (i != lines.size()) return "extra lines after the timings: '" + lines[i] + "'";
    return "";
#undef STEP
}

} // namespace

// The log-file counter is shared by the whole process, so the tests read it before a run and work
// with differences; fixed numbers would depend on which tests ran earlier.
class DoqpLog : public InTempDir {};

TEST_F(DoqpLog, LogFileLevels)
{
    // -1 gives the table alone, -2 adds the data analysis and -3 the step lengths; -21 must leave
    // the log laid out as at -3.
    for (int p : {-1, -2, -3, -21}) {
        const int number = qp::logFileCounter.load() + 1;
        const QpRun r = solve(smallProblem(), p);
        ASSERT_EQ(r.status, 0) << "printLevel " << p;
        const std::string text = readFile(logName(number));
        // Stops the test here because back() on an empty string is undefined.
        ASSERT_FALSE(text.empty()) << logName(number);
        EXPECT_EQ(text.back(), '\n');
        EXPECT_EQ(checkReport(splitLines(text), p, r.iterations), "") << "printLevel " << p;
    }
}

TEST_F(DoqpLog, StandardOutputLevels)
{
    for (int p : {1, 2, 5}) {
        const int before = qp::logFileCounter.load();
        testing::internal::CaptureStdout();
        const QpRun r = solve(smallProblem(), p);
        // Pushes out what stdio still buffers, so that it lands in the captured text.
        std::fflush(stdout);
        const std::string text = testing::internal::GetCapturedStdout();
        // Asserted after the capture has ended, since a failing ASSERT returns at once and would
        // otherwise leave standard output redirected.
        ASSERT_EQ(r.status, 0);
        EXPECT_EQ(checkReport(splitLines(text), p, r.iterations), "") << "printLevel " << p;
        EXPECT_EQ(qp::logFileCounter.load(), before);
    }
}

TEST_F(DoqpLog, SuccessiveFilesNumberedAndSilentCallsUncounted)
{
    // With n = 4 the two file runs must write numbers 5 and 6; a file 7 would mean that the silent
    // call between them had taken a number.
    const int n = qp::logFileCounter.load();
    solve(smallProblem(), -1);
    testing::internal::CaptureStdout();
    solve(smallProblem(), 0);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "printLevel 0 prints nothing";
    solve(smallProblem(), -1);
    EXPECT_TRUE(fileExists(logName(n + 1)));
    EXPECT_TRUE(fileExists(logName(n + 2)));
    EXPECT_FALSE(fileExists(logName(n + 3)));
    EXPECT_EQ(qp::logFileCounter.load(), n + 2);
}

TEST_F(DoqpLog, UncreatableLogFileDropsTheOutputOnly)
{
    const int number = qp::logFileCounter.load() + 1;
    ASSERT_EQ(mkdir(logName(number).c_str(), 0755), 0);  // fopen of a directory fails
    const QpRun r = solve(smallProblem(), -2);
    EXPECT_EQ(r.status, 0);
    EXPECT_NEAR(r.x[0], 0.5, 1e-8);
    // The number is used up although no file could be opened.
    EXPECT_EQ(qp::logFileCounter.load(), number);
}

// A failed iteration (predictor direction beyond the direction limit)
// moves the slacks by a small nudge into the interior, never towards or
// past zero. On an infeasible row (0 x <= -1) its slack shrinks to the
// order of the nudge, every later iteration fails, and the slacks of the
// last iterate must still be positive.
TEST_F(DoqpLog, FailedIterationsKeepTheSlacksPositive)
{
    // min 2x subject to 0 x <= -1, x <= 0, x <= 3, -x <= 3.
    DenseQp p(1, 4, 0);
    p.c[0] = 2.0;
    p.a(0, 0) = 0.0;
    p.d[0] = -1.0;
    p.a(1, 0) = 1.0;
    p.d[1] = 0.0;
    p.a(2, 0) = 1.0;
    p.d[2] = 3.0;
    p.a(3, 0) = -1.0;
    p.d[3] = 3.0;
    const QpRun r = solve(p, -21);
    EXPECT_NE(r.status, 0) << "the problem is infeasible";
    // One slack per line, and meq is 0, so all four rows have one. The %10.4g format of the dumps
    // switches to an exponent for tiny values, so a small positive slack is not rounded to a
    // printed zero.
    const std::vector<std::string> lines = splitLines(readFile("var_t.txt"));
    ASSERT_EQ(lines.size(), 4u);
    for (const std::string& l : lines) {
        double t = 0.0;
        ASSERT_EQ(std::sscanf(l.c_str(), "%lf", &t), 1) << l;
        EXPECT_GT(t, 0.0) << "slack " << l << " of the last iterate";
    }
}

TEST_F(DoqpLog, DumpFilesHoldTheLastIteration)
{
    const QpRun r = solve(smallProblem(), -21);
    ASSERT_EQ(r.status, 0);
    // Right-hand sides and solutions hold n + m = 4 entries, while the t files have a line per
    // inequality only. A file that gathered several iterations would be longer than this.
    const int n = 2, m = 2, nineq = 1;
    struct File { const char* name; size_t lines; };
    const File files[] = {
        {"affine_rhs.txt", n + m}, {"affine_sol.txt", n + m}, {"affine_t.txt", nineq},
        {"corrector_rhs.txt", n + m}, {"corrector_sol.txt", n + m}, {"corrector_t.txt", nineq},
        {"var_w.txt", n}, {"var_lam.txt", m}, {"var_t.txt", nineq},
    };
    // The letters allow an exponent and inf, but not nan, which needs an a.
    const std::regex value(" *[-+0-9.einf]+");
    for (const File& f : files) {
        ASSERT_TRUE(fileExists(f.name)) << f.name;
        const std::string text = readFile(f.name);
        const std::vector<std::string> lines = splitLines(text);
        EXPECT_EQ(lines.size(), f.lines) << f.name;
        EXPECT_EQ(text.back(), '\n') << f.name;
        for (const std::string& l : lines) {
            // Ten characters just fit a negative number with a two-digit exponent, such as
            // -1.235e-08.
            EXPECT_EQ(l.size(), 10u) << f.name << ": '" << l << "'";
            EXPECT_TRUE(std::regex_match(l, value)) << f.name << ": '" << l << "'";
            double v;
            ASSERT_EQ(std::sscanf(l.c_str(), "%lf", &v), 1);
            EXPECT_EQ(l, format("%10.4g", v)) << f.name << ": four significant digits";
        }
    }
    // var_w holds the iterate after the last step, which is near the solution
    double w0;
    // Reads the first line, x1. The temporary string lives until the end of the full expression,
    // so its c_str() is valid during the scan.
    ASSERT_EQ(std::sscanf(readFile("var_w.txt").c_str(), "%lf", &w0), 1);
    EXPECT_NEAR(w0, 0.5, 1e-3);
}

TEST_F(DoqpLog, ConcurrentCallsGetDistinctLogFiles)
{
    const int n = qp::logFileCounter.load();
    // Each thread writes its own result, and both are read only after the joins.
    QpRun a, b;
    std::thread ta([&] { a = solve(smallProblem(), -1); });
    std::thread tb([&] { b = solve(smallProblem(), -1); });
    ta.join();
    tb.join();
    EXPECT_EQ(qp::logFileCounter.load(), n + 2);
    for (int k : {n + 1, n + 2}) {
        const std::vector<std::string> lines = splitLines(readFile(logName(k)));
        // Either thread may have taken either number. Using a's iteration count for both files
        // works because the two runs solve the same problem and, as checked below, take equally
        // many iterations.
        EXPECT_EQ(checkReport(lines, -1, a.iterations), "") << logName(k);
    }
    EXPECT_EQ(a.iterations, b.iterations);
    // Compared exactly: the same computation on the same data must not be disturbed by the other
    // thread.
    EXPECT_EQ(a.x[0], b.x[0]);
}

namespace {

// min 1/2 x^2 with -1e20 <= x <= 1e20: the first predictor direction is
// beyond the direction limit, so the iterate never moves (only the slacks
// are nudged), P stays 0 and the run ends by stagnation (code 6) at k = 11.
DenseQp frozenProblem()
{
    DenseQp p(1, 2, 0);
    p.q(0, 0) = 1.0;
    p.a(0, 0) = 1.0;
    p.d[0] = 1e20;
    p.a(1, 0) = -1.0;
    p.d[1] = 1e20;
    return p;
}

} // namespace

TEST_F(DoqpLog, StagnationMessageOnStandardOutputOnly)
{
    const char* message = "Solution has converged to an inaccurate value.";
    testing::internal::CaptureStdout();
    const QpRun out = solve(frozenProblem(), 1);
    std::fflush(stdout);
    const std::vector<std::string> lines = splitLines(testing::internal::GetCapturedStdout());
    EXPECT_EQ(out.status, 2);
    EXPECT_EQ(out.iterations, 11);
    EXPECT_EQ(out.x[0], 0.0) << "no step was taken";
    ASSERT_EQ(lines.size(), 4u + 12u + 2u + 5u + 1u + 1u + 7u);
    EXPECT_EQ(lines[24], message);
    EXPECT_EQ(lines[25], "");

    const int number = qp::logFileCounter.load() + 1;
    const QpRun file = solve(frozenProblem(), -1);
    EXPECT_EQ(file.status, 2);
    const std::vector<std::string> logLines = splitLines(readFile(logName(number)));
    // One line fewer than on standard output, 31: the blanks before and after the message now meet
    // at 23 and 24, and the total time stays at 25.
    ASSERT_EQ(logLines.size(), 4u + 12u + 2u + 5u + 1u + 7u) << "no message in the file";
    EXPECT_EQ(logLines[22].substr(0, 14), "Dual Objective");
    EXPECT_EQ(logLines[23], "");
    EXPECT_EQ(logLines[24], "");
    EXPECT_EQ(logLines[25].substr(0, 22), "Total elapsed time is ");
}
