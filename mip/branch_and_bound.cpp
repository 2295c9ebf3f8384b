// Depth-first branch and bound over QP relaxations. Every node is a box of
// variable bounds; its relaxation is the continuous QP with the rows
// [A; I; -I] x <= [b; ub; -lb], set up once for the whole search (one
// analysis of the Newton matrix), so that a node changes only the bound
// rows' right-hand sides. A node whose box cannot meet a row is closed
// without a solve; an infeasible relaxation ends with its certificate. A
// branching step bisects the range of one variable, pushing the halves away
// from the relaxation value (farthest first) and descending into the
// integer nearest to it.
#include <chrono>
#include <cmath>
#include <limits>

#include "containers/MatrixArithmetic.h"
#include "containers/VectorArithmetic.h"
#include "mip/IntegerProgram.h"
#include "mip/NodeLog.h"
#include "mip/NodeRelaxation.h"
#include "mip/NodeStack.h"
#include "mip/branch_and_bound.h"
#include "mip/row_activity.h"

namespace QoMathLA {

namespace {

using Clock = std::chrono::steady_clock;

const double kNoValue = 1e20;     // incumbent value and point before any is found
const double kIntegerTol = 1e-7;  // |x - round(x)| accepted as integral
const double kInfinity = std::numeric_limits<double>::infinity();

double roundHalfUp(double v) { return std::floor(v + 0.5); }

// The fractional free variable whose rounding alone changes f the most, the
// lower index on a tie; -1 when every change is NaN. Qx is Q x. The change
// f(x + delta e_i) - f(x) = delta (g_i + delta Q_ii / 2), with g the gradient
// 1/2 (Q + Q')x + c, is f(x') - f(x) without the cancellation of the
// difference, at O(1) a candidate.
int branchingVariable(const Matrix<double>& Q, const Vector<double>& c, const Vector<double>& x,
                      const Vector<double>& Qx, const Vector<bool>& isFree)
{
    const VectorSoft<double> Qtx = Q.getTranspose() * x;
    double best = -1.0;
    int k = -1;
    for (int i = 0; i < x.getSize(); ++i) {
        if (!isFree[i]) continue;
        const double dist = std::fmin(x[i] - std::floor(x[i]), std::ceil(x[i]) - x[i]);
        if (!(dist > kIntegerTol)) continue;
        const double delta = roundHalfUp(x[i]) - x[i];
        const double g = 0.5 * (Qx[i] + Qtx[i]) + c[i];
        const double change = std::fabs(delta * (g + 0.5 * delta * Q(i, i)));
        if (change > best) {
            best = change;
            k = i;
        }
    }
    return k;
}

// Bisects the range of variable k at a node, pushing every half that does
// not contain xk and finally the single integer reached. A half without an
// integer (possible only when a bound is fractional) is not pushed, and the
// search of the range stops when the part kept has none. Every pushed node
// carries the bound z. Returns false when the stack is full.
bool bisect(NodeStack& stack, const Vector<double>& lb, const Vector<double>& ub, int k,
            double xk, double z)
{
    double lo = lb[k], hi = ub[k];
    while (lo < hi) {
        const double mid = (hi + lo) * 0.5;
        double pushLo, pushHi;
        if (mid > xk) {
            pushLo = std::floor(mid + 1.0);
            pushHi = hi;
            hi = std::floor(mid);
        } else {
            pushLo = lo;
            pushHi = std::floor(mid);
            lo = std::floor(mid + 1.0);
        }
        if (pushLo <= pushHi && !stack.push(lb, ub, k, pushLo, pushHi, z)) return false;
    }
    if (lo == hi) return stack.push(lb, ub, k, lo, lo, z);
    return true;
}


} // namespace

void branchAndBound(const IntegerProgram& p, const SearchLimits& limits, NodeLog& log, SearchOutcome& out)
{
    const auto start = Clock::now();
    const int n = p.m_c.getSize();
    auto remaining = [&] {
        return limits.timeLimit - std::chrono::duration<double>(Clock::now() - start).count();
    };

    NodeRelaxation relaxation(p, limits.equalities);
    RowActivity rows(p.m_A, p.m_b, limits.equalities);

    out.bestPoint = Vector<double>(n);
    out.bestPoint = kNoValue;
    out.bestValue = kNoValue;
    int nInt = 0;
    for (int i = 0; i < n; ++i) nInt += p.m_int[i] != 0;
    if (nInt == 0) {
        // The answer is the relaxation itself.
        out.noIntegers = true;
        relaxation.solve(p.m_xlb, p.m_xub, limits.timeLimit);
        out.bestPoint = relaxation.x;
        const double z = objectiveValue(p.m_Q, p.m_c, relaxation.x);
        switch (relaxation.outcome) {
        case RelaxationOutcome::solved:
            out.status = MiqpStatus::optimal;
            out.found = true;
            out.rootSolved = true;
            out.bestValue = out.bound = z;
            break;
        case RelaxationOutcome::infeasible: out.status = MiqpStatus::infeasible; out.bound = kInfinity; break;
        case RelaxationOutcome::unbounded: out.status = MiqpStatus::unbounded; break;
        case RelaxationOutcome::timeLimit: out.status = MiqpStatus::timeLimit; break;
        case RelaxationOutcome::failed: out.status = MiqpStatus::numericalFailure; ++out.failed; break;
        }
        return;
    }
    if (limits.incumbent) {
        out.bestPoint = Vector<double>(n, limits.incumbent->data());
        out.bestValue = objectiveValue(p.m_Q, p.m_c, out.bestPoint);
        out.found = true;
    }

    NodeStack stack(n, NodeStack::depthFor(p.m_xlb, p.m_xub, p.m_int));
    stack.growable = limits.growableStack;
    stack.push(p.m_xlb, p.m_xub);
    out.nodes = 0;

    // The lowest value of the nodes closed by the incumbent's value and of
    // those whose relaxation failed (at their parent's value).
    double closedBound = kInfinity;
    Vector<double> lb(n), ub(n), x(n);
    x = 0.0;
    Vector<bool> isFree(n);
    bool stopped = false;
    while (!stack.empty()) {
        if (out.nodes >= limits.nodeLimit) {
            out.status = MiqpStatus::nodeLimit;
            stopped = true;
            break;
        }
        if (remaining() <= 0.0) {
            out.status = MiqpStatus::timeLimit;
            stopped = true;
            break;
        }
        ++out.nodes;
        const double parentBound = stack.nodeBound[static_cast<size_t>(stack.stackTop)];
        stack.pop(lb, ub);

        int status;
        RelaxationOutcome outcome;
        if (rows.cannotMeet(lb, ub)) {
            // Closed without a solve; the log shows the last point in the box.
            ++out.prunedByActivity;
            for (int i = 0; i < n; ++i) x[i] = std::fmin(std::fmax(x[i], lb[i]), ub[i]);
            status = 2;
            outcome = RelaxationOutcome::infeasible;
        } else {
            relaxation.solve(lb, ub, remaining());
            outcome = relaxation.outcome;
            if (outcome == RelaxationOutcome::timeLimit) {
                stack.push(lb, ub, parentBound);  // still open
                out.status = MiqpStatus::timeLimit;
                stopped = true;
                break;
            }
            x.copyValues(relaxation.x);
            status = relaxation.status;
        }
        const VectorSoft<double> Qx = p.m_Q * x;
        const double z = 0.5 * (x * Qx) + p.m_c * x;  // f(x)
        log.writeNode(status, z, ub, x, lb, p.m_int);
        if (out.nodes == 1) out.rootSolved = status < 1;

        if (outcome == RelaxationOutcome::unbounded && out.nodes == 1 && limits.stopAtUnboundedRoot) {
            out.status = MiqpStatus::unbounded;
            stopped = true;
            break;
        }
        if (status >= 1) {
            if (outcome != RelaxationOutcome::infeasible) {
                ++out.failed;
                closedBound = std::fmin(closedBound, parentBound);
            }
            continue;  // pruned
        }

        bool integral = true;
        for (int i = 0; i < n; ++i) {
            isFree[i] = p.m_int[i] != 0 && !(lb[i] == ub[i]);
            if (isFree[i] && !(std::fabs(x[i] - roundHalfUp(x[i])) <= kIntegerTol)) integral = false;
        }
        const double tolerance = out.found ? std::fmax(limits.absoluteGap,
                                                       limits.relativeGap * std::fabs(out.bestValue))
                                           : 0.0;
        if (z > out.bestValue - tolerance) {  // pruned (a NaN z is not)
            closedBound = std::fmin(closedBound, z);
            continue;
        }
        if (integral) {
            out.bestValue = z;
            out.bestPoint.copyValues(x);
            out.found = true;
            continue;
        }

        const int k = branchingVariable(p.m_Q, p.m_c, x, Qx, isFree);
        if (k < 0) throw -1;
        log.writeBranch(k);
        if (!bisect(stack, lb, ub, k, x[k], z)) {
            out.stackFull = true;
            return;
        }
    }

    const double open = stopped ? stack.lowestBound() : kInfinity;
    out.bound = std::fmin(std::fmin(open, closedBound), out.found ? out.bestValue : kInfinity);
    if (!stopped) {
        if (out.failed > 0 && out.bound < out.bestValue)
            out.status = MiqpStatus::numericalFailure;
        else
            out.status = out.found ? MiqpStatus::optimal : MiqpStatus::infeasible;
    }
    for (int i = 0; i < n; ++i) {
        if (p.m_int[i] == 0) continue;
        const double r = roundHalfUp(out.bestPoint[i]);
        if (std::fabs(out.bestPoint[i] - r) < kIntegerTol) out.bestPoint[i] = r;
    }
}

VectorSoft<double> IntegerProgram::solve(int& nodes)
{
    checkProblem();
    const int n = m_c.getSize();
    for (int i = 0; i < n; ++i)
        if (m_int[i] == 2) return semiSolve(nodes);

    NodeLog log;
    if (n < 1) return VectorSoft<double>(Vector<double>());  // nothing to relax

    SearchOutcome out;
    branchAndBound(*this, SearchLimits(), log, out);
    if (!out.noIntegers) nodes = out.nodes;
    return VectorSoft<double>(out.bestPoint);
}

double objectiveValue(const Matrix<double>& Q, const Vector<double>& c, const Vector<double>& x)
{
    const VectorSoft<double> Qx = Q * x;
    return 0.5 * (x * Qx) + c * x;
}

} // namespace QoMathLA
