// qomath linsolve on hostile inputs: systems it must not report as solved,
// values it must refuse, and declared sizes that must not drive memory.
#include "hostile_runner.h"

#include <gtest/gtest.h>

using namespace cli_test;

namespace {

// Writes one value a line below the banner and the size line, so value k stands on file line k +
// 2. The caller must pass rows * cols values, column by column; the count is not checked here.
std::string arrayFile(int rows, int cols, const std::vector<std::string>& columnMajor)
{
    std::string s = "%%MatrixMarket matrix array real general\n" + std::to_string(rows) + " " + std::to_string(cols) + "\n";
    for (const std::string& v : columnMajor) s += v + "\n";
    return s;
}

// The rows are 1 2 3, 4 5 6 and 7 8 9, where the first plus the third is twice the second.
const std::string kSingular = arrayFile(3, 3, {"1", "4", "7", "2", "5", "8", "3", "6", "9"});
// The same combination of the right-hand side gives 1 + 4 = 5 against 2 * 2 = 4, so no x satisfies
// the system.
const std::string kInconsistent = arrayFile(3, 1, {"1", "2", "4"});
// Each entry is finite, but eliminating the first column needs -1e308 - 1e308, which overflows a
// double. With kHugeRhs the exact solution would be the harmless (0.5, 0.5).
const std::string kHuge = arrayFile(2, 2, {"1e308", "1e308", "1e308", "-1e308"});
const std::string kHugeRhs = arrayFile(2, 1, {"1e308", "0"});

// The size is "rows columns entries", and each entry line must bring its own line end. The size is
// not compared with the entries, which lets a case declare far more than it stores.
std::string coordinate(const std::string& size, const std::string& entries)
{
    return "%%MatrixMarket matrix coordinate real general\n" + size + "\n" + entries;
}

// The identity of order n, one entry a line.
std::string identity(int n)
{
    std::string s = "%%MatrixMarket matrix coordinate real general\n" + std::to_string(n) + " " + std::to_string(n) +
                    " " + std::to_string(n) + "\n";
    for (int i = 1; i <= n; ++i) s += std::to_string(i) + " " + std::to_string(i) + " 1\n";
    return s;
}

} // namespace

