// The report's destinations, line formats and log-file numbering, and the
// matrix file writer.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>

#include "qp/interior_point.h"
#include "qp/report.h"
#include "qp_test_support.h"

using namespace QoMathLA;
using namespace QoMathLA::qp;

namespace {

// Compares what QpReport and the matrix writers produce with literal text, mostly whole files or
// whole captured output. One fixed sample run is sent through the print levels: negative ones
// write a numbered log file, positive ones standard output, and zero nothing. Log names are
// predicted from the shared counter, so a name must be computed before the report that uses it is
// constructed. Each report lives in an inner block that ends before its output is read.
std::string nextLogName(int ahead = 1)
{
    char name[32];
    // The number is padded to eight digits: with the counter at 4 and ahead = 1 the name is
    // doqp00000005.dat. Reading the counter does not advance it.
    std::snprintf(name, sizeof name, "doqp%8.8d.dat", logFileCounter.load() + ahead);
    return name;
}

// The report lines of one small fixed "run": data-analysis block, two table
// lines, a step-length line, summary and a stop message.
void writeSample(QpReport& r, int stopCode)
{
    // 3 variables, 5 constraints of which 2 are equalities, then 7 and 2 nonzeros in C and Q. The
    // log file prints the inequalities as 5 - 2 = 3.
    r.dataAnalysis(3, 5, 2, 7, 2);
    r.iterationLine(0, 1.5, -2.25, 0.125, 1e-3, 2.5);
    r.stepLengths(0.5, 0.995);
    // Equal objectives make the gap zero, which exercises the substitute for log10(0).
    r.iterationLine(1, 2.0, 2.0, 0.0, 0.0, 0.0);
    QpBestIterate best;
    best.bestDinf = 1e-9;
    best.bestPinf = 0.0;
    best.bestRelMu = 3e-16;
    best.bestP = 2.0;
    best.bestD = -0.5;
    r.summary(best);
    r.stopMessage(stopCode);
}

const char* const tableHeader =
    "                                                                       Log10(             Relative           Relative           \n"
    "Iteration    Primary             Dual               Relative             Primal -         Primal             Dual               \n"
    "             Objective           Objective          Difference           Dual )           Infeasibility      Infeasibility      \n"
    "---------    ---------           ---------          ----------         ------------       -------------      -------------      \n";

// Both destinations share this block; the constraint and nonzero counts that follow are worded
// differently for each, so the tests append them.
const char* const parameters =
    "Data Analysis\n"
    "  tau                                              0.995\n"
    "  dualInfeasibilityTolDesired                      1e-08\n"
    "  primalInfeasibilityTolDesired                    1e-12\n"
    "  relativeMuTolDesired                             1e-15\n"
    "  dualInfeasibilityTolRequired                   1000000\n"
    "  primalInfeasibilityTolRequired                   1e-10\n"
    "  relativeMuTolRequired                            1e-06\n"
    "  maxIterations                                     2000\n"
    "  Number of Variables                                  3\n";

// log10(3.75 / 1.5) = 0.39794000867...; P = D gives -30 - log10(max(|P|, 1)).
const char* const tableLines =
    "  0                 1.5               -2.25       0.12500000000       0.39794000867       0.00100000000       2.50000000000\n";
// With P = D = 2 the fourth column is -30 - log10(2) = -30 - 0.30102999566.
const char* const secondLine =
    "  1                   2                   2       0.00000000000     -30.30102999566       0.00000000000       0.00000000000\n";

const char* const summary =
    "\n\n"
    "Relative Dual Infeasibility                    1e-09.\n"
    "Relative Primal Infeasibility                      0.\n"
    "Relative Gap                                   3e-16.\n"
    "Primal Objective                                   2.\n"
    "Dual Objective                                  -0.5.\n\n";

} // namespace

// Log and dump files are opened by relative name, so the fixture's private directory keeps them
// apart from those of other tests.
class Report : public InTempDir {};

