// IntegerProgram::solve with settings: outcomes, limits, gaps, a starting
// incumbent, free continuous variables, equality rows, where the log goes,
// and agreement with the plain entry (same point, nodes and log bytes).
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <stdexcept>

#include "mip_test_support.h"
#include "unit_commitment.h"

using namespace mipt;
using QoMathLA::MiqpResult;
using QoMathLA::MiqpSettings;
using QoMathLA::MiqpStatus;
using QoMathLA::NodeLogTarget;

namespace {

// Serves as "no bound" on a variable, as "no time limit", and as the expected bound of an
// infeasible problem.
const double inf = std::numeric_limits<double>::infinity();

// One integer x in [0, 3], f = x^2 - 2.8 x: relaxation 1.4, optimum x = 1.
IntegerProgram oneVariable(double lower = 0.0, double upper = 3.0)
{
    // Q is 2 and not 1 because the objective carries a factor 1/2: 0.5 * 2 x^2 = x^2.
    return program(mat(1, 1, {2.0}), vec({-2.8}), vec({upper}), vec({lower}), Matrix<double>(0, 1),
                   Vector<double>(0), kinds({1}));
}

// Binary mode prevents any translation of line ends, which a byte-for-byte comparison needs. A
// missing file reads as empty text.
std::string fileText(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The log with "-0.00" read as "0.00": the sign of a zero is the
// relaxation's rounding, not part of the tree.
std::string unsignedZeros(std::string text)
{
    // Six characters replace six, so the columns keep their width: "  -0.00" becomes "   0.00".
    // Each pass removes one match, so the loop ends.
    for (size_t at; (at = text.find(" -0.00")) != std::string::npos;) text.replace(at, 6, "  0.00");
    return text;
}

class SearchSettings : public ScratchDirTest {};

// The tree of the one-variable example: the root branched on variable 1,
// then [1, 1] (the incumbent, -1.8), [0, 0] (0) and [2, 3] (-1.6 at 2).
TEST_F(SearchSettings, OneVariableLogIsExactlyTheWorkedTree)
{
    // Worked by hand from f = x^2 - 2.8 x: f(1.4) = -1.96, f(1) = -1.8, f(0) = 0, f(2) = -1.6.
    // Only the root is branched, since the other three nodes already have integer points. The log
    // counts variables from 1.
    const std::string expected =
        "\nFeasible: z =     -1.96000000\nxub    3.00\nx      1.40\nxlb    0.00\nint       1\n"
        "Variable branched is 1\n"
        "\nFeasible: z =     -1.80000000\nxub    1.00\nx      1.00\nxlb    1.00\nint       1\n"
        "\nFeasible: z =      0.00000000\nxub    0.00\nx      0.00\nxlb    0.00\nint       1\n"
        "\nFeasible: z =     -1.60000000\nxub    3.00\nx      2.00\nxlb    2.00\nint       1\n";
    IntegerProgram p = oneVariable();
    int nodes = 0;
    p.solve(nodes);
    // Fetched right after the plain solve, while the log counter still refers to it.
    const std::string plainLog = fileText(lastLogName());
    EXPECT_EQ(unsignedZeros(plainLog), expected) << "the plain entry's log";

    MiqpSettings s;
    s.log = NodeLogTarget::file;
    s.logPath = "tree.log";
    const MiqpResult r = p.solve(s);
    EXPECT_EQ(r.logFile, "tree.log");
    // Compared raw, without unsignedZeros: the two entries must agree even on the sign of a zero,
    // though the hand-written text need not.
    EXPECT_EQ(fileText("tree.log"), plainLog) << "the settings entry's log, byte for byte";
    EXPECT_EQ(r.status, MiqpStatus::optimal);
    EXPECT_EQ(r.nodes, 4);
    ASSERT_EQ(r.x.size(), 1u);
    EXPECT_EQ(r.x[0], 1.0);
    EXPECT_NEAR(r.objective, -1.8, 1e-9);
    // The search ran to its end, so the lower bound has risen to the objective and the gap closes.
    EXPECT_NEAR(r.bestBound, -1.8, 1e-9);
    EXPECT_NEAR(r.gap, 0.0, 1e-9);
}

// Runs one small problem to each way a search can end and checks which result fields are filled
// in. A limit can be hit with or without a point in hand, so status and found are tested
// separately.
TEST_F(SearchSettings, OutcomesAndLimits)
{
    struct Case {
        const char* what;
        IntegerProgram p;
        int nodeLimit;
        double timeLimit;
        MiqpStatus status;
        bool found;
    };
    // Two nodes are enough to find a point: the root gives 1.4 and the second node, [1, 1], gives
    // x = 1. With no node or no time allowed, the search stops before it has any.
    Case cases[] = {
        {"optimal", oneVariable(), 1000, inf, MiqpStatus::optimal, true},
        {"no integer in [0.2, 0.8]", oneVariable(0.2, 0.8), 1000, inf, MiqpStatus::infeasible, false},
        {"two nodes", oneVariable(), 2, inf, MiqpStatus::nodeLimit, true},
        {"no node", oneVariable(), 0, inf, MiqpStatus::nodeLimit, false},
        {"no time", oneVariable(), 1000, 0.0, MiqpStatus::timeLimit, false},
    };
    for (Case& c : cases) {
        MiqpSettings s;
        s.log = NodeLogTarget::none;
        s.nodeLimit = c.nodeLimit;
        s.timeLimit = c.timeLimit;
        // Shifts the optimum from -1.8 to 8.2, so a constant left out of the objective would show.
        // The upper limit on the bound below is shifted with it.
        s.objectiveConstant = 10.0;
        const MiqpResult r = c.p.solve(s);
        EXPECT_EQ(r.status, c.status) << c.what << ": expected " << QoMathLA::miqpStatusName(c.status)
                                      << ", got " << QoMathLA::miqpStatusName(r.status);
        EXPECT_EQ(r.found, c.found) << c.what;
        EXPECT_EQ(r.x.size(), c.found ? 1u : 0u) << c.what;
        EXPECT_LE(r.nodes, c.nodeLimit) << c.what;
        // x is empty when nothing was found, so its element is read under this condition alone.
        if (c.found) {
            EXPECT_NEAR(r.objective, objective(c.p, vec({r.x[0]})) + 10.0, 1e-12) << c.what << ": constant included";
        }
        // The bound never passes the optimum, 10 - 1.8.
        if (c.status != MiqpStatus::infeasible) {
            // In a minimisation the bound must stay at or below the optimum even if the search was
            // cut short; how far below is left open.
            EXPECT_LE(r.bestBound, 8.2 + 1e-9) << c.what;
        } else {
            // The minimum over an empty set is plus infinity.
            EXPECT_EQ(r.bestBound, inf) << c.what;
        }
        EXPECT_TRUE(r.logFile.empty()) << c.what << ": no log was asked for";
    }
    EXPECT_EQ(fileCount("."), 0) << "no log file in the working directory";
}

// A continuous variable without bounds (infinite or 1e20): x free, y integer
// in [0, 5], f = (x - 2.6)^2 + (y - x)^2 has its optimum at y = 3, x = 2.8.
TEST_F(SearchSettings, ContinuousVariablesMayBeFree)
{
    // Expanding f gives 2x^2 - 2xy + y^2 - 5.2x plus the constant 6.76, which is dropped. For a
    // fixed y the best x is (2.6 + y) / 2, leaving (y - 2.6)^2 / 2: 0.08 at y = 3 against 0.18 at
    // y = 2.
    for (double big : {inf, 1e20, 1e30}) {
        IntegerProgram p = program(mat(2, 2, {4.0, -2.0, -2.0, 2.0}), vec({-5.2, 0.0}), vec({big, 5.0}),
                                   vec({-big, 0.0}), Matrix<double>(0, 2), Vector<double>(0), kinds({0, 1}));
        MiqpSettings s;
        s.log = NodeLogTarget::none;
        const MiqpResult r = p.solve(s);
        // Fatal on purpose: the lines below index r.x, which is filled only when a point was
        // found.
        ASSERT_EQ(r.status, MiqpStatus::optimal) << "bound " << big;
        EXPECT_NEAR(r.x[0], 2.8, 1e-6) << "bound " << big;
        EXPECT_EQ(r.x[1], 3.0) << "bound " << big;
        int nodes = 0;
        const Vector<double> x(p.solve(nodes));
        EXPECT_NEAR(x[0], 2.8, 1e-6) << "plain entry, bound " << big;
        EXPECT_EQ(x[1], 3.0) << "plain entry, bound " << big;
    }
    // Nothing but free continuous variables: the unconstrained minimum.
    IntegerProgram open = program(mat(2, 2, {2.0, 0.0, 0.0, 4.0}), vec({-2.0, 4.0}), vec({inf, inf}),
                                  vec({-inf, -inf}), Matrix<double>(0, 2), Vector<double>(0), kinds({0, 0}));
    // Setting the gradient to zero gives 2x - 2 = 0 and 4x + 4 = 0, so the point is (1, -1).
    const MiqpResult free = open.solve(MiqpSettings());
    ASSERT_EQ(free.status, MiqpStatus::optimal);
    EXPECT_NEAR(free.x[0], 1.0, 1e-7);
    EXPECT_NEAR(free.x[1], -1.0, 1e-7);
    // An integer variable still needs finite bounds.
    IntegerProgram bad = program(mat(1, 1, {2.0}), vec({-1.0}), vec({inf}), vec({0.0}), Matrix<double>(0, 1),
                                 Vector<double>(0), kinds({1}));
    EXPECT_THROW(bad.solve(MiqpSettings()), QoMathLA::xmsg);
}

// x1 + x2 = 3.5 with x1 integer in [0, 5]: min x1^2 + x2^2 at x1 = 2.
TEST_F(SearchSettings, EqualityRowsAreKeptAsSuch)
{
    // Row 0 is the equality; row 1, x1 - x2 <= 10, stays an inequality and is slack at the
    // optimum, where it is 0.5. Were row 0 read as <=, the answer would be (0, 0).
    IntegerProgram p = program(mat(2, 2, {2.0, 0.0, 0.0, 2.0}), vec({0.0, 0.0}), vec({5.0, 10.0}),
                               vec({0.0, 0.0}), mat(2, 2, {1.0, 1.0, 1.0, -1.0}), vec({3.5, 10.0}), kinds({1, 0}));
    MiqpSettings s;
    s.log = NodeLogTarget::none;
    // Counts rows from the top of A, so equalities have to come first.
    s.equalityRows = 1;
    const MiqpResult r = p.solve(s);
    ASSERT_EQ(r.status, MiqpStatus::optimal);
    EXPECT_EQ(r.x[0], 2.0);
    EXPECT_NEAR(r.x[1], 1.5, 1e-7);
    EXPECT_NEAR(r.x[0] + r.x[1], 3.5, 1e-9) << "the equality holds";
    // x1 = 2 gives 4 + 2.25 = 6.25, while x1 = 1 gives 1 + 6.25 = 7.25.
    EXPECT_NEAR(r.objective, 6.25, 1e-7);
    // A has just two rows, so a count of 3 must be refused.
    s.equalityRows = 3;
    EXPECT_THROW(p.solve(s), std::invalid_argument) << "more equality rows than rows";
}

// Solves once without a start, feeds the optimum back as the incumbent, then spoils that point in
// three ways that must each be refused rather than ignored.
TEST_F(SearchSettings, IncumbentIsCheckedAndUsed)
{
    IntegerProgram p = unit_commitment::problem(true);
    MiqpSettings s;
    s.log = NodeLogTarget::none;
    s.equalityRows = unit_commitment::periods;
    const MiqpResult cold = p.solve(s);
    ASSERT_EQ(cold.status, MiqpStatus::optimal);

    // The solver's own answer, with its rounding, has to pass the incumbent check.
    s.incumbent = cold.x;
    const MiqpResult warm = p.solve(s);
    EXPECT_EQ(warm.status, MiqpStatus::optimal);
    EXPECT_LE(warm.nodes, cold.nodes) << "the optimum as incumbent prunes at least as much";
    EXPECT_NEAR(warm.objective, cold.objective, 1e-7 * std::fabs(cold.objective));

    std::vector<double> fractional(cold.x);
    fractional[0] = 0.5;
    s.incumbent = fractional;
    EXPECT_THROW(p.solve(s), std::invalid_argument) << "a fractional integer";
    std::vector<double> shortOfDemand(cold.x);
    // Takes one unit off a single output, leaving the demand row of period 1 short by 1, far more
    // than rounding could explain.
    shortOfDemand[static_cast<size_t>(unit_commitment::p(1, 1))] -= 1.0;
    s.incumbent = shortOfDemand;
    EXPECT_THROW(p.solve(s), std::invalid_argument) << "an equality row missed";
    s.incumbent = {1.0};
    EXPECT_THROW(p.solve(s), std::invalid_argument) << "wrong length";
}

// The optimum of the on/off schedule by enumeration: periods are
// independent; for each set of units on, the dispatch meeting the demand at
// least cost is the equal-marginal-cost point, found by bisection on the
// marginal cost lambda (p_i = clamp((lambda - b_i) / 2 a_i, Pmin_i, Pmax_i)).
double scheduleOptimum()
{
    using namespace unit_commitment;
    double total = 0.0;
    for (int t = 0; t < periods; ++t) {
        double best = inf;
        // Each bit of the mask is one unit. The loop starts at 1, so the case of no unit running
        // is not considered.
        for (int on = 1; on < (1 << units); ++on) {
            double lo = 0.0, hi = 0.0, cap = 0.0, floor = 0.0;
            for (int i = 0; i < units; ++i)
                if (on >> i & 1) {
                    cap += pMax[i];
                    floor += pMin[i];
                }
            // A set whose combined range misses the demand has no dispatch. Skipping it also
            // ensures the bisection below has a crossing to find.
            if (demand[t] < floor || demand[t] > cap) continue;
            // The bisection relies on the sought marginal cost lying between 0 and 100; with
            // costlier data this end would have to rise.
            hi = 100.0;
            double cost = 0.0;
            // The total output never falls as lambda grows, so halving keeps the crossing between
            // lo and hi. 200 rounds are more than a double can resolve, which makes a stopping
            // test needless.
            for (int it = 0; it < 200; ++it) {
                const double lambda = 0.5 * (lo + hi);
                double sum = 0.0;
                // At the common marginal cost, 2 a p + b = lambda for a unit between its limits;
                // one that would leave them is held at the limit.
                for (int i = 0; i < units; ++i)
                    if (on >> i & 1) sum += std::fmin(pMax[i], std::fmax(pMin[i], (lambda - b[i]) / (2 * a[i])));
                (sum < demand[t] ? lo : hi) = lambda;
            }
            for (int i = 0; i < units; ++i)
                if (on >> i & 1) {
                    // Evaluated at hi, the end that was moved when the output reached the demand.
                    const double pi = std::fmin(pMax[i], std::fmax(pMin[i], (hi - b[i]) / (2 * a[i])));
                    cost += a[i] * pi * pi + b[i] * pi + fixedCost[i];
                }
            best = std::fmin(best, cost);
        }
        // A period that no set can serve leaves best infinite, and the total with it.
        total += best;
    }
    return total;
}

// Solves the schedule in two forms, demand as equality rows and as pairs of inequalities, and
// holds both against the same enumerated cost.
TEST_F(SearchSettings, OnOffScheduleReachesTheEnumeratedOptimum)
{
    const double optimum = scheduleOptimum();
    for (bool equality : {true, false}) {
        IntegerProgram p = unit_commitment::problem(equality);
        MiqpSettings s;
        s.log = NodeLogTarget::none;
        // With 0, all rows are plain inequalities, so the paired form has to enforce the demand by
        // itself.
        s.equalityRows = equality ? unit_commitment::periods : 0;
        const MiqpResult r = p.solve(s);
        ASSERT_EQ(r.status, MiqpStatus::optimal) << (equality ? "equality rows" : "pairs of rows");
        EXPECT_NEAR(r.objective, optimum, 1e-6 * optimum) << (equality ? "equality rows" : "pairs of rows");
        for (int t = 0; t < unit_commitment::periods; ++t) {
            double sum = 0.0;
            for (int i = 0; i < unit_commitment::units; ++i) sum += r.x[static_cast<size_t>(unit_commitment::p(i, t))];
            // Checks the point itself, since a cost close to the optimum does not prove that the
            // demand was met.
            EXPECT_NEAR(sum, unit_commitment::demand[t], 1e-6) << "demand of period " << t;
        }
    }
}

// A wider gap may end the search at a worse point, but the reported bound must remain a true lower
// bound.
TEST_F(SearchSettings, GapsStopEarlyWithAnHonestBound)
{
    IntegerProgram p = unit_commitment::problem(true);
    const double optimum = scheduleOptimum();
    MiqpSettings s;
    s.log = NodeLogTarget::none;
    s.equalityRows = unit_commitment::periods;
    for (double gap : {0.0, 0.01, 0.2}) {
        s.relativeGap = gap;
        const MiqpResult r = p.solve(s);
        ASSERT_EQ(r.status, MiqpStatus::optimal) << "gap " << gap;
        // The excess is measured against the objective found: with a gap of 0.2, an objective of
        // 100 allows an optimum as low as 80. The second term allows for rounding.
        EXPECT_LE(r.objective - optimum, gap * std::fabs(r.objective) + 1e-6 * optimum) << "gap " << gap;
        EXPECT_LE(r.bestBound, optimum + 1e-6 * optimum) << "gap " << gap << ": the bound passes the optimum";
        EXPECT_LE(r.gap, gap + 1e-9) << "gap " << gap;
    }
}

TEST_F(SearchSettings, LogsInAFolderNeverOverwrite)
{
    std::filesystem::create_directory("logs");
    // Works out the name the next log would take from the counter and occupies it in advance. The
    // file written below is closed at the end of its block, before the solves begin.
    const std::string taken = "logs/" + QoMathLA::NodeLog::fileName(QoMathLA::ipLogCounter.load() + 1);
    { std::ofstream(taken) << "kept"; }
    IntegerProgram p = oneVariable();
    MiqpSettings s;
    s.log = NodeLogTarget::folder;
    s.logPath = "logs";
    // Declarators in one statement are evaluated in order, so a is solved before b.
    const MiqpResult a = p.solve(s), b = p.solve(s);
    EXPECT_NE(a.logFile, taken);
    EXPECT_NE(a.logFile, b.logFile);
    EXPECT_EQ(fileText(taken), "kept") << "an existing log is left alone";
    EXPECT_EQ(fileText(a.logFile), fileText(b.logFile));
    // The occupied file and one log from each of the two solves.
    EXPECT_EQ(fileCount("logs"), 3);
    // Opening a log here must fail, and the empty logFile below is how the caller learns that none
    // was written.
    s.logPath = "no/such/folder";
    const MiqpResult c = p.solve(s);
    EXPECT_EQ(c.status, MiqpStatus::optimal) << "a log that cannot be opened does not stop the search";
    EXPECT_TRUE(c.logFile.empty());
}

// Both entries on random problems (the brute-force shapes): the same point,
// the same nodes and the same log.
TEST_F(SearchSettings, BothEntriesSearchAlike)
{
    // A fixed seed makes the twelve problems the same on each run, so a failure can be reproduced
    // from its k.
    std::mt19937 rng(77);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int k = 0; k < 12; ++k) {
        // The three remainders vary the shape: k = 5 gives 3 integer and 2 continuous variables
        // with 3 rows.
        const int nInt = 2 + k % 4, nCont = k % 3, n = nInt + nCont, m = 1 + k % 3;
        Matrix<double> M(n, n), Q(n, n), A(m, n);
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) M(i, j) = u(rng);
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                // Q becomes M'M + 0.1 I, symmetric and positive definite, so the relaxation is
                // strictly convex and has at most one minimiser.
                double s = i == j ? 0.1 : 0.0;
                for (int l = 0; l < n; ++l) s += M(l, i) * M(l, j);
                Q(i, j) = s;
            }
        Vector<double> c(n), ub(n), lb(n), b(m);
        Vector<int> kind(n);
        for (int i = 0; i < n; ++i) {
            kind[i] = i < nInt ? 1 : 0;
            lb[i] = -2.0;
            ub[i] = 2.0;
            c[i] = 3.0 * u(rng);
        }
        // b lies between -0.5 and 1.5. A negative entry rules out x = 0, so a feasible point is
        // not guaranteed and the last branch below is needed.
        for (int r = 0; r < m; ++r) {
            for (int j = 0; j < n; ++j) A(r, j) = u(rng);
            b[r] = 0.5 + u(rng);
        }
        IntegerProgram p(Q, c, ub, lb, A, b, kind);
        int nodes = 0;
        const Vector<double> x(p.solve(nodes));
        // Saved before the second solve, so that it is certain to be the plain entry's log.
        const std::string plainLog = fileText(lastLogName());
        MiqpSettings s;
        s.log = NodeLogTarget::file;
        s.logPath = "settings.log";
        const MiqpResult r = p.solve(s);
        EXPECT_EQ(r.nodes, nodes) << "problem " << k;
        EXPECT_EQ(fileText("settings.log"), plainLog) << "problem " << k;
        if (r.found) {
            // Exact equality, with no tolerance: both entries are expected to do the same
            // arithmetic.
            for (int i = 0; i < n; ++i) EXPECT_EQ(r.x[static_cast<size_t>(i)], x[i]) << "problem " << k;
        } else {
            // The plain entry returns no status; a first element of 1e20 is its sign that nothing
            // was found.
            EXPECT_EQ(x[0], 1e20) << "problem " << k << ": nothing found by either";
        }
    }
}

