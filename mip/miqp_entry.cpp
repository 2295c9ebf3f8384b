// IntegerProgram::solve with settings: the checks, the incumbent, the log's
// place, the semi-continuous indicators, and the result in the problem's
// terms.
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <string>

#include "mip/IntegerProgram.h"
#include "mip/branch_and_bound.h"

namespace QoMathLA {

// Runs the search under the caller's settings and reports the result in terms of the caller's own
// variables. The order is fixed: the problem, the settings and the incumbent are checked, and a
// failure throws before a log is opened. Semi-continuous variables are then traded for 0/1
// indicators placed after the first n entries, and the search works on that enlarged problem. Of
// the point it finds, the first n entries are kept, and the objective is computed again from the
// original Q and c. The objective constant stays outside the search and is added to value and
// bound at the end.
const char* miqpStatusName(MiqpStatus status)
{
    switch (status) {
    case MiqpStatus::optimal: return "optimal";
    case MiqpStatus::infeasible: return "infeasible";
    case MiqpStatus::nodeLimit: return "node_limit";
    case MiqpStatus::timeLimit: return "time_limit";
    case MiqpStatus::unbounded: return "unbounded";
    case MiqpStatus::numericalFailure: return "numerical_failure";
    }
    return "unknown";
}

namespace {

// A bound of this size or beyond counts as absent when the incumbent is tested.
constexpr double kFree = 1e20;
constexpr double kPointTol = 1e-6;

[[noreturn]] void refuse(const std::string& what)
{
    throw std::invalid_argument("IntegerProgram solve: " + what);
}

void checkSettings(const MiqpSettings& s, int n, int m)
{
    if (s.nodeLimit < 0) refuse("settings.nodeLimit is negative");
    // The negated form also refuses NaN, for which each comparison is false. Infinity passes.
    if (!(s.timeLimit >= 0)) refuse("settings.timeLimit is negative or NaN");
    if (!(s.relativeGap >= 0) || !std::isfinite(s.relativeGap)) refuse("settings.relativeGap must be finite and >= 0");
    if (!(s.absoluteGap >= 0) || !std::isfinite(s.absoluteGap)) refuse("settings.absoluteGap must be finite and >= 0");
    if (s.equalityRows < 0 || s.equalityRows > m) refuse("settings.equalityRows must lie in 0 .. the rows of m_A");
    if (!std::isfinite(s.objectiveConstant)) refuse("settings.objectiveConstant is not finite");
    if ((s.log == NodeLogTarget::folder || s.log == NodeLogTarget::file) && s.logPath.empty())
        refuse("settings.logPath is empty");
    if (!s.incumbent.empty() && static_cast<int>(s.incumbent.size()) != n)
        refuse("settings.incumbent has " + std::to_string(s.incumbent.size()) + " entries, expected " +
               std::to_string(n));
}

// The first violation of the incumbent, empty when it is feasible.
std::string incumbentViolation(const IntegerProgram& p, const std::vector<double>& x, int equalities)
{
    const int n = p.m_c.getSize(), m = p.m_A.getRows();
    for (int j = 0; j < n; ++j) {
        const double v = x[static_cast<size_t>(j)];
        const std::string at = "settings.incumbent[" + std::to_string(j) + "]";
        if (!std::isfinite(v)) return at + " is not finite";
        const double lo = p.m_xlb[j], up = p.m_xub[j];
        // The slack grows with the value: 1e-6 up to |v| = 1, and 1e-3 at v = 1000.
        const double tol = kPointTol * std::fmax(1.0, std::fabs(v));
        // A semi-continuous variable may be 0 although its bounds exclude 0. With bounds [2, 5],
        // the values 0 and 3 are accepted and 1 is refused.
        const bool off = p.m_int[j] == 2 && std::fabs(v) <= kPointTol;
        if (!off && ((lo > -kFree && v < lo - tol) || (up < kFree && v > up + tol)))
            return at + " lies outside its bounds";
        if (p.m_int[j] != 0 && p.m_int[j] != 2 && std::fabs(v - std::round(v)) > kPointTol)
            return at + " is not integral";
    }
    for (int i = 0; i < m; ++i) {
        // size adds up the magnitudes of b and of the terms, so large terms that cancel still get
        // a slack that fits their rounding error. Terms 3000 and -2000 with b = 1000 give size
        // 6000 and a slack of 0.006.
        double ax = 0.0, size = std::fabs(p.m_b[i]);
        for (int j = 0; j < n; ++j) {
            ax += p.m_A(i, j) * x[static_cast<size_t>(j)];
            size += std::fabs(p.m_A(i, j) * x[static_cast<size_t>(j)]);
        }
        // The first rows, equalities in number, are tested on both sides. The others mean row
        // times x <= b, so only an excess counts.
        const double excess = i < equalities ? std::fabs(ax - p.m_b[i]) : ax - p.m_b[i];
        if (excess > kPointTol * std::fmax(1.0, size))
            return "settings.incumbent violates row " + std::to_string(i + 1);
    }
    return std::string();
}

NodeLog openLog(const MiqpSettings& s)
{
    switch (s.log) {
    case NodeLogTarget::numberedFile: return NodeLog();
    case NodeLogTarget::folder: return NodeLog::inFolder(s.logPath);
    case NodeLogTarget::file: return NodeLog(s.logPath);
    case NodeLogTarget::none: break;
    }
    return NodeLog(NodeLog::Closed{});
}

} // namespace

MiqpResult IntegerProgram::solve(const MiqpSettings& settings)
{
    const auto start = std::chrono::steady_clock::now();
    checkProblem();
    const int n = m_c.getSize(), m = m_A.getRows();
    checkSettings(settings, n, m);
    if (!settings.incumbent.empty()) {
        const std::string why = incumbentViolation(*this, settings.incumbent, settings.equalityRows);
        if (!why.empty()) refuse(why);
    }

    // Semi-continuous variables searched through their indicators, which
    // the incumbent gets too (on where its value is not 0).
    int s = 0;
    for (int i = 0; i < n; ++i) s += m_int[i] == 2;
    const IntegerProgram* problem = this;
    IntegerProgram enlarged;
    std::vector<double> incumbent(settings.incumbent);
    if (s > 0) {
        enlarged = indicatorProblem(*this);
        problem = &enlarged;
        // Indicators are appended in increasing i, which has to agree with the order of the
        // integer columns indicatorProblem adds.
        if (!incumbent.empty())
            for (int i = 0; i < n; ++i)
                if (m_int[i] == 2) incumbent.push_back(std::fabs(incumbent[static_cast<size_t>(i)]) > kPointTol ? 1.0 : 0.0);
        // A value within the tolerance becomes exactly 0, to agree with its indicator of 0.
        // Otherwise 5e-7 would stand beside an indicator that is off.
        for (int i = 0; i < n; ++i)
            if (m_int[i] == 2 && !incumbent.empty() && std::fabs(incumbent[static_cast<size_t>(i)]) <= kPointTol)
                incumbent[static_cast<size_t>(i)] = 0.0;
    }

    MiqpResult r;
    NodeLog log = openLog(settings);
    r.logFile = log.path();
    const double c0 = settings.objectiveConstant;
    if (n < 1) {
        r.status = MiqpStatus::optimal;
        r.found = true;
        r.objective = r.bestBound = c0;
        r.gap = 0.0;
        r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return r;
    }

    SearchLimits limits;
    limits.nodeLimit = settings.nodeLimit;
    limits.timeLimit = settings.timeLimit;
    limits.relativeGap = settings.relativeGap;
    limits.absoluteGap = settings.absoluteGap;
    // The search gets a pointer, so incumbent has to stay alive and unresized until branchAndBound
    // returns. The same holds for enlarged, through problem.
    limits.incumbent = incumbent.empty() ? nullptr : &incumbent;
    limits.equalities = settings.equalityRows;
    // A full stack is enlarged here instead of ending the search with stackFull.
    limits.growableStack = true;
    limits.stopAtUnboundedRoot = true;
    SearchOutcome out;
    branchAndBound(*problem, limits, log, out);
    log.close();

    r.status = out.status;
    r.nodes = out.nodes;
    r.failedRelaxations = out.failed;
    r.rootRelaxationSolved = out.rootSolved;
    r.prunedByActivity = out.prunedByActivity;
    r.found = out.found;
    if (r.found) {
        // The indicators sit behind the first n entries and are dropped here.
        r.x.assign(out.bestPoint.getData(), out.bestPoint.getData() + n);
        Vector<double> x(n, r.x.data());
        r.objective = objectiveValue(m_Q, m_c, x) + c0;
    }
    r.bestBound = out.bound + c0;
    if (r.found) {
        // Rounding can leave the search's bound slightly above the recomputed objective; the
        // minimum keeps the gap from going negative. Objective 200 with bound 190 gives 10 / 200 =
        // 0.05, while objective 0.5 with bound 0.4 is divided by 1 and gives 0.1.
        r.bestBound = std::fmin(r.bestBound, r.objective);
        r.gap = (r.objective - r.bestBound) / std::fmax(1.0, std::fabs(r.objective));
    }
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return r;
}

} // namespace QoMathLA