TEST_F(Report, LogFileVariantWithStepLengths)
{
    const std::string name = nextLogName();
    {
        QpReport r(-3);
        EXPECT_EQ(r.logFileName(), name);
        writeSample(r, stopStagnation);
    }
    // The step-length line belongs between the two table lines, in call order. It is indented by
    // four spaces here but by five on standard output.
    const std::string expected = std::string(parameters) +
                                 "  Number of Equality Contraints                        2\n"
                                 "  Number of Inequality Constraints                     3\n"
                                 "  Number of Nonzeros in C                              7\n"
                                 "  Number of Nonzeros in Q                              2\n" +
                                 tableHeader + tableLines +
                                 "    alpha_P, alpha_D  =                  0.5               0.995\n" +
                                 secondLine + summary;
    EXPECT_EQ(readFile(name), expected) << "code 6 has no message in the file";
}

TEST_F(Report, LevelMinusTwoHasNoStepLengthsMinusOneNoDataAnalysis)
{
    std::string name = nextLogName();
    {
        QpReport r(-2);
        writeSample(r, stopBlowUp);
    }
    std::string text = readFile(name);
    EXPECT_EQ(text.find("alpha_P"), std::string::npos);
    EXPECT_NE(text.find("Number of Inequality Constraints"), std::string::npos);
    // The expected message is 36 characters long with its newline, so this checks that it ends the
    // file.
    EXPECT_EQ(text.substr(text.size() - 36), "Problem is infeasible or unbounded.\n");

    // The previous report used up a number, so the name has to be predicted again.
    name = nextLogName();
    {
        QpReport r(-1);
        writeSample(r, stopRatio);
    }
    text = readFile(name);
    // Comparing the whole file also proves that level -1 writes neither the data analysis nor the
    // step lengths.
    EXPECT_EQ(text, std::string(tableHeader) + tableLines + secondLine + summary +
                        "Solution is inaccurate.  Large feasibility to gap ratio.\n");
}

TEST_F(Report, StandardOutputVariants)
{
    struct Case { int level; bool analysis, steps; };
    // Level 1 prints the table, summary and message; 2 and 4 add the data analysis, and 5 also the
    // step lengths.
    const Case cases[] = {{1, false, false}, {2, true, false}, {4, true, false}, {5, true, true}};
    for (const Case& c : cases) {
        const int before = logFileCounter.load();
        testing::internal::CaptureStdout();
        {
            QpReport r(c.level);
            writeSample(r, stopStagnation);
        }
        // Text still buffered by stdio must reach the capture before it is read.
        std::fflush(stdout);
        const std::string text = testing::internal::GetCapturedStdout();
        std::string expected;
        if (c.analysis)
            expected += std::string(parameters) +
                        "  Number of Constraints                                5\n"
                        "  Number of Nonzeros in C                              7\n"
                        "  Number of Nonzeros in Q                              2\n";
        expected += std::string(tableHeader) + tableLines;
        if (c.steps) expected += "     alpha_P, alpha_D  =                  0.5               0.995\n";
        // The stagnation code does produce a message here, unlike in the log file.
        expected += std::string(secondLine) + summary +
                    "Solution has converged to an inaccurate value.\n";
        EXPECT_EQ(text, expected) << "printLevel " << c.level;
        EXPECT_EQ(logFileCounter.load(), before) << "standard output does not number files";
    }
}

TEST_F(Report, SilentLevelWritesNothingAndKeepsTheCount)
{
    const int before = logFileCounter.load();
    testing::internal::CaptureStdout();
    {
        QpReport r(0);
        writeSample(r, stopBlowUp);
        r.converged();
        r.timings();
        // A silent report returns the default time point.
        EXPECT_EQ(r.now(), QpReport::Clock::time_point()) << "no clock is read";
    }
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(logFileCounter.load(), before);
}