// x1 + x2 <= 0.5 with both integer in [0, 1] and f = (x1 - 0.8)^2 +
// (x2 - 0.7)^2: the root is fractional; the box x1 = 1 cannot meet the row
// and is closed without a solve, logged as infeasible; the optimum is (0, 0).
TEST_F(SearchSettings, BoxesThatCannotMeetARowAreClosedUnsolved)
{
    // Expanding the squares gives c = (-1.6, -1.4) and drops the constant. The relaxed minimum
    // lies on the row at (0.3, 0.2), so the root has to be branched.
    IntegerProgram p = program(mat(2, 2, {2.0, 0.0, 0.0, 2.0}), vec({-1.6, -1.4}), vec({1.0, 1.0}),
                               vec({0.0, 0.0}), mat(1, 2, {1.0, 1.0}), vec({0.5}), kinds({1, 1}));
    MiqpSettings s;
    s.log = NodeLogTarget::file;
    s.logPath = "tree.log";
    const MiqpResult r = p.solve(s);
    ASSERT_EQ(r.status, MiqpStatus::optimal);
    EXPECT_EQ(r.x, std::vector<double>({0.0, 0.0}));
    // With x1 = 1 the smallest value the row can take is 1 + 0 = 1, above 0.5, so the bounds alone
    // settle the box.
    EXPECT_GE(r.prunedByActivity, 1) << "x1 = 1 or x2 = 1 exceeds 0.5";
    int infeasible = 0;
    for (const std::string& line : readLines("tree.log")) infeasible += line == "Infeasible";
    // Not an equality, because a node can also be found infeasible by solving it.
    EXPECT_GE(infeasible, r.prunedByActivity) << "every node closed unsolved is logged as infeasible";
    int nodes = 0;
    const Vector<double> x(p.solve(nodes));
    EXPECT_EQ(nodes, r.nodes);
    EXPECT_EQ(fileText(lastLogName()), fileText("tree.log"));
}

