// qomath miqp and qp on hostile inputs: relaxations that are infeasible or
// unsolved must not be reported as found, coefficients must be finite,
// options that break the solve are refused, and degenerate problems get a
// message that says what is wrong.
#include "hostile_runner.h"

#include <gtest/gtest.h>

using namespace cli_test;

namespace {

// min x^2 + y^2 + x + y over rows given as "ROWS" and "COLUMNS" additions.
std::string program(const std::string& rows, const std::string& columns, const std::string& rhs,
                    const std::string& bounds, const std::string& quad = " x x 2\n y y 2\n")
{
    // Each argument is pasted under its section header as it stands, so it must be empty or end
    // with a line break. The linear terms come from columns alone: " x obj -1" turns + x into - x.
    // The format puts a factor 1/2 before Q, which is why a diagonal entry of 2 means x^2. The
    // default quad names both x and y, so columns must declare both.
    return "NAME P\nROWS\n N obj\n" + rows + "COLUMNS\n" + columns + "RHS\n" + rhs + "BOUNDS\n" + bounds +
           "QUADOBJ\n" + quad + "ENDATA\n";
}

// UP sets the upper bound alone; the lower one stays at the format's default of 0, so both
// variables lie in 0 .. 10.
const std::string kBox = " UP bnd x 10\n UP bnd y 10\n";

} // namespace

// Each problem has one fault and the message that belongs to it. Exit 1 means that the problem was
// read but no answer was found, exit 2 that the file or an option was refused before solving.
TEST(HostilePrograms, RefusedOrNotReportedAsFound)
{
    // Row a asks for x + y >= 3 and row b for x + y <= 1. The box leaves room for either row
    // alone, so the conflict lies between the rows and not in the bounds.
    const std::string infeasible =
        program(" G a\n L b\n", " x obj 1 a 1\n x b 1\n y obj 1 a 1\n y b 1\n", " rhs a 3 b 1\n", kBox);
    // UI gives an upper bound and makes the column integer, which separates the integer cases from
    // the continuous ones. With x in 0.2 .. 0.8 the relaxation has a solution, but no integer lies
    // between the bounds, so the failure has to come from the search and carries a different
    // message. In the objective constant case the entry sits in RHS under the objective row, where
    // the format keeps that constant.
    const std::vector<HostileCase> cases = {
        {"continuous, x + y >= 3 and x + y <= 1", {{"p.mps", infeasible}}, {"miqp", "p.mps"}, 1,
         "p.mps: the relaxation failed"},
        {"continuous, JSON output of the same", {{"p.mps", infeasible}}, {"miqp", "p.mps", "--json"}, 1,
         "the relaxation failed"},
        {"integer, x + y >= 3 and x + y <= 1",
         {{"p.mps", program(" G a\n L b\n", " x obj 1 a 1\n x b 1\n y obj 1 a 1\n y b 1\n", " rhs a 3 b 1\n",
                            kBox + " UI bnd x 10\n")}},
         {"miqp", "p.mps"}, 1, "the relaxation failed"},
        {"integer-infeasible, relaxation fine",
         {{"p.mps", program("", " x obj 1\n y obj 1\n", "", " LO bnd x 0.2\n UI bnd x 0.8\n UP bnd y 1\n")}},
         {"miqp", "p.mps"}, 1, "no integer-feasible point found"},
        {"lower bound above upper bound", {{"p.mps", program("", " x obj 1\n y obj 1\n", "", " LO bnd x 5\n UP bnd x 3\n")}},
         {"miqp", "p.mps"}, 2, "column x has a lower bound 5 above its upper bound 3"},
        {"a free bound that swamps the objective", {{"p.mps", program("", " x obj -1\n y obj 1\n", "", " FR bnd x\n")}},
         {"miqp", "p.mps", "--free-bound", "1e300"}, 2, "--free-bound 1e+300 is above 1e+10"},
        {"an infinite objective coefficient", {{"p.mps", program("", " x obj inf\n y obj 1\n", "", kBox)}},
         {"miqp", "p.mps"}, 2, "expected a finite objective coefficient"},
        {"an infinite matrix coefficient", {{"p.mps", program(" L a\n", " x obj 1 a -inf\n y obj 1\n", " rhs a 1\n", kBox)}},
         {"qp", "p.mps"}, 2, "expected a finite matrix coefficient"},
        {"an infinite Q entry", {{"p.mps", program("", " x obj 1\n y obj 1\n", "", kBox, " x x 2\n x y infinity\n")}},
         {"qp", "p.mps"}, 2, "expected a finite Q entry"},
        {"an infinite objective constant", {{"p.mps", program("", " x obj 1\n y obj 1\n", " rhs obj inf\n", kBox)}},
         {"qp", "p.mps"}, 2, "expected a finite objective constant"},
        {"no columns, qp", {{"p.mps", "NAME E\nROWS\n N obj\nCOLUMNS\nENDATA\n"}}, {"qp", "p.mps"}, 2,
         "the problem has no columns"},
        {"no columns, miqp", {{"p.mps", "NAME E\nROWS\n N obj\nCOLUMNS\nENDATA\n"}}, {"miqp", "p.mps"}, 2,
         "the problem has no columns"},
    };
    for (const HostileCase& c : cases) {
        const ToolRun r = runCase(c);
        EXPECT_EQ(r.status, c.status) << c.what << ": expected exit " << c.status << "\n" << r.out << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": expected '" << c.message << "' in\n"
                                                             << r.err;
        // This matters for the --json case: output is allowed there, but not a claim that a point
        // was found.
        EXPECT_EQ(r.out.find("\"found\": true"), std::string::npos) << c.what << "\n" << r.out;
    }
}

// Bounds meant as "none" stay accepted, and a problem that stores no
// constraint entry at all solves: min x^2 + x with x free is -1/4 at -1/2.
TEST(HostilePrograms, InfiniteBoundsAndEntrylessProblems)
{
    // The same words for infinity that are refused as coefficients are valid here: x has no upper
    // bound and y no lower one. The objective is still bounded below by its squares, so the solve
    // must succeed.
    const HostileCase bounds{"infinite bounds", {{"p.mps", program("", " x obj 1\n y obj 1\n", "",
                                                                   " UP bnd x inf\n LO bnd y -infinity\n UP bnd y 1\n")}},
                             {"qp", "p.mps"}, 0, ""};
    const ToolRun a = runCase(bounds);
    EXPECT_EQ(a.status, 0) << a.out << a.err;

    for (const char* command : {"qp", "miqp"}) {
        // Written out by hand because program() would add y through its default quad.
        const HostileCase c{"free x, no rows", {{"p.mps", "NAME F\nROWS\n N obj\nCOLUMNS\n x obj 1\nBOUNDS\n FR bnd x\n"
                                                          "QUADOBJ\n x x 2\nENDATA\n"}},
                            {command, "p.mps"}, 0, ""};
        const ToolRun r = runCase(c);
        ASSERT_EQ(r.status, 0) << command << ": " << r.out << r.err;
        const size_t at = r.out.find("\nObjective");
        // Asserted before at is used as an offset below.
        ASSERT_NE(at, std::string::npos) << r.out;
        // "\nObjective" is 10 characters, so at + 10 is the first one after the label. The padding
        // is skipped from there and strtod stops where the number ends.
        EXPECT_NEAR(std::strtod(r.out.c_str() + r.out.find_first_not_of(" ", at + 10), nullptr), -0.25, 1e-6)
            << command << "\n" << r.out;
    }
}