TEST_F(Report, MessagesAndTimings)
{
    const std::string name = nextLogName();
    {
        QpReport r(-1);
        r.requiredTolerancesMet();
        r.iterationLimit();
        r.converged();
        r.creationTime = 0.25;
        // Times are rounded to three decimals, so 1234.5678 prints as 1234.568. The two times left
        // unset must print as 0.000.
        r.numericTime = 1234.5678;
        r.timings();
    }
    const std::vector<std::string> lines = splitLines(readFile(name));
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0], "All required tolerances achieved.");
    EXPECT_EQ(lines[1], "Max iterations met in interior point.");
    EXPECT_EQ(lines[2], "Optimization successfully converged.");
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4].substr(0, 22), "Total elapsed time is ");
    // The elapsed time varies from run to run, so the test skips its 15-character field and checks
    // only the text around it.
    EXPECT_EQ(lines[4].substr(22 + 15), " seconds.");
    EXPECT_EQ(lines[5], "");
    EXPECT_EQ(lines[6], "Total linear system of equations creation time:                         0.250 seconds.");
    EXPECT_EQ(lines[7], "Total linear system of equations symbolic factorization time:           0.000 seconds.");
    EXPECT_EQ(lines[8], "Total linear system of equations numeric factorization time:         1234.568 seconds.");
    EXPECT_EQ(lines[9], "Total linear system of equations solution time:                         0.000 seconds.");
}

TEST_F(Report, SuccessiveLogFilesAreNumberedAndAnUncreatableOneIsDropped)
{
    // Only negative levels take a number, so the reports at levels 0 and 3 below do not shift
    // these names.
    const std::string first = nextLogName(1), second = nextLogName(2), third = nextLogName(3);
    { QpReport r(-1); r.converged(); }
    { QpReport r(0); r.converged(); }
    { QpReport r(3); }
    ASSERT_EQ(mkdir(second.c_str(), 0755), 0);  // fopen of a directory fails
    { QpReport r(-1); r.converged(); EXPECT_EQ(r.logFileName(), second); }
    { QpReport r(-1); r.converged(); }
    EXPECT_EQ(readFile(first), "Optimization successfully converged.\n");
    // The report that could not open its file still used up the second number, so the next one
    // writes to the third name.
    EXPECT_EQ(readFile(third), "Optimization successfully converged.\n");
}

TEST_F(Report, MatrixFileWidthPrecisionTabsAndNewlines)
{
    Matrix<double> A(2, 3);
    A(0, 0) = 1.0;     A(0, 1) = -2.5;      A(0, 2) = 3.14159265;
    A(1, 0) = 1e-7;    A(1, 1) = 123456.0;  A(1, 2) = 0.0;
    // Width 10 and four significant digits: 123456 becomes 1.235e+05. Tabs separate columns, with
    // none after the last.
    writeMatrixFile(A, "m.txt", 10, 4);
    EXPECT_EQ(readFile("m.txt"), "         1\t      -2.5\t     3.142\n"
                                 "     1e-07\t 1.235e+05\t         0\n");
    // the current view: the transpose has three rows of two
    writeMatrixFile(A.getTranspose(), "t.txt", 6, 2);
    // 1.2e+05 has seven characters and overflows the width of 6; the width pads but does not cut.
    EXPECT_EQ(readFile("t.txt"), "     1\t 1e-07\n  -2.5\t1.2e+05\n   3.1\t     0\n");
    writeMatrixFile(Matrix<double>(), "empty.txt", 10, 4);
    // Existence is checked separately because readFile also returns an empty string for a missing
    // file.
    EXPECT_TRUE(fileExists("empty.txt"));
    EXPECT_EQ(readFile("empty.txt"), "");
    ASSERT_EQ(mkdir("adir", 0755), 0);
    writeMatrixFile(A, "adir", 10, 4);  // cannot be opened: skipped silently
}

TEST_F(Report, VectorDumpIsOneValuePerLine)
{
    const double v[] = {100.00001, -0.5, 2e10};
    dumpVector(Vector<double>(3, v), "var_lam.txt");
    // 100.00001 prints as 100, so the dump does not show perturbations this small.
    EXPECT_EQ(readFile("var_lam.txt"), "       100\n      -0.5\n     2e+10\n");
}
