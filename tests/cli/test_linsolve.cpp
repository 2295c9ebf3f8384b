/*
 * Runs the linsolve command through runTool and judges it by exit status, standard output,
 * standard error and the files it leaves. Inputs are the shipped example system or small Matrix
 * Market texts written to a temporary directory. Successful runs have their solution parsed back
 * through qoio and compared with values known in advance, or checked by multiplying it with the
 * matrix again. Failing runs must give the expected status and message, with no result on standard
 * output or an existing output file left untouched.
 */
#include "tool_runner.h"

#include "io/matrix_market.h"

#include <gtest/gtest.h>

#include <cmath>
#include <dirent.h>
#include <cstdlib>

using namespace cli_test;

namespace {

const std::vector<std::string> kMethods{"gauss", "cholesky", "dense-gauss", "dense-cholesky"};

// Finds the label, then the first ": " after it, and reads the number there; strtod stops at the
// first character that cannot belong to it. A missing label gives NAN, which compares false with
// everything, so the callers' EXPECT_LT fails.
double backwardErrorOf(const std::string& text)
{
    size_t at = text.find("Backward error ");
    if (at == std::string::npos || (at = text.find(": ", at)) == std::string::npos) return NAN;
    return std::strtod(text.c_str() + at + 2, nullptr);
}

// Names starting with a dot are skipped, which also drops "." and "..". A directory that cannot be
// opened gives an empty list, so the callers' size checks fail.
std::vector<std::string> filesIn(const std::string& dir)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

} // namespace

// The shipped Laplacian with its right-hand side: the solution is all ones.
TEST(Linsolve, ShippedSystemByEveryMethod)
{
    for (const std::string& method : kMethods) {
        ToolRun r = runTool({"linsolve", example("system.mtx"), example("rhs.mtx"), "--method", method});
        ASSERT_EQ(r.status, 0) << method << ": " << r.err;
        // The same output is parsed as a matrix here and searched for the backward error below, so
        // the tool has to print that text in a form the parser accepts.
        qoio::MatrixMarket x = qoio::parseMatrixMarket(r.out, "stdout");
        ASSERT_EQ(x.rows, 9);
        ASSERT_EQ(x.cols, 1);
        for (double v : x.dense) EXPECT_NEAR(v, 1.0, 1e-13) << method;
        EXPECT_LT(backwardErrorOf(r.out), 1e-15) << method;
    }
}