TEST_F(SearchSettings, SettingsAreChecked)
{
    IntegerProgram p = oneVariable();
    // Applies one change to fresh settings and reports whether the solve threw invalid_argument,
    // so each line below tests a single field. Another type of exception would escape and fail the
    // test. The lambdas passed in capture nothing, which lets them convert to the plain function
    // pointer.
    const auto refused = [&](void (*change)(MiqpSettings&)) {
        MiqpSettings s;
        s.log = NodeLogTarget::none;
        change(s);
        try {
            p.solve(s);
        } catch (const std::invalid_argument&) {
            return true;
        }
        return false;
    };
    EXPECT_TRUE(refused([](MiqpSettings& s) { s.nodeLimit = -1; }));
    // NaN compares false with everything, so a test for negative values alone would let it
    // through.
    EXPECT_TRUE(refused([](MiqpSettings& s) { s.timeLimit = std::nan(""); }));
    EXPECT_TRUE(refused([](MiqpSettings& s) { s.relativeGap = -0.1; }));
    EXPECT_TRUE(refused([](MiqpSettings& s) { s.absoluteGap = inf; }));
    // Asks for a log in a file while logPath is left at its default.
    EXPECT_TRUE(refused([](MiqpSettings& s) { s.log = NodeLogTarget::file; }));
    // None of the refused solves may leave a file behind, not even the one that asked for a log.
    EXPECT_EQ(fileCount("."), 0);
}

} // namespace
