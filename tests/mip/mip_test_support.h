/*
 * Isolates each solver test in its own directory and supplies the pieces to state a problem and
 * judge the outcome. A test builds operands with vec, kinds and mat, joins them through program,
 * solves, and then checks fields with sameProgram or reads the log through lastLogName and
 * readLines. The comparisons return an AssertionResult, so a failing EXPECT_TRUE tells which
 * element or field differs. Log names are relative and the working directory belongs to the whole
 * process, so tests on this fixture must not run side by side in threads.
 */
#pragma once
// Shared pieces of the integer-programming tests: a scratch working
// directory per test (the solver writes its node logs there), problem
// builders and field comparisons.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "QoMathNumerics.h"
#include "mip/NodeLog.h"

namespace mipt {

using QoMathLA::IntegerProgram;
using QoMathLA::Matrix;
using QoMathLA::MatrixSoft;
using QoMathLA::Vector;
using QoMathLA::VectorSoft;

// Runs each test in a fresh temporary directory and returns to the old one.
class ScratchDirTest : public ::testing::Test {
protected:
    // A failed ASSERT leaves SetUp at once, and GoogleTest then skips the test body but still
    // calls TearDown. Both members are therefore filled in step by step, an empty one meaning its
    // step was not reached.
    void SetUp() override
    {
        char cwd[PATH_MAX];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        oldDir = cwd;
        // mkdtemp overwrites the six X's in place, which is why the path is held in a modifiable
        // string.
        std::string pattern = (std::filesystem::temp_directory_path() / "qomath-mip-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        // Set after mkdtemp has succeeded, so TearDown cannot be sent to delete a path that was
        // never created.
        dir = pattern;
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    // The old directory is restored before the scratch one is deleted, so the process does not
    // stay in a removed directory.
    void TearDown() override
    {
        if (!oldDir.empty()) {
            EXPECT_EQ(chdir(oldDir.c_str()), 0);
        }
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }

    // The log of the most recent solve in this process.
    static std::string lastLogName()
    {
        // The name follows the process's log counter, so ask for it before another solve moves the
        // counter on.
        return QoMathLA::NodeLog::fileName(QoMathLA::ipLogCounter.load());
    }
    // Blank lines are kept as empty strings and line ends are dropped. A file that cannot be
    // opened yields no lines rather than an error.
    static std::vector<std::string> readLines(const std::string& name)
    {
        std::ifstream in(name);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // Looks at the top level only: subdirectories are neither counted nor entered.
    static int fileCount(const std::string& path)
    {
        int count = 0;
        for (auto& entry : std::filesystem::directory_iterator(path)) count += entry.is_regular_file();
        return count;
    }

    std::string oldDir, dir;
};

inline Vector<double> vec(std::initializer_list<double> values)
{
    Vector<double> v(static_cast<int>(values.size()));
    int i = 0;
    for (double x : values) v[i++] = x;
    return VectorSoft<double>(v);
}

// Kind codes as the tests use them: 0 is continuous, 2 semi-continuous, and 1, 3 and -1 integer.
inline Vector<int> kinds(std::initializer_list<int> values)
{
    Vector<int> v(static_cast<int>(values.size()));
    int i = 0;
    for (int x : values) v[i++] = x;
    return VectorSoft<int>(v);
}

// Row-major initialiser for a rows x cols matrix.
inline Matrix<double> mat(int rows, int cols, std::initializer_list<double> rowMajor)
{
    // The loops alone decide how many values are read, so the list must hold rows * cols of them.
    // In a 2 x 3 matrix the fourth value lands at (1, 0).
    Matrix<double> m(rows, cols);
    auto it = rowMajor.begin();
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) m(i, j) = *it++;
    return MatrixSoft<double>(m);
}

// Upper bounds come before lower ones. Both have the same type, so a swap compiles and yields
// inverted bounds.
inline IntegerProgram program(Matrix<double> Q, Vector<double> c, Vector<double> xub,
                              Vector<double> xlb, Matrix<double> A, Vector<double> b,
                              Vector<int> k)
{
    return IntegerProgram(Q, c, xub, xlb, A, b, k);
}

// f(x) = 1/2 x'Qx + c'x, summed directly.
inline double objective(const IntegerProgram& p, const Vector<double>& x)
{
    // Costs n^2 products and leaves out any objective constant. For Q = [2], c = [-2.8] and x = 1
    // it gives 0.5 * 1 * 2 - 2.8 = -1.8.
    const int n = p.m_c.getSize();
    double f = 0.0;
    for (int i = 0; i < n; ++i) {
        double qx = 0.0;
        for (int j = 0; j < n; ++j) qx += p.m_Q(i, j) * x[j];
        f += 0.5 * x[i] * qx + p.m_c[i] * x[i];
    }
    return f;
}

template <class V>
::testing::AssertionResult sameElements(const V& a, const V& b)
{
    // Lengths are compared first, so the loop can index b by the length of a.
    if (a.getSize() != b.getSize())
        return ::testing::AssertionFailure() << "lengths " << a.getSize() << " and " << b.getSize();
    // A NaN is the one value unequal to itself, hence the second test. Zeros of opposite sign
    // count as equal.
    for (int i = 0; i < a.getSize(); ++i)
        if (!(a[i] == b[i]) && !(a[i] != a[i] && b[i] != b[i]))  // NaN matches NaN
            return ::testing::AssertionFailure() << "element " << i << ": " << a[i] << " vs " << b[i];
    return ::testing::AssertionSuccess();
}

// Compares shape and values, not storage layout. Unlike in sameElements, a NaN entry here never
// matches.
inline ::testing::AssertionResult sameMatrix(const Matrix<double>& a, const Matrix<double>& b)
{
    if (a.getRows() != b.getRows() || a.getColumns() != b.getColumns())
        return ::testing::AssertionFailure() << "shapes " << a.getRows() << "x" << a.getColumns()
                                             << " and " << b.getRows() << "x" << b.getColumns();
    for (int j = 0; j < a.getColumns(); ++j)
        for (int i = 0; i < a.getRows(); ++i)
            if (!(a(i, j) == b(i, j)))
                return ::testing::AssertionFailure() << "element (" << i << ", " << j << ")";
    return ::testing::AssertionSuccess();
}

// Every field of a equal to that of b, element for element.
inline ::testing::AssertionResult sameProgram(const IntegerProgram& a, const IntegerProgram& b)
{
    // The names and the results run in parallel: a field added to one array must take the same
    // place in the other, and the loop bound of 7 must follow.
    const char* names[] = {"m_Q", "m_c", "m_xub", "m_xlb", "m_A", "m_b", "m_int"};
    ::testing::AssertionResult r[] = {sameMatrix(a.m_Q, b.m_Q),   sameElements(a.m_c, b.m_c),
                                      sameElements(a.m_xub, b.m_xub), sameElements(a.m_xlb, b.m_xlb),
                                      sameMatrix(a.m_A, b.m_A),   sameElements(a.m_b, b.m_b),
                                      sameElements(a.m_int, b.m_int)};
    for (int f = 0; f < 7; ++f)
        if (!r[f]) return ::testing::AssertionFailure() << names[f] << ": " << r[f].message();
    return ::testing::AssertionSuccess();
}

// A log line: `label` followed by fixed-width numeric fields with `decimals`
// digits after the point, each within tol of its expected value.
inline ::testing::AssertionResult logLine(const std::string& line, const std::string& label,
                                          int width, int decimals,
                                          std::initializer_list<double> expected, double tol)
{
    // The exact length is demanded, so a number that outgrows its field fails here, and each
    // substr below is sure to return width characters.
    const std::size_t size = label.size() + expected.size() * static_cast<std::size_t>(width);
    if (line.compare(0, label.size(), label) != 0 || line.size() != size)
        return ::testing::AssertionFailure() << "line \"" << line << "\" is not \"" << label
                                             << "\" and " << expected.size() << " fields of width "
                                             << width;
    std::size_t at = label.size();
    for (double want : expected) {
        const std::string field = line.substr(at, static_cast<std::size_t>(width));
        // With width 7 and 2 decimals the point must be at index 4, as in "   1.40".
        const bool pointed = field[static_cast<std::size_t>(width - decimals - 1)] == '.';
        const double got = std::atof(field.c_str());
        // Half a unit of the last printed digit is added to tol, 0.005 for two decimals, to allow
        // for the rounding of the text. The negated <= makes a NaN fail.
        if (!pointed || !(std::fabs(got - want) <= tol + 0.5 * std::pow(10.0, -decimals)))
            return ::testing::AssertionFailure() << "field \"" << field << "\" of \"" << line
                                                 << "\", expected " << want;
        at += static_cast<std::size_t>(width);
    }
    return ::testing::AssertionSuccess();
}

} // namespace mipt