// Without a right-hand side file the system is A x = A * ones; several
// right-hand side columns solve column by column; -o writes the file and a
// summary, and replaces an existing file.
TEST(Linsolve, RightHandSidesAndOutputFile)
{
    // The "-" makes the tool read the matrix from standard input, which is runTool's third
    // argument.
    ToolRun ones = runTool({"linsolve", "-"}, "", readFile(example("system.mtx")));  // gauss by default
    ASSERT_EQ(ones.status, 0) << ones.err;
    for (double v : qoio::parseMatrixMarket(ones.out, "stdout").dense) EXPECT_NEAR(v, 1.0, 1e-13);

    const std::string dir = makeTempDir();
    // B = [A*ones, 2*A*ones, e_1]; the third column's solution is column 1 of A^-1.
    writeFile(dir + "/b.mtx", "%%MatrixMarket matrix coordinate real general\n9 3 19\n"
                              "1 1 2\n2 1 1\n3 1 2\n4 1 1\n6 1 1\n7 1 2\n8 1 1\n9 1 2\n"
                              "1 2 4\n2 2 2\n3 2 4\n4 2 2\n6 2 2\n7 2 4\n8 2 2\n9 2 4\n1 3 1\n5 1 0\n5 2 0\n");
    writeFile(dir + "/x.mtx", "old contents\n");
    ToolRun r = runTool({"linsolve", example("system.mtx"), dir + "/b.mtx", "--method", "cholesky", "-o", dir + "/x.mtx"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Solution written to"), std::string::npos);
    EXPECT_LT(backwardErrorOf(r.out), 1e-15);
    qoio::MatrixMarket x = qoio::readMatrixMarketFile(dir + "/x.mtx");
    ASSERT_EQ(x.rows, 9);
    ASSERT_EQ(x.cols, 3);
    for (int i = 0; i < 9; ++i) {
        // The values lie column by column, so with 9 rows column 2 starts at index 9 and column 3
        // at 18.
        EXPECT_NEAR(x.dense[static_cast<size_t>(i)], 1.0, 1e-13);
        EXPECT_NEAR(x.dense[static_cast<size_t>(9 + i)], 2.0, 1e-13);
    }
    // A e = e_1 for the third column: check the residual directly.
    qoio::Triplets a = qoio::readMatrixMarketFile(example("system.mtx")).expanded();
    std::vector<double> ae(9, 0.0);
    // Each triplet adds value * x to its row, using zero-based indices. Both halves of a symmetric
    // matrix must therefore be in the list, or the product would be wrong.
    for (size_t k = 0; k < a.size(); ++k) ae[static_cast<size_t>(a.row[k])] += a.value[k] * x.dense[static_cast<size_t>(18 + a.col[k])];
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(ae[static_cast<size_t>(i)], i == 0 ? 1.0 : 0.0, 1e-14);
    EXPECT_EQ(filesIn(dir).size(), 2u) << "no temporary file may be left behind";
}

// Bad input: exit 2 with one message naming the file and line, and an
// existing output file left as it was.
TEST(Linsolve, BadInputsNameFileAndLine)
{
    const std::string dir = makeTempDir();
    struct Case {
        const char* what;
        std::string matrix;
        std::string rhs;  // empty: no RHS file
        // Text that must occur in standard error. Line numbers count from the header and include
        // comment lines: in "not square" the size line is number 3 because a % line precedes it.
        std::string expected;
    } cases[] = {
        {"truncated", "%%MatrixMarket matrix coordinate real general\n3 3 4\n1 1 4\n2 2 4\n", "", "a.mtx:"},
        {"bad number", "%%MatrixMarket matrix coordinate real general\n2 2 2\n1 1 4\n2 2 x4\n", "", "a.mtx:4:"},
        {"not square", "%%MatrixMarket matrix coordinate real general\n% two rows, three columns\n2 3 1\n1 1 4\n", "",
         "a.mtx:3: expected a square matrix, found 2 x 3"},
        {"rhs rows", "%%MatrixMarket matrix coordinate real general\n2 2 2\n1 1 4\n2 2 4\n",
         "%%MatrixMarket matrix array real general\n3 1\n1\n2\n3\n", "b.mtx:2: expected a right-hand side of 2 rows, found 3 x 1"},
        {"bad header", "%%MatrixMarket tensor coordinate real general\n2 2 1\n1 1 1\n", "", "a.mtx:1:"},
    };
    for (const Case& c : cases) {
        writeFile(dir + "/a.mtx", c.matrix);
        std::vector<std::string> args{"linsolve", dir + "/a.mtx"};
        if (!c.rhs.empty()) {
            writeFile(dir + "/b.mtx", c.rhs);
            args.push_back(dir + "/b.mtx");
        }
        // Written afresh for each case, so that damage done by one cannot show up as a failure of
        // the next.
        writeFile(dir + "/x.mtx", "keep me\n");
        args.insert(args.end(), {"--method", "dense-gauss", "-o", dir + "/x.mtx"});
        ToolRun r = runTool(args);
        EXPECT_EQ(r.status, 2) << c.what;
        EXPECT_NE(r.err.find(c.expected), std::string::npos) << c.what << ": " << r.err;
        EXPECT_EQ(lineCount(r.err), 1) << c.what << ": " << r.err;
        EXPECT_EQ(readFile(dir + "/x.mtx"), "keep me\n") << c.what;
    }
    // The three are a.mtx, b.mtx and x.mtx; b.mtx stays from the "rhs rows" case.
    EXPECT_EQ(filesIn(dir).size(), 3u) << "no temporary file may be left behind";
}

// A singular matrix ends without a result (exit 1); Cholesky refuses a
// matrix that is not symmetric (exit 2) and one that is not positive
// definite (exit 1).
TEST(Linsolve, SolverFailures)
{
    const std::string dir = makeTempDir();
    // Array format lists values by column, giving rows (1, 2) and (2, 4) with determinant 1*4 -
    // 2*2 = 0.
    writeFile(dir + "/singular.mtx", "%%MatrixMarket matrix array real general\n2 2\n1\n2\n2\n4\n");
    // Entry (2, 1) is 1 while (1, 2) is not listed and so counts as 0.
    writeFile(dir + "/unsym.mtx", "%%MatrixMarket matrix coordinate real general\n2 2 3\n1 1 4\n2 1 1\n2 2 4\n");
    // Only the lower half is stored; the full matrix has rows (1, 2) and (2, 1). After the first
    // pivot, 1, the second is 1 - 2*2 = -3, so no Cholesky factor exists.
    writeFile(dir + "/indef.mtx", "%%MatrixMarket matrix coordinate real symmetric\n2 2 3\n1 1 1\n2 1 2\n2 2 1\n");
    struct Case {
        std::string file, method;
        int status;
        std::string expected;
    } cases[] = {
        {"singular.mtx", "dense-gauss", 1, "singular"},
        {"singular.mtx", "gauss", 1, "singular"},
        {"unsym.mtx", "dense-cholesky", 2, "unsym.mtx: dense-cholesky needs a symmetric matrix, but entry (2, 1) differs from (1, 2)"},
        {"indef.mtx", "dense-cholesky", 1, "not positive definite"},
        {"indef.mtx", "cholesky", 1, "not positive definite"},
        {"unsym.mtx", "cholesky", 2, "needs a symmetric matrix"},
    };
    for (const Case& c : cases) {
        ToolRun r = runTool({"linsolve", dir + "/" + c.file, "--method", c.method});
        EXPECT_EQ(r.status, c.status) << c.file << ": " << r.err;
        EXPECT_NE(r.err.find(c.expected), std::string::npos) << c.file << ": " << r.err;
        EXPECT_TRUE(r.out.empty()) << c.file << ": nothing may be written half-way";
    }
}