TEST(HostileLinsolve, RefusedOrNotReportedAsSolved)
{
    const Limits small{1024, -1, ""};  // 1 GB of address space
    // Exit 2 stands for input or options that are refused, exit 1 for a matrix that was read but
    // could not be solved. The 9 n case has 9 * 238609295 = 2147483655, just above the int limit
    // of 2147483647. In the empty column case each row has an entry, so the fault can be found by
    // looking at the columns only. The overflow cases ask just for "a.mtx: ", leaving the wording
    // of the reason open.
    const std::vector<HostileCase> cases = {
        {"singular and inconsistent, sparse LU", {{"a.mtx", kSingular}, {"b.mtx", kInconsistent}},
         {"linsolve", "a.mtx", "b.mtx", "--method", "gauss"}, 1, "a.mtx: the matrix is singular"},
        {"singular and inconsistent, dense LU", {{"a.mtx", kSingular}, {"b.mtx", kInconsistent}},
         {"linsolve", "a.mtx", "b.mtx", "--method", "dense-gauss"}, 1, "a.mtx: the matrix is singular"},
        {"entries near the largest double, dense LU", {{"a.mtx", kHuge}, {"b.mtx", kHugeRhs}},
         {"linsolve", "a.mtx", "b.mtx", "--method", "dense-gauss"}, 1, "a.mtx: "},
        {"entries near the largest double, sparse LU", {{"a.mtx", kHuge}, {"b.mtx", kHugeRhs}},
         {"linsolve", "a.mtx", "b.mtx", "--method", "gauss"}, 1, "a.mtx: "},
        {"an infinite entry", {{"a.mtx", arrayFile(2, 2, {"1", "inf", "0", "1"})}}, {"linsolve", "a.mtx"}, 2,
         "a.mtx:4: expected a finite number"},
        {"an infinite coordinate entry", {{"a.mtx", coordinate("2 2 2", "1 1 -Infinity\n2 2 1\n")}},
         {"linsolve", "a.mtx"}, 2, "expected a finite number"},
        {"an infinite right-hand side", {{"a.mtx", identity(2)}, {"b.mtx", arrayFile(2, 1, {"1", "inf"})}},
         {"linsolve", "a.mtx", "b.mtx"}, 2, "b.mtx:4: expected a finite number"},
        {"duplicates summing to infinity", {{"a.mtx", coordinate("2 2 3", "1 1 1e308\n1 1 1e308\n2 2 1\n")}},
         {"linsolve", "a.mtx"}, 2, "sum to an infinite value"},
        {"1e9 rows declared, one entry", {{"a.mtx", coordinate("1000000000 1000000000 1", "1 1 1.0\n")}},
         {"linsolve", "a.mtx"}, 1, "structurally singular: row 2 of 1000000000 has no entry", "", small},
        {"an order where 9 n overflows an int", {{"a.mtx", coordinate("238609295 238609295 1", "1 1 1\n")}},
         {"linsolve", "a.mtx", "--method", "gauss"}, 1, "structurally singular", "", small},
        {"an empty matrix", {{"a.mtx", coordinate("0 0 0", "")}}, {"linsolve", "a.mtx"}, 2, "a.mtx: the matrix is empty"},
        {"an empty column", {{"a.mtx", coordinate("3 3 3", "1 1 1\n2 1 1\n3 3 1\n")}}, {"linsolve", "a.mtx"}, 1,
         "column 2 of 3 has no entry"},
    };
    // A copy that can grow, as cases is const.
    std::vector<HostileCase> all = cases;
    // 40000 * 40000 entries of 8 bytes are 12.8e9 bytes, while the file itself holds just 40000
    // entries. The refusal has to come before the storage is requested, or the 1 GB limit would
    // end the run without this message.
    if (!kSanitized)  // the memory it would take is judged against the address-space limit
        all.push_back({"a dense method on a large order", {{"a.mtx", identity(40000)}},
                       {"linsolve", "a.mtx", "--method", "dense-gauss"}, 2,
                       "dense-gauss stores all 40000 x 40000 entries (12.8 GB", "", small});
    for (const HostileCase& c : all) {
        const ToolRun r = runCase(c);
        EXPECT_EQ(r.status, c.status) << c.what << ": expected exit " << c.status << "\n" << r.out << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": expected '" << c.message << "' in\n"
                                                             << r.err;
        // A solution starts with this banner, so finding it would mean that x was written in spite
        // of the error.
        EXPECT_EQ(r.out.find("%%MatrixMarket"), std::string::npos) << c.what << ": no solution expected\n" << r.out;
    }
}

// A sound system still solves, with both measures of accuracy reported.
TEST(HostileLinsolve, SoundSystemReportsBackwardErrorAndResidual)
{
    // The matrix has determinant 11 and x is about (0.45e300, -0.82e300). The numbers are
    // representable, but their squares are not, so a norm that sums plain squares would overflow.
    const HostileCase c{"well posed", {{"a.mtx", arrayFile(2, 2, {"4", "1", "1", "3"})},
                                       {"b.mtx", arrayFile(2, 1, {"1e300", "-2e300"})}},
                        {"linsolve", "a.mtx", "b.mtx", "--method", "dense-gauss"}, 0, ""};
    const ToolRun r = runCase(c);
    ASSERT_EQ(r.status, 0) << r.err;
    // Just the labels are checked here and below, not the figures after them.
    EXPECT_NE(r.out.find("Backward error ||b - A x|| / (||A|| ||x|| + ||b||): "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Relative residual ||b - A x|| / ||b||: "), std::string::npos) << r.out;
}
